#pragma once
#include <QString>
#include <QStringList>
#include <QDateTime>
#include <functional>
#include <memory>
#include <vector>

#include "platform/store/Store.h"
#include "platform/store/TableDecl.h"

namespace talomir::store::maintenance {

// Maintenance of one data file. Every operation that changes a file first makes
// sure nobody else uses it: no other process of the program on the folder (its
// instance lock), no other connection of this process, and no other program
// holding a lock on the file. Results are store error codes; *errorText gets a
// Spanish text for the user.

// Ok, NotFound (missing file) or FileLocked (somebody else uses it).
Err checkExclusive(const QString& path, QString* errorText);

// Drops and builds every index of the file again.
Err rebuildKeys(const QString& path, const TableDecl& decl, QString* errorText);
// Compacts the file (VACUUM).
Err pack(const QString& path, QString* errorText);
// Removes auto-number reservations left by programs that stopped; *released counts them.
Err release(const QString& path, const TableDecl& decl, long long* released, QString* errorText);

// Work done and work in all (rows or bytes), called now and then from the thread
// that does the work.
using Progress = std::function<void(long long done, long long total)>;

struct Recovery {
  long long rows = 0;      // rows written into the new file
  long long fromPages = 0; // of those, rows read straight from pages the file's tree no longer reached
  long long skipped = 0;   // rows read but refused by a unique key of the new file
  long long reservations = 0;  // auto-number reservations read (not records, not copied)
  int unreadable = 0;      // places where reading failed
  long long expected = -1; // rows the damaged file says it holds, reservations included (-1: not readable)
  QStringList lost;        // codes of the first key, read from the damaged file's index, not recovered
  bool complete = false;   // every row the file holds came back: the new file is in place
  bool kept = false;       // rows may be lost: the damaged file stays in place
  QString keptAs;          // the damaged file's copy; when kept, the recovered rows' file (empty: none)
};
// Repairs a damaged file: keeps a copy of it under a dated name beside it, copies
// every row SQLite can still reach and every row of a sound leaf page it cannot
// (position, version and the fields the declaration still has) into a new file of
// the declaration's structure, checks that file and, when it holds every row the
// damaged file counts, puts it in place. The damaged file is never changed before
// its copy exists. When rows may be lost (the count unreadable or not reached, a
// code missing, a row refused) the damaged file stays in place (kept = true) and
// the recovered rows are left beside it for useRecovered.
Err repair(const QString& path, const TableDecl& decl, int version, Recovery* out, QString* errorText,
           const Progress& progress = {});
// The user's choice after a repair that kept the damaged file: the recovered rows
// take its place and the damaged file is kept under a dated name (r->keptAs).
Err useRecovered(const QString& path, Recovery* r, QString* errorText);
// Copies every row into a new file of the declaration's structure and puts it in
// place; any row that cannot be read fails the whole copy and the file stays.
Err freshen(const QString& path, const TableDecl& decl, int version, long long* rows, QString* errorText);

// Removes the half-built files of repairs that a stopped program left in the data
// folder, when no other instance of the program uses it.
void removeStaleWork(const QString& folder);

// Rows of the table (reservations not counted) on an open connection.
Err recordCount(Connection& c, const TableDecl& decl, long long* count, QString* errorText);

// A snapshot of every data file of a backup as of one moment.
struct FileCopy {
  QString source;    // the data file
  QString copy;      // where its snapshot goes
  bool raw = false;  // SQLite cannot read it: its bytes were copied as they lie
  QString why;       // SQLite's reason, for the user
};
// Every readable file is read inside one read transaction: the files are attached
// to one connection (several when there are more files than SQLite attaches to
// one, all their transactions begun before the first page is copied and held
// until the last), so no commit of another connection falls between two copies.
// Writers wait while the pages are copied. A file SQLite cannot read is copied
// byte for byte after the others. Progress in bytes.
Err snapshotTogether(std::vector<FileCopy>& files, QString* errorText, const Progress& progress = {});

// "ok" when the file passes SQLite's integrity check, else the problems found.
QString integrityCheck(const QString& path);
// "ok" when every page of the file can be read (SQLite's quick check), else the
// first problems, on one line.
QString quickCheck(const QString& path);

// Name under which repair keeps the damaged file, for a time stamp.
QString keptName(const QString& path, const QDateTime& when);

}  // namespace talomir::store::maintenance
