/*
 * Decides whether the station works on files or on a PostgreSQL server, and reads and writes the
 * settings behind that choice. almacenEstacion ties it together: it reads the INI file, checks the
 * values, fetches the password and builds the connection string, stopping at the first problem
 * with a text for the user. The password travels apart from the other settings, through the secret
 * store, and joins them only in the connection string. Reading tolerates bad values and reports
 * them, while saving refuses them.
 */
#include "platform/settings/ConfigServidor.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <algorithm>

#include "platform/mail/SecretStore.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/Profile.h"

namespace talomir {

namespace {

const QString kSeccion = QStringLiteral("Almacen");
const QString kSecreto = QStringLiteral("servidor-pg");
const QString kArchivos = QStringLiteral("Archivos");
const QString kPostgres = QStringLiteral("PostgreSQL");

// Looks for the Unicode control characters, line breaks among them: a line break inside a value
// would split its line in the INI file, and the rest would be read as a line of its own.
bool tieneControl(const QString& s) {
  return std::any_of(s.begin(), s.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

// The INI reader drops the blanks around a value and one pair of enclosing
// quotes: quoting every value keeps it exactly, blanks and quotes included.
QString linea(const QString& clave, const QString& valor) {
  // A value "x" that has its own quotes is written as ""x"", and the reader takes off the outer
  // pair only. No escaping is needed, but the value must hold no line break, which
  // guardarConfigServidor checks first.
  return clave + QStringLiteral("=\"") + valor + QStringLiteral("\"\n");
}

// Quotes one value for libpq: O'Brien becomes 'O\'Brien'. The backslash is escaped too, or one at
// the end of a value would swallow the closing quote.
QString entreComillas(const QString& valor) {
  QString out;
  out.reserve(valor.size() + 2);
  out += u'\'';
  for (QChar c : valor) {
    if (c == u'\'' || c == u'\\') out += u'\\';
    out += c;
  }
  out += u'\'';
  return out;
}

}  // namespace

const QStringList& modosSsl() {
  // Lower case matters here: problemaConfigServidor compares exactly, and leerConfigServidor
  // lowers what it reads before that check.
  static const QStringList modos{QStringLiteral("disable"), QStringLiteral("allow"),     QStringLiteral("prefer"),
                                 QStringLiteral("require"), QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
  return modos;
}

QString archivoConfigServidor() { return QDir(profileFolder()).filePath(QStringLiteral("estacion.ini")); }

LecturaConfigServidor leerConfigServidor() {
  LecturaConfigServidor out;
  const IniFile ini(archivoConfigServidor());
  // A missing Motor falls back to the files. An unknown one also leaves config.motor on Archivos,
  // so problema has to be looked at before motor, as almacenEstacion does.
  const QString motor = ini.value(kSeccion, QStringLiteral("Motor"), kArchivos).trimmed();
  if (motor.compare(kPostgres, Qt::CaseInsensitive) == 0) {
    out.config.motor = ConfigServidor::Motor::Postgres;
  } else if (!motor.isEmpty() && motor.compare(kArchivos, Qt::CaseInsensitive) != 0) {
    out.problema = QStringLiteral("%1: \"Motor\" dice \"%2\"; se espera \"%3\" o \"%4\".")
                       .arg(archivoConfigServidor(), motor, kArchivos, kPostgres);
  }
  // These three are taken as the reader returns them, without further trimming, because blanks
  // inside the quotes belong to the value.
  out.config.host = ini.value(kSeccion, QStringLiteral("Servidor"), QString());
  out.config.base = ini.value(kSeccion, QStringLiteral("Base"), QString());
  out.config.usuario = ini.value(kSeccion, QStringLiteral("Usuario"), QString());
  // libpq takes the mode in lower case only.
  out.config.ssl = ini.value(kSeccion, QStringLiteral("ModoSSL"), QString()).trimmed().toLower();
  const QString puerto = ini.value(kSeccion, QStringLiteral("Puerto"), QString()).trimmed();
  // Without a port the default 5432 stays. "abc" becomes 0 and sets problema, whereas "70000" is a
  // number and is kept as it is, for problemaConfigServidor to reject by range.
  if (!puerto.isEmpty()) {
    bool ok = false;
    const int n = puerto.toInt(&ok);
    out.config.puerto = ok ? n : 0;
    // The first problem wins, so a bad Motor is not replaced by a bad port.
    if (!ok && out.problema.isEmpty())
      out.problema = QStringLiteral("%1: \"Puerto\" dice \"%2\", que no es un número de puerto.")
                         .arg(archivoConfigServidor(), puerto);
  }
  return out;
}

// Reports one problem at a time, in the order of the checks. The blank tests trim only for the
// comparison; the setting itself is not changed.
QString problemaConfigServidor(const ConfigServidor& c) {
  if (c.motor == ConfigServidor::Motor::Archivos) return {};
  if (c.host.trimmed().isEmpty()) return QStringLiteral("Falta el servidor (host=).");
  if (c.base.trimmed().isEmpty()) return QStringLiteral("Falta la base de datos (base=).");
  if (c.usuario.trimmed().isEmpty()) return QStringLiteral("Falta el usuario (usuario=).");
  if (c.puerto < 1 || c.puerto > 65535)
    return QStringLiteral("El puerto %1 no es válido: va de 1 a 65535.").arg(c.puerto);
  if (tieneControl(c.host) || tieneControl(c.base) || tieneControl(c.usuario))
    return QStringLiteral("El servidor, la base y el usuario no pueden llevar saltos de línea ni caracteres de control.");
  if (!c.ssl.isEmpty() && !modosSsl().contains(c.ssl))
    return QStringLiteral("\"ModoSSL\" dice \"%1\"; se espera uno de: %2.").arg(c.ssl, modosSsl().join(QStringLiteral(", ")));
  return {};
}

bool guardarConfigServidor(const ConfigServidor& c) {
  // The server's values are kept while the station is on the files, so going
  // back to the server needs no retyping; but nothing that would break the file.
  if (tieneControl(c.host) || tieneControl(c.base) || tieneControl(c.usuario) || tieneControl(c.ssl)) return false;
  // An incomplete server setting is accepted only while the station is on the files.
  if (c.motor == ConfigServidor::Motor::Postgres && !problemaConfigServidor(c).isEmpty()) return false;
  QString texto = QStringLiteral("[Almacen]\n");
  texto += QStringLiteral("Motor=") + (c.motor == ConfigServidor::Motor::Postgres ? kPostgres : kArchivos) + u'\n';
  texto += linea(QStringLiteral("Servidor"), c.host);
  texto += QStringLiteral("Puerto=%1\n").arg(c.puerto);
  texto += linea(QStringLiteral("Base"), c.base);
  texto += linea(QStringLiteral("Usuario"), c.usuario);
  if (!c.ssl.isEmpty()) texto += linea(QStringLiteral("ModoSSL"), c.ssl);
  // The whole file at once: a station never points at one server's host and
  // another's database.
  QSaveFile f(archivoConfigServidor());
  const QByteArray bytes = texto.toUtf8();
  // Stopping before commit leaves the old file in place, because QSaveFile writes to a temporary
  // file until then. The byte count catches a short write.
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit();
}

bool guardarClaveServidor(const QString& clave) {
  // Removing a password that was never stored counts as success.
  if (clave.isEmpty()) {
    const QString path = QDir(profileFolder()).filePath(kSecreto + QStringLiteral(".secreto"));
    return !QFile::exists(path) || QFile::remove(path);
  }
  return secret::guardar(kSecreto, clave);
}

std::optional<QString> leerClaveServidor() { return secret::leer(kSecreto); }

QString cadenaConexion(const ConfigServidor& c, const QString& clave) {
  // With the keep-alive values given here, a silent peer is noticed after roughly 30 + 3 x 10 = 60
  // seconds. The port and the timeout are quoted like the texts, so that every pair has the same
  // form.
  QString s = QStringLiteral("host=") + entreComillas(c.host) + QStringLiteral(" port=") +
              entreComillas(QString::number(c.puerto)) + QStringLiteral(" dbname=") + entreComillas(c.base) +
              QStringLiteral(" user=") + entreComillas(c.usuario) + QStringLiteral(" connect_timeout=") +
              entreComillas(QString::number(kEsperaConexion)) +
              QStringLiteral(" keepalives_idle='30' keepalives_interval='10' keepalives_count='3'");
  if (!c.ssl.isEmpty()) s += QStringLiteral(" sslmode=") + entreComillas(c.ssl);
  if (!clave.isEmpty()) s += QStringLiteral(" password=") + entreComillas(clave);
  return s;
}

AlmacenEstacion almacenEstacion() {
  AlmacenEstacion out;
  const LecturaConfigServidor leida = leerConfigServidor();
  if (!leida.problema.isEmpty()) {
    out.tipo = TipoAlmacen::Invalido;
    out.problema = leida.problema;
    return out;
  }
  // out starts as Archivos with empty texts, so nothing more has to be filled in, and the server
  // values are not checked.
  if (leida.config.motor == ConfigServidor::Motor::Archivos) return out;
  if (QString p = problemaConfigServidor(leida.config); !p.isEmpty()) {
    out.tipo = TipoAlmacen::Invalido;
    out.problema = archivoConfigServidor() + QStringLiteral(": ") + p;
    return out;
  }
  const QString secreto = QDir(profileFolder()).filePath(kSecreto + QStringLiteral(".secreto"));
  // No password and no secret file is a valid case: the login is tried without one. Only a file
  // that exists but yields nothing is an error.
  const std::optional<QString> clave = leerClaveServidor();
  if (!clave && QFile::exists(secreto)) {
    // A password that cannot be read is not an empty one: say so rather than
    // let the server refuse a login without one.
    out.tipo = TipoAlmacen::Invalido;
    out.problema = QStringLiteral("No se puede leer la clave del servidor guardada en %1; vuelva a darla con "
                                  "\"talomir-estacion clave\".")
                       .arg(secreto);
    return out;
  }
  out.tipo = TipoAlmacen::Servidor;
  // An absent password becomes an empty one here, which cadenaConexion leaves out of the string.
  out.conexion = cadenaConexion(leida.config, clave.value_or(QString()));
  return out;
}

}  // namespace talomir
