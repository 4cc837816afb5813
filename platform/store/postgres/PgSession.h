#pragma once
#include <QHash>
#include <QSet>
#include <QString>
#include <memory>

#include "platform/store/TableDecl.h"
#include "platform/store/postgres/PgConnection.h"

namespace talomir::store::pg {

// The name of a data file's table on the server: its base name without ".tps",
// in lower case ("/datos/Artics.tps" -> "artics"), so one database holds a whole
// data folder.
QString tableName(const QString& path);
// Sort key column of a text field: the bytes of claveOrdenES, so the server
// orders and compares the field exactly as the program does.
QString sortKeyColumn(const QString& field);
// Statements that make a declared table on the server.
QStringList createStatements(const TableDecl& decl, const QString& table);

// A session's use of the server: one connection for its reads, writes and
// transactions (every table lives in one database, so a transaction over
// several tables is the server's own), and a second one, opened when first
// needed, for what must be done at once whatever the first is in: a table's
// creation and the reservation of an auto-number.
class Session {
 public:
  explicit Session(QString connectionString) : info_(std::move(connectionString)) {}
  // Opens the session's use of a table (counted), creating it from the declaration
  // when the server lacks it. A table of another structure is not converted here.
  Err open(const QString& path, const TableDecl* decl, int version, bool readOnly, QString* errorText);
  void close(const QString& path);
  bool has(const QString& path) const { return uses_.contains(path); }
  Connection* main() const { return main_.get(); }
  Connection* side(QString* errorText = nullptr);

  Err begin(int timeoutMs, QString* errorText);
  Err commit(QString* errorText);
  void rollback();
  bool inTransaction() const { return depth_ > 0; }
  bool depthOne() const { return depth_ == 1; }  // the next commit is the outermost
  // The numbering locks the session's transaction took (held to its end).
  void holdNumbering(const QString& lock) { numbering_.insert(lock); }
  bool holdsNumbering(const QString& lock) const { return depth_ > 0 && numbering_.contains(lock); }
  // The session's transaction, as a number that tells it from every other of the
  // session (0: none, what is written is committed at once; -1: the connection is
  // in one the session did not begin), and whether the one numbered so committed.
  long long transaction() const {
    if (depth_ > 0) return serial_;
    return main_ && main_->inTransaction() ? -1 : 0;
  }
  bool committed(long long serial) const {
    return serial == 0 || (serial > 0 && serial <= lastCommit_ && serial > lastRollback_);
  }
  void failTransaction() {
    if (depth_ > 0) failed_ = true;
  }

 private:
  Err connect(std::unique_ptr<Connection>& c, QString* errorText);
  Err ensureTable(const QString& table, const TableDecl& decl, int version, QString* errorText);
  QString info_;
  std::unique_ptr<Connection> main_, side_;
  QHash<QString, int> uses_;
  QSet<QString> checked_;  // tables whose structure this session has seen
  QSet<QString> numbering_;
  int depth_ = 0;
  bool failed_ = false;
  long long serial_ = 0, lastCommit_ = 0, lastRollback_ = 0;
};

}  // namespace talomir::store::pg
