/*
 * Tests the station command, which chooses between a server and local files and stores the server
 * password apart from the other settings. Most tests call comandoEstacion in this process through
 * a fake terminal that supplies the password and records prompts, output and errors; the last one
 * runs the real program. The exit codes checked are 0 for done, 1 for a valid command that could
 * not be completed, and 2 for one not understood.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include "app/ComandoEstacion.h"
#include "platform/settings/ConfigServidor.h"
#include "support/TestFolder.h"

using namespace talomir;

namespace {

// What a person at the terminal types and reads.
struct Terminal {
  // Left empty, it stands for input that ended before a line was read.
  std::optional<QString> clave;
  QStringList pedidos, salida, errores;
  // The callbacks capture this object, so the Terminal must outlive the console made from it.
  ConsolaEstacion consola() {
    return {[this](const QString& pedido) {
              pedidos << pedido;
              return clave;
            },
            [this](const QString& l) { salida << l; }, [this](const QString& l) { errores << l; }};
  }
};

int correr(Terminal& t, const QStringList& args) { return comandoEstacion(args, t.consola()); }

// Gives an empty array both for an empty file and for one that cannot be opened.
QByteArray contenido(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QStringList kServidor{"servidor", "host=192.168.1.10", "puerto=5433", "base=talomir", "usuario=caja1"};

}  // namespace

TEST(ComandoEstacion, SettingTheServerAsksThePasswordAndKeepsItApart) {
  TestFolder folder;
  Terminal t;
  // Blanks, an apostrophe, a backslash and double quotes must all come back unchanged when the
  // password is read again.
  t.clave = QStringLiteral("la clave' \\ \"de\" caja");
  ASSERT_EQ(correr(t, kServidor), 0) << t.errores.join('\n').toStdString();
  ASSERT_EQ(t.pedidos.size(), 1);
  EXPECT_TRUE(t.pedidos[0].contains("caja1"));

  const LecturaConfigServidor leida = leerConfigServidor();
  EXPECT_EQ(leida.config, (ConfigServidor{ConfigServidor::Motor::Postgres, "192.168.1.10", 5433, "talomir", "caja1"}));
  EXPECT_EQ(leerClaveServidor(), t.clave);
  // Rules out both a setting of that name and the password itself, which contains the same word.
  EXPECT_FALSE(contenido(archivoConfigServidor()).contains("clave"));
  EXPECT_EQ(almacenEstacion().tipo, TipoAlmacen::Servidor);

  // What the station uses, shown without the password.
  Terminal ver;
  ASSERT_EQ(correr(ver, {}), 0);
  const QString dicho = ver.salida.join('\n');
  EXPECT_TRUE(dicho.contains("host=192.168.1.10 puerto=5433 base=talomir usuario=caja1")) << dicho.toStdString();
  EXPECT_TRUE(dicho.contains("Clave: guardada."));
  EXPECT_FALSE(dicho.contains("de\" caja"));

  // A new password alone.
  Terminal otra;
  otra.clave = QStringLiteral("nueva");
  ASSERT_EQ(correr(otra, {"clave"}), 0);
  EXPECT_EQ(leerClaveServidor(), QStringLiteral("nueva"));

  // Back to the files.
  Terminal archivos;
  ASSERT_EQ(correr(archivos, {"archivos"}), 0);
  EXPECT_EQ(almacenEstacion().tipo, TipoAlmacen::Archivos);
  // Going back to files changes the store in use but keeps the server's settings.
  EXPECT_EQ(leerConfigServidor().config.host, QStringLiteral("192.168.1.10"));
}

TEST(ComandoEstacion, WithoutAPasswordNothingChanges) {
  TestFolder folder;
  Terminal t;  // the input ended before a line came
  EXPECT_EQ(correr(t, kServidor), 1);
  EXPECT_FALSE(QFile::exists(archivoConfigServidor()));
  EXPECT_FALSE(leerClaveServidor().has_value());
  EXPECT_TRUE(t.errores.join('\n').contains("no se cambió nada"));

  Terminal sinServidor;
  sinServidor.clave = QStringLiteral("x");
  EXPECT_EQ(correr(sinServidor, {"clave"}), 1);
  // A password was ready, yet none was asked for: the missing server is noticed before the prompt.
  EXPECT_TRUE(sinServidor.pedidos.isEmpty());
  EXPECT_FALSE(leerClaveServidor().has_value());
}

TEST(ComandoEstacion, ACommandNotUnderstoodIsExplainedAndChangesNothing) {
  // Besides missing or malformed values, the list has a user name with a line break followed by
  // text shaped like another setting, a surplus word after "archivos", and an unknown command.
  const QList<QStringList> casos{
      {"servidor", "host=srv", "base=talomir"},                              // no user
      {"servidor", "host=srv", "base=talomir", "usuario=u", "clave=x"},      // no password on the line
      {"servidor", "host=srv", "base=talomir", "usuario=u", "puerto=cinco"},
      {"servidor", "host=srv", "base=talomir", "usuario=u", "puerto=0"},
      {"servidor", "host=srv", "base=talomir", "usuario=u\nMotor=Archivos"},
      {"servidor", "srv"},
      {"archivos", "ya"},
      {"borrar"},
  };
  for (const QStringList& args : casos) {
    TestFolder folder;
    Terminal t;
    // Supplied so that a command wrongly accepted would not stop for lack of a password.
    t.clave = QStringLiteral("x");
    EXPECT_EQ(correr(t, args), 2) << args.join(' ').toStdString();
    EXPECT_TRUE(t.pedidos.isEmpty());
    EXPECT_TRUE(t.errores.join('\n').contains("Uso:"));
    EXPECT_FALSE(QFile::exists(archivoConfigServidor()));
  }
}

// The program itself: the password comes on its standard input, never on its
// command line, and is not written back out.
TEST(ComandoEstacion, TheProgramReadsThePasswordFromItsInput) {
  TestFolder folder;
  QProcess p;
  p.start(QStringLiteral(TALOMIR_ESTACION), kServidor.mid(0));
  ASSERT_TRUE(p.waitForStarted());
  p.write("clave con blancos\n");
  // Ends the program's input, so a further read meets end of file instead of waiting.
  p.closeWriteChannel();
  ASSERT_TRUE(p.waitForFinished(30000));
  // Both streams are joined, so the check below finds the password whichever one it was written
  // to.
  const QByteArray dicho = p.readAllStandardOutput() + p.readAllStandardError();
  ASSERT_EQ(p.exitCode(), 0) << dicho.toStdString();
  EXPECT_FALSE(dicho.contains("blancos"));
  // The blanks inside the line are kept, and the line end is not part of the password.
  EXPECT_EQ(leerClaveServidor(), QStringLiteral("clave con blancos"));
  EXPECT_EQ(leerConfigServidor().config.base, QStringLiteral("talomir"));
}
