#pragma once
#include <QByteArray>
#include <QHash>
#include <QString>
#include <memory>
#include <vector>

#include "platform/store/Errors.h"

struct pg_conn;
struct pg_result;

namespace talomir::store::pg {

// The parameters of one statement, always bound (never spliced into its text):
// numbers and text as text, sort keys as bytes.
class Params {
 public:
  void add(long long v) { push(QByteArray::number(v), 0); }
  void add(double v) { push(QByteArray::number(v, 'g', 17), 0); }
  void add(const QString& v) { push(v.toUtf8(), 0); }
  void addBytes(const QByteArray& v) { push(v, 1); }
  int size() const { return int(values_.size()); }

 private:
  friend class Connection;
  void push(QByteArray v, int format) {
    values_.push_back(std::move(v));
    formats_.push_back(format);
  }
  std::vector<QByteArray> values_;
  std::vector<int> formats_;
};

// A statement's answer: its rows (as text) or its failure as a store code.
class Result {
 public:
  Result() = default;
  explicit Result(pg_result* r);
  Result(Result&& o) noexcept : r_(o.r_), err_(o.err_), text_(std::move(o.text_)) { o.r_ = nullptr; }
  Result& operator=(Result&& o) noexcept;
  Result(const Result&) = delete;
  ~Result();
  Err err() const { return err_; }
  bool ok() const { return err_ == Err::Ok; }
  const QString& errorText() const { return text_; }
  int rows() const;
  long long affected() const;  // rows an UPDATE or DELETE touched
  long long colInt(int row, int c) const;
  double colReal(int row, int c) const;
  QString colText(int row, int c) const;

 private:
  friend class Connection;
  pg_result* r_ = nullptr;
  Err err_ = Err::Ok;
  QString text_;
};

// One connection to the server. Statements are prepared once per connection and
// run with bound parameters; a failure is told as the store code the SQLite files
// give for the same cause (a lock held past the wait is the busy file).
//
// A server that restarts, or a network that drops, ends the connection. Outside a
// transaction the next statement connects again first (once: a server still
// down answers at once, busy), and a read cut off half-way is asked again. Inside
// a transaction nothing is asked again on a new connection, where it would run
// apart from what the transaction did: every statement fails busy, COMMIT too,
// until the caller's ROLLBACK; the next BEGIN connects again.
class Connection {
 public:
  ~Connection();
  // Opens with the lock wait of lockTimeoutMs(). Store error code.
  static Err open(const QString& connectionString, std::unique_ptr<Connection>& out, QString* errorText);
  Result run(const QString& sql, const Params& params = {});
  // A read whose one plan serves every value it is given (an index read in its
  // order, a page at a time): the server plans it once and keeps that plan, where
  // it would otherwise plan it anew for each set of values until it trusts a kept
  // one, and may never for values it thinks rare. Said to the server once outside
  // a transaction, and taken back before a statement of another kind.
  Result runSamePlan(const QString& sql, const Params& params);
  Result exec(const QString& sql);  // no parameters, not prepared (transaction control)
  // Opens a transaction with the next statement: `statements` (no parameters) go
  // ahead of it in its round trip. Until then the connection counts as in a
  // transaction, and a COMMIT or ROLLBACK ends it without asking the server.
  void beginWithNext(const QStringList& statements) { pendingBegin_ = statements; }
  bool inTransaction() const;
  bool transactionFailed() const;  // a statement failed unguarded: COMMIT would roll back
  // A failure inside a transaction undoes that statement only, as a file's would.
  // `first` (no parameters) run just before it, in the same round trip and under
  // the same guard; outside a transaction all of them make one transaction.
  Result runGuarded(const QString& sql, const Params& params = {}, const QStringList& first = {});
  // The statements `before` (no parameters), the prepared `sql`, and `after`,
  // sent together and answered in one round trip, each run as if sent alone; the
  // first that fails stops the rest. The answer is `sql`'s, or that failure.
  Result runBetween(const QStringList& before, const QString& sql, const Params& params, const QStringList& after);

 private:
  Connection() = default;
  Err setUp(QString* errorText);
  // Before a statement: false (and the failure) when it cannot be sent.
  bool ready(Result& failure);
  bool closedByServer();
  bool reconnect(QString* errorText);
  // After a statement: notes a transaction the connection took with it.
  void settle(const Result& r);
  Result runOnce(const QString& sql, const Params& params);
  Result runPrepared(const QString& sql, const Params& params);
  void usualPlans();  // the server's own choice of plans again
  bool samePlans_ = false;
  // The statement's name on this connection, prepared the first time it is met.
  Result prepare(const QString& sql, int params, QByteArray* name);
  static Result lost(const QString& text);
  pg_conn* c_ = nullptr;
  QString info_;
  QHash<QString, QByteArray> prepared_;  // text -> statement name
  int txStatus_ = 0;                     // libpq's transaction status after the last statement
  bool lostTransaction_ = false;
  QStringList pendingBegin_;
  Result answer(pg_result* r);
};

// The store code of a server's SQLSTATE, and its cause in Spanish.
Err errorCode(const QByteArray& sqlState);
QString cause(const QByteArray& sqlState);

}  // namespace talomir::store::pg
