#include <sqlite3.h>

#include <QRegularExpression>

#include "StoreFixture.h"
#include "support/SourceScan.h"

using namespace talomir;
using namespace talomir::testing;

// SQL written outside the store reaches its own columns through store::row. These
// tests hold those statements to what the store itself does with the rows.

using StoreRowScheme = StoreTest;

namespace {
QStringList column(store::Connection& c, const QString& sql) {
  QStringList out;
  store::Stmt s = c.prepare(sql);
  EXPECT_TRUE(s.ok()) << sql.toStdString();
  while (s.ok() && s.step() == SQLITE_ROW) out << s.colText(0);
  return out;
}
}  // namespace

// A primed record is a reserved row in the file: the live rows are the records
// the store reads, in the order they stand in the file.
TEST_F(StoreRowScheme, LiveRowsAreTheRecordsInFileOrder) {
  Station s(itemsDecl());
  ASSERT_EQ(s.manager.Open(), TableResult::Ok);
  for (const char* n : {"uno", "dos", "tres"}) ASSERT_EQ(insertItem(s.manager, n, 1), TableResult::Ok);
  ASSERT_EQ(s.manager.PrimeRecord(), TableResult::Ok);  // reserves number 4
  store::Connection& c = *s.session.connection(s.manager.filePath());
  ASSERT_EQ(column(c, "SELECT count(*) FROM \"Items\""), QStringList{"4"});

  const QStringList records{"uno", "dos", "tres"};
  EXPECT_EQ(column(c, QStringLiteral("SELECT \"Nombre\" FROM \"Items\" WHERE %1 ORDER BY %2")
                          .arg(store::row::live(), store::row::position())),
            records);
  EXPECT_EQ(column(c, QStringLiteral("SELECT m.\"Nombre\" FROM \"Items\" AS m WHERE %1 ORDER BY %2 DESC")
                          .arg(store::row::live(u"m"), store::row::position(u"m"))),
            (QStringList{"tres", "dos", "uno"}));
}

// An update written with the row's position and version changes nothing once
// another write came first, and the store's own update in turn sees it.
TEST_F(StoreRowScheme, AnUpdateAtAnOldVersionChangesNothing) {
  Station a(itemsDecl()), b(itemsDecl());
  ASSERT_EQ(a.manager.Open(), TableResult::Ok);
  ASSERT_EQ(b.manager.Open(), TableResult::Ok);
  ASSERT_EQ(insertItem(a.manager, "uno", 1), TableResult::Ok);
  a.buffer.set(u"Cod", 1);
  ASSERT_EQ(a.manager.TryFetch(0), TableResult::Ok);
  store::Connection& c = *b.session.connection(b.manager.filePath());
  long long pos = 0, ver = 0;
  {
    store::Stmt s = c.prepare(QStringLiteral("SELECT %1, %2 FROM \"Items\" WHERE %3")
                                  .arg(store::row::position(), store::row::version(), store::row::live()));
    ASSERT_EQ(s.step(), SQLITE_ROW);
    pos = s.colInt(0);
    ver = s.colInt(1);
  }
  const QString write = QStringLiteral("UPDATE \"Items\" SET \"Nombre\"=?1, %1 WHERE %2")
                            .arg(store::row::nextVersion(), store::row::unchangedAt(2, 3));
  auto update = [&](const char* nombre, long long version) {
    store::Stmt s = c.prepare(write);
    s.bind(1, QString::fromUtf8(nombre));
    s.bind(2, pos);
    s.bind(3, version);
    EXPECT_EQ(s.step(), SQLITE_DONE);
    return sqlite3_changes(c.db());
  };
  EXPECT_EQ(update("por SQL", ver), 1);
  EXPECT_EQ(update("tarde", ver), 0);  // the version moved on

  a.buffer.set(u"Nombre", "de A");
  EXPECT_NE(a.manager.TryUpdate(), TableResult::Ok);  // A read before the SQL write
  a.buffer.set(u"Cod", 1);
  ASSERT_EQ(a.manager.TryFetch(0), TableResult::Ok);
  EXPECT_EQ(a.buffer.s(u"Nombre"), "por SQL");
  a.buffer.set(u"Nombre", "de A");
  ASSERT_EQ(a.manager.TryUpdate(), TableResult::Ok);
  EXPECT_EQ(update("tarde", ver + 1), 0);  // the store's write moved it on too
}

// The store's own columns and tables are named inside platform/store only.
TEST(StoreRowSchemeSources, OnlyTheStoreNamesItsColumns) {
  static const QRegularExpression own(QStringLiteral(R"((?<!\w)(_pos|_ver|_res|_estructura)(?!\w))"));
  for (const auto& src : programSources()) {
    if (src.path.startsWith(QLatin1String("platform/store/"))) continue;
    for (auto it = own.globalMatch(src.text); it.hasNext();) {
      const auto m = it.next();
      const int line = int(src.text.left(m.capturedStart()).count(u'\n')) + 1;
      ADD_FAILURE() << src.path.toStdString() << ':' << line << " names " << m.captured(1).toStdString()
                    << ": use store::row";
    }
  }
}
