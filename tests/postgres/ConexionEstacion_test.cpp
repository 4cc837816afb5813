/*
 * Checks two things a station depends on: that the connection string built from its settings
 * survives libpq's own parser, and that the set-up script produces a user and database that string
 * can log into. The first test needs no connection; it parses the string and compares keywords.
 * The fixture tests run the script as a child process, then look at the result twice, through an
 * administrator connection reading the catalogs and through logins made as the station would.
 * Order matters there: the password rule must be in force before a login proves anything about the
 * password.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <map>
#include <string>

#include "platform/settings/ConfigServidor.h"
#include "postgres/TestServer.h"

using namespace talomir;
using namespace talomir::test;

namespace {

// Parses without connecting. Keywords the string does not set have a null value and are left out,
// so a caller's lookup with [] gives an empty text for them. A string libpq rejects gives a map
// holding just "error".
std::map<std::string, std::string> leidoPorLibpq(const QString& conninfo) {
  std::map<std::string, std::string> out;
  char* error = nullptr;
  PQconninfoOption* opciones = PQconninfoParse(conninfo.toUtf8().constData(), &error);
  if (!opciones) {
    out["error"] = error ? error : "?";
    // The message was allocated by libpq, so it is released with libpq's own function, after the
    // copy into the map; a null pointer is accepted.
    PQfreemem(error);
    return out;
  }
  // The array has no length: an entry with a null keyword ends it.
  for (PQconninfoOption* o = opciones; o->keyword; ++o)
    if (o->val) out[o->keyword] = o->val;
  PQconninfoFree(opciones);
  return out;
}

ConfigServidor servidor(QString host, int puerto, QString base, QString usuario, QString ssl = {}) {
  return ConfigServidor{ConfigServidor::Motor::Postgres, std::move(host), puerto, std::move(base), std::move(usuario),
                        std::move(ssl)};
}

// The exit code stays -1 when the script did not start, ran over its time or crashed, which keeps
// those apart from its own 0 and 1.
struct Corrida {
  int rc = -1;
  QString dicho;
};

// The set-up script against the test server, the password on its standard input.
Corrida pgServidor(QStringList args, const QByteArray& entrada) {
  QProcess p;
  args << QStringLiteral("--conexion") << serverConnInfo();
  p.start(QStringLiteral(TALOMIR_SOURCE_DIR "/scripts/pg-servidor.sh"), args);
  if (!p.waitForStarted()) return {};
  p.write(entrada);
  // Closing the channel gives the script an end of input. Without it a script waiting for a
  // password that was not sent would hang until the time limit.
  p.closeWriteChannel();
  if (!p.waitForFinished(60000)) return {};
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
          QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
}

// libpq returns an object even when the login fails, so callers must look at PQstatus; the owner
// closes it in both cases.
PgConn conectar(const QString& conninfo) { return PgConn(PQconnectdb(conninfo.toUtf8().constData())); }

// A failed query or a row count other than one gives a marker text, so the caller's comparison
// fails instead of reading a cell that is not there. An SQL null reads as an empty text.
QString uno(PGconn* c, const char* sql) {
  PgResult r(PQexec(c, sql));
  if (PQresultStatus(r.get()) != PGRES_TUPLES_OK || PQntuples(r.get()) != 1) return QStringLiteral("<sin fila>");
  return QString::fromUtf8(PQgetvalue(r.get(), 0, 0));
}

QString unoCon(PGconn* c, const char* sql, const QString& parametro) {
  // The parameter array holds a bare pointer into these bytes, so they need a name that outlives
  // the call.
  const QByteArray p = parametro.toUtf8();
  const char* valores[] = {p.constData()};
  PgResult r(PQexecParams(c, sql, 1, nullptr, valores, nullptr, nullptr, 0));
  if (PQresultStatus(r.get()) != PGRES_TUPLES_OK || PQntuples(r.get()) != 1) return QStringLiteral("<sin fila>");
  return QString::fromUtf8(PQgetvalue(r.get(), 0, 0));
}

class ServidorEstacion : public ::testing::Test {
 protected:
  void SetUp() override {
    admin_ = conectar(serverConnInfo());
    ASSERT_EQ(PQstatus(admin_.get()), CONNECTION_OK) << PQerrorMessage(admin_.get());
    // The server's string must name both host and port: at() throws if either is absent.
    const auto partes = leidoPorLibpq(serverConnInfo());
    socket_ = QString::fromStdString(partes.at("host"));
    puerto_ = std::stoi(partes.at("port"));
  }
  bool existeRol(const QString& nombre) {
    return unoCon(admin_.get(), "SELECT count(*) FROM pg_roles WHERE rolname = $1", nombre) == u"1";
  }
  PgConn admin_;
  QString socket_;
  int puerto_ = 0;
  // The process id keeps role and database names apart between test processes running at the same
  // time on one server.
  const QString sufijo_ = QString::number(::getpid());
};

}  // namespace

// The station's string read by libpq itself: hostile values come back whole and
// none of them adds a keyword of its own.
TEST(ConexionEstacion, LibpqReadsEveryValueAsItWasGiven) {
  // Each value tries to break out of its quoting. With the host h' dbname='otra pasted in raw
  // between quotes, the host would end at h and a dbname keyword would follow; a password ending
  // in a backslash would swallow its closing quote.
  const struct {
    ConfigServidor config;
    QString clave;
  } casos[] = {
      {servidor("192.168.1.10", 5432, "talomir", "caja1"), "sencilla"},
      {servidor("/tmp/con blancos", 6543, "base con blancos", "usuario con blancos"), "clave con blancos"},
      {servidor("h' dbname='otra", 1, "b\\' user='root", "u\\\\"), "' host='ajeno' password='"},
      {servidor("h", 2, "\"comillas\"", "Ñandú"), "\\\\'\\'\\"},
      {servidor("h", 3, "b", "u"), "x sslmode=disable"},
      {servidor("h", 4, "b", "u", "verify-full"), "y sslmode=disable"},
  };
  for (const auto& c : casos) {
    // Not const, because reading an absent keyword with [] inserts an empty text.
    auto leido = leidoPorLibpq(cadenaConexion(c.config, c.clave));
    EXPECT_EQ(leido.count("error"), 0u) << leido["error"];
    EXPECT_EQ(QString::fromStdString(leido["host"]), c.config.host);
    EXPECT_EQ(QString::fromStdString(leido["port"]), QString::number(c.config.puerto));
    EXPECT_EQ(QString::fromStdString(leido["dbname"]), c.config.base);
    EXPECT_EQ(QString::fromStdString(leido["user"]), c.config.usuario);
    EXPECT_EQ(QString::fromStdString(leido["password"]), c.clave);
    // libpq's own default unless the station names a mode; never one a value brought.
    EXPECT_EQ(QString::fromStdString(leido["sslmode"]), c.config.ssl);
    EXPECT_EQ(leido["connect_timeout"], std::to_string(kEsperaConexion));
  }
}

// The shop's server made by the script; a station logs in with the string its
// setting builds, with the password the script took from its input.
TEST_F(ServidorEstacion, TheScriptMakesTheUserAndDatabaseAStationLogsInto) {
  const QString base = QStringLiteral("tienda_") + sufijo_;
  const QString usuario = QStringLiteral("caja_") + sufijo_;
  // Blank, both quotes, backslash and semicolon: the password has to pass through the shell
  // script, the SQL and the connection string unchanged.
  const QString clave = QStringLiteral("a b'c\\d\"e; DROP ROLE talomir; --");
  Corrida c = pgServidor({"--base", base, "--usuario", usuario}, clave.toUtf8() + '\n');
  ASSERT_EQ(c.rc, 0) << c.dicho.toStdString();
  EXPECT_TRUE(c.dicho.contains(QStringLiteral("talomir-estacion servidor host=SERVIDOR puerto=%1 base=%2 usuario=%3")
                                   .arg(puerto_)
                                   .arg(base, usuario)))
      << c.dicho.toStdString();
  // The password must not be echoed in anything the script prints.
  EXPECT_FALSE(c.dicho.contains(QStringLiteral("DROP ROLE")));

  // The owner of its database and nothing more; no other user may connect to it.
  EXPECT_EQ(unoCon(admin_.get(),
                   "SELECT rolsuper OR rolcreatedb OR rolcreaterole OR NOT rolcanlogin FROM pg_roles WHERE rolname = $1",
                   usuario),
            QStringLiteral("f"));
  EXPECT_EQ(unoCon(admin_.get(), "SELECT pg_get_userbyid(datdba) FROM pg_database WHERE datname = $1", base), usuario);
  // PostgreSQL grants CONNECT on a new database to everyone by default, so "f" means that grant
  // was taken away.
  EXPECT_EQ(unoCon(admin_.get(), "SELECT has_database_privilege('public', $1, 'CONNECT')", base), QStringLiteral("f"));

  // The test server trusts its socket: make it ask this user for the password.
  const QString hba = uno(admin_.get(), "SHOW hba_file");
  QFile f(hba);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray antes = f.readAll();
  f.close();
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  // The first matching line of this file decides, so the new one goes before the old content. It
  // names one database and one user; the administrator's connections keep matching the lines they
  // matched before.
  f.write(QStringLiteral("local %1 %2 scram-sha-256\n").arg(base, usuario).toUtf8() + antes);
  f.close();
  ASSERT_EQ(uno(admin_.get(), "SELECT pg_reload_conf()"), QStringLiteral("t"));
  const ConfigServidor estacion = servidor(socket_, puerto_, base, usuario);
  QDeadlineTimer plazo(10000);
  // The reload call returns once the signal is sent, not once the rule is in force. A login
  // without a password is tried until it is refused; the check after the loop tells a refusal from
  // running out of time.
  while (PQstatus(conectar(cadenaConexion(estacion, QString())).get()) == CONNECTION_OK && !plazo.hasExpired())
    QThread::msleep(50);
  ASSERT_NE(PQstatus(conectar(cadenaConexion(estacion, QString())).get()), CONNECTION_OK);

  PgConn caja = conectar(cadenaConexion(estacion, clave));
  ASSERT_EQ(PQstatus(caja.get()), CONNECTION_OK) << PQerrorMessage(caja.get());
  EXPECT_EQ(uno(caja.get(), "SELECT current_user || '@' || current_database()"), usuario + u'@' + base);
  // Both statements go in one call, which runs them as one transaction and returns the last
  // result, or the error of the one that failed.
  PgResult creada(PQexec(caja.get(), "CREATE TABLE guardada (n integer); INSERT INTO guardada VALUES (7)"));
  ASSERT_EQ(PQresultStatus(creada.get()), PGRES_COMMAND_OK) << PQerrorMessage(caja.get());
  caja.reset();
  // One extra letter must be refused, which proves that the login above was decided by the
  // password.
  EXPECT_NE(PQstatus(conectar(cadenaConexion(estacion, clave + u'x')).get()), CONNECTION_OK);

  // Run again with another password: the old one stops working, the data stays.
  c = pgServidor({"--base", base, "--usuario", usuario}, "otra clave\n");
  ASSERT_EQ(c.rc, 0) << c.dicho.toStdString();
  EXPECT_NE(PQstatus(conectar(cadenaConexion(estacion, clave)).get()), CONNECTION_OK);
  caja = conectar(cadenaConexion(estacion, QStringLiteral("otra clave")));
  ASSERT_EQ(PQstatus(caja.get()), CONNECTION_OK) << PQerrorMessage(caja.get());
  EXPECT_EQ(uno(caja.get(), "SELECT n FROM guardada"), QStringLiteral("7"));
}

TEST_F(ServidorEstacion, TheScriptRefusesWhatItMustNotTouch) {
  const QString ajena = QStringLiteral("ajena_") + sufijo_;
  // A database name cannot be a bound parameter. This one is lower-case letters, an underscore and
  // digits, so it needs no quotes.
  PgResult r(PQexec(admin_.get(), QStringLiteral("CREATE DATABASE %1").arg(ajena).toUtf8().constData()));
  ASSERT_EQ(PQresultStatus(r.get()), PGRES_COMMAND_OK) << PQerrorMessage(admin_.get());
  const QString usuario = QStringLiteral("nuevo_") + sufijo_;
  // Each case pairs arguments and input with a piece of the message expected, so a refusal for
  // some other reason does not pass.
  const struct {
    QStringList args;
    QByteArray entrada;
    const char* dice;
  } casos[] = {
      {{"--base", "x; DROP DATABASE postgres"}, "clave\n", "no sirve"},
      {{"--usuario", "Mayusculas"}, "clave\n", "no sirve"},
      {{"--usuario", "pg_monitor"}, "clave\n", "no sirve"},
      {{"--base", "postgres"}, "clave\n", "reservado"},
      {{"--usuario", "talomir", "--base", "b_" + sufijo_}, "clave\n", "administra el servidor"},
      {{"--usuario", usuario, "--base", ajena}, "clave\n", "ya existe"},
      {{"--usuario", usuario, "--base", "b_" + sufijo_}, "\n", "vacía"},
      {{"--usuario", usuario, "--base", "b_" + sufijo_}, "", "no llegó la clave"},
      {{"--usuario", usuario, "--base", "b_" + sufijo_, "--red", "todas"}, "clave\n", "--red"},
  };
  for (const auto& c : casos) {
    const Corrida corrida = pgServidor(c.args, c.entrada);
    EXPECT_EQ(corrida.rc, 1) << c.args.join(' ').toStdString() << ": " << corrida.dicho.toStdString();
    EXPECT_TRUE(corrida.dicho.contains(QString::fromUtf8(c.dice))) << corrida.dicho.toStdString();
    // Checked after every case: a refusal must come before anything is created, so neither the new
    // user nor the b_ database may be left behind halfway.
    EXPECT_FALSE(existeRol(usuario)) << c.args.join(' ').toStdString();
    EXPECT_EQ(unoCon(admin_.get(), "SELECT count(*) FROM pg_database WHERE datname = $1", "b_" + sufijo_),
              QStringLiteral("0"));
  }
  // The database that already existed keeps the owner it was created with, although one case asked
  // for it under a new user.
  EXPECT_EQ(unoCon(admin_.get(), "SELECT pg_get_userbyid(datdba) FROM pg_database WHERE datname = $1", ajena),
            QStringLiteral("talomir"));
}
