#pragma once

struct sqlite3;

namespace talomir::store {

// Registers the program's Spanish collation (compareText) as "ES" on a
// connection: the key indexes of text fields and every text comparison use it.
void registerCollation(sqlite3* db);

}  // namespace talomir::store
