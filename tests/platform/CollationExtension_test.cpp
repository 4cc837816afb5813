// The collation as the sqlite3 tool sees it: a file whose keys use "ES" can be
// checked and queried once the extension is loaded, with the program's order.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QString>
#include <string>
#include <vector>

#include "platform/store/Collation.h"
#include "support/TestFolder.h"

namespace {

struct Db {
  sqlite3* db = nullptr;
  explicit Db(const QString& path) { sqlite3_open(path.toUtf8().constData(), &db); }
  ~Db() { sqlite3_close(db); }
  std::vector<std::string> column(const char* sql) {
    std::vector<std::string> out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return {"error: " + std::string(sqlite3_errmsg(db))};
    while (sqlite3_step(st) == SQLITE_ROW) out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return out;
  }
};

TEST(CollationExtension, LetsAPlainConnectionCheckAndOrderAFileOfTheProgram) {
  TestFolder folder;
  const QString file = folder.file("Artics.tps");
  {
    Db made(file);
    talomir::store::registerCollation(made.db);
    sqlite3_exec(made.db,
                 "CREATE TABLE t(d TEXT COLLATE ES); CREATE INDEX t_d ON t(d);"
                 "INSERT INTO t VALUES ('oso'),('ñandú'),('Nube'),('árbol'),('zeta');",
                 nullptr, nullptr, nullptr);
  }
  Db plain(file);
  // Without the extension the index cannot even be read.
  EXPECT_NE(plain.column("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
  sqlite3_enable_load_extension(plain.db, 1);
  char* error = nullptr;
  ASSERT_EQ(sqlite3_load_extension(plain.db, TALOMIR_ES_EXTENSION, nullptr, &error), SQLITE_OK)
      << (error ? error : "");
  EXPECT_EQ(plain.column("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
  EXPECT_EQ(plain.column("SELECT d FROM t ORDER BY d"),
            (std::vector<std::string>{"árbol", "Nube", "ñandú", "oso", "zeta"}));
}

}  // namespace
