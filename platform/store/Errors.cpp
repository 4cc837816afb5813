/*
 * Turns SQLite result codes into the store's own error codes and into Spanish text for the user.
 * Both switches look at the low byte alone, the primary code, so an extended code needs no case of
 * its own: 2067 is 8 * 256 + 19 and lands on SQLITE_CONSTRAINT.
 */
#include "platform/store/Errors.h"

#include <sqlite3.h>

namespace talomir::store {

QString driverCause(int rc) {
  const char* cause = nullptr;
  switch (rc & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE: cause = "sin error"; break;
    case SQLITE_NOTADB: cause = "el archivo no es un archivo de datos del sistema"; break;
    case SQLITE_CORRUPT: cause = "el archivo de datos está dañado"; break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: cause = "el archivo está bloqueado por otro usuario"; break;
    case SQLITE_READONLY: cause = "el archivo es de solo lectura"; break;
    case SQLITE_PERM:
    case SQLITE_AUTH: cause = "acceso denegado"; break;
    case SQLITE_CANTOPEN: cause = "no se pudo abrir el archivo"; break;
    case SQLITE_FULL: cause = "el disco está lleno"; break;
    case SQLITE_IOERR: cause = "error de lectura o escritura en el disco"; break;
    case SQLITE_NOMEM: cause = "memoria insuficiente"; break;
    case SQLITE_CONSTRAINT: cause = "el registro viola una clave o una restricción del archivo"; break;
    case SQLITE_TOOBIG: cause = "el dato es demasiado grande"; break;
    case SQLITE_SCHEMA: cause = "la estructura del archivo cambió"; break;
    case SQLITE_INTERRUPT: cause = "la operación fue interrumpida"; break;
    case SQLITE_PROTOCOL: cause = "no se pudo obtener el bloqueo del archivo"; break;
    case SQLITE_NOLFS: cause = "el archivo es demasiado grande para este sistema"; break;
    case SQLITE_RANGE:
    case SQLITE_MISMATCH:
    case SQLITE_MISUSE: cause = "error interno de acceso a los datos"; break;
    default: cause = "error del motor de datos"; break;
  }
  // The whole code goes in the parentheses, not the masked one, so support still sees 2067 where
  // the text speaks of a constraint in general.
  return QStringLiteral("%1 (%2)").arg(QString::fromUtf8(cause)).arg(rc);
}

QString driverCause(sqlite3* db, int rc) {
  if (db) {
    const int last = sqlite3_extended_errcode(db);
    // A connection that reports no failure leaves the caller's code standing. Ask before making
    // another call on `db`, since that call replaces the code kept there.
    if ((last & 0xff) != SQLITE_OK) rc = last;
  }
  return driverCause(rc);
}

// Coarser than the texts: codes without a case here, such as SQLITE_IOERR or SQLITE_NOMEM, become
// Driver, and driverCause is what tells them apart. Busy and locked stay separate from the access
// denials because waiting can cure them.
Err errorCode(int rc) {
  switch (rc & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE: return Err::Ok;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return Err::FileLocked;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH: return Err::AccessDenied;
    case SQLITE_CANTOPEN: return Err::NotFound;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT: return Err::BadFile;
    case SQLITE_CONSTRAINT: return Err::DuplicateKey;
    case SQLITE_FULL: return Err::DiskFull;
    case SQLITE_NOTFOUND: return Err::NoRecord;
    default: return Err::Driver;
  }
}

}  // namespace talomir::store
