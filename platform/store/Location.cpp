#include "platform/store/Location.h"

#include <QMutex>

#include "platform/store/FileNames.h"
#include "platform/store/postgres/PgConnection.h"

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

bool serverAnswers(const QString& connectionString, QString* cause) {
  std::unique_ptr<pg::Connection> c;
  return pg::Connection::open(connectionString, c, cause) == Err::Ok;
}

}  // namespace talomir::store
