#pragma once
#include <QString>
#include <QStringList>
#include <optional>

namespace talomir {

// Where this station keeps its data: the data folder's files (the default) or a
// PostgreSQL database that several stations share. It belongs to the station, so
// it lives in the profile folder (estacion.ini, section [Almacen]), never in the
// data folder that the stations share. The password is not in that file: it is a
// secret of the profile (servidor-pg.secreto, encrypted, mode 0600).
struct ConfigServidor {
  enum class Motor { Archivos, Postgres };
  Motor motor = Motor::Archivos;
  QString host;  // a name, an address, or a folder holding the server's socket
  int puerto = 5432;
  QString base;
  QString usuario;
  // libpq's sslmode ("require", "verify-full", ...); empty leaves libpq's own default.
  QString ssl;
  bool operator==(const ConfigServidor&) const = default;
};

// profileFolder()/estacion.ini
QString archivoConfigServidor();

// What the profile holds; a missing file or section is the data folder's files.
// A value that cannot be read (an unknown engine, a port that is no port) is kept
// as it is read so that problemaConfigServidor names it.
struct LecturaConfigServidor {
  ConfigServidor config;
  QString problema;  // empty when the file was read whole
};
LecturaConfigServidor leerConfigServidor();
// Written whole, or the file stays as it was (false).
[[nodiscard]] bool guardarConfigServidor(const ConfigServidor& config);
// What keeps a server setting from being used, in words for the user; empty when
// it can be used (always empty on the files).
QString problemaConfigServidor(const ConfigServidor& config);

// The server's password, kept as a secret of the profile. An empty password
// removes it (a server reached through its socket may ask none).
[[nodiscard]] bool guardarClaveServidor(const QString& clave);
std::optional<QString> leerClaveServidor();

// libpq's key='value' connection string: every value quoted, a quote or a
// backslash in it escaped, so no name or password can change what the string
// says. An empty password is left out. A server that does not answer is given
// up after kEsperaConexion seconds, and a connection whose peer went silent is
// found by keep-alives instead of waiting on it for good.
inline constexpr int kEsperaConexion = 5;
QString cadenaConexion(const ConfigServidor& config, const QString& clave);
// The SSL modes libpq knows.
const QStringList& modosSsl();

// What the store opens on this station.
enum class TipoAlmacen { Archivos, Servidor, Invalido };
struct AlmacenEstacion {
  TipoAlmacen tipo = TipoAlmacen::Archivos;
  QString conexion;  // the connection string, on a server
  QString problema;  // why it cannot be used, when invalid
};
[[nodiscard]] AlmacenEstacion almacenEstacion();

}  // namespace talomir
