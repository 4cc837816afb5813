#pragma once
#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "platform/store/Errors.h"
#include "platform/store/FileState.h"
#include "platform/store/Record.h"

struct sqlite3;
struct sqlite3_stmt;

namespace talomir::store {

// Tests: makes the store treat matching files as not writable (root ignores modes).
void setWriteDeniedForTest(std::function<bool(const QString& path)> denied);

// How long a connection waits for another connection's lock (milliseconds).
int lockTimeoutMs();
// Tests: a shorter wait (0 restores the default). Applies to connections opened after it.
void setLockTimeoutForTest(int ms);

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
  [[nodiscard]] int step();  // SQLITE_ROW, SQLITE_DONE or an error code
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
  friend void keepConnection(std::unique_ptr<Connection> c);
  friend std::unique_ptr<Connection> takeKeptConnection(const QString& path, bool readOnly);

 public:
  Connection(sqlite3* db, QString path, bool readOnly);
  ~Connection();
  sqlite3* db() const { return db_; }
  const QString& path() const { return path_; }
  bool readOnly() const { return readOnly_; }
  Stmt prepare(const QString& sql);  // cached; !ok() on error (see errorMessage)
  [[nodiscard]] int exec(const QString& sql);  // SQLite result code
  QString errorMessage() const;
  int uses = 0;
  // Distinct for every connection the process opens (addresses are reused).
  const long long serial;
  // Files attached to this connection by transactions it led (path -> schema).
  // They stay attached while the session has them open: the next transaction
  // over the same files reads neither their schema nor their pages again.
  QHash<QString, QString> attached;
  // The file as it was when this connection was handed out from the kept ones:
  // the open that took it checks the file against it rather than look again.
  std::optional<FileState> takenState;

 private:
  sqlite3* db_;
  QString path_;
  bool readOnly_;
  bool counted_ = true;  // in connectionsOpen: not while kept for a later open
  QHash<QString, sqlite3_stmt*> cache_;
};

// Keeps a file's page cache small while one read passes over more of its pages
// than the cache holds (the sums over every movement): no page is read twice, so
// a large cache would only take memory, and a connection whose cache was let go
// (kept for a later open) would allocate every page of it again. The size before
// comes back at the end; the pages cached before may be gone.
class OnePassRead {
 public:
  OnePassRead(Connection& c, const QString& schema);
  ~OnePassRead();
  OnePassRead(const OnePassRead&) = delete;
  OnePassRead& operator=(const OnePassRead&) = delete;

 private:
  Connection& c_;
  QString schema_;
  long long before_ = 0;  // cache_size as SQLite gives it (pages, or -KiB)
  bool set_ = false;
};

// Opens a connection as the store uses it: Spanish collation, rollback journal,
// busy time-out. Returns a store error code.
Err openConnection(const QString& path, bool readOnly, bool create, std::unique_ptr<Connection>& out,
                   QString* errorText);

// Connections of this process open on the file (full path as the sessions use it),
// those kept for a later open not counted.
int connectionsOpen(const QString& path);

// A connection a session closed is kept for the next open of its file in this
// process: a window opens a dozen files, and opening one and reading its schema
// cost more than the window's first page. Kept, it holds no lock and no
// attachment; it is handed out again only while the file is the one it was (same
// device and inode, size, time of change and commit counter), so a file another
// station or program changed, or replaced, is opened afresh. Not kept: one inside
// a transaction or holding temporary tables.
void keepConnection(std::unique_ptr<Connection> c);
// The kept connection of the file, opened as asked (read-only or not); null when none.
std::unique_ptr<Connection> takeKeptConnection(const QString& path, bool readOnly);
// Closes the kept connections of a file (empty: of every file), as maintenance
// needs each file closed by everyone.
void releaseKeptConnections(const QString& path = {});

}  // namespace talomir::store
