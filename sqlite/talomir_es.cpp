// The Spanish collation "ES" as an SQLite loadable extension, so the sqlite3 tool
// can query and check the data files:  .load build/talomir_es
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

#include "platform/runtime/Collation.h"

extern "C" {

// The entry point SQLite derives from the file name talomir_es.so.
__attribute__((visibility("default"))) int sqlite3_talomires_init(sqlite3* db, char**,
                                                                   const sqlite3_api_routines* api) {
  SQLITE_EXTENSION_INIT2(api);
  return sqlite3_create_collation_v2(db, talomir::kCollationName, SQLITE_UTF8, nullptr, &talomir::compareUtf8Es,
                                     nullptr);
}

}
