#include "platform/store/Location.h"

#include <QMutex>

#include "platform/settings/IniFile.h"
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
      case Err::Ok: return Written::Ok;
      case Err::Changed: return Written::Changed;
      default: return Written::Failed;
    }
  }
};

}  // namespace

void useServer(const QString& connectionString) {
  static ServerIniFiles files;
  QMutexLocker lock(&serverMutex());
  serverSlot() = connectionString.trimmed();
  setSharedIniFiles(serverSlot().isEmpty() ? nullptr : &files);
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
