#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <atomic>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

#include <QSysInfo>

#include "support/Written.h"
#include "support/SoloArchivos.h"
#include "data/DataLayerFixture.h"
#include "ToolsSupport.h"
#include "support/ReadBack.h"
#include "data/TableRegistry.h"
#include "platform/settings/IniFile.h"
#include "platform/store/Maintenance.h"
#include "platform/store/Store.h"
#include "platform/zip/ZipArchive.h"
#include "stock/StockFixture.h"
#include "support/DamagedPage.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/StdDate.h"
#include "rules/tools/EstadoRespaldo.h"
#include "rules/tools/Respaldo.h"

using namespace talomir;
using talomir::testing::DataFolder;

namespace {

void writeFile(const QString& path, const QByteArray& data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
}

// Every entry of the archive written out into `folder`, as a person restores it.
void unzipInto(const QMap<QString, QByteArray>& entries, const QString& folder) {
  for (auto it = entries.begin(); it != entries.end(); ++it) writeFile(QDir(folder).filePath(it.key()), it.value());
}

// Each data file of the archive, written out and checked by SQLite.
void expectSoundDataFiles(const QMap<QString, QByteArray>& entries) {
  QTemporaryDir out;
  unzipInto(entries, out.path());
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    if (!it.key().endsWith(QLatin1String(".tps"), Qt::CaseInsensitive)) continue;
    EXPECT_EQ(store::maintenance::integrityCheck(out.filePath(it.key())), QStringLiteral("ok")) << it.key().toStdString();
  }
}

long long brandRows(const QByteArray& file) {
  QTemporaryDir out;
  const QString path = out.filePath(QStringLiteral("m.tps"));
  writeFile(path, file);
  sqlite3* db = nullptr;
  sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* s = nullptr;
  long long n = -1;
  if (sqlite3_prepare_v2(db, "SELECT count(*) FROM Marcas", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
    n = sqlite3_column_int64(s, 0);
  sqlite3_finalize(s);
  sqlite3_close(db);
  return n;
}

// A backup of the current data folder made now, as the window asks for it.
ResultadoRespaldo respalda(const QString& destino, const QString& usuario = {}) {
  return GeneraRespaldo({store::dataFolder(), destino, usuario, Clock::now()});
}

QString estado() { return archivoEstadoRespaldo(store::dataFolder()); }

}  // namespace

// Only the settings and data files of the folder go in, whatever the case of their
// extension, each data file as a sound database; the comment names the user.
TEST(Respaldo, ArchiveHoldsEverySettingsAndDataFileAndNothingElse) {
  SOLO_ARCHIVOS("qué archivos .tps de la carpeta entran");
  DataFolder d;
  talomir::testing::addBrands(d.thread, 5);
  EXPECT_EQ(d.thread.access(u"Familias").Open(), TableResult::Ok);
  d.thread.access(u"Familias").Close();
  writeFile(d.folder.file("morvek.ini"), "[Sistema]\nServer=1\n");
  writeFile(d.folder.file("VIEJO.INI"), "[x]\n");
  QFile::copy(d.folder.file("MARCAS.tps"), d.folder.file("COPIA.TPS"));
  writeFile(d.folder.file("DZIPMSG.DAT"), "x");
  writeFile(d.folder.file("pantalla.jpg"), "x");
  writeFile(d.folder.file("notas.ini.txt"), "x");
  QDir(d.folder.path()).mkdir("sub");
  writeFile(d.folder.file("sub/otro.tps"), "x");
  QTemporaryDir dest;

  const ResultadoRespaldo r = respalda(dest.path(), QStringLiteral("Ana"));
  ASSERT_TRUE(r.ok) << r.mensaje.toStdString();
  EXPECT_TRUE(QFileInfo(r.archive).fileName().contains(QRegularExpression("^Dorvane-\\d{8}-([01]\\d|2[0-3])[0-5]\\d\\.zip$")));
  const auto entries = talomir::testing::readArchive(r.archive);
  QStringList expected;
  for (const QString& f : QDir(d.folder.path()).entryList(QDir::Files))
    if (f.endsWith(".ini", Qt::CaseInsensitive) || f.endsWith(".tps", Qt::CaseInsensitive)) expected << f;
  expected << "respaldo.ini";  // always: it tells the backup's own day and time
  expected.sort();
  EXPECT_TRUE(expected.contains("COPIA.TPS") && expected.contains("VIEJO.INI"));
  EXPECT_EQ(entries.keys(), expected);
  EXPECT_EQ(entries.value("morvek.ini"), QByteArray("[Sistema]\nServer=1\n"));
  EXPECT_EQ(brandRows(entries.value("MARCAS.tps")), 5);
  expectSoundDataFiles(entries);
  EXPECT_TRUE(talomir::testing::archiveComment(r.archive).startsWith("Copia de Seguridad hecha el: "));
  EXPECT_TRUE(talomir::testing::archiveComment(r.archive).endsWith(" por el Usuario: Ana"));
  // Nothing but the archive is left in the destination.
  EXPECT_EQ(QDir(dest.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// A writer commits the whole time the backup runs: every copy is still one sound
// moment of the file.
TEST(Respaldo, CopiesAreConsistentWhileAnotherConnectionWrites) {
  SOLO_ARCHIVOS("otra conexión SQLite escribe el archivo; en el servidor, EnServidor.ElRespaldoEsUnMomentoDelServidorMientrasOtraEstacionGraba");
  DataFolder d;
  talomir::testing::addBrands(d.thread, 50);
  std::atomic<bool> stop{false};
  std::atomic<long long> commits{0};
  const QString path = d.folder.file("MARCAS.tps");
  std::thread writer([&] {
    std::unique_ptr<store::Connection> c;
    if (store::openConnection(path, false, false, c, nullptr) != store::Err::Ok) return;
    (void)c->exec("PRAGMA synchronous=OFF");  // speed only
    while (!stop) {
      // Busy while the backup reads: the rows go one by one, or the commit fails.
      (void)c->exec("BEGIN IMMEDIATE");
      for (int i = 0; i < 20; ++i) (void)c->exec("INSERT INTO Marcas(Descripcion) VALUES('escrita')");
      if (c->exec("COMMIT") == SQLITE_OK) ++commits;
      else (void)c->exec("ROLLBACK");
    }
  });
  QTemporaryDir dest;
  ResultadoRespaldo r;
  for (int i = 0; i < 3; ++i) {
    while (commits < (i + 1) * 5) std::this_thread::yield();
    r = respalda(dest.path());
    ASSERT_TRUE(r.ok) << r.mensaje.toStdString();
    const auto entries = talomir::testing::readArchive(r.archive);
    expectSoundDataFiles(entries);
    const long long rows = brandRows(entries.value("MARCAS.tps"));
    EXPECT_GE(rows, 50 + 5 * 20);
    EXPECT_EQ((rows - 50) % 20, 0) << "a copy holds half a transaction";
  }
  stop = true;
  writer.join();
}

// A destination that is missing or not a folder is refused before anything is
// written; nothing lands anywhere.
TEST(Respaldo, UnusableDestinationIsReportedFirst) {
  DataFolder d;
  talomir::testing::addBrands(d.thread, 1);
  writeFile(d.folder.file("archivo"), "x");
  for (const QString& dest : {d.folder.file("no/existe"), d.folder.file("archivo"), QString()}) {
    const ResultadoRespaldo r = respalda(dest);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.codigo, zip::Code::CannotWrite) << dest.toStdString();
    EXPECT_FALSE(r.detail.isEmpty());
    EXPECT_EQ(r.mensaje, MensajeErrorZip(zip::Code::CannotWrite) + u'|' + r.detail);  // the text the window shows
    EXPECT_FALSE(QFileInfo::exists(r.archive));
  }
}

// A second backup in the same minute replaces the first, whole.
TEST(Respaldo, SecondBackupInTheSameMinuteReplacesTheFirst) {
  DataFolder d;
  talomir::testing::addBrands(d.thread, 1);
  QTemporaryDir dest;
  ResultadoRespaldo first, second;
  for (int tries = 0; tries < 2; ++tries) {  // a minute may turn between the two
    QFile::remove(d.folder.file("nuevo.ini"));
    for (const QString& f : QDir(dest.path()).entryList(QDir::Files | QDir::Hidden)) QFile::remove(dest.filePath(f));
    first = respalda(dest.path());
    writeFile(d.folder.file("nuevo.ini"), "[n]\n");
    second = respalda(dest.path());
    if (first.archive == second.archive) break;
  }
  ASSERT_TRUE(first.ok);
  ASSERT_TRUE(second.ok);
  ASSERT_EQ(first.archive, second.archive);
  EXPECT_TRUE(talomir::testing::readArchive(second.archive).contains("nuevo.ini"));
  EXPECT_EQ(QDir(dest.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

namespace {

// A person's SQL over a restored folder: articles whose stock is not the sum of
// their movements (type "S" subtracts, anything else adds, returns stay out), and
// lines without their movement.
std::pair<long long, long long> stockAndLinesOff(const QString& folder) {
  std::unique_ptr<store::Connection> c;
  const QString art = QDir(folder).filePath(tableDecl(u"Articulos")->fileName);
  if (store::openConnection(art, true, false, c, nullptr) != store::Err::Ok) return {-1, -1};
  for (const auto& [schema, label] : {std::pair{"m", u"MovimientosStock"}, std::pair{"c", u"ConceptosMovStock"},
                                      std::pair{"d", u"DetalleRemitoMovStock"}}) {
    store::Stmt s = c->prepare(QStringLiteral("ATTACH ?1 AS ") + QLatin1String(schema));
    s.bind(1, QDir(folder).filePath(tableDecl(label)->fileName));
    if (s.step() != SQLITE_DONE) return {-1, -1};
  }
  auto count = [&](const char* sql) {
    store::Stmt s = c->prepare(QString::fromLatin1(sql));
    return s.step() == SQLITE_ROW ? s.colInt(0) : -1;
  };
  return {count("SELECT count(*) FROM Articulos a WHERE a._res = 0 AND a.Stock_Unidades <> ("
                "  SELECT coalesce(sum(CASE WHEN upper(trim(k.TipoConcepto)) = 'S' THEN -x.CANTIDAD_UN"
                "                      ELSE x.CANTIDAD_UN END), 0)"
                "  FROM m.MovimientosStock x LEFT JOIN c.ConceptosMovStock k ON k.Cod_Concepto = x.COD_CONCEPTO"
                "  WHERE x.COD_ARTICULO = a.Cod_Articulo AND x._res = 0 AND x.DEVOLUCION <> 1)"),
          count("SELECT count(*) FROM d.DetalleRemitoMovStock l WHERE l._res = 0 AND NOT EXISTS ("
                "  SELECT 1 FROM m.MovimientosStock x WHERE x.COD_MOVSTOCK = l.COD_MOVSTOCK AND x._res = 0)")};
}

class RespaldoConStock : public talomir::testing::StockTest {};

}  // namespace

// Another station posts delivery-note lines the whole time: every archive is one
// moment of the folder, so a restore gives stock that matches its movements and
// every line with its movement.
TEST_F(RespaldoConStock, ArchiveIsOneMomentWhileAnotherStationPosts) {
  SOLO_ARCHIVOS("más archivos de los que SQLite une a una conexión; en el servidor, EnServidor.ElRespaldoEsUnMomentoDelServidorMientrasOtraEstacionGraba");
  const unsigned long arts[] = {articulo("Tornillo", "1"), articulo("Tuerca", "2"), articulo("Arandela", "3")};
  const unsigned long notas[] = {remito(2), remito(3)};  // "E" adds, "S" subtracts
  // More files than SQLite attaches to one connection, as in a real folder.
  for (const char16_t* label : {u"Familias", u"Rubros", u"SubRubros", u"Marcas", u"CategIVA", u"Presentaciones",
                                u"ListasPrecios", u"Precios", u"Localidades", u"Provincias", u"Agenda", u"Temas"}) {
    EXPECT_EQ(thread->access(label).Open(), TableResult::Ok);
    thread->access(label).Close();
  }
  ASSERT_GT(QDir(folder.path()).entryList({"*.tps"}, QDir::Files).size(), 11);
  std::atomic<bool> stop{false};
  std::atomic<long long> posted{0};
  std::thread station([&] {
    Thread t;
    TableManager& lines = t.access(u"DetalleRemitoMovStock");
    TableManager& header = t.access(u"RemitosMovStock");
    for (long long i = 0; !stop; ++i) {
      EXPECT_EQ(header.Open(), TableResult::Ok);
      EXPECT_EQ(lines.Open(), TableResult::Ok);
      header.buffer().set(u"Cod_RemitoMovStk", (long long)notas[i % 2]);
      EXPECT_EQ(header.TryFetch(0), TableResult::Ok);
      EXPECT_EQ(lines.PrimeRecord(), TableResult::Ok);
      lines.buffer().set(u"Cod_RemitoMovStk", (long long)notas[i % 2]);
      lines.buffer().set(u"COD_CONCEPTO", header.buffer().i(u"COD_CONCEPTO"));
      lines.buffer().set(u"COD_ARTICULO", (long long)arts[i % 3]);
      lines.buffer().set(u"CANTIDAD_UN", talomir::testing::dec(i % 2 ? "1.5" : "4"));
      lines.buffer().set(u"DEVOLUCION", i % 5 == 0 ? 1 : 0);
      StockPosting p(t);
      p.setMostrarMensajes(false);
      if (talomir::testing::grabarFormulario(t, p).ok) ++posted;
      if (lines.reservedPosition() != 0) lines.CancelAutoIncrement();
      ProcesoStock(t, (unsigned long)lines.buffer().i(u"COD_ARTICULO"), false);
      lines.Close();
      header.Close();
    }
  });
  QTemporaryDir dest;
  for (int i = 0; i < 12; ++i) {
    while (posted < 3 * (i + 1)) std::this_thread::yield();
    const ResultadoRespaldo r = respalda(dest.path());
    ASSERT_TRUE(r.ok) << r.mensaje.toStdString();
    QTemporaryDir restored;
    const auto entries = talomir::testing::readArchive(r.archive);
    unzipInto(entries, restored.path());
    expectSoundDataFiles(entries);
    EXPECT_EQ(stockAndLinesOff(restored.path()), (std::pair<long long, long long>(0, 0))) << "backup " << i;
    QFile::remove(r.archive);
  }
  stop = true;
  station.join();
  EXPECT_GT(posted, 36);
}

// A data file whose first page is destroyed still goes into the archive, as its
// bytes; the others are sound copies and the result names the raw one and why.
TEST(Respaldo, UnreadableFileGoesInAsItsBytes) {
  SOLO_ARCHIVOS("un archivo ilegible entra como sus bytes");
  DataFolder d;
  talomir::testing::addBrands(d.thread, 3);
  EXPECT_EQ(d.thread.access(u"Familias").Open(), TableResult::Ok);
  d.thread.access(u"Familias").Close();
  const QString name = QFileInfo(d.thread.access(u"Familias").filePath()).fileName();
  const QString broken = d.folder.file(name);
  ASSERT_TRUE(QFileInfo::exists(broken));
  QByteArray bytes;
  {
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.write(QByteArray(100, char(0x5A)));  // the header and the start of page 1
    f.seek(0);
    bytes = f.readAll();
  }
  QTemporaryDir dest;
  const ResultadoRespaldo r = respalda(dest.path());
  ASSERT_TRUE(r.ok) << r.mensaje.toStdString();
  ASSERT_EQ(r.crudos.size(), 1);
  EXPECT_EQ(r.crudos[0], name + ": el archivo no es un archivo de datos del sistema (26)");
  auto entries = talomir::testing::readArchive(r.archive);
  EXPECT_EQ(entries.value(name), bytes);
  EXPECT_EQ(brandRows(entries.value("MARCAS.tps")), 3);
  entries.remove(name);
  expectSoundDataFiles(entries);
}

// What a stopped backup left (its copy folder in the system's temporary folder,
// hidden partial archives in the destination) goes at the next backup and at the
// next start; the work of a program still running stays.
TEST(Respaldo, LeftoversOfAStoppedBackupAreRemoved) {
  DataFolder d;
  talomir::testing::addBrands(d.thread, 1);
  QTemporaryDir dest, temp;
  qputenv("TMPDIR", temp.path().toUtf8());
  // A process that has ended: its pid names the leftovers.
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  int status = 0;
  waitpid(gone, &status, 0);
  const QString host = QSysInfo::machineHostName();
  const QString stale = QStringLiteral("~%1~%2~").arg(host).arg(gone);
  const QString live = QStringLiteral("~%1~%2~").arg(host).arg(getppid());
  auto leave = [&](const QString& dir, const QString& name) {
    if (name.endsWith('/')) ASSERT_TRUE(QDir(dir).mkpath(name + "sub"));
    else writeFile(QDir(dir).filePath(name), QByteArray(4096, 'x'));
  };
  auto plant = [&] {
    leave(temp.path(), "talomir-respaldo" + stale + "a1b2c3/");
    leave(temp.path(), "talomir-respaldo" + live + "d4e5f6/");
    leave(dest.path(), ".Dorvane-20260101-1200.zip." + stale + "Xy12Ab");
    leave(dest.path(), ".Dorvane-20260101-1200.zip." + stale + "Xy12Ab.q9W8e7");
    leave(dest.path(), ".Dorvane-20250101-1200.zip.Qw12Er");  // left by an older version
    leave(dest.path(), ".Dorvane-20260101-1300.zip." + live + "Zz99Zz");
  };
  auto remaining = [&] {
    QStringList out = QDir(temp.path()).entryList({"talomir-respaldo*"}, QDir::Dirs | QDir::Hidden) +
                      QDir(dest.path()).entryList({".Dorvane-*"}, QDir::Files | QDir::Hidden);
    out.sort();
    return out;
  };
  const QStringList live2 = {".Dorvane-20260101-1300.zip." + live + "Zz99Zz", "talomir-respaldo" + live + "d4e5f6"};

  plant();
  const ResultadoRespaldo r = respalda(dest.path());
  EXPECT_TRUE(r.ok) << r.mensaje.toStdString();
  EXPECT_EQ(remaining(), live2);

  plant();
  written(putIni("Respaldo", "Destino", dest.path(), estado()));
  EXPECT_EQ(LimpiaRestosRespaldo(getIni("Respaldo", "Destino", {}, estado())), 4);
  EXPECT_EQ(remaining(), live2);
  qunsetenv("TMPDIR");
}

// No room for the copies: a clear message before anything is copied, no archive.
// The room left over is there, not the room for the data (on a server, for what
// its tables take).
TEST(Respaldo, NoRoomForTheCopiesIsToldFirst) {
  DataFolder d;
  talomir::testing::addBrands(d.thread, 50);
  QTemporaryDir dest;
  setLugarLibreParaPruebas([](const QString&) { return (1LL << 20) + 2048; });
  const ResultadoRespaldo r = respalda(dest.path());
  setLugarLibreParaPruebas({});
  EXPECT_EQ(r.codigo, zip::Code::TempFile);
  EXPECT_TRUE(r.detail.startsWith("No hay lugar en ")) << r.detail.toStdString();
  EXPECT_TRUE(r.detail.contains("MB libres")) << r.detail.toStdString();
  EXPECT_TRUE(QDir(dest.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A restore: the archive unzipped into an empty folder is a data folder the
// program opens, every file sound, and its respaldo.ini tells this backup.
TEST(Respaldo, ArchiveRestoresIntoAnEmptyFolder) {
  QTemporaryDir dest, restored;
  ResultadoRespaldo r;
  {
    DataFolder d;
    talomir::testing::addBrands(d.thread, 7);
    written(putIni("Respaldo", "Dia", "70000", estado()));
    written(putIni("Respaldo", "Otro", "queda", estado()));
    r = respalda(dest.path());
    ASSERT_TRUE(r.ok) << r.mensaje.toStdString();
    EXPECT_EQ(getIni("Respaldo", "Dia", {}, estado()), "70000");  // the window writes it
  }
  const auto entries = talomir::testing::readArchive(r.archive);
  unzipInto(entries, restored.path());
  expectSoundDataFiles(entries);
  const QString ini = QDir(restored.path()).filePath("respaldo.ini");
  EXPECT_EQ(getIni("Respaldo", "Dia", {}, ini).toLongLong(), r.dia);
  EXPECT_EQ(getIni("Respaldo", "Hora", {}, ini).toLongLong(), r.hora);
  EXPECT_EQ(getIni("Respaldo", "Destino", {}, ini), dest.path());
  EXPECT_EQ(getIni("Respaldo", "Otro", {}, ini), "queda");
  const QString before = QDir::currentPath();
  QDir::setCurrent(restored.path());
  EXPECT_EQ(readback::rowCount("Marcas"), 7);
  QDir::setCurrent(before);
}

// The backup takes the folder and the moment it is given: the program's current
// folder and clock play no part.
TEST(Respaldo, BacksUpTheFolderGivenAtTheMomentGiven) {
  QTemporaryDir dest, elsewhere;
  DataFolder d;
  talomir::testing::addBrands(d.thread, 3);
  written(putIni("Usuario", "Usuario", "Ferretería", d.folder.file("morvek.ini")));
  const QString before = QDir::currentPath();
  QDir::setCurrent(elsewhere.path());
  const QDateTime momento(QDate(2026, 3, 5), QTime(9, 7, 30));
  const ResultadoRespaldo r = GeneraRespaldo({d.folder.path(), dest.path(), "Ana", momento});
  QDir::setCurrent(before);
  ASSERT_TRUE(r.bueno()) << r.mensaje.toStdString();
  EXPECT_EQ(r.archive, QDir(dest.path()).filePath("Dorvane-20260305-0907.zip"));
  EXPECT_EQ(r.dia, toStdDate(momento.date()));
  EXPECT_EQ(r.hora, toStdTime(momento.time()));
  const auto entries = talomir::testing::readArchive(r.archive);
  EXPECT_TRUE(entries.contains("morvek.ini"));
  EXPECT_EQ(brandRows(entries.value("MARCAS.tps")), 3) << entries.keys().join(u' ').toStdString();
  QTemporaryDir restored;
  unzipInto(entries, restored.path());
  const EstadoRespaldo e = LeeEstadoRespaldo(archivoEstadoRespaldo(restored.path()));
  EXPECT_EQ(e.destino, dest.path());
  EXPECT_EQ(e.dia, r.dia);
  EXPECT_EQ(e.hora, r.hora);
}

// The destination is the data folder, a folder in it, or a link that leads there.
TEST(Respaldo, DestinationInsideTheDataFolderIsRecognised) {
  DataFolder d;
  QTemporaryDir other;
  QDir(d.folder.path()).mkdir("copias");
  QFile::link(d.folder.file("copias"), other.filePath("enlace"));
  EXPECT_TRUE(DestinoDentroDeDatos(d.folder.path(), store::dataFolder()));
  EXPECT_TRUE(DestinoDentroDeDatos(d.folder.file("copias"), store::dataFolder()));
  EXPECT_TRUE(DestinoDentroDeDatos(other.filePath("enlace"), store::dataFolder()));
  EXPECT_FALSE(DestinoDentroDeDatos(other.path(), store::dataFolder()));
  EXPECT_FALSE(DestinoDentroDeDatos(d.folder.path() + "-otra", store::dataFolder()));
}

namespace {

// `rows` stock movements written into the movement file the table layer made;
// returns its path.
QString fillMovements(Thread& t, int rows) {
  TableManager& m = t.access(u"MovimientosStock");
  EXPECT_EQ(m.Open(), TableResult::Ok);
  const QString path = m.filePath();
  m.Close();
  std::unique_ptr<store::Connection> c;
  EXPECT_EQ(store::openConnection(path, false, false, c, nullptr), store::Err::Ok);
  EXPECT_EQ(c->exec("BEGIN"), SQLITE_OK);
  for (int i = 1; i <= rows; ++i) {
    store::Stmt s = c->prepare("INSERT INTO MovimientosStock(COD_MOVSTOCK, COD_ARTICULO, CANTIDAD_UN) VALUES(?1, ?2, 5)");
    s.bind(1, (long long)i);
    s.bind(2, (long long)(i % 40));
    EXPECT_EQ(s.step(), SQLITE_DONE);
  }
  EXPECT_EQ(c->exec("COMMIT"), SQLITE_OK);
  return path;
}

}  // namespace

// The articles' file at 0 bytes and a page of movements zeroed: the archive holds
// both as they lie, the result names each and why, and it is no good backup (the
// archive's respaldo.ini keeps the folder's last good one).
TEST(Respaldo, DamagedFilesAreNamedAndTheBackupIsNotGood) {
  SOLO_ARCHIVOS("una página dañada");
  DataFolder d;
  talomir::testing::addBrands(d.thread, 3);
  const QString movs = fillMovements(d.thread, 2000);
  const auto pages = talomir::testing::rowPages(movs, "MovimientosStock");
  ASSERT_GT(pages.size(), 2u);
  ASSERT_TRUE(talomir::testing::zeroPage(movs, pages[pages.size() / 2]));
  EXPECT_EQ(d.thread.access(u"Articulos").Open(), TableResult::Ok);
  const QString arts = d.thread.access(u"Articulos").filePath();
  d.thread.access(u"Articulos").Close();
  ASSERT_TRUE(QFile::resize(arts, 0));
  written(putIni("Respaldo", "Dia", "70000", estado()));
  QTemporaryDir dest;

  const ResultadoRespaldo r = respalda(dest.path());
  ASSERT_TRUE(r.ok) << r.mensaje.toStdString();
  EXPECT_FALSE(r.bueno());
  ASSERT_EQ(r.danados.size(), 2) << r.danados.join('|').toStdString();
  EXPECT_EQ(r.danados[0], "Artics.tps: el archivo está vacío (0 bytes)");
  EXPECT_TRUE(r.danados[1].startsWith("MovStock.tps: el archivo está dañado (")) << r.danados[1].toStdString();
  EXPECT_EQ(r.crudos, QStringList{r.danados[0]});
  auto entries = talomir::testing::readArchive(r.archive);
  ASSERT_TRUE(entries.contains("Artics.tps"));
  EXPECT_EQ(entries.value("Artics.tps"), QByteArray());  // its bytes, not an empty database
  EXPECT_EQ(brandRows(entries.value("MARCAS.tps")), 3);
  QTemporaryDir out;
  unzipInto(entries, out.path());
  EXPECT_EQ(getIni("Respaldo", "Dia", {}, out.filePath("respaldo.ini")), "70000");
  EXPECT_EQ(getIni("Respaldo", "Dia", {}, estado()), "70000");
}
