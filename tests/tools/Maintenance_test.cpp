#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "data/DataLayerFixture.h"
#include "ToolsSupport.h"
#include "support/ReadBack.h"
#include "data/TableRegistry.h"
#include "platform/store/Maintenance.h"
#include "platform/store/Store.h"

using namespace talomir;
using talomir::testing::DataFolder;
namespace mnt = talomir::store::maintenance;

namespace {

constexpr int kRows = 2000;

// kRows brands, each with a memo that shows where its row lies in the file; the
// file made by the table layer, the rows added in one transaction.
void fillBrands(Thread& t) {
  TableManager& m = t.access(u"Marcas");
  ASSERT_EQ(m.Open(), 0);
  const QString path = m.filePath();
  m.Close();
  std::unique_ptr<store::Connection> c;
  ASSERT_EQ(store::openConnection(path, false, false, c, nullptr), store::Err::Ok);
  c->exec("BEGIN");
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


}  // namespace

// A page of rows destroyed in the middle of the file: the rows around it come
// back in a file of the current structure, the damaged file is kept as it was.
TEST(Mantenimiento, RepairKeepsTheDamagedFileAndRecoversReadableRows) {
  DataFolder d;
  fillBrands(d.thread);
  const QString path = d.thread.access(u"Marcas").filePath();
  damagePageOf(path, QByteArray("NOTA-01000-"));
  ASSERT_NE(mnt::integrityCheck(path), QStringLiteral("ok"));
  const QByteArray damaged = fileBytes(path);

  mnt::Recovery r;
  QString error;
  ASSERT_EQ(mnt::repair(path, *tableDecl(u"Marcas"), tableDecl(u"Marcas")->version, &r, &error), store::Err::Ok) << error.toStdString();
  EXPECT_EQ(mnt::integrityCheck(path), QStringLiteral("ok"));
  EXPECT_GE(r.unreadable, 1);
  EXPECT_LT(r.rows, kRows);
  EXPECT_GT(r.rows, kRows - 100);  // one page holds a few dozen of these rows
  EXPECT_EQ(fileBytes(r.keptAs), damaged);
  EXPECT_EQ(QFileInfo(r.keptAs).dir(), QFileInfo(path).dir());
  EXPECT_FALSE(r.kept);
  EXPECT_EQ(r.expected, kRows);
  // The key's index still names the rows whose page is gone.
  EXPECT_EQ(r.lost.size(), kRows - r.rows);
  EXPECT_TRUE(r.lost.contains("1000"));

  // The table layer reads the new file as it is, first and last rows included.
  Thread fresh;
  EXPECT_EQ(readback::rowCount(fresh, "Marcas"), r.rows);
  Record& b = fresh.buffer(u"Marcas");
  for (int code : {1, kRows}) {
    b.clear();
    b.set(u"Cod_Marca", code);
    ASSERT_EQ(fresh.access(u"Marcas").Open(), 0);
    EXPECT_EQ(fresh.access(u"Marcas").TryFetch(0), 0) << code;
    EXPECT_EQ(b.s(u"Descripcion"), QStringLiteral("Marca %1").arg(code));
    fresh.access(u"Marcas").Close();
  }
}

// A repair that gets nothing back, or much less than the file says it holds,
// leaves the damaged file in place: an empty or thin file would pass for the data.
TEST(Mantenimiento, RepairThatRecoversTooLittleKeepsTheDamagedFile) {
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
         d.thread.access(u"Marcas").Open();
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
  DataFolder d;
  talomir::testing::addBrands(d.thread, 40);
  const QString path = d.thread.access(u"Marcas").filePath();
  const TableDecl& decl = *tableDecl(u"Marcas");
  {
    std::unique_ptr<store::Connection> c;
    ASSERT_EQ(store::openConnection(path, false, false, c, nullptr), store::Err::Ok);
    c->exec("INSERT INTO Marcas(Cod_Marca, Descripcion, \"_res\") VALUES(41, 'reservada', 1)");
    c->exec("DROP INDEX \"Marcas_MAR02\"");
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
