#include "platform/store/Location.h"

#include <QMutex>

#include "platform/store/FileNames.h"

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
}  // namespace

void useServer(const QString& connectionString) {
  QMutexLocker lock(&serverMutex());
  serverSlot() = connectionString.trimmed();
}

QString server() {
  QMutexLocker lock(&serverMutex());
  return serverSlot();
}

bool onServer(const QString& path) { return !isMemoryFile(path) && !server().isEmpty(); }

}  // namespace talomir::store
