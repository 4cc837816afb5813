/*
 * Checks what a start does with morvek.ini and the data folder: defaults, run counter, globals,
 * the run's temporary folder and the first rows of the seed tables. Parameters::start() is the
 * path through it: PreparaArchivoParametros settles which file is used, then
 * InicializaVariablesGlobales reads it, fills Globals and updates the file. Calling start() twice
 * in a test stands for two runs of the program on the same folder, with the files carrying the
 * state from one to the next. Seeds builds on the same fixture and adds a message handler and a
 * way to read tables back.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <QProcess>
#include <QSysInfo>
#include <algorithm>
#include <thread>
#include <vector>

#include "support/Written.h"
#include "app/InicializaVariablesGlobales.h"
#include "data/Globals.h"
#include "data/Thread.h"
#include "platform/runtime/Message.h"
#include "platform/store/Location.h"
#include "platform/store/Record.h"
#include "platform/runtime/StdDate.h"
#include "platform/settings/IniFile.h"
#include "support/FixedClock.h"
#include "support/MessageLog.h"
#include "support/ReadBack.h"
#include "support/TestFolder.h"
#include "support/SoloArchivos.h"

using namespace talomir;

namespace {

// The fixed clock matters beyond the date: the run counter, the price editor's file name and the
// time stamp in the name of a damaged file's copy come from it. Globals is one object for the
// process, so it is reset on both sides of each test, and the temporary folder of the run is
// released at the end.
struct Parameters : ::testing::Test {
  talomir::testing::FixedClock clock{QDateTime(QDate(2026, 3, 7), QTime(10, 30))};  // one day throughout
  TestFolder folder;
  void SetUp() override { Globals::instance().reset(); }
  void TearDown() override {
    LiberaCarpetaTemporal();
    Globals::instance().reset();
  }
  QString ini() const { return folder.file("morvek.ini"); }
  // The fallback text tells a key that is not in the file from one that is there with an empty
  // value.
  QString value(const QString& section, const QString& key) const {
    return IniFile(ini()).value(section, key, "<missing>");
  }
  // Just the path is cleared between runs. The other globals keep what the previous start put
  // there, so a second start in a test also shows that they are set anew.
  void start() {
    Globals::instance().ARCHIVO_PARAMETROS.clear();
    PreparaArchivoParametros();
    InicializaVariablesGlobales();
  }
};

TEST_F(Parameters, FirstStartOnAnEmptyFolderWritesTheDefaultsAndWorksAsAdministrator) {
  start();
  const Globals& g = Globals::instance();
  EXPECT_EQ(g.SIN_CONFIGURACION_INICIAL, 1);
  EXPECT_EQ(QFileInfo(g.ARCHIVO_PARAMETROS).canonicalFilePath(), QFileInfo(ini()).canonicalFilePath());

  const std::vector<std::tuple<const char*, const char*, QString>> written = {
      {"Comprobantes", "CatIVAArtics", "6"},    {"Usuario", "Usuario", "SU EMPRESA"},
      {"DatosUsuario", "1Linea", "Su Dirección"}, {"DatosUsuario", "2Linea", "Su Localidad"},
      {"DatosUsuario", "3Linea", "Sus Telefonos"}, {"DatosUsuario", "4Linea", "Su email"},
      {"DatosUsuario", "5Linea", "Su info adicional"}, {"Login", "Login", "0"},
      {"Setup", "SetupInicial", "1"},            {"Articulos", "ModoEdicion", "1"},
      {"Precios", "ListaBase", "1"},
  };
  for (const auto& [section, key, expected] : written) EXPECT_EQ(value(section, key), expected) << section << key;
  // The margin has a default in memory, 0.000 below, but it is not written to the file.
  EXPECT_EQ(value("Articulos", "Margen"), "<missing>");

  EXPECT_EQ(g.LOGINREQUERIDO, 0);
  EXPECT_EQ(g.COD_USUARIO_LOGUEADO, 0);
  // With no login asked for, the user code stays 0 and the name empty, yet the access level is 9.
  // LoginRequiredLeavesNobodyLoggedIn shows the opposite case, level 0.
  EXPECT_EQ(g.NIVEL_ACCESO_USUARIO, 9);
  EXPECT_EQ(g.NOMBRE_USUARIO_LOGUEADO, "");
  EXPECT_EQ(g.COD_IVA_ARTICS_DEFECTO, 6);
  EXPECT_EQ(g.USUARIOSISTEMA, "SU EMPRESA");
  EXPECT_EQ(g.LINEA1, "Su Dirección");
  EXPECT_EQ(g.MODALIDADEDICIONPRECIOS, 1);
  EXPECT_EQ(g.COD_LISTA_BASE, 1);
  EXPECT_EQ(g.MARGENPREDETERMINADO, "0.000");

  // Fecha and Contador both missing: Fecha counts as today, Contador as 1.
  EXPECT_EQ(value("Control", "Contador"), "2");
  EXPECT_EQ(value("Control", "Fecha"), QString::number(todayStd()));
}

// The counter adds one while the saved date is the day given, and goes back to 1 when the day
// changes. With nothing saved the count is taken as 1 on this same day, so the very first start
// gives 2 and not 1.
TEST_F(Parameters, RunCounterOfTheDay) {
  const int today = todayStd();
  EXPECT_EQ(ContadorDiario(ini(), today), 2);  // nothing there yet
  EXPECT_EQ(ContadorDiario(ini(), today), 3);  // second start of the day
  EXPECT_EQ(ContadorDiario(ini(), today + 1), 1);  // first start of the next day
  EXPECT_EQ(ContadorDiario(ini(), today + 1), 2);
  EXPECT_EQ(value("Control", "Fecha"), QString::number(today + 1));
}

TEST_F(Parameters, RunCounterSurvivesInstancesStartedAtOnce) {
  const int today = todayStd();
  // Eight threads stand for eight programs reading, adding and writing the same file. Each writes
  // its own element of got, so the vector needs no lock. Sorted, the results must be 2 to 9 with
  // no gap or repeat; two starts that read the same count would give a repeat, and the last
  // Contador would be below 9.
  constexpr int kStarts = 8;
  std::vector<int> got(kStarts);
  std::vector<std::thread> starts;
  for (int i = 0; i < kStarts; ++i) starts.emplace_back([&, i] { got[i] = ContadorDiario(ini(), today); });
  for (auto& t : starts) t.join();
  std::sort(got.begin(), got.end());
  for (int i = 0; i < kStarts; ++i) EXPECT_EQ(got[i], i + 2);
  EXPECT_EQ(value("Control", "Contador"), QString::number(kStarts + 1));
}

TEST_F(Parameters, SecondStartKeepsValuesAndCountsOn) {
  start();
  written(IniFile(ini()).setValue("Usuario", "Usuario", "Almacén Don José"));
  // Written with a decimal comma, as a user types it; it is read as 35.5 and held with three
  // decimals, 35.500.
  written(IniFile(ini()).setValue("Articulos", "Margen", "35,5"));
  start();
  const Globals& g = Globals::instance();
  EXPECT_EQ(g.SIN_CONFIGURACION_INICIAL, 0);
  EXPECT_EQ(g.USUARIOSISTEMA, "Almacén Don José");  // first-run values are not written again
  EXPECT_EQ(g.MARGENPREDETERMINADO, "35.500");
  EXPECT_EQ(value("Control", "Contador"), "3");
}

TEST_F(Parameters, MissingAndMalformedKeys) {
  QFile f(ini());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // A key that is there but cannot be read does not take its default: CatIVAArtics=x gives 0, not
  // the 6 of a first start. Defaults are for missing keys. The file exists, so this does not count
  // as a first start, although it has no [Setup] section.
  f.write("[Articulos]\nModoEdicion=C\nMargen=abc\n[Comprobantes]\nCatIVAArtics=x\n");
  f.close();
  start();
  const Globals& g = Globals::instance();
  EXPECT_EQ(g.SIN_CONFIGURACION_INICIAL, 0);
  EXPECT_EQ(g.MODALIDADEDICIONPRECIOS, 0);  // a letter of the quick price editor reads as 0
  EXPECT_EQ(g.COD_IVA_ARTICS_DEFECTO, 0);
  EXPECT_EQ(g.MARGENPREDETERMINADO, "0.000");
  EXPECT_EQ(g.USUARIOSISTEMA, "SU EMPRESA");  // missing keys take their defaults
  EXPECT_EQ(g.LINEA5, "Su info adicional");
  EXPECT_EQ(g.COD_LISTA_BASE, 1);
  EXPECT_EQ(g.LOGINREQUERIDO, 0);
}

// One line saved by a Windows editor (Windows-1252) must not turn the other,
// UTF-8 lines into mojibake at each start's rewrite of the run counter.
TEST_F(Parameters, OneWindows1252LineSurvivesTenStarts) {
  QFile f(ini());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The E9 bytes are é in Windows-1252 and are not valid UTF-8 where they stand, while C3 B3 is ó
  // in UTF-8. The encoding therefore has to be decided line by line.
  f.write("[Usuario]\nUsuario=Almac\xE9n Don Jos\xE9\n[DatosUsuario]\n1Linea=Su Direcci\xC3\xB3n\n");
  f.close();
  for (int i = 0; i < 10; ++i) start();
  const Globals& g = Globals::instance();
  EXPECT_EQ(g.USUARIOSISTEMA, "Almacén Don José");
  EXPECT_EQ(g.LINEA1, "Su Dirección");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  // The Windows-1252 line is now UTF-8 in the file itself, so later starts read both lines the
  // same way.
  EXPECT_TRUE(bytes.contains("Usuario=Almac\xC3\xA9n Don Jos\xC3\xA9\n")) << bytes.constData();
  EXPECT_TRUE(bytes.contains("1Linea=Su Direcci\xC3\xB3n\n")) << bytes.constData();
  // The first start writes 2 and the tenth 11, which shows that the file was rewritten each time.
  EXPECT_EQ(value("Control", "Contador"), "11");
}

TEST_F(Parameters, LoginRequiredLeavesNobodyLoggedIn) {
  start();
  // The first start left level 9 in Globals, so the second has to bring it down to 0 and not
  // merely leave it unset.
  written(IniFile(ini()).setValue("Login", "Login", "1"));
  start();
  const Globals& g = Globals::instance();
  EXPECT_EQ(g.LOGINREQUERIDO, 1);
  EXPECT_EQ(g.COD_USUARIO_LOGUEADO, 0);
  EXPECT_EQ(g.NIVEL_ACCESO_USUARIO, 0);
  EXPECT_EQ(g.NOMBRE_USUARIO_LOGUEADO, "");
}

// A start on a folder whose seed files exist still opens the price lists before
// the frame, so the crash clean-up of the folder runs at once.
TEST_F(Parameters, StartUpCleansUpTheFolderBeforeTheFrame) {
  SOLO_ARCHIVOS("los archivos .tps de la carpeta y sus restos");
  start();  // seeds the files here
  TestFolder second;
  const QStringList files = QDir(folder.path()).entryList({"*.tps", "morvek.ini"}, QDir::Files);
  // A wrong count here would mean that the second folder does not start with a full set of seeds,
  // and the next start would create files instead of just opening them.
  ASSERT_EQ(files.size(), 4);  // the three seeds and the settings
  for (const QString& f : files) ASSERT_TRUE(QFile::copy(folder.file(f), second.file(f))) << f.toStdString();
  // An empty file with the name a crash could leave beside the price lists.
  QFile stale(second.file("Listas.tps-mj0A1B2C3D"));
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  stale.close();
  // The path still points to the settings of the first folder.
  Globals::instance().ARCHIVO_PARAMETROS.clear();
  PreparaArchivoParametros();
  InicializaVariablesGlobales();
  EXPECT_FALSE(QFile::exists(second.file("Listas.tps-mj0A1B2C3D")));
  EXPECT_EQ(QDir(second.path()).entryList({"*-journal"}, QDir::Files), QStringList());
}

TEST_F(Parameters, PriceEditorFileLivesInAPrivateFolderOfTheRun) {
  QDir tmp(folder.file("tmp"));
  tmp.mkpath(".");
  // TEMP is changed for the start alone and removed at once, so that later tests in this process
  // do not put their folders under this one, which is deleted with the test.
  qputenv("TEMP", tmp.path().toUtf8());
  start();
  qunsetenv("TEMP");
  const QString file = Globals::instance().ARCHIVO_TMP_EDICION_PRECIOS;
  const QFileInfo info(file);
  // The name ends in the day and the run counter in six digits: a first start counts 2, hence
  // 000002.
  EXPECT_EQ(info.fileName(), "TalmoTmpELPr" + QString::number(todayStd()) + "000002.tps");
  // Not a predictable name in the shared folder: a folder of this run, only ours.
  EXPECT_NE(info.absolutePath(), QFileInfo(tmp.path()).absoluteFilePath());
  // The run's folder sits directly under TEMP. The expected side is canonical because the program
  // gives the path with symbolic links resolved.
  EXPECT_EQ(QFileInfo(info.absolutePath()).absolutePath(), QFileInfo(tmp.path()).canonicalFilePath());
  EXPECT_TRUE(QFileInfo(info.absolutePath()).isDir());
  EXPECT_EQ(QFile::permissions(info.absolutePath()) & (QFile::ReadOther | QFile::WriteOther), 0);
  // Releasing the folder takes it off the disk, so the path kept in Globals leads nowhere
  // afterwards.
  LiberaCarpetaTemporal();
  EXPECT_FALSE(QFileInfo::exists(info.absolutePath()));
}

// A damaged morvek.ini is told once, kept beside as it was, and written again
// with what could be read: never the junk re-encoded.
TEST_F(Parameters, DamagedSettingsAreToldOnceKeptBesideAndWrittenClean) {
  // The literal holds a zero byte, and QByteArrayLiteral keeps the length; a QByteArray made from
  // a plain char pointer would stop there. Margen comes after the oversized value on purpose: it
  // must still be read.
  const QByteArray damaged =
      QByteArrayLiteral("[Usuario]\nUsuario=Ferreteria Lopez\n\x00\x03\x81\x90junk\x1b\n[Articulos]\nCodigo=") +
      QByteArray(200000, '7') + "\nMargen=12.5\n";
  QFile f(ini());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(damaged);
  f.close();
  talomir::testing::MessageLog log;
  start();
  start();
  // Two starts and one message: the first start rewrites the file, so the second finds nothing to
  // tell.
  ASSERT_EQ(log.texts.size(), 1) << log.texts.join("---").toStdString();
  EXPECT_TRUE(log.texts[0].contains("morvek.ini")) << log.texts[0].toStdString();
  EXPECT_TRUE(log.texts[0].contains("[Articulos] Codigo")) << log.texts[0].toStdString();
  EXPECT_TRUE(log.texts[0].contains(QString::fromUtf8("línea 3"))) << log.texts[0].toStdString();
  // The stamp is the fixed clock's 2026-03-07 10:30:00. The copy must equal the damaged bytes
  // exactly, since it is what remains of the parts left out of the rewritten file.
  const QString copy = ini() + ".danado-20260307-103000";
  ASSERT_TRUE(QFileInfo::exists(copy));
  QFile kept(copy);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), damaged);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray now = f.readAll();
  EXPECT_FALSE(now.contains("junk"));
  // The long value is left out whole, not cut to a shorter run of digits.
  EXPECT_FALSE(now.contains("7777"));
  EXPECT_EQ(Globals::instance().USUARIOSISTEMA, "Ferreteria Lopez");
  EXPECT_EQ(Globals::instance().MARGENPREDETERMINADO, "12.500");
}

// A killed run leaves its folder behind; the next start removes it, and leaves
// alone the folder of a run still working and another machine's.
TEST_F(Parameters, StartRemovesThePriceEditorFolderOfARunThatEnded) {
  QDir tmp(folder.file("tmp"));
  tmp.mkpath(".");
  // A real process that has run and been waited for gives a number that was valid on this machine
  // and is now free.
  QProcess ended;
  ended.start("sleep", {"0.1"});
  ASSERT_TRUE(ended.waitForStarted());
  const qint64 pid = ended.processId();
  ASSERT_TRUE(ended.waitForFinished());
  // The tilde separates the parts of the folder name and a slash would split the path, so both are
  // taken out of the host name.
  const QString host = QSysInfo::machineHostName().remove(u'~').remove(u'/');
  const QString muerta = QStringLiteral("talomir-~%1~%2~aB3dE6").arg(host).arg(pid);
  // This process is the run still working, so its number keeps the folder.
  const QString viva = QStringLiteral("talomir-~%1~%2~xY9zW1").arg(host).arg(QCoreApplication::applicationPid());
  // It has the ended process's number but another host: a number says nothing about a process on a
  // different machine, so the folder has to stay.
  const QString otra = QStringLiteral("talomir-~otra-maquina~%1~qR5sT7").arg(pid);
  for (const QString& d : {muerta, viva, otra}) ASSERT_TRUE(tmp.mkpath(d));
  qputenv("TEMP", tmp.path().toUtf8());
  start();
  qunsetenv("TEMP");
  EXPECT_FALSE(tmp.exists(muerta));
  EXPECT_TRUE(tmp.exists(viva));
  EXPECT_TRUE(tmp.exists(otra));
  // The start made a folder of its own beside viva, with the same host and process number, so the
  // last part of the name is what tells them apart.
  const QString propia = QFileInfo(QFileInfo(Globals::instance().ARCHIVO_TMP_EDICION_PRECIOS).absolutePath()).fileName();
  EXPECT_TRUE(propia.startsWith(QStringLiteral("talomir-~%1~%2~").arg(host).arg(QCoreApplication::applicationPid())))
      << propia.toStdString();
}

}  // namespace

// ---- Seed rows ----------------------------------------------------------------

namespace {

// Answers each message with 1 and keeps its text, so a failed seed cannot stop the test on a
// window. The handler points into the fixture and is removed before the base class takes the rest
// down.
struct Seeds : Parameters {
  QStringList shown;
  void SetUp() override {
    Parameters::SetUp();
    setMessageHandler([this](const QString& text, const QString&, const QString&, const QString&, long) {
      shown << text;
      return 1L;
    });
  }
  void TearDown() override {
    setMessageHandler({});
    Parameters::TearDown();
  }
  // Every row of a table in its primary key's order, as "code|description".
  QStringList rows(const char* label, const char* code) {
    // A table that cannot be opened comes back as a single odd row, which no expected content
    // matches; an empty list would look like an empty table.
    Thread thread;
    TableManager& m = thread.access(QString::fromLatin1(label));
    if (m.Open() != TableResult::Ok) return {"<no file>"};
    QStringList out;
    for (const Record& r : readback::rows(thread, m.decl().label, m.decl().primaryKey()))
      out << r.s(QString::fromLatin1(code)) + "|" + r.s(u"Descripcion");
    m.Close();
    return out;
  }
};

TEST_F(Seeds, EmptyFolderGetsTheThreeSeeds) {
  start();
  // Codes begin at 1 and the rows come in code order, so index 6 is code 7.
  const QStringList categorias = rows("CategIVA", "Cod_Iva");
  ASSERT_EQ(categorias.size(), 8);
  EXPECT_EQ(categorias[0], "1|Consumidor Final");
  EXPECT_EQ(categorias[6], "7|10.5%");
  const QStringList conceptos = rows("ConceptosMovStock", "Cod_Concepto");
  ASSERT_EQ(conceptos.size(), 9);
  EXPECT_EQ(conceptos[3], "4|Ingreso por Nota de Credito (Devolucion)");
  EXPECT_EQ(conceptos[8], "9|Egreso por Rotura");
  EXPECT_EQ(rows("ListasPrecios", "Cod_Lista"), QStringList{"1|Lista Normal"});
  EXPECT_TRUE(shown.isEmpty());

  // Values beyond the code and description.
  Thread thread;
  TableManager& iva = thread.access(u"CategIVA");
  ASSERT_EQ(iva.Open(), TableResult::Ok);
  // The key goes into the buffer first; TryFetch looks the row up by it and fills in the other
  // fields.
  iva.buffer().set(u"Cod_Iva", 3);
  ASSERT_EQ(iva.TryFetch(iva.decl().primaryKey()), TableResult::Ok);
  EXPECT_EQ(iva.buffer().d(u"ALICUOTA2"), *Decimal::parse(u"10.50"));
  EXPECT_EQ(iva.buffer().s(u"LETRACOMPROBANTE"), "A");
  EXPECT_EQ(iva.buffer().i(u"RESPONSABLEINSCRIPTO"), 1);
  iva.Close();
  TableManager& cms = thread.access(u"ConceptosMovStock");
  ASSERT_EQ(cms.Open(), TableResult::Ok);
  cms.buffer().set(u"Cod_Concepto", 8);
  ASSERT_EQ(cms.TryFetch(cms.decl().primaryKey()), TableResult::Ok);
  EXPECT_EQ(cms.buffer().s(u"TipoConcepto"), "S");
  EXPECT_EQ(cms.buffer().s(u"APLICACIONCONCEPTO"), "A");
  EXPECT_EQ(cms.buffer().i(u"NIVELACCESO"), 5);
  cms.Close();
  TableManager& lis = thread.access(u"ListasPrecios");
  ASSERT_EQ(lis.Open(), TableResult::Ok);
  lis.buffer().set(u"Cod_Lista", 1);
  ASSERT_EQ(lis.TryFetch(lis.decl().primaryKey()), TableResult::Ok);
  EXPECT_EQ(lis.buffer().i(u"ListaDirecta"), 1);
  EXPECT_EQ(lis.buffer().i(u"Lista_Base"), 1);
  lis.Close();
}

TEST_F(Seeds, ADeletedConceptsFileAloneIsRecreated) {
  start();
  {
    // The user's own changes in the other files must survive.
    Thread thread;
    TableManager& iva = thread.access(u"CategIVA");
    ASSERT_EQ(iva.Open(), TableResult::Ok);
    // Deleting one of the eight categories leaves a mark: if the next start seeded this table
    // again, the count would go back from 7 to 8.
    iva.buffer().set(u"Cod_Iva", 8);
    ASSERT_EQ(iva.TryFetch(iva.decl().primaryKey()), TableResult::Ok);
    ASSERT_EQ(iva.TryDelete(), TableResult::Ok);
    iva.Close();
  }
  // The file deleted from the folder, or its table dropped on the server.
  ASSERT_TRUE(ExisteArchivoDatos("ConMStk.tps"));
  // The block above has ended, so its Thread is gone and its table closed before a data file is
  // removed.
  store::removeDataFile(folder.file("ConMStk.tps"));
  ASSERT_FALSE(ExisteArchivoDatos("ConMStk.tps"));
  start();
  EXPECT_EQ(rows("ConceptosMovStock", "Cod_Concepto").size(), 9);
  // Each table is seeded on its own: the missing one gets its nine rows and the others are left as
  // the user had them.
  EXPECT_EQ(rows("CategIVA", "Cod_Iva").size(), 7);
  EXPECT_EQ(rows("ListasPrecios", "Cod_Lista").size(), 1);
}

TEST_F(Seeds, AFailedSeedLeavesNoFileAndRunsAgainAtTheNextStart) {
  // The third row collides with the first: nothing of the seed may stay.
  const bool ok = SiembraTabla("ConceptosMovStock", 3, [](int row, Record& r) {
    // Rows count from 0, so the codes come out as 1, 2 and 1, and the third add fails on the
    // primary key.
    r.set(u"Cod_Concepto", row == 2 ? 1 : row + 1);
    r.set(u"Descripcion", QStringLiteral("Concepto %1").arg(row));
  });
  EXPECT_FALSE(ok);
  // The two good rows must go too. A file that exists counts as seeded, so a half-filled one would
  // keep its two rows at later starts and never get the nine.
  EXPECT_FALSE(ExisteArchivoDatos("ConMStk.tps"));
  ASSERT_EQ(shown.size(), 1);
  EXPECT_TRUE(shown[0].contains("ConMStk.tps")) << shown[0].toStdString();

  // With no file left behind, an ordinary start seeds the table in full.
  start();
  EXPECT_EQ(rows("ConceptosMovStock", "Cod_Concepto").size(), 9);
}

}  // namespace
