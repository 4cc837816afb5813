#include "platform/store/Folder.h"

#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

#include "platform/store/Schema.h"

namespace talomir::store {

namespace {
// Instance-lock descriptors of the folders this process uses.
QHash<QString, int>& heldFolders() {
  static QHash<QString, int> held;
  return held;
}
QString folderKey(const QString& folder) { return QDir::cleanPath(QFileInfo(folder).absoluteFilePath()); }
}  // namespace

bool folderUsedByOthers(const QString& folder) {
  enterFolder(folder);
  const int fd = heldFolders().value(folderKey(folder), -1);
  if (fd < 0) return false;
  // Our shared lock becomes exclusive only when no other process holds one; then
  // it goes back to shared. A starting instance cannot take the lock in between:
  // either we hold it, or the other holder still does.
  const bool others = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::flock(fd, LOCK_SH);
  return others;
}

void enterFolder(const QString& folder, const QString& keepPath, std::unique_ptr<Connection>* kept) {
  QHash<QString, int>& held = heldFolders();  // folder -> lock file descriptor, for the life of the process
  QString key = folderKey(folder);
  if (held.contains(key)) return;
  QByteArray lockPath = (key + QStringLiteral("/talomir.lck")).toUtf8();
  int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  held.insert(key, fd);
  if (fd < 0) return;  // a read-only folder: nothing to clean either
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    // No other instance uses the folder: rows reserved by a run that crashed and the
    // super-journals it left are stale. Opening each file first rolls back its hot
    // journal, which must happen before its super-journal goes: deleting a
    // super-journal commits every file still pointing at it. So they go only when
    // every file opened and no file's journal is left; otherwise a later start tries again.
    QDir dir(key);
    const QStringList files = dir.entryList(QDir::Files | QDir::Hidden);
    bool allRolledBack = true;
    for (const QString& f : files) {
      if (!f.endsWith(QLatin1String(".tps"), Qt::CaseInsensitive)) continue;
      QString path = dir.filePath(f);
      std::unique_ptr<Connection> c;
      if (openConnection(path, false, false, c, nullptr) != Err::Ok) {
        allRolledBack = false;
        continue;
      }
      StoredStructure st = readStructure(*c);
      if (!st.present || st.label.isEmpty()) continue;
      // Reserved rows are few and short-lived: a partial index of them makes this
      // clean-up cost nothing on a large file (built once on files made without it).
      const QString table = quoteId(st.label);
      // A file busy now keeps its reservations until the next clean-up: they hide
      // no row and hold only positions.
      if (c->exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2(\"_res\") WHERE \"_res\"<>0")
                      .arg(quoteId(st.label + QStringLiteral("__reservas")), table)) == SQLITE_OK)
        (void)c->exec(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE \"_res\"<>0"));
      if (kept && !keepPath.isEmpty() && path == keepPath) *kept = std::move(c);
    }
    const QStringList left = dir.entryList(QDir::Files | QDir::Hidden);
    for (const QString& f : left)
      if (f.endsWith(QLatin1String(".tps-journal"), Qt::CaseInsensitive)) {
        // An empty journal holds nothing to roll back; left there it would keep
        // every super-journal of the folder for good.
        if (QFileInfo(dir.filePath(f)).size() == 0 && dir.remove(f)) continue;
        allRolledBack = false;
      }
    if (allRolledBack)
      for (const QString& f : left)
        if (f.contains(QLatin1String(".tps-mj"), Qt::CaseInsensitive)) dir.remove(f);
  }
  ::flock(fd, LOCK_SH);
}

}  // namespace talomir::store
