/*
 * Decides whether data files live on disk or on a PostgreSQL server, and checks for or removes a
 * file in whichever place applies. The switch is one connection string behind a mutex, empty
 * meaning disk: useServer sets it, and the other functions take a copy through server(). Server
 * work here opens a connection of its own, closed on return.
 */
#include "platform/store/Location.h"

#include <QDir>
#include <QFile>
#include <QMutex>

#include "platform/settings/IniFile.h"
#include "platform/store/FileNames.h"
#include "platform/store/Schema.h"
#include "platform/store/postgres/PgConnection.h"
#include "platform/store/postgres/PgSession.h"

namespace talomir::store {

namespace {
QMutex& serverMutex() {
  static QMutex m;
  return m;
}
QString& serverSlot() {
  static QString s;
  return s;
}
// The data folder's settings files, on the server while it is in use.
class ServerIniFiles final : public SharedIniFiles {
 public:
  QString nameOf(const QString& path) const override { return sharedFileName(path); }
  bool read(const QString& name, QByteArray& content, long long& version) override {
    SharedFile f;
    if (readSharedFile(name, f) != Err::Ok) return false;
    content = f.content;
    version = f.version;
    return true;
  }
  Written write(const QString& name, const QByteArray& content, long long version, long long& now) override {
    switch (writeSharedFile(name, content, version, &now)) {
      // A version conflict is passed on apart from other failures, so the caller can tell it from
      // a write that failed.
      case Err::Ok: return Written::Ok;
      case Err::Changed: return Written::Changed;
      default: return Written::Failed;
    }
  }
};

}  // namespace

void useServer(const QString& connectionString) {
  // Static because its address is handed on below and must stay valid after this function returns.
  static ServerIniFiles files;
  QMutexLocker lock(&serverMutex());
  serverSlot() = connectionString.trimmed();
  // Reads the slot directly: server() would lock the same non-recursive mutex again and hang.
  setSharedIniFiles(serverSlot().isEmpty() ? nullptr : &files);
}

QString server() {
  QMutexLocker lock(&serverMutex());
  return serverSlot();
}

// Files in memory stay local even while a server is set.
bool onServer(const QString& path) { return !isMemoryFile(path) && !server().isEmpty(); }

bool serverAnswers(const QString& connectionString, QString* cause) {
  std::unique_ptr<pg::Connection> c;
  return pg::Connection::open(connectionString, c, cause) == Err::Ok;
}

// With a server set, false also means that it could not be reached.
bool dataFileKept(const QString& name) {
  if (const QString info = server(); !info.isEmpty()) {
    std::unique_ptr<pg::Connection> c;
    if (pg::Connection::open(info, c, nullptr) != Err::Ok) return false;
    pg::Params p;
    p.add(pg::tableName(name));
    // to_regclass gives NULL for an unknown table instead of an error, and quote_ident keeps
    // capitals from being folded to lower case.
    const pg::Result r = c->run(QStringLiteral("SELECT to_regclass(quote_ident($1)) IS NOT NULL"), p);
    return r.ok() && r.rows() > 0 && r.colText(0, 0) == QLatin1String("t");
  }
  const QDir dir = QDir::current();
  if (dir.exists(name)) return true;
  for (const QString& e : dir.entryList(QDir::Files | QDir::Hidden))
    if (e.compare(name, Qt::CaseInsensitive) == 0) return true;
  return false;
}

void removeDataFile(const QString& path) {
  if (onServer(path)) {
    std::unique_ptr<pg::Connection> c;
    if (pg::Connection::open(server(), c, nullptr) != Err::Ok) return;
    const QString table = pg::tableName(path);
    // The structure row goes with the table, or the next open would trust a table
    // that is not there.
    pg::Params p;
    p.add(table);
    (void)c->exec(QStringLiteral("BEGIN; DROP TABLE IF EXISTS ") + quoteId(table));
    (void)c->run(QStringLiteral("DELETE FROM \"_estructura\" WHERE tabla = $1"), p);
    (void)c->exec(QStringLiteral("COMMIT"));
    return;
  }
  // SQLite's side files go too, or a leftover journal could be applied to a new file of the same
  // name.
  for (const QString& f : {path, path + "-journal", path + "-wal", path + "-shm"}) QFile::remove(f);
}

}  // namespace talomir::store
