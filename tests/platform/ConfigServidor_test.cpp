/*
 * Checks how a station's choice of store is saved, read back and turned into a connection string
 * for libpq. A setting reaches the file at archivoConfigServidor() through guardarConfigServidor
 * or written by hand; leerConfigServidor reads it, and almacenEstacion joins it with the saved
 * password into a type, a connection and a problem. The state the steps share is on disk, so a
 * test that reads or saves settings first makes a TestFolder, and its later steps build on the
 * files left by earlier ones.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>

#include "platform/settings/ConfigServidor.h"
#include "platform/settings/Profile.h"
#include "support/TestFolder.h"

using namespace talomir;

namespace {

// Leaving out ssl gives an empty mode, which must add no sslmode to the connection string.
ConfigServidor servidor(QString host, int puerto, QString base, QString usuario, QString ssl = {}) {
  return ConfigServidor{ConfigServidor::Motor::Postgres, std::move(host), puerto, std::move(base), std::move(usuario),
                        std::move(ssl)};
}

// What every connection string carries after the user: how long to wait for the
// server and how to find a connection gone silent.
const QString kEspera =
    QStringLiteral(" connect_timeout='5' keepalives_idle='30' keepalives_interval='10' keepalives_count='3'");

// A file that cannot be opened gives empty bytes, the same answer as an empty file.
QByteArray contenido(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE needs a function returning void, and its failure leaves this helper, not the calling
// test. The file closes on return, so the bytes are there for the next reader.
void escribir(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

}  // namespace

// A missing file is a valid state, not a problem: the reader answers with a default
// ConfigServidor, and that must lead to Archivos with no connection string.
TEST(ConfigServidor, WithoutASettingTheStationUsesTheFiles) {
  TestFolder folder;
  const LecturaConfigServidor leida = leerConfigServidor();
  EXPECT_TRUE(leida.problema.isEmpty());
  EXPECT_EQ(leida.config, ConfigServidor{});
  const AlmacenEstacion a = almacenEstacion();
  EXPECT_EQ(a.tipo, TipoAlmacen::Archivos);
  EXPECT_TRUE(a.conexion.isEmpty());
}

// Names a shop may give, and names that look like the file's own syntax: each
// comes back exactly as it was written.
TEST(ConfigServidor, EveryValueComesBackAsWritten) {
  TestFolder folder;
  const ConfigServidor casos[] = {
      servidor("192.168.1.10", 5432, "talomir", "caja1"),
      servidor("  servidor con blancos ", 6543, "\"base\"", "'usuario'"),
      servidor("srv;comentario", 1, "b=c [Almacen]", "Ñandú \\ \"x\" 'y'"),
      servidor("192.168.1.10", 5432, "talomir", "caja1", "verify-full"),
  };
  // The folder is shared by the whole loop, so each save also has to replace the previous setting
  // completely; the last case adds an SSL mode to the values of the first.
  for (const ConfigServidor& c : casos) {
    ASSERT_TRUE(guardarConfigServidor(c));
    const LecturaConfigServidor leida = leerConfigServidor();
    EXPECT_TRUE(leida.problema.isEmpty()) << leida.problema.toStdString();
    EXPECT_EQ(leida.config, c) << c.host.toStdString();
  }
  // Back to the files: the server's values stay for the next time.
  ConfigServidor archivos = casos[0];
  archivos.motor = ConfigServidor::Motor::Archivos;
  ASSERT_TRUE(guardarConfigServidor(archivos));
  // Comparing the whole struct proves that host, port, base and user are saved even while the
  // engine is Archivos.
  EXPECT_EQ(leerConfigServidor().config, archivos);
  EXPECT_EQ(almacenEstacion().tipo, TipoAlmacen::Archivos);
}

TEST(ConfigServidor, ASettingThatWouldBreakTheFileIsRefusedAndTheOldOneStays) {
  TestFolder folder;
  ASSERT_TRUE(guardarConfigServidor(servidor("srv", 5432, "talomir", "caja1")));
  const QByteArray antes = contenido(archivoConfigServidor());
  // Written as it stands, this host would end its line and start another [Almacen] section with
  // Motor=Archivos, so one value would change the engine.
  EXPECT_FALSE(guardarConfigServidor(servidor("srv\n[Almacen]\nMotor=Archivos", 5432, "talomir", "caja1")));
  EXPECT_FALSE(guardarConfigServidor(servidor("srv", 5432, "talomir", "caja1\r")));
  EXPECT_FALSE(guardarConfigServidor(servidor("", 5432, "talomir", "caja1")));
  // TCP ports end at 65535.
  EXPECT_FALSE(guardarConfigServidor(servidor("srv", 70000, "talomir", "caja1")));
  EXPECT_EQ(contenido(archivoConfigServidor()), antes);
}

TEST(ConfigServidor, AServerSettingThatCannotBeUsedIsSaidAndNotOpened) {
  struct Caso {
    const char* archivo;
    // A fragment the problem must contain, compared with case: a port that is not a number is
    // reported under its key "Puerto", while a 0 is reported as "puerto 0".
    const char* dice;
  } casos[] = {
      {"[Almacen]\nMotor=MySQL\n", "Motor"},
      {"[Almacen]\nMotor=PostgreSQL\nServidor=srv\nPuerto=cinco\nBase=b\nUsuario=u\n", "Puerto"},
      {"[Almacen]\nMotor=PostgreSQL\nServidor=srv\nPuerto=0\nBase=b\nUsuario=u\n", "puerto 0"},
      {"[Almacen]\nMotor=PostgreSQL\nServidor=srv\nBase=b\n", "usuario"},
      {"[Almacen]\nMotor=PostgreSQL\nBase=b\nUsuario=u\n", "servidor"},
      {"[Almacen]\nMotor=postgresql\nServidor=srv\nUsuario=u\n", "base"},
      {"[Almacen]\nMotor=PostgreSQL\nServidor=srv\nBase=b\nUsuario=u\nModoSSL=siempre\n", "\"ModoSSL\" dice \"siempre\""},
  };
  for (const Caso& c : casos) {
    // A new folder for each case keeps the file of one case from reaching the next.
    TestFolder folder;
    escribir(archivoConfigServidor(), c.archivo);
    const AlmacenEstacion a = almacenEstacion();
    EXPECT_EQ(a.tipo, TipoAlmacen::Invalido) << c.archivo;
    EXPECT_TRUE(a.problema.contains(QString::fromUtf8(c.dice))) << a.problema.toStdString();
    EXPECT_TRUE(a.conexion.isEmpty());
  }
}

TEST(ConfigServidor, ThePasswordIsASecretOfTheProfileNeverInTheFile) {
  TestFolder folder;
  // The quote, the backslash, the blank and the double quotes are there to exercise the escaping
  // checked further down.
  const QString clave = QStringLiteral("s3cr3t' o\\ \"no\"");
  ASSERT_TRUE(guardarConfigServidor(servidor("srv", 5432, "talomir", "caja1")));
  ASSERT_TRUE(guardarClaveServidor(clave));
  EXPECT_EQ(leerClaveServidor(), clave);
  const QString secreto = folder.file("servidor-pg.secreto");
  for (const QString& path : {secreto, folder.file("talomir.key")}) {
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    // The mask drops the file type bits from st_mode, leaving the permissions: read and write for
    // the owner, nothing for others. The key file must meet this as well as the secret.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << path.toStdString();
  }
  EXPECT_FALSE(contenido(secreto).contains("s3cr3t"));
  EXPECT_FALSE(contenido(archivoConfigServidor()).contains("s3cr3t"));

  AlmacenEstacion a = almacenEstacion();
  ASSERT_EQ(a.tipo, TipoAlmacen::Servidor);
  EXPECT_EQ(a.conexion, QStringLiteral("host='srv' port='5432' dbname='talomir' user='caja1'") + kEspera +
                           QStringLiteral(" password='s3cr3t\\' o\\\\ \"no\"'"));

  // A secret that no longer opens is not taken for no password.
  QByteArray caja = contenido(secreto);
  // XOR with 0xFF flips all eight bits of the byte, so the stored secret is certain to differ from
  // the one saved.
  caja[40] = char(caja[40] ^ 0xFF);
  escribir(secreto, caja);
  a = almacenEstacion();
  EXPECT_EQ(a.tipo, TipoAlmacen::Invalido);
  EXPECT_TRUE(a.problema.contains(QStringLiteral("clave")));

  // No password: none in the string (a server reached through its socket may ask none).
  ASSERT_TRUE(guardarClaveServidor(QString()));
  // Saving an empty password removes the file. An absent secret therefore means no password, while
  // a damaged one makes the store Invalido.
  EXPECT_FALSE(QFile::exists(secreto));
  a = almacenEstacion();
  ASSERT_EQ(a.tipo, TipoAlmacen::Servidor);
  EXPECT_EQ(a.conexion, QStringLiteral("host='srv' port='5432' dbname='talomir' user='caja1'") + kEspera);
}

// Values go between single quotes, with a backslash before each quote or backslash inside them:
// the base o'brien becomes 'o\'brien'. In the third case the escaping keeps a password that itself
// contains " password='" as one value instead of a second setting. The order is fixed too:
// connection values, waits, sslmode if there is one, then the password.
TEST(ConfigServidor, ConnectionStringQuotesEveryValue) {
  struct Caso {
    ConfigServidor config;
    QString clave;
    QString antes, despues;  // around the waits
  } casos[] = {
      {servidor("srv", 5432, "talomir", "caja1"), "", "host='srv' port='5432' dbname='talomir' user='caja1'", ""},
      {servidor("/tmp/pg sock", 1, "a b", "x"), "p w", "host='/tmp/pg sock' port='1' dbname='a b' user='x'",
       " password='p w'"},
      {servidor("h", 2, "o'brien", "back\\slash"), "' password='otra",
       "host='h' port='2' dbname='o\\'brien' user='back\\\\slash'", " password='\\' password=\\'otra'"},
      {servidor("h", 3, "b", "u"), "\\", "host='h' port='3' dbname='b' user='u'", " password='\\\\'"},
      {servidor("h", 3, "b", "u", "verify-full"), "c", "host='h' port='3' dbname='b' user='u'",
       " sslmode='verify-full' password='c'"},
  };
  for (const Caso& c : casos) EXPECT_EQ(cadenaConexion(c.config, c.clave), c.antes + kEspera + c.despues);
}

// The station's SSL mode is read as written, in any case, and goes to libpq as
// libpq spells it; none leaves libpq's own default.
TEST(ConfigServidor, TheSslModeOfTheStationReachesTheConnection) {
  struct Caso {
    const char* dice;
    const char* modo;
  } casos[] = {{"", ""}, {"ModoSSL=require\n", "require"}, {"ModoSSL=\"Verify-Full\"\n", "verify-full"}};
  for (const Caso& c : casos) {
    TestFolder folder;
    // There is no Puerto line, yet the store must come out as Servidor, so the port may be left
    // out of the file.
    escribir(archivoConfigServidor(),
             QByteArray("[Almacen]\nMotor=PostgreSQL\nServidor=srv\nBase=b\nUsuario=u\n") + c.dice);
    const AlmacenEstacion a = almacenEstacion();
    ASSERT_EQ(a.tipo, TipoAlmacen::Servidor) << a.problema.toStdString();
    const QString modo = QString::fromLatin1(c.modo);
    // With an empty mode the word sslmode must be absent altogether, not present with an empty
    // value.
    EXPECT_EQ(a.conexion.contains(QStringLiteral("sslmode")), !modo.isEmpty()) << a.conexion.toStdString();
    if (!modo.isEmpty()) EXPECT_TRUE(a.conexion.contains(QStringLiteral(" sslmode='%1'").arg(modo)));
  }
}
