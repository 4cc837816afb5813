#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "data/DataLayerFixture.h"
#include "ToolsSupport.h"
#include "support/ReadBack.h"
#include "data/TableRegistry.h"
#include "platform/store/Maintenance.h"
#include "platform/store/Store.h"
#include "rules/tools/ArchivosDatos.h"
#include "support/DamagedPage.h"
#include "support/FixedClock.h"
#include "support/SoloArchivos.h"

using namespace talomir;
using talomir::testing::DataFolder;
namespace mnt = talomir::store::maintenance;

namespace {

constexpr int kRows = 2000;

// kRows brands, each with a memo that shows where its row lies in the file; the
// file made by the table layer, the rows added in one transaction.
void fillBrands(Thread& t) {
  TableManager& m = t.access(u"Marcas");
  ASSERT_EQ(m.Open(), TableResult::Ok);
  const QString path = m.filePath();
  m.Close();
  std::unique_ptr<store::Connection> c;
  ASSERT_EQ(store::openConnection(path, false, false, c, nullptr), store::Err::Ok);
  ASSERT_EQ(c->exec("BEGIN"), SQLITE_OK);
  for (int i = 1; i <= kRows; ++i) {
    store::Stmt s = c->prepare("INSERT INTO Marcas(Cod_Marca, Descripcion, Notas) VALUES(?1, ?2, ?3)");
    s.bind(1, (long long)i);
    s.bind(2, QStringLiteral("Marca %1").arg(i));
    s.bind(3, QStringLiteral("NOTA-%1-").arg(i, 5, 10, QChar(u'0')) + QString(60, u'x'));
    ASSERT_EQ(s.step(), SQLITE_DONE);
  }
  ASSERT_EQ(c->exec("COMMIT"), SQLITE_OK);
}

// Overwrites the page that holds the row of `note` with garbage.
void damagePageOf(const QString& path, const QByteArray& note) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  QByteArray bytes = f.readAll();
  const int pageSize = (uchar(bytes[16]) << 8) | uchar(bytes[17]);
  const qsizetype at = bytes.indexOf(note);
  ASSERT_GT(at, 0);
  const qsizetype page = at / pageSize * pageSize;
  ASSERT_GT(page, 0);
  f.seek(page);
  f.write(QByteArray(pageSize, char(0xA5)));
}

QByteArray fileBytes(const QString& path) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

constexpr int kArticles = 12000;

// kArticles articles with long descriptions and notes, so the table's tree has
// three levels; written in one transaction into a file the table layer made.
QString fillArticles(Thread& t) {
  TableManager& m = t.access(u"Articulos");
  EXPECT_EQ(m.Open(), TableResult::Ok);
  const QString path = m.filePath();
  m.Close();
  std::unique_ptr<store::Connection> c;
  EXPECT_EQ(store::openConnection(path, false, false, c, nullptr), store::Err::Ok);
  EXPECT_EQ(c->exec("BEGIN"), SQLITE_OK);
  store::Stmt s = c->prepare("INSERT INTO Articulos(Cod_Articulo, Descripcion, DescripcionLista, Cod_Rubro, PrecioCosto, "
                             "Notas) VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
  for (int i = 1; i <= kArticles; ++i) {
    s.bind(1, (long long)i);
    s.bind(2, QStringLiteral("Articulo %1 ").arg(i, 6, 10, QChar(u'0')) + QString(60, u'd'));
    s.bind(3, QStringLiteral("Lista %1 ").arg(i) + QString(60, u'l'));
    s.bind(4, (long long)(i % 7));
    s.bind(5, 1.5 * i);
    s.bind(6, QString(250, QChar(u'a' + i % 26)));
    EXPECT_EQ(s.step(), SQLITE_DONE);
    sqlite3_reset(s.raw());
  }
  EXPECT_EQ(c->exec("COMMIT"), SQLITE_OK);
  return path;
}

struct Page {
  long long number;
  long long cells;
};
// The pages of table or index `name` at tree level `depth` (0: the root) of `kind`
// ("internal" or "leaf"), as SQLite's page statistics see them.
std::vector<Page> pagesOf(const QString& path, const QString& name, int depth, const char* kind) {
  std::vector<Page> out;
  std::unique_ptr<store::Connection> c;
  if (store::openConnection(path, true, false, c, nullptr) != store::Err::Ok) return out;
  store::Stmt s = c->prepare("SELECT pageno, ncell, path FROM dbstat WHERE name = ?1 AND pagetype = ?2 ORDER BY path");
  s.bind(1, name);
  s.bind(2, QString::fromLatin1(kind));
  while (s.step() == SQLITE_ROW)
    if (s.colText(2).count(u'/') - 1 == depth) out.push_back({s.colInt(0), s.colInt(1)});
  return out;
}

// The index SQLite counts the table's rows through.
QString countIndex(const QString& path) {
  std::unique_ptr<store::Connection> c;
  if (store::openConnection(path, true, false, c, nullptr) != store::Err::Ok) return {};
  store::Stmt s = c->prepare("EXPLAIN QUERY PLAN SELECT count(*) FROM Articulos");
  while (s.step() == SQLITE_ROW) {
    const QString detail = s.colText(3);
    if (const qsizetype at = detail.indexOf("INDEX "); at >= 0) return detail.mid(at + 6).section(u' ', 0, 0);
  }
  return {};
}

// Rows of the articles the sqlite3 tool's ".recover" gets back from a copy of the
// file: into the table, plus the rows of its shape it could only put in
// lost_and_found. -1 when the tool cannot recover at all: Debian 12's shell runs
// on a library without the page table .recover reads.
long long rowsRecoveredBySqlite(const QString& path, int columns) {
  QTemporaryDir work;
  const QString copy = work.filePath("danado.tps"), out = work.filePath("recuperado.db");
  if (!QFile::copy(path, copy)) return -1;
  const QString load = QStringLiteral(".load ") + QStringLiteral(TALOMIR_ES_EXTENSION);
  QProcess shell;
  shell.start("sh", {"-c", "sqlite3 -cmd \"$1\" \"$2\" .recover | sqlite3 -cmd \"$1\" \"$3\"", "sh", load, copy, out});
  if (!shell.waitForFinished(120000) || shell.exitCode() != 0) {
    // The collation extension of a sanitizer build cannot be loaded by the plain tool.
    const QString error = QString::fromLocal8Bit(shell.readAllStandardError());
    if (!error.contains(QLatin1String("ASan runtime"))) ADD_FAILURE() << error.toStdString();
    return -1;
  }
  sqlite3* db = nullptr;
  sqlite3_open_v2(QFile::encodeName(out).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
  auto count = [&](const QString& sql) {
    sqlite3_stmt* st = nullptr;
    long long n = -1;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return n;
  };
  const long long table = count("SELECT count(*) FROM Articulos");
  const long long orphans = count(QStringLiteral("SELECT count(*) FROM lost_and_found WHERE nfield = %1").arg(columns));
  sqlite3_close(db);
  return table < 0 ? -1 : table + std::max(orphans, 0LL);
}


}  // namespace

// A page of rows destroyed in the middle of the file: the rows around it come
// back in a file of the current structure, the damaged file is kept as it was.
TEST(Mantenimiento, RepairKeepsTheDamagedFileAndRecoversReadableRows) {
  SOLO_ARCHIVOS("una página dañada y su reparación");
  DataFolder d;
  fillBrands(d.thread);
  const QString path = d.thread.access(u"Marcas").filePath();
  damagePageOf(path, QByteArray("NOTA-01000-"));
  ASSERT_NE(mnt::integrityCheck(path), QStringLiteral("ok"));
  const QByteArray damaged = fileBytes(path);

  mnt::Recovery r;
  QString error;
  ASSERT_EQ(mnt::repair(path, *tableDecl(u"Marcas"), tableDecl(u"Marcas")->version, &r, &error), store::Err::Ok) << error.toStdString();
  EXPECT_GE(r.unreadable, 1);
  EXPECT_LT(r.rows, kRows);
  EXPECT_GT(r.rows, kRows - 100);  // one page holds a few dozen of these rows
  EXPECT_EQ(r.expected, kRows);
  // The key's index still names the rows whose page is gone.
  EXPECT_EQ(r.lost.size(), kRows - r.rows);
  EXPECT_TRUE(r.lost.contains("1000"));
  // Rows are lost: the damaged file stays until the user takes the rows found.
  EXPECT_TRUE(r.kept);
  EXPECT_EQ(fileBytes(path), damaged);
  ASSERT_EQ(mnt::useRecovered(path, &r, &error), store::Err::Ok) << error.toStdString();
  EXPECT_FALSE(r.kept);
  EXPECT_EQ(mnt::integrityCheck(path), QStringLiteral("ok"));
  EXPECT_EQ(fileBytes(r.keptAs), damaged);
  EXPECT_EQ(QFileInfo(r.keptAs).dir(), QFileInfo(path).dir());

  // The table layer reads the new file as it is, first and last rows included.
  Thread fresh;
  EXPECT_EQ(readback::rowCount(fresh, "Marcas"), r.rows);
  Record& b = fresh.buffer(u"Marcas");
  for (int code : {1, kRows}) {
    b.clear();
    b.set(u"Cod_Marca", code);
    ASSERT_EQ(fresh.access(u"Marcas").Open(), TableResult::Ok);
    EXPECT_EQ(fresh.access(u"Marcas").TryFetch(0), TableResult::Ok) << code;
    EXPECT_EQ(b.s(u"Descripcion"), QStringLiteral("Marca %1").arg(code));
    fresh.access(u"Marcas").Close();
  }
}

// A repair that gets nothing back, or much less than the file says it holds,
// leaves the damaged file in place: an empty or thin file would pass for the data.
TEST(Mantenimiento, RepairThatRecoversTooLittleKeepsTheDamagedFile) {
  SOLO_ARCHIVOS("una página dañada y su reparación");
  struct Case {
    const char* name;
    std::function<void(const QString& path)> damage;
    long long rows;      // recovered
    long long expected;  // the file's own count
  };
  const Case cases[] = {
      {"nothing readable",
       [](const QString& path) {
         QFile f(path);
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         f.write(QByteArray(8192, char(0x5A)));
       },
       0, -1},
      {"most pages of rows lost",
       [](const QString& path) {
         for (int i = 1; i <= 1400; i += 10) {
           const QByteArray note = QStringLiteral("NOTA-%1-").arg(i, 5, 10, QChar(u'0')).toUtf8();
           if (fileBytes(path).contains(note)) damagePageOf(path, note);  // not on a page already gone
         }
       },
       -1, kRows},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataFolder d;
    fillBrands(d.thread);
    const QString path = d.thread.access(u"Marcas").filePath();
    c.damage(path);
    const QByteArray damaged = fileBytes(path);
    mnt::Recovery r;
    QString error;
    ASSERT_EQ(mnt::repair(path, *tableDecl(u"Marcas"), tableDecl(u"Marcas")->version, &r, &error), store::Err::Ok)
        << error.toStdString();
    EXPECT_TRUE(r.kept);
    EXPECT_EQ(r.expected, c.expected);
    if (c.rows >= 0) {
      EXPECT_EQ(r.rows, c.rows);
    } else {
      EXPECT_LT(r.rows * 2, kRows);
    }
    EXPECT_EQ(fileBytes(path), damaged);
    // Only the rows found wait beside it, when there are any; no dated copy.
    QStringList beside = QDir(d.folder.path()).entryList({"MARCAS.tps.*"});
    EXPECT_EQ(beside.size(), r.rows > 0 ? 1 : 0) << beside.join(' ').toStdString();
    if (r.rows > 0) {
      EXPECT_EQ(QFileInfo(r.keptAs).fileName(), beside.value(0));
    }
  }
}

// Whoever else holds the file, the operations that need it alone refuse and leave
// it as it was.
TEST(Mantenimiento, OperationsNeedTheFileToThemselves) {
  SOLO_ARCHIVOS("el bloqueo del archivo entero");
  DataFolder d;
  talomir::testing::addBrands(d.thread, 3);
  const QString path = d.thread.access(u"Marcas").filePath();
  const TableDecl& decl = *tableDecl(u"Marcas");
  struct Holder {
    const char* name;
    std::function<std::function<void()>()> hold;  // returns the release
  };
  const Holder holders[] = {
      {"a window of this program", [&] {
         EXPECT_EQ(d.thread.access(u"Marcas").Open(), TableResult::Ok);
         return std::function<void()>([&] { d.thread.access(u"Marcas").Close(); });
       }},
      {"another program's transaction", [&] {
         sqlite3* db = nullptr;
         sqlite3_open(QFile::encodeName(path).constData(), &db);
         sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
         return std::function<void()>([db] {
           sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
           sqlite3_close(db);
         });
       }},
      {"another instance on the folder", [&] {
         const int fd = ::open(QFile::encodeName(d.folder.file("talomir.lck")).constData(), O_RDWR | O_CREAT, 0666);
         ::flock(fd, LOCK_SH);
         return std::function<void()>([fd] { ::close(fd); });
       }},
  };
  const QByteArray before = fileBytes(path);
  for (const Holder& h : holders) {
    SCOPED_TRACE(h.name);
    auto release = h.hold();
    QString error;
    long long released = 0;
    mnt::Recovery r;
    EXPECT_EQ(mnt::checkExclusive(path, &error), store::Err::FileLocked);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(mnt::rebuildKeys(path, decl, &error), store::Err::FileLocked);
    EXPECT_EQ(mnt::pack(path, &error), store::Err::FileLocked);
    EXPECT_EQ(mnt::release(path, decl, &released, &error), store::Err::FileLocked);
    EXPECT_EQ(mnt::repair(path, decl, decl.version, &r, &error), store::Err::FileLocked);
    release();
  }
  EXPECT_EQ(fileBytes(path), before);
  EXPECT_EQ(QDir(d.folder.path()).entryList({"*danado*"}).size(), 0);
  QString error;
  EXPECT_EQ(mnt::checkExclusive(path, &error), store::Err::Ok);
  EXPECT_EQ(mnt::checkExclusive(d.folder.file("NOESTA.tps"), &error), store::Err::NotFound);
}

// Build, pack, release and freshen keep every record; release drops only the
// reservations left behind.
TEST(Mantenimiento, BuildPackReleaseAndFreshenKeepTheRecords) {
  SOLO_ARCHIVOS("las operaciones sobre el archivo en disco");
  DataFolder d;
  talomir::testing::addBrands(d.thread, 40);
  const QString path = d.thread.access(u"Marcas").filePath();
  const TableDecl& decl = *tableDecl(u"Marcas");
  {
    std::unique_ptr<store::Connection> c;
    ASSERT_EQ(store::openConnection(path, false, false, c, nullptr), store::Err::Ok);
    ASSERT_EQ(c->exec("INSERT INTO Marcas(Cod_Marca, Descripcion, \"_res\") VALUES(41, 'reservada', 1)"), SQLITE_OK);
    ASSERT_EQ(c->exec("DROP INDEX \"Marcas_MAR02\""), SQLITE_OK);
  }
  QString error;
  long long released = 0, rows = 0;
  EXPECT_EQ(mnt::rebuildKeys(path, decl, &error), store::Err::Ok) << error.toStdString();
  EXPECT_EQ(mnt::pack(path, &error), store::Err::Ok) << error.toStdString();
  EXPECT_EQ(mnt::release(path, decl, &released, &error), store::Err::Ok) << error.toStdString();
  EXPECT_EQ(released, 1);
  EXPECT_EQ(mnt::freshen(path, decl, decl.version, &rows, &error), store::Err::Ok) << error.toStdString();
  EXPECT_EQ(rows, 40);
  EXPECT_EQ(mnt::integrityCheck(path), QStringLiteral("ok"));
  std::unique_ptr<store::Connection> c;
  ASSERT_EQ(store::openConnection(path, true, false, c, nullptr), store::Err::Ok);
  EXPECT_TRUE(store::indexesComplete(*c, decl));
  long long n = 0;
  ASSERT_EQ(mnt::recordCount(*c, decl, &n, &error), store::Err::Ok);
  EXPECT_EQ(n, 40);
  EXPECT_EQ(store::positionsGiven(*c, decl.label), 41);  // the released row's position stays given
}

// Damage that breaks the table's tree above sound leaf pages: every row of a sound
// leaf comes back (as SQLite's page statistics counted them before the damage), at
// least as many as the sqlite3 tool's .recover gets where it works; a repair
// that lost rows leaves the damaged file in place until the user takes the rows
// found, and one that lost none puts the whole new file in place.
TEST(Mantenimiento, RepairRecoversTheRowsOfEverySoundLeaf) {
  SOLO_ARCHIVOS("el recorrido de páginas de la reparación");
  struct Case {
    const char* name;
    int interior;     // second-level pages of the table zeroed
    int leaves;       // leaf pages of the table zeroed
    bool countIndex;  // the index SQLite counts through zeroed
    bool everyIndex;  // the root of every index zeroed: no count, no codes
  };
  const Case cases[] = {
      {"one interior page", 1, 0, false, false},
      {"three interior pages, a leaf and the count's index", 3, 1, true, false},
      {"three interior pages, a leaf and every index", 3, 1, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataFolder d;
    const QString path = fillArticles(d.thread);
    const auto interior = pagesOf(path, "Articulos", 1, "internal");
    ASSERT_GE(interior.size(), 3u) << "the table's tree must have three levels";
    const auto leaves = pagesOf(path, "Articulos", 2, "leaf");
    long long lostRows = 0;
    for (int i = 0; i < c.interior; ++i) ASSERT_TRUE(talomir::testing::zeroPage(path, interior[i].number));
    for (int i = 0; i < c.leaves; ++i) {
      const Page& leaf = leaves[leaves.size() / 2 + i];
      lostRows += leaf.cells;
      ASSERT_TRUE(talomir::testing::zeroPage(path, leaf.number));
    }
    if (c.countIndex) {
      const QString index = countIndex(path);
      ASSERT_FALSE(index.isEmpty());
      ASSERT_TRUE(talomir::testing::zeroPage(path, pagesOf(path, index, 0, "internal").at(0).number));
    }
    if (c.everyIndex) {
      std::vector<long long> roots;
      {
        std::unique_ptr<store::Connection> db;
        ASSERT_EQ(store::openConnection(path, true, false, db, nullptr), store::Err::Ok);
        store::Stmt s = db->prepare("SELECT rootpage FROM sqlite_master WHERE type = 'index' AND tbl_name = 'Articulos'");
        while (s.step() == SQLITE_ROW) roots.push_back(s.colInt(0));
      }
      for (long long root : roots) ASSERT_TRUE(talomir::testing::zeroPage(path, root));
    }
    ASSERT_NE(mnt::integrityCheck(path), QStringLiteral("ok"));
    const QByteArray damaged = fileBytes(path);
    const int columns = int(tableDecl(u"Articulos")->fields.size()) + 4;  // position, memo, version, reservation
    const long long bySqlite = rowsRecoveredBySqlite(path, columns);

    mnt::Recovery r;
    QString error;
    const TableDecl& decl = *tableDecl(u"Articulos");
    ASSERT_EQ(mnt::repair(path, decl, decl.version, &r, &error), store::Err::Ok) << error.toStdString();
    // Every row of a sound leaf, which is all any recovery can read.
    EXPECT_EQ(r.rows, kArticles - lostRows);
    if (bySqlite >= 0) EXPECT_GE(r.rows, bySqlite);
    else std::printf("(the sqlite3 tool cannot .recover here: compared with the rows of the sound leaves)\n");
    EXPECT_EQ(r.expected, c.everyIndex ? -1 : kArticles);  // else read through a key SQLite does not count by
    EXPECT_EQ(r.lost.size(), c.everyIndex ? 0 : lostRows);
    if (lostRows == 0) {
      EXPECT_TRUE(r.complete);
      EXPECT_FALSE(r.kept);
      EXPECT_EQ(fileBytes(r.keptAs), damaged);
      EXPECT_EQ(mnt::integrityCheck(path), QStringLiteral("ok"));
      EXPECT_EQ(readback::rowCount("Articulos"), kArticles);
      continue;
    }
    // Rows were lost: nothing changes until the user chooses.
    EXPECT_TRUE(r.kept);
    EXPECT_FALSE(r.complete);
    EXPECT_EQ(fileBytes(path), damaged);
    ASSERT_TRUE(QFileInfo(r.keptAs).fileName().startsWith("Artics.tps.recuperado-")) << r.keptAs.toStdString();
    EXPECT_EQ(QDir(d.folder.path()).entryList({"Artics.tps.*"}), QStringList{QFileInfo(r.keptAs).fileName()});

    ASSERT_EQ(mnt::useRecovered(path, &r, &error), store::Err::Ok) << error.toStdString();
    EXPECT_FALSE(r.kept);
    EXPECT_EQ(fileBytes(r.keptAs), damaged);
    EXPECT_EQ(mnt::integrityCheck(path), QStringLiteral("ok"));
    EXPECT_EQ(readback::rowCount("Articulos"), kArticles - lostRows);
  }
}

// Two repairs of one file within one second each keep their copy.
TEST(Mantenimiento, TwoRepairsInOneSecondKeepBothCopies) {
  SOLO_ARCHIVOS("las copias del archivo dañado en disco");
  talomir::testing::FixedClock clock(QDateTime(QDate(2026, 3, 7), QTime(10, 30, 15)));
  DataFolder d;
  fillBrands(d.thread);
  const QString path = d.thread.access(u"Marcas").filePath();
  const TableDecl& decl = *tableDecl(u"Marcas");
  QStringList kept;
  for (int i = 0; i < 2; ++i) {
    mnt::Recovery r;
    QString error;
    ASSERT_EQ(mnt::repair(path, decl, decl.version, &r, &error), store::Err::Ok) << i << error.toStdString();
    EXPECT_TRUE(r.complete);
    kept << QFileInfo(r.keptAs).fileName();
  }
  EXPECT_EQ(kept, (QStringList{"MARCAS.tps.danado-20260307-103015", "MARCAS.tps.danado-20260307-103015-2"}));
  EXPECT_EQ(QDir(d.folder.path()).entryList({"MARCAS.tps.*"}), kept);
  // And the rows found beside a kept damaged file.
  damagePageOf(path, QByteArray("NOTA-01000-"));
  QStringList beside;
  for (int i = 0; i < 2; ++i) {
    mnt::Recovery r;
    QString error;
    ASSERT_EQ(mnt::repair(path, decl, decl.version, &r, &error), store::Err::Ok) << i << error.toStdString();
    EXPECT_TRUE(r.kept);
    beside << QFileInfo(r.keptAs).fileName();
  }
  EXPECT_EQ(beside, (QStringList{"MARCAS.tps.recuperado-20260307-103015", "MARCAS.tps.recuperado-20260307-103015-2"}));
}

// What each action of the file manager answers over a missing file, a file a
// window holds and a free one: the failure to tell, the file's line read again,
// or nothing at all.
TEST(ArchivosDatos, EachActionAnswersWhatTheListShows) {
  SOLO_ARCHIVOS("las acciones sobre un archivo en disco; en el servidor, EnServidor.ElAdministradorDeArchivosUsaLasOperacionesDelServidor");
  DataFolder d;
  talomir::testing::addBrands(d.thread, 3);
  const QString path = d.thread.access(u"Marcas").filePath();
  const QString missing = d.folder.file("NOESTA.tps");
  const TableDecl& decl = *tableDecl(u"Marcas");
  using A = AccionArchivo;
  const QString notFound = TextoErrorArchivo(store::Err::NotFound);
  struct Case {
    const char* name;
    A accion;
    bool held;       // a window of this program has the file open
    bool onMissing;  // over a file that is not there
    store::Err acceso;  // the failure to tell
    const char* records;  // the line read again (nullptr: left as it was)
    bool lineIsError;
  };
  const Case cases[] = {
      {"build, missing", A::Build, false, true, store::Err::Ok, nullptr, false},
      {"pack, missing", A::Pack, false, true, store::Err::Ok, nullptr, false},
      {"release, missing", A::Release, false, true, store::Err::Ok, nullptr, false},
      {"fix, missing", A::Fix, false, true, store::Err::Ok, "?", true},
      {"freshen, missing", A::Freshen, false, true, store::Err::Ok, "?", true},
      {"info, missing", A::Info, false, true, store::Err::Ok, "?", true},
      {"build, held", A::Build, true, false, store::Err::FileLocked, nullptr, false},
      {"freshen, held", A::Freshen, true, false, store::Err::FileLocked, nullptr, false},
      {"fix, held", A::Fix, true, false, store::Err::FileLocked, nullptr, false},
      {"info, held", A::Info, true, false, store::Err::Ok, "3", false},
      {"build, free", A::Build, false, false, store::Err::Ok, "3", false},
      {"pack, free", A::Pack, false, false, store::Err::Ok, "3", false},
      {"create, missing", A::Create, false, true, store::Err::Ok, "0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.held) {
      ASSERT_EQ(d.thread.access(u"Marcas").Open(), TableResult::Ok);
    }
    const QString file = c.onMissing ? missing : path;
    const ResultadoAccionArchivo r = EjecutaAccionArchivo(c.accion, file, decl);
    if (c.held) d.thread.access(u"Marcas").Close();
    EXPECT_EQ(r.acceso, c.acceso) << r.accesoDetalle.toStdString();
    EXPECT_FALSE(r.reparado);
    ASSERT_EQ(r.estado.has_value(), c.records != nullptr);
    if (!r.estado) continue;
    EXPECT_EQ(r.estado->records, QString::fromLatin1(c.records));
    EXPECT_EQ(r.estado->diskName, c.lineIsError ? notFound : file);
  }
  EXPECT_TRUE(QFileInfo::exists(missing));  // made by Create, the last case
  EXPECT_EQ(readback::rowCount("Marcas"), 3);
}
