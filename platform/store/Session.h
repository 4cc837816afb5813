#pragma once
#include <QHash>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/store/Connection.h"

namespace talomir {
struct TableDecl;
}

namespace talomir::store {

namespace pg {
class Session;
}

// The connections of one Thread: one per data file, shared by the tables of that
// file (a second view and its table). A transaction over several files attaches
// them to the first file's connection, so its commit is atomic over all of them;
// while it runs, every table of those files is reached through that connection.
// With a server set (Location.h), the tables it opens are the server's instead:
// one connection holds them all and its transactions are the server's own.
class StoreSession {
 public:
  StoreSession();
  ~StoreSession();
  StoreSession(const StoreSession&) = delete;
  StoreSession& operator=(const StoreSession&) = delete;

  // Opens this session's use of a file (counted). Store error code.
  Err open(const QString& path, bool readOnly, QString* errorText = nullptr);
  // The same for a table of the server, made from the declaration when missing.
  Err openOnServer(const QString& path, const TableDecl& decl, int version, bool readOnly, QString* errorText);
  // The server's side of this session when it holds the path there, else null.
  pg::Session* serverFor(const QString& path) const;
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
  Err begin(const QStringList& paths, int timeoutMs = 2000, QString* errorText = nullptr);
  Err commit(QString* errorText = nullptr);  // at the outermost level
  void rollback();                           // rolls the whole transaction back
  bool inTransaction() const;
  // The running transaction can no longer commit (a read it depends on failed).
  void failTransaction();

 private:
  Err beginFiles(const QStringList& paths, int timeoutMs, QString* errorText);
  void endTransaction();
  void detachClosed();  // attachments of files this session no longer has open
  std::map<QString, std::unique_ptr<Connection>> conns_;
  Connection* txConn_ = nullptr;
  QHash<QString, QString> txSchemas_;  // path -> schema
  int depth_ = 0;
  bool failed_ = false;
  std::unique_ptr<pg::Session> server_;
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
  // The same without a read lock, for what is read again only when it changed: the
  // counter every commit moves in the file's header, as it stands on disk. Equal
  // to an earlier one only when nobody committed to the file in between. Null
  // when a write transaction holds the file, or the file has no header yet.
  static std::optional<Stamp> unlockedStamp(const StoreSession& session, const QString& path);

 private:
  struct Held {
    Connection* conn;
    Stamp stamp;
  };
  std::vector<Held> held_;
};

}  // namespace talomir::store
