#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>

#include "app/InicioPrograma.h"
#include "ui/Procedures.h"
#include "data/Globals.h"
#include "platform/runtime/Message.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/Profile.h"
#include "platform/upgrade/FileUpgrade.h"
#include "support/TestFolder.h"
#include "tools/Respaldo.h"

using namespace talomir;

namespace {

struct StartAndStop {
  QStringList lines;
  void operator()(QStringList args) {
    InicioPrograma p(std::move(args), [this](const QString& l) { lines << l; });
    p.StartUp();
    setMessageHandler({});
    p.ShutDown();
  }
};

}  // namespace

TEST(InicioPrograma, NetSwitchesDecideTheTraceBanner) {
  struct Case {
    QStringList args;
    int lines;
  } cases[] = {
      {{}, 0},
      {{"talomir", "/netnolog", "/netall"}, 0},
      {{"talomir", "/neterrors"}, 7},
      {{"talomir", "/NETALL"}, 7},
      {{"talomir", "/otro"}, 0},
  };
  for (const auto& c : cases) {
    TestFolder folder;
    StartAndStop run;
    run(c.args);
    EXPECT_EQ(run.lines.size(), c.lines) << c.args.join(' ').toStdString();
    if (c.lines == 7) {
      EXPECT_EQ(run.lines[0], "[Net Kit] Net Kit Template version 7.31");
      EXPECT_EQ(run.lines[3], "[Net Kit] Template Chain");
      EXPECT_EQ(run.lines[6], "[Net Kit] Closing Down Net Kit (Object) version 7.31");
    }
  }
}

TEST(InicioPrograma, RegistersEveryTableWithItsVersionAndMemo) {
  TestFolder folder;
  StartAndStop run;
  run({});
  struct Case {
    const char* label;
    long version;
  } cases[] = {{"Articulos", 69}, {"Copia_Articulos", 69}, {"Provincias", 0}, {"Temas", 0},
               {"Usuarios", 0},   {"RemitosMovStock", 19}, {"TMPEdicionPreciosArticulos", 6}};
  for (const auto& c : cases) {
    const auto* r = fileupg::registration(c.label);
    ASSERT_NE(r, nullptr) << c.label;
    EXPECT_EQ(r->version, c.version) << c.label;
  }
  EXPECT_EQ(fileupg::alternateName("ART:Notas"), "Notas");
  EXPECT_EQ(fileupg::alternateName("TEX:Nota"), "Nota");
  EXPECT_EQ(fileupg::alternateName("C_ART:Cod_Articulo"), "ART:Cod_Articulo");
  EXPECT_EQ(fileupg::alternateName("C_LIS:ArchivoLista"), "LIS:ArchivoLista");
  EXPECT_TRUE(fileupg::alternateName("LOC:Notas").isEmpty());
  EXPECT_EQ(Globals::instance().FontSettingsSection, "AnyFont");
  EXPECT_EQ(Globals::instance().FontSizeSetting, -1);
}

TEST(InicioPrograma, BadFileEntryOpensTheMaintenanceWindowFirst) {
  for (bool bad : {false, true}) {
    TestFolder folder;
    int calls = 0;
    Procedures::addProcess("RuntimeFileManager", [&](Thread&) { ++calls; });
    if (bad) writeProfileString(fileupg::ds_AppName(), "BadFile", "Artics.tps");
    StartAndStop run;
    run({});
    EXPECT_EQ(calls, bad ? 1 : 0);
  }
}

// The start removes what a backup or repair stopped half-way left: partial
// archives in the backup's destination, half-built repaired files.
TEST(InicioPrograma, StartRemovesWorkFilesOfStoppedTools) {
  TestFolder folder;
  QTemporaryDir dest;
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  const QString partial = dest.filePath(QStringLiteral(".Dorvane-20260101-1200.zip.~%1~%2~Ab12Cd")
                                            .arg(QSysInfo::machineHostName())
                                            .arg(gone));
  const QString repaired = folder.file("MARCAS.tps.nuevo");
  for (const QString& f : {partial, repaired}) {
    QFile file(f);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  putIni("Respaldo", "Destino", dest.path(), archivoEstadoRespaldo());
  StartAndStop run;
  run({});
  EXPECT_FALSE(QFileInfo::exists(partial));
  EXPECT_FALSE(QFileInfo::exists(repaired));
}

// A log-out (SIGTERM, SIGHUP) ends the program through its shut-down: the private
// temporary folder of the run goes with it.
TEST(InicioPrograma, TerminationSignalsEndTheProgramCleanly) {
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    TestFolder folder;
    QDir tmp(folder.file("tmp"));
    ASSERT_TRUE(tmp.mkpath("."));
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TEMP", tmp.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(folder.path());
    program.start(TALOMIR_PROGRAM, {});
    ASSERT_TRUE(program.waitForStarted(10000));
    QDeadlineTimer deadline(60000);
    while (tmp.entryList({"talomir-*"}, QDir::Dirs).isEmpty() && !deadline.hasExpired())
      program.waitForFinished(50);
    ASSERT_FALSE(tmp.entryList({"talomir-*"}, QDir::Dirs).isEmpty()) << program.readAllStandardError().constData();
    ::kill(pid_t(program.processId()), sig);
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tmp.entryList({"talomir-*"}, QDir::Dirs), QStringList());
    if (program.state() != QProcess::NotRunning) program.kill();
  }
}
