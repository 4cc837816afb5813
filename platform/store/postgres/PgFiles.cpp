// The data folder's settings files on the server: one table of files, each row a
// whole file with a version, changed only from the version it was read at.
#include <QDir>
#include <QFileInfo>

#include "platform/settings/Profile.h"
#include "platform/store/FileNames.h"
#include "platform/store/Location.h"
#include "platform/store/postgres/PgConnection.h"
#include "platform/store/postgres/PgCopy.h"

namespace talomir::store {

namespace pg {
// Made once under a lock of its own, so two stations' first writes (or a load) do
// not both make it.
QString sharedFilesTable() {
  return QStringLiteral(
      "SELECT pg_advisory_xact_lock(7411002); CREATE TABLE IF NOT EXISTS \"_archivos\" (nombre text "
      "PRIMARY KEY, contenido bytea NOT NULL, version bigint NOT NULL)");
}
}  // namespace pg

namespace {

// One connection per thread, as every session's own: settings are read often and
// from any thread; it connects again by itself after a restart of the server.
pg::Connection* filesConnection(QString* errorText) {
  thread_local std::unique_ptr<pg::Connection> conn;
  thread_local QString info;
  const QString now = server();
  if (conn && info == now) return conn.get();
  conn.reset();
  info = now;
  if (pg::Connection::open(now, conn, errorText) != Err::Ok) return nullptr;
  pg::Result r = conn->exec(QStringLiteral("BEGIN; ") + pg::sharedFilesTable() + QStringLiteral("; COMMIT"));
  if (!r.ok()) {
    (void)conn->exec(QStringLiteral("ROLLBACK"));
    if (errorText) *errorText = r.errorText();
    conn.reset();
    return nullptr;
  }
  return conn.get();
}

Err failed(const pg::Result& r, QString* errorText) {
  if (errorText) *errorText = r.errorText();
  return r.err();
}

}  // namespace

QString sharedFileName(const QString& path) {
  if (server().isEmpty() || path.isEmpty()) return {};
  const QFileInfo file(path);
  if (file.suffix().compare(QLatin1String("ini"), Qt::CaseInsensitive) != 0) return {};
  const QString datos = dataFolder().isEmpty() ? QDir::currentPath() : dataFolder();
  const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
  if (folder.isEmpty() || folder != QFileInfo(datos).canonicalFilePath()) return {};
  // The profile's files are the station's own, even in a profile kept in the data folder.
  if (folder == QFileInfo(profileFolder()).canonicalFilePath()) return {};
  return file.fileName().toLower();
}

Err readSharedFile(const QString& name, SharedFile& out, QString* errorText) {
  out = SharedFile{};
  pg::Connection* c = filesConnection(errorText);
  if (!c) return Err::NotOpen;
  pg::Params p;
  p.add(name);
  pg::Result r = c->run(QStringLiteral("SELECT encode(contenido, 'base64'), version FROM \"_archivos\" WHERE nombre = $1"), p);
  if (!r.ok()) return failed(r, errorText);
  if (r.rows() == 0) return Err::Ok;
  out.exists = true;
  out.content = QByteArray::fromBase64(r.colText(0, 0).toLatin1());
  out.version = r.colInt(0, 1);
  return Err::Ok;
}

Err writeSharedFile(const QString& name, const QByteArray& content, long long version, long long* newVersion,
                    QString* errorText) {
  pg::Connection* c = filesConnection(errorText);
  if (!c) return Err::NotOpen;
  pg::Params p;
  p.add(name);
  p.addBytes(content);
  QString sql;
  if (version == 0) {
    sql = QStringLiteral("INSERT INTO \"_archivos\" VALUES ($1, $2, 1) ON CONFLICT (nombre) DO NOTHING RETURNING version");
  } else {
    p.add(version);
    sql = QStringLiteral("UPDATE \"_archivos\" SET contenido = $2, version = version + 1 WHERE nombre = $1 AND "
                         "version = $3 RETURNING version");
  }
  pg::Result r = c->run(sql, p);
  if (!r.ok()) return failed(r, errorText);
  if (r.rows() == 0) return Err::Changed;
  if (newVersion) *newVersion = r.colInt(0, 0);
  return Err::Ok;
}

}  // namespace talomir::store
