#pragma once
#include <QString>
#include <QDateTime>
#include <memory>

#include "platform/store/Store.h"
#include "platform/store/TableDecl.h"

namespace talomir::store::maintenance {

// Maintenance of one data file. Every operation that changes a file first makes
// sure nobody else uses it: no other process of the program on the folder (its
// instance lock), no other connection of this process, and no other program
// holding a lock on the file. Results are store error codes; *errorText gets a
// Spanish text for the user.

// Ok, NotFound (missing file) or FileLocked (somebody else uses it).
int checkExclusive(const QString& path, QString* errorText);

// Drops and builds every index of the file again.
int rebuildKeys(const QString& path, const TableDecl& decl, QString* errorText);
// Compacts the file (VACUUM).
int pack(const QString& path, QString* errorText);
// Removes auto-number reservations left by programs that stopped; *released counts them.
int release(const QString& path, const TableDecl& decl, long long* released, QString* errorText);

struct Recovery {
  long long rows = 0;     // rows written into the new file
  long long skipped = 0;  // rows read but refused by a unique key of the new file
  int unreadable = 0;     // places where reading failed
  QString keptAs;         // where the damaged file was kept
};
// Repairs a damaged file: keeps a copy of it under a dated name beside it, copies
// every readable row (position, version and the fields the declaration still has)
// into a new file of the declaration's structure, checks that file and puts it in
// place. The damaged file is never changed before its copy exists.
int repair(const QString& path, const TableDecl& decl, int version, Recovery* out, QString* errorText);
// Copies every row into a new file of the declaration's structure and puts it in
// place; any row that cannot be read fails the whole copy and the file stays.
int freshen(const QString& path, const TableDecl& decl, int version, long long* rows, QString* errorText);

// Rows of the table (reservations not counted) on an open connection.
int recordCount(Connection& c, const TableDecl& decl, long long* count, QString* errorText);

// A consistent copy of a data file through SQLite's online backup, taken while
// other connections may be writing to it.
int snapshot(const QString& path, const QString& copyPath, QString* errorText);

// "ok" when the file passes SQLite's integrity check, else the first problem.
QString integrityCheck(const QString& path);

// Name under which repair keeps the damaged file, for a time stamp.
QString keptName(const QString& path, const QDateTime& when);

}  // namespace talomir::store::maintenance
