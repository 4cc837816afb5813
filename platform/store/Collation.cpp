/*
 * Registers compareUtf8Es as a UTF-8 collation on one SQLite connection; each new connection needs
 * its own call.
 */
#include "platform/store/Collation.h"

#include <sqlite3.h>

#include "platform/runtime/Collation.h"

namespace talomir::store {

void registerCollation(sqlite3* db) {
  sqlite3_create_collation_v2(db, kCollationName, SQLITE_UTF8, nullptr, &compareUtf8Es, nullptr);
}

}  // namespace talomir::store
