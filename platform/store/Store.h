#pragma once
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/store/Record.h"
#include "platform/store/TableDecl.h"

struct sqlite3;
struct sqlite3_stmt;

namespace talomir::store {

// Result codes of the store are the runtime's file error codes (errorText(code)).
// A family of its own: 5 here is AccessDenied, while the table layer's 5 is a
// refusal or "not found" (TableResult).
namespace Err {
enum Code : int {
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
}

// ---- Data folder and file names ------------------------------------------------
// The folder of the data files: the current folder unless set.
QString dataFolder();
void setDataFolder(const QString& folder);  // empty: the current folder again
// Full path of a data file: ".tps" added to a name without extension, relative names
// placed in the data folder, an existing file found without regard to case.
QString resolveFileName(const QString& name);
bool fileExists(const QString& name);  // same rules
// A file that lives in memory only, private to the connection that opens it and
// gone when that connection closes (scratch rows of one window). The name is used
// as the path of a table and passes resolveFileName unchanged.
QString memoryFileName(const QString& tag);
bool isMemoryFile(const QString& path);

// Tests: makes the store treat matching files as not writable (root ignores modes).
void setWriteDeniedForTest(std::function<bool(const QString& path)> denied);

// How long a connection waits for another connection's lock (milliseconds).
int lockTimeoutMs();
// Tests: a shorter wait (0 restores the default). Applies to connections opened after it.
void setLockTimeoutForTest(int ms);

// ---- Connections -----------------------------------------------------------------
// A statement borrowed from a connection's cache; reset (locks released) when it
// goes out of scope, so no statement outlives the operation that ran it.
class Stmt {
 public:
  explicit Stmt(sqlite3_stmt* s) : s_(s) {}
  Stmt(Stmt&& o) noexcept : s_(o.s_) { o.s_ = nullptr; }
  Stmt(const Stmt&) = delete;
  ~Stmt();
  bool ok() const { return s_ != nullptr; }
  void bind(int i, long long v);
  void bind(int i, double v);
  void bind(int i, const QString& v);
  void bindField(int i, const Record& r, int field);  // by the field's type
  int step();  // SQLITE_ROW, SQLITE_DONE or an error code
  long long colInt(int c) const;
  double colReal(int c) const;
  QString colText(int c) const;
  bool colIsNull(int c) const;
  int colType(int c) const;  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, ...
  sqlite3_stmt* raw() const { return s_; }

 private:
  sqlite3_stmt* s_;
};

class Connection {
 public:
  Connection(sqlite3* db, QString path, bool readOnly);
  ~Connection();
  sqlite3* db() const { return db_; }
  const QString& path() const { return path_; }
  bool readOnly() const { return readOnly_; }
  Stmt prepare(const QString& sql);  // cached; !ok() on error (see errorMessage)
  int exec(const QString& sql);      // SQLite result code
  QString errorMessage() const;
  int uses = 0;
  // Distinct for every connection the process opens (addresses are reused).
  const long long serial;
  // Files attached to this connection by transactions it led (path -> schema).
  // They stay attached while the session has them open: the next transaction
  // over the same files reads neither their schema nor their pages again.
  QHash<QString, QString> attached;

 private:
  sqlite3* db_;
  QString path_;
  bool readOnly_;
  QHash<QString, sqlite3_stmt*> cache_;
};

// Opens a connection as the store uses it: Spanish collation, rollback journal,
// busy time-out. Returns a store error code.
int openConnection(const QString& path, bool readOnly, bool create, std::unique_ptr<Connection>& out,
                   QString* errorText);
// Maps an SQLite result code to the runtime's error code.
int errorCode(int sqliteCode);

// ---- Session ------------------------------------------------------------------------
// The connections of one Thread: one per data file, shared by the tables of that
// file (a second view and its table). A transaction over several files attaches
// them to the first file's connection, so its commit is atomic over all of them;
// while it runs, every table of those files is reached through that connection.
class StoreSession {
 public:
  StoreSession();
  ~StoreSession();
  StoreSession(const StoreSession&) = delete;
  StoreSession& operator=(const StoreSession&) = delete;

  // Opens this session's use of a file (counted). Store error code.
  int open(const QString& path, bool readOnly, QString* errorText = nullptr);
  void close(const QString& path);  // the connection closes at the last close
  Connection* connection(const QString& path) const;  // nullptr when not open

  struct Handle {
    Connection* conn = nullptr;
    QString schema;  // "main" or the attachment's name
  };
  // Where the file is reached now (inside a transaction that holds it: there).
  Handle handle(const QString& path) const;

  // BEGIN IMMEDIATE over the files (already opened in this session), waiting at most
  // timeoutMs for the locks. Nested begins over files already held join the running
  // transaction. Store error code; *errorText gets the driver's text.
  int begin(const QStringList& paths, int timeoutMs = 2000, QString* errorText = nullptr);
  int commit(QString* errorText = nullptr);  // at the outermost level
  void rollback();                           // rolls the whole transaction back
  bool inTransaction() const { return depth_ > 0; }
  // The running transaction can no longer commit (a read it depends on failed).
  void failTransaction() {
    if (depth_ > 0) failed_ = true;
  }

 private:
  void endTransaction();
  void detachClosed();  // attachments of files this session no longer has open
  std::map<QString, std::unique_ptr<Connection>> conns_;
  Connection* txConn_ = nullptr;
  QHash<QString, QString> txSchemas_;  // path -> schema
  int depth_ = 0;
  bool failed_ = false;
};

// Reads over several statements as one snapshot: each file's read lock is taken
// once (with its checks for a hot journal and for another station's change) and
// held until the scope ends, instead of at every statement. A file that a
// transaction of its session already holds is read inside that transaction.
// Nothing may be written through the held connections while the scope lives.
class ReadScope {
 public:
  ReadScope() = default;
  ReadScope(const ReadScope&) = delete;
  ReadScope& operator=(const ReadScope&) = delete;
  ~ReadScope();
  void hold(const StoreSession& session, const QString& path);
  // A held file's state as this scope reads it: equal to an earlier scope's only
  // when no connection has written the file in between (changes of other
  // connections move SQLite's data version, this connection's its change count).
  // Null when the scope does not hold the file in a read of its own.
  struct Stamp {
    long long connection = 0, dataVersion = 0, changes = 0;
    bool operator==(const Stamp&) const = default;
  };
  std::optional<Stamp> stamp(const StoreSession& session, const QString& path) const;

 private:
  struct Held {
    Connection* conn;
    Stamp stamp;
  };
  std::vector<Held> held_;
};

// ---- Schema ---------------------------------------------------------------------
inline constexpr const char* kStructureTable = "_estructura";
QString quoteId(const QString& id);
// Text describing fields, memo and keys: two files of equal signature share a structure.
QString structureSignature(const TableDecl& decl);
// Creates table, indexes and structure rows on a fresh file (one transaction).
int createStructure(Connection& c, const TableDecl& decl, int version, QString* errorText);
struct StoredStructure {
  bool present = false;  // the structure table exists
  QString label;
  int version = 0;
  QString signature;
  bool empty = false;  // the file holds no table at all
};
StoredStructure readStructure(Connection& c, QString* errorText = nullptr);
bool indexesComplete(Connection& c, const TableDecl& decl);
int rebuildIndexes(Connection& c, const TableDecl& decl, QString* errorText);  // drop, create, REINDEX
// Index statements of a declaration (used by creation and conversion).
QStringList indexStatements(const TableDecl& decl, const QString& tableName);
QString createTableStatement(const TableDecl& decl, const QString& tableName);
void writeStructureRows(Connection& c, const TableDecl& decl, int version);

// Removes stale auto-number reservation rows and super-journals of a folder when
// no other instance of the program uses it; then holds the folder's instance lock
// for the life of the process. Runs once per folder and process. The connection
// the clean-up opened on `keepPath` (read-write, same folder) goes to `kept`
// rather than being closed, so the caller opening it does not open it again.
void enterFolder(const QString& folder, const QString& keepPath = {}, std::unique_ptr<Connection>* kept = nullptr);
// True when another process of the program holds the folder's instance lock.
bool folderUsedByOthers(const QString& folder);
// Connections of this process open on the file (full path as the sessions use it).
int connectionsOpen(const QString& path);

// ---- One table in one file -----------------------------------------------------
// Reads and writes a declared table through a session. Storage declaration = the
// declaration that shaped the file (for a second view: the viewed table's); rows
// are read into and written from records of the same layout. Reservation rows
// (auto-numbers being inserted) are never read.
class TableStore {
 public:
  TableStore(StoreSession& session, const TableDecl& storage, QString path);
  const QString& path() const { return path_; }
  const TableDecl& decl() const { return *decl_; }

  int read(long long position, Record& out);
  // First row (in key order) whose components of `key` equal those of `values`.
  int fetch(int key, const Record& values, Record& out);
  // Adds the record; on a duplicate returns DuplicateKey with *dupKey set.
  int insert(Record& r, int* dupKey = nullptr);
  // Adds a reservation row holding r's values and the next number of `key`
  // (highest present + 1), stores number, position and version into r. A number
  // beyond the field's range is never given (NumberingFull, nothing added).
  int reserve(int key, Record& r, int* dupKey = nullptr);
  // Writes r over the row at r.position if its version is still r.version
  // (Changed otherwise, NoRecord when the row is gone); clears a reservation mark.
  // Derived fields keep their stored value unless `whole` (completing a reserved
  // row, which is the record's first real write).
  int update(Record& r, int* dupKey = nullptr, bool whole = false);
  int remove(long long position);
  int removeReservation(long long position);
  long long version(long long position);  // -1 when gone

  // Key-ordered reads (keyset pagination over the key's index).
  struct Walk {
    int key = 0;
    bool reversed = false;       // the key's order read backwards
    int fixed = 0;               // leading components fixed to range's values
    const Record* range = nullptr;
    const Record* cursor = nullptr;  // start after this row (key values + position); null: range start
    long long cursorPosition = 0;
    bool inclusive = false;      // with a cursor: rows equal to its key values come too (locate)
    bool backward = false;       // read towards the start
    int limit = 64;
    // A further condition on the row's columns (parameters from ?101 on) and what binds them.
    QString condition;
    std::function<void(Stmt&)> bindCondition;
    // A filter index (ViewIndexes.h) that serves the condition in the key's order; used
    // when the file has it.
    QString index;
  };
  int walk(const Walk& w, std::vector<Record>& out);
  // Number of rows whose link fields equal values (child look-up of the relations).
  // `src` may be a record of another table: its srcFields give the values.
  int countWhere(const std::vector<int>& fields, const Record& src, const std::vector<int>& srcFields,
                 long long* count);
  // Rewrites fields of every row whose fields equal the old values.
  int updateWhere(const std::vector<int>& fields, const Record& oldSrc, const Record& newSrc,
                  const std::vector<int>& srcFields, bool clear);
  int deleteWhere(const std::vector<int>& fields, const Record& src, const std::vector<int>& srcFields);

  QString lastErrorText() const { return lastError_; }

 private:
  struct Sql {
    QString table, select, insert, reserve, selectAt;
    QHash<QByteArray, QString> updates;  // columns written ('1' per column) -> UPDATE
    QHash<int, QString> numberAt;  // field -> its value at a position
    QHash<int, QString> fetchBy;   // key -> first row with the key's values
  };
  Sql& sql(const QString& schema);
  void readRow(Stmt& s, Record& out) const;
  const QString& updateSql(Sql& q, const QByteArray& written) const;
  int bindAll(Stmt& s, const Record& r, int first) const;  // binds fields and memo, returns next index
  int fail(Connection* c, int rc);
  int findDuplicate(StoreSession::Handle& h, const Record& r);
  void bindConverted(Stmt& s, int i, int field, const Record& src, int srcField) const;

  StoreSession* session_;
  const TableDecl* decl_;
  QString path_;
  QHash<QString, Sql> sql_;
  QHash<QString, QString> reserveSql_;  // schema/key -> numbering insert
  QHash<QString, bool> hasIndex_;       // schema/index -> present in the file
  QString lastError_;
};

}  // namespace talomir::store
