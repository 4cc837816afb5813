#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <atomic>
#include <thread>

#include "data/DataLayerFixture.h"
#include "ToolsSupport.h"
#include "platform/store/Maintenance.h"
#include "platform/store/Store.h"
#include "tools/Respaldo.h"

using namespace talomir;
using talomir::testing::DataFolder;

namespace {

void writeFile(const QString& path, const QByteArray& data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
}

// Each data file of the archive, written out and checked by SQLite.
void expectSoundDataFiles(const QMap<QString, QByteArray>& entries) {
  QTemporaryDir out;
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    if (!it.key().endsWith(QLatin1String(".tps"), Qt::CaseInsensitive)) continue;
    const QString path = out.filePath(it.key());
    writeFile(path, it.value());
    EXPECT_EQ(store::maintenance::integrityCheck(path), QStringLiteral("ok")) << it.key().toStdString();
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

}  // namespace

// Only the settings and data files of the folder go in, whatever the case of their
// extension, each data file as a sound database; the comment names the user.
TEST(Respaldo, ArchiveHoldsEverySettingsAndDataFileAndNothingElse) {
  DataFolder d;
  talomir::testing::addBrands(d.thread, 5);
  d.thread.access(u"Familias").Open();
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

  const ResultadoRespaldo r = GeneraRespaldo(dest.path(), QStringLiteral("Ana"));
  ASSERT_EQ(r.code, 0) << r.detail.toStdString();
  EXPECT_TRUE(QFileInfo(r.archive).fileName().contains(QRegularExpression("^Dorvane-\\d{8}-([01]\\d|2[0-3])[0-5]\\d\\.zip$")));
  const auto entries = talomir::testing::readArchive(r.archive);
  QStringList expected;
  for (const QString& f : QDir(d.folder.path()).entryList(QDir::Files))
    if (f.endsWith(".ini", Qt::CaseInsensitive) || f.endsWith(".tps", Qt::CaseInsensitive)) expected << f;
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
  DataFolder d;
  talomir::testing::addBrands(d.thread, 50);
  std::atomic<bool> stop{false};
  std::atomic<long long> commits{0};
  const QString path = d.folder.file("MARCAS.tps");
  std::thread writer([&] {
    std::unique_ptr<store::Connection> c;
    if (store::openConnection(path, false, false, c, nullptr) != store::Err::Ok) return;
    c->exec("PRAGMA synchronous=OFF");
    while (!stop) {
      c->exec("BEGIN IMMEDIATE");
      for (int i = 0; i < 20; ++i) c->exec("INSERT INTO Marcas(Descripcion) VALUES('escrita')");
      if (c->exec("COMMIT") == SQLITE_OK) ++commits;
      else c->exec("ROLLBACK");
    }
  });
  QTemporaryDir dest;
  ResultadoRespaldo r;
  for (int i = 0; i < 3; ++i) {
    while (commits < (i + 1) * 5) std::this_thread::yield();
    r = GeneraRespaldo(dest.path(), {});
    ASSERT_EQ(r.code, 0) << r.detail.toStdString();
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
    const ResultadoRespaldo r = GeneraRespaldo(dest, {});
    EXPECT_EQ(r.code, 15) << dest.toStdString();
    EXPECT_FALSE(r.detail.isEmpty());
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
    first = GeneraRespaldo(dest.path(), {});
    writeFile(d.folder.file("nuevo.ini"), "[n]\n");
    second = GeneraRespaldo(dest.path(), {});
    if (first.archive == second.archive) break;
  }
  ASSERT_EQ(first.code, 0);
  ASSERT_EQ(second.code, 0);
  ASSERT_EQ(first.archive, second.archive);
  EXPECT_TRUE(talomir::testing::readArchive(second.archive).contains("nuevo.ini"));
  EXPECT_EQ(QDir(dest.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}
