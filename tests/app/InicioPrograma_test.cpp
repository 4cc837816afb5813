/*
 * Runs the program's start and shut-down and looks at what they leave: trace lines, table
 * registrations, profile entries and files. Most tests do it in this process through StartAndStop;
 * the last one starts the real executable, because a signal has to end a process of its own. The
 * start is what reacts to a bad-file entry, a damaged settings file or left-over work files, so a
 * test plants these before the run and checks them after it. Registrations, procedures and globals
 * belong to the whole process, while the data folder is a new TestFolder for each case.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QDir>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>

#include "support/Written.h"
#include "app/InicioPrograma.h"
#include "ui/Procedures.h"
#include "data/Globals.h"
#include "platform/runtime/Message.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/Profile.h"
#include "platform/upgrade/FileUpgrade.h"
#include "support/TestFolder.h"
#include "platform/store/FileNames.h"
#include "rules/tools/EstadoRespaldo.h"

using namespace talomir;

namespace {

// One whole run of the program. The trace callback writes into this object, and lines is not
// emptied between calls, so a case that counts lines needs a StartAndStop of its own.
struct StartAndStop {
  QStringList lines;
  void operator()(QStringList args) {
    InicioPrograma p(std::move(args), [this](const QString& l) { lines << l; });
    p.StartUp();
    // Whatever message handler is installed by now is taken away first, so it does not receive
    // what ShutDown may say.
    setMessageHandler({});
    p.ShutDown();
  }
};

}  // namespace

// The count covers StartUp and ShutDown together, so the closing line is the seventh. /netnolog
// wins even with /netall beside it, letter case does not matter, and an empty argument list must
// work too.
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
    // The registry is filled by the run above and is still read after ShutDown.
    const auto* r = fileupg::registration(c.label);
    ASSERT_NE(r, nullptr) << c.label;
    EXPECT_EQ(r->version, c.version) << c.label;
  }
  // A field of a main table loses its prefix, while a field of a copy table loses just C_ and
  // keeps the prefix of the original: C_ART:Cod_Articulo gives ART:Cod_Articulo. An unknown prefix
  // gives an empty string.
  EXPECT_EQ(fileupg::alternateName("ART:Notas"), "Notas");
  EXPECT_EQ(fileupg::alternateName("TEX:Nota"), "Nota");
  EXPECT_EQ(fileupg::alternateName("C_ART:Cod_Articulo"), "ART:Cod_Articulo");
  EXPECT_EQ(fileupg::alternateName("C_LIS:ArchivoLista"), "LIS:ArchivoLista");
  EXPECT_TRUE(fileupg::alternateName("LOC:Notas").isEmpty());
  EXPECT_EQ(Globals::instance().FontSettingsSection, "AnyFont");
  EXPECT_EQ(Globals::instance().FontSizeSetting, -1);
}

// The entry names the file of the data folder it was met in: a start in another
// folder does not ask about it, and keeps it for that folder.
TEST(InicioPrograma, BadFileEntryOpensTheMaintenanceWindowFirst) {
  // A bare name carries no folder and counts as one of the current data folder, so SoloNombre
  // opens the window just as EstaCarpeta does.
  enum Donde { Ninguno, SoloNombre, EstaCarpeta, OtraCarpeta };
  for (Donde donde : {Ninguno, SoloNombre, EstaCarpeta, OtraCarpeta}) {
    TestFolder folder;
    QTemporaryDir otra;
    int calls = 0;
    // The procedure holds a reference to this round's counter, so each round registers its own
    // before it starts the program.
    Procedures::addProcess("RuntimeFileManager", [&](Thread&) { ++calls; });
    const QString entry = donde == SoloNombre    ? QStringLiteral("Artics.tps")
                          : donde == EstaCarpeta ? folder.file("Artics.tps")
                          : donde == OtraCarpeta ? QDir(otra.path()).filePath("Artics.tps")
                                                 : QString();
    if (donde != Ninguno) written(writeProfileString(fileupg::ds_AppName(), "BadFile", entry));
    StartAndStop run;
    run({});
    EXPECT_EQ(calls, donde == Ninguno || donde == OtraCarpeta ? 0 : 1) << entry.toStdString();
    if (donde == OtraCarpeta) {
      EXPECT_EQ(getProfileString(fileupg::ds_AppName(), "BadFile", {}), entry);
    }
  }
}

// A damaged TALOMIR.INI is told once at start, in the message window, kept beside
// as it was and written again without the junk; what could be read stays.
TEST(InicioPrograma, DamagedSettingsFileIsToldOnceAndWrittenClean) {
  TestFolder folder;
  const QString path = resolveIniPath("TALOMIR.INI");
  const QByteArray damaged = "[AnyFont]\nFontName=Liberation Sans\n\x01\x7f\xff\xfeJUNK\x02\n[QBE-ExaminarArticulos]\nxpos=" +
                             QByteArray(200000, '9') + "\n";
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(damaged);
  f.close();
  // Every message window that opens is read and answered with Enter, as a person would.
  QStringList shown;
  QTimer answer;
  // The message window blocks the start while it is open, so the answer has to come from a timer
  // that fires inside the window's own event loop. Each tick that finds a window adds an entry, so
  // a window that Enter did not close would be counted again.
  QObject::connect(&answer, &QTimer::timeout, [&] {
    QWidget* w = QApplication::activeModalWidget();
    if (!w) return;
    QString text;
    for (const QLabel* l : w->findChildren<QLabel*>()) text += l->text() + u'\n';
    shown << text;
    QTest::keyClick(w, Qt::Key_Return);
  });
  answer.start(20);
  // The second start finds the file already rewritten and must stay silent, which leaves one
  // window for both.
  for (int start = 0; start < 2; ++start) StartAndStop{}({});
  answer.stop();
  ASSERT_EQ(shown.size(), 1) << shown.join("---").toStdString();
  EXPECT_TRUE(shown[0].contains("TALOMIR.INI")) << shown[0].toStdString();
  EXPECT_TRUE(shown[0].contains("[QBE-ExaminarArticulos] xpos")) << shown[0].toStdString();
  EXPECT_TRUE(shown[0].contains(QString::fromUtf8("línea 3"))) << shown[0].toStdString();
  const QStringList kept = QDir(QFileInfo(path).absolutePath()).entryList({"TALOMIR.INI.danado-*"}, QDir::Files);
  ASSERT_EQ(kept.size(), 1);
  QFile copy(QFileInfo(path).dir().filePath(kept[0]));
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  EXPECT_EQ(copy.readAll(), damaged);
  EXPECT_EQ(getIni("AnyFont", "FontName", {}, path), "Liberation Sans");
  // The oversized value is dropped whole, so its key reads as missing.
  EXPECT_EQ(getIni("QBE-ExaminarArticulos", "xpos", "<ninguno>", path), "<ninguno>");
}

// The start removes what a backup or repair stopped half-way left: partial
// archives in the backup's destination, half-built repaired files.
TEST(InicioPrograma, StartRemovesWorkFilesOfStoppedTools) {
  TestFolder folder;
  QTemporaryDir dest;
  // A child that ends at once and is reaped gives a process number that no longer runs. It leaves
  // by _exit so that it does not run the exit handlers copied from the test process.
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  // The name carries the host and process number of the backup that was writing it; here that
  // process has ended on this same machine.
  const QString partial = dest.filePath(QStringLiteral(".Dorvane-20260101-1200.zip.~%1~%2~Ab12Cd")
                                            .arg(QSysInfo::machineHostName())
                                            .arg(gone));
  const QString repaired = folder.file("MARCAS.tps.nuevo");
  for (const QString& f : {partial, repaired}) {
    QFile file(f);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  // The destination lies outside the data folder, so the backup's state file is what leads the
  // start to it.
  written(putIni("Respaldo", "Destino", dest.path(), archivoEstadoRespaldo(store::dataFolder())));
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
    // The signal must wait until the run's folder exists, or its removal would prove nothing. The
    // short wait also returns early if the program ends by itself.
    while (tmp.entryList({"talomir-*"}, QDir::Dirs).isEmpty() && !deadline.hasExpired())
      program.waitForFinished(50);
    ASSERT_FALSE(tmp.entryList({"talomir-*"}, QDir::Dirs).isEmpty()) << program.readAllStandardError().constData();
    ::kill(pid_t(program.processId()), sig);
    ASSERT_TRUE(program.waitForFinished(60000));
    // A process killed by the signal itself would be reported as CrashExit.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tmp.entryList({"talomir-*"}, QDir::Dirs), QStringList());
    if (program.state() != QProcess::NotRunning) program.kill();
  }
}
