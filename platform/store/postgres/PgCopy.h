#pragma once
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/store/Errors.h"
#include "platform/store/TableDecl.h"

struct pg_conn;

namespace talomir::store::pg {

// A table the database holds, as its structure table names it.
struct StoredTable {
  QString table;      // "artics"
  QString label;      // "Articulos"
  int version = 0;
  QString signature;  // structureSignature of its declaration
};

// A data file written from a server table whose indexes are still to be built
// (Copier::toFile). finish() needs no server and may run on another thread; a file
// never finished, or finished with an error, is removed.
class FileInProgress {
 public:
  ~FileInProgress();
  FileInProgress(const FileInProgress&) = delete;
  FileInProgress& operator=(const FileInProgress&) = delete;
  Err finish(QString* errorText);

 private:
  friend class Copier;
  class Impl;
  FileInProgress();
  std::unique_ptr<Impl> d_;
};

// Whole tables between the server and data files (SQLite), on a connection of its
// own: the backup reads every table inside one read-only snapshot while other
// stations go on posting; a load replaces tables inside one transaction, so
// others see the old rows or the new ones, never half. Rows keep their position,
// version and reservation mark, and a table keeps the positions it gave.
class Copier {
 public:
  ~Copier();
  Copier(const Copier&) = delete;
  Copier& operator=(const Copier&) = delete;
  static Err open(const QString& connectionString, std::unique_ptr<Copier>& out, QString* errorText);

  // Every read from here to commit() sees one moment of the whole database.
  Err beginSnapshot(QString* errorText);
  // Every change from here to commit() is seen by others at once, or not at all.
  // Tables are created under the lock the stations take to create them.
  Err beginLoad(QString* errorText);
  Err commit(QString* errorText);
  void rollback();

  // The tables the database holds (none when it never held one).
  Err tables(std::vector<StoredTable>& out, QString* errorText);
  // Records of the table (reservations not counted).
  Err rowCount(const QString& table, long long* rows, QString* errorText);

  // Writes the table as a new data file of the declaration's structure. Given
  // `rest`, returns once the rows are read, with the building of the file's
  // indexes left in *rest, so the next table can be read meanwhile.
  Err toFile(const StoredTable& t, const TableDecl& decl, const QString& file, long long* rows, QString* errorText,
             std::unique_ptr<FileInProgress>* rest = nullptr);
  // The table's rows become the file's (the file is of the declaration's current
  // structure); the table is made when missing or of another structure.
  Err fromFile(const QString& file, const TableDecl& decl, int version, const QString& table, long long* rows,
               QString* errorText);
  // A digest of every row of the table in position order, the same a data file of
  // the same rows gives (fileDigest).
  Err digest(const QString& table, const TableDecl& decl, QByteArray* out, long long* rows, QString* errorText);

  // What the server does for a table itself, each under the table's exclusive lock
  // (a table in use gives FileLocked once the lock wait is over): its indexes built
  // again; the table rewritten without its dead rows, and its statistics renewed.
  Err reindex(const QString& table, QString* errorText);
  Err vacuumFull(const QString& table, QString* errorText);
  // After a load (outside any transaction): the table's statistics taken and its
  // pages marked all-visible, so the planner knows its size and a sum over a
  // covering index never reads the table.
  Err vacuumAnalyze(const QString& table, QString* errorText);

  // The data folder's settings files the stations share (the table of files,
  // PgFiles), by their shared name ("morvek.ini"). A load puts each in its
  // transaction over the one of the same name (stations holding the old one meet
  // a changed version); a snapshot reads them as of its moment.
  Err putSharedFile(const QString& name, const QByteArray& content, QString* errorText);
  Err sharedFiles(std::vector<std::pair<QString, QByteArray>>& out, QString* errorText);
  // What the database's tables take on the server with their indexes: about what
  // their data files take (a backup checks for the room first).
  Err tableBytes(long long* bytes, QString* errorText);

 private:
  Copier() = default;
  Err run(const QString& sql, QString* errorText);
  pg_conn* c_ = nullptr;
};

// The statement that makes the table of shared files (PgFiles.cpp).
QString sharedFilesTable();

// The structure a data file says it has (its label, version and signature).
Err fileStructure(const QString& file, StoredTable* out, QString* errorText);
// Digest of a data file's rows, as Copier::digest gives it for the server.
Err fileDigest(const QString& file, const TableDecl& decl, QByteArray* out, long long* rows, QString* errorText);

}  // namespace talomir::store::pg
