#pragma once
#include <QString>

struct sqlite3;

namespace talomir::store {

// The cause of an SQLite failure as the user reads it: Spanish, with the
// driver's (extended) code in parentheses for support ("el archivo de datos
// está dañado (11)"). The driver's own English text never reaches a window.
QString driverCause(int sqliteCode);
// The cause of the last failure on `db`; `sqliteCode` when `db` holds none.
QString driverCause(sqlite3* db, int sqliteCode);

}  // namespace talomir::store
