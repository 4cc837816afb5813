#pragma once
#include <QString>

struct sqlite3;

namespace talomir::store {

// Result codes of the store are the runtime's file error codes (errorText(code)).
// A family of its own: no other result converts to it or from it, and an answer
// that is dropped does not build. code() gives the number the messages show.
enum class [[nodiscard]] Err : int {
  Ok = 0,
  NotFound = 2,
  AccessDenied = 5,
  // Another connection holds the file's lock past the lock time-out (busy, not a
  // lack of write access: trying again later may succeed).
  FileLocked = 32,
  RecordLocked = 33,
  NoRecord = 35,
  BadFile = 36,
  NotOpen = 37,
  DuplicateKey = 40,
  KeysNeedRebuild = 46,
  BadDeclaration = 47,
  CannotCommit = 48,
  InTransaction = 56,
  Changed = 89,
  Driver = 90,
  NumberingFull = 91,  // the next auto-number does not fit its field
  DiskFull = 92,       // a write found no room on the disk
};
constexpr int code(Err e) { return static_cast<int>(e); }

// Maps an SQLite result code to the runtime's error code.
Err errorCode(int sqliteCode);

// The cause of an SQLite failure as the user reads it: Spanish, with the
// driver's (extended) code in parentheses for support ("el archivo de datos
// está dañado (11)"). The driver's own English text never reaches a window.
QString driverCause(int sqliteCode);
// The cause of the last failure on `db`; `sqliteCode` when `db` holds none.
QString driverCause(sqlite3* db, int sqliteCode);

}  // namespace talomir::store
