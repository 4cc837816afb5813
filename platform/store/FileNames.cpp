/*
 * Turns the name of a data file into one full path, so that different spellings of a name reach
 * the same existing file.
 */
#include "platform/store/FileNames.h"

#include <QDir>
#include <QFileInfo>

namespace talomir::store {

namespace {
QString& folderSlot() {
  static QString f;
  return f;
}
}  // namespace

QString dataFolder() { return folderSlot().isEmpty() ? QDir::currentPath() : folderSlot(); }
void setDataFolder(const QString& folder) { folderSlot() = folder; }

QString memoryFileName(const QString& tag) { return QStringLiteral("file:talomir-%1?mode=memory").arg(tag); }

bool isMemoryFile(const QString& path) {
  return path.startsWith(QLatin1String("file:")) && path.endsWith(QLatin1String("?mode=memory"));
}

QString resolveFileName(const QString& name) {
  QString n = name.trimmed();
  // Must come before the steps below, which would add a suffix and a folder to the name.
  if (isMemoryFile(n)) return n;
  QFileInfo fi(n);
  if (fi.suffix().isEmpty()) n += QStringLiteral(".tps");
  if (QFileInfo(n).isRelative()) n = dataFolder() + u'/' + n;
  QFileInfo full(n);
  QDir dir = full.dir();
  // An exact match wins over the search without case, which matters where "A.tps" and "a.tps" can
  // both exist.
  if (full.exists()) return QDir::cleanPath(full.absoluteFilePath());
  const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden);
  for (const QString& e : entries)
    if (e.compare(full.fileName(), Qt::CaseInsensitive) == 0) return QDir::cleanPath(dir.filePath(e));
  // No such file yet: the path it would have.
  return QDir::cleanPath(full.absoluteFilePath());
}

bool fileExists(const QString& name) { return QFileInfo::exists(resolveFileName(name)); }

}  // namespace talomir::store
