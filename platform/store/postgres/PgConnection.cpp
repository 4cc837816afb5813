#include "platform/store/postgres/PgConnection.h"

#include <libpq-fe.h>

#include <poll.h>

#include <cstdlib>
#include <utility>

#include "platform/store/Connection.h"

namespace talomir::store::pg {

namespace {

// The connection itself ended: the network, or the server stopping or restarting.
bool connectionGone(const QByteArray& state) {
  return state.startsWith("08") || state == "57P01" || state == "57P02" || state == "57P03";
}

// A statement that changes nothing once its transaction is gone, so asking it
// again on a new connection cannot do anything twice.
bool harmlessToRepeat(const QString& sql) {
  return sql.startsWith(QLatin1String("SELECT ")) ||
         (sql.startsWith(QLatin1String("BEGIN")) && !sql.contains(QLatin1String("COMMIT")));
}

const QString kLostText = QStringLiteral("se perdió la conexión con el servidor de datos");

}  // namespace

Err errorCode(const QByteArray& state) {
  if (state == "23505") return Err::DuplicateKey;
  // Gone with the connection: busy as well; the work was not done, and a later
  // try, on a new connection, may succeed.
  if (connectionGone(state)) return Err::FileLocked;
  // A lock held past the wait, a deadlock given up, a statement stopped: busy,
  // trying again later may succeed.
  if (state == "55P03" || state == "40P01" || state == "57014" || state == "40001") return Err::FileLocked;
  if (state == "53100") return Err::DiskFull;
  if (state.startsWith("28") || state == "42501") return Err::AccessDenied;
  if (state == "42P01") return Err::NotFound;
  return Err::Driver;
}

QString cause(const QByteArray& state) {
  if (connectionGone(state)) return QStringLiteral("%1 (%2)").arg(kLostText, QString::fromLatin1(state));
  const char* text = "error del servidor de datos";
  switch (errorCode(state)) {
    case Err::DuplicateKey: text = "el registro viola una clave o una restricción de la tabla"; break;
    case Err::FileLocked: text = "la tabla está bloqueada por otro usuario"; break;
    case Err::DiskFull: text = "el disco del servidor está lleno"; break;
    case Err::AccessDenied: text = "acceso denegado"; break;
    case Err::NotFound: text = "la tabla no existe en el servidor"; break;
    default: break;
  }
  return QStringLiteral("%1 (%2)").arg(QString::fromUtf8(text), QString::fromLatin1(state));
}

Result::Result(pg_result* r) : r_(r) {}
Result::~Result() { PQclear(r_); }
Result& Result::operator=(Result&& o) noexcept {
  if (this != &o) {
    PQclear(r_);
    r_ = o.r_;
    o.r_ = nullptr;
    err_ = o.err_;
    text_ = std::move(o.text_);
  }
  return *this;
}
int Result::rows() const { return r_ ? PQntuples(r_) : 0; }
long long Result::affected() const { return r_ ? std::atoll(PQcmdTuples(r_)) : 0; }
long long Result::colInt(int row, int c) const { return std::strtoll(PQgetvalue(r_, row, c), nullptr, 10); }
double Result::colReal(int row, int c) const { return std::strtod(PQgetvalue(r_, row, c), nullptr); }
QString Result::colText(int row, int c) const {
  return QString::fromUtf8(PQgetvalue(r_, row, c), PQgetlength(r_, row, c));
}

Connection::~Connection() { PQfinish(c_); }

Err Connection::open(const QString& connectionString, std::unique_ptr<Connection>& out, QString* errorText) {
  std::unique_ptr<Connection> conn(new Connection);
  conn->info_ = connectionString;
  conn->c_ = PQconnectdb(connectionString.toUtf8().constData());
  if (PQstatus(conn->c_) != CONNECTION_OK) {
    // libpq's own text is English and may name the server's address: the user
    // reads the cause, the log the rest.
    qWarning("servidor de datos: %s", PQerrorMessage(conn->c_));
    if (errorText) *errorText = QStringLiteral("no se pudo conectar con el servidor de datos");
    return Err::NotOpen;
  }
  if (Err rc = conn->setUp(errorText); rc != Err::Ok) return rc;
  out = std::move(conn);
  return Err::Ok;
}

Err Connection::setUp(QString* errorText) {
  // Notices (a table already there, ...) are the server's business, not the user's.
  PQsetNoticeProcessor(c_, [](void*, const char*) {}, nullptr);
  const QString setup = QStringLiteral("SET lock_timeout = %1; SET client_encoding = 'UTF8'; "
                                       "SET default_transaction_isolation = 'read committed'")
                            .arg(lockTimeoutMs());
  Result r = answer(PQexec(c_, setup.toUtf8().constData()));
  txStatus_ = PQtransactionStatus(c_);
  if (!r.ok()) {
    if (errorText) *errorText = r.errorText();
    return r.err();
  }
  return Err::Ok;
}

bool Connection::reconnect(QString* errorText) {
  PQfinish(c_);
  prepared_.clear();
  samePlans_ = false;
  lostTransaction_ = false;
  txStatus_ = PQTRANS_IDLE;
  c_ = PQconnectdb(info_.toUtf8().constData());
  if (PQstatus(c_) != CONNECTION_OK) {
    qWarning("servidor de datos: %s", PQerrorMessage(c_));
    if (errorText) *errorText = QStringLiteral("no se pudo conectar con el servidor de datos");
    return false;
  }
  return setUp(errorText) == Err::Ok;
}

// A server that stops or restarts closes its idle connections (saying so first,
// or not): what waits on the socket tells it without a round trip.
bool Connection::closedByServer() {
  if (PQstatus(c_) == CONNECTION_BAD) return true;
  for (int i = 0; i < 4; ++i) {
    pollfd p{PQsocket(c_), POLLIN, 0};
    if (p.fd < 0 || ::poll(&p, 1, 0) <= 0 || !PQconsumeInput(c_)) break;
  }
  return PQstatus(c_) == CONNECTION_BAD;
}

Result Connection::lost(const QString& text) {
  Result r;
  r.err_ = Err::FileLocked;
  r.text_ = text;
  return r;
}

bool Connection::ready(Result& failure) {
  if (lostTransaction_) {
    failure = lost(kLostText + QStringLiteral(" (la transacción se deshizo)"));
    return false;
  }
  // Inside a transaction nothing is asked again: a connection gone fails the
  // statement itself, and settle() tells the transaction lost. Only an idle one is
  // looked at first (a poll), so it can connect again before the statement.
  if (txStatus_ != PQTRANS_IDLE || !closedByServer()) return true;
  QString text;
  if (reconnect(&text)) return true;
  failure = lost(text);
  return false;
}

void Connection::settle(const Result&) {
  if (PQstatus(c_) != CONNECTION_BAD) {
    txStatus_ = PQtransactionStatus(c_);
    return;
  }
  if (txStatus_ != PQTRANS_IDLE) lostTransaction_ = true;
}

Result Connection::answer(pg_result* raw) {
  Result r(raw);
  const ExecStatusType st = raw ? PQresultStatus(raw) : PGRES_FATAL_ERROR;
  if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) return r;
  const char* state = raw ? PQresultErrorField(raw, PG_DIAG_SQLSTATE) : nullptr;
  // No state: the connection itself failed (server gone).
  const QByteArray code = state ? QByteArray(state) : QByteArray("08006");
  r.err_ = errorCode(code);
  r.text_ = cause(code);
  if (r.err_ == Err::Driver) qWarning("servidor de datos: %s", PQerrorMessage(c_));
  return r;
}

Result Connection::exec(const QString& sql) {
  if (!pendingBegin_.isEmpty()) {
    // Nothing was sent yet: nothing to end.
    if (sql == QLatin1String("COMMIT") || sql == QLatin1String("ROLLBACK")) {
      pendingBegin_.clear();
      return Result();
    }
    const QString text = pendingBegin_.join(QStringLiteral("; ")) + QStringLiteral("; ") + sql;
    pendingBegin_.clear();
    Result failure;
    if (!ready(failure)) {
      lostTransaction_ = true;
      return failure;
    }
    usualPlans();
    Result r = answer(PQexec(c_, text.toUtf8().constData()));
    settle(r);
    // The caller counts on a transaction: one that did not start is one lost.
    if (PQstatus(c_) == CONNECTION_BAD || txStatus_ == PQTRANS_IDLE) lostTransaction_ = true;
    return r;
  }
  if (sql == QLatin1String("ROLLBACK") && (lostTransaction_ || closedByServer())) {
    // What the server held went with the connection: nothing is left to undo.
    lostTransaction_ = false;
    txStatus_ = PQTRANS_IDLE;
    return Result();
  }
  Result failure;
  if (!ready(failure)) return failure;
  usualPlans();
  const int before = txStatus_;
  Result r = answer(PQexec(c_, sql.toUtf8().constData()));
  settle(r);
  if (!r.ok() && PQstatus(c_) == CONNECTION_BAD && before == PQTRANS_IDLE && harmlessToRepeat(sql) &&
      reconnect(nullptr)) {
    r = answer(PQexec(c_, sql.toUtf8().constData()));
    settle(r);
  }
  return r;
}

Result Connection::run(const QString& sql, const Params& params) {
  if (!pendingBegin_.isEmpty()) return runBetween({}, sql, params, {});
  Result failure;
  if (!ready(failure)) return failure;
  usualPlans();
  return runPrepared(sql, params);
}

void Connection::usualPlans() {
  if (!samePlans_) return;
  samePlans_ = false;
  // Set only outside a transaction, and taken back before the next one begins.
  if (txStatus_ == PQTRANS_IDLE) (void)answer(PQexec(c_, "RESET plan_cache_mode"));
}

Result Connection::runSamePlan(const QString& sql, const Params& params) {
  // A transaction not yet sent begins with this statement, under the usual plans.
  if (!pendingBegin_.isEmpty()) return runBetween({}, sql, params, {});
  Result failure;
  if (!ready(failure)) return failure;
  if (!samePlans_ && txStatus_ == PQTRANS_IDLE)
    samePlans_ = answer(PQexec(c_, "SET plan_cache_mode = force_generic_plan")).ok();
  return runPrepared(sql, params);
}

Result Connection::runPrepared(const QString& sql, const Params& params) {
  const int before = txStatus_;
  Result r = runOnce(sql, params);
  settle(r);
  if (!r.ok() && PQstatus(c_) == CONNECTION_BAD && before == PQTRANS_IDLE && harmlessToRepeat(sql) &&
      reconnect(nullptr)) {
    r = runOnce(sql, params);
    settle(r);
  }
  return r;
}

Result Connection::prepare(const QString& sql, int params, QByteArray* name) {
  auto it = prepared_.find(sql);
  if (it == prepared_.end()) {
    const QByteArray given = "s" + QByteArray::number(prepared_.size() + 1);
    Result p = answer(PQprepare(c_, given.constData(), sql.toUtf8().constData(), params, nullptr));
    if (!p.ok()) return p;
    it = prepared_.insert(sql, given);
  }
  *name = *it;
  return Result();
}

Result Connection::runOnce(const QString& sql, const Params& params) {
  QByteArray name;
  if (Result p = prepare(sql, params.size(), &name); !p.ok()) return p;
  std::vector<const char*> values;
  std::vector<int> lengths;
  for (const QByteArray& v : params.values_) {
    values.push_back(v.constData());
    lengths.push_back(int(v.size()));
  }
  return answer(PQexecPrepared(c_, name.constData(), params.size(), values.data(), lengths.data(),
                               params.formats_.data(), 0));
}

Result Connection::runBetween(const QStringList& given, const QString& sql, const Params& params,
                              const QStringList& after) {
  // A transaction begun with this statement: its beginning goes first.
  const QStringList opening = std::exchange(pendingBegin_, {});
  const bool opens = !opening.isEmpty();
  const QStringList before = opening + given;
  Result failure;
  if (!ready(failure)) {
    if (opens) lostTransaction_ = true;
    return failure;
  }
  usualPlans();
  QByteArray name;
  if (Result p = prepare(sql, params.size(), &name); !p.ok()) {
    settle(p);
    if (opens && PQstatus(c_) != CONNECTION_BAD) pendingBegin_ = opening;  // nothing was sent
    else if (opens) lostTransaction_ = true;
    return p;
  }
  std::vector<const char*> values;
  std::vector<int> lengths;
  for (const QByteArray& v : params.values_) {
    values.push_back(v.constData());
    lengths.push_back(int(v.size()));
  }
  bool sent = PQenterPipelineMode(c_) == 1;
  auto plain = [&](const QString& text) {
    sent = sent && PQsendQueryParams(c_, text.toUtf8().constData(), 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
  };
  for (const QString& b : before) plain(b);
  sent = sent && PQsendQueryPrepared(c_, name.constData(), params.size(), values.data(), lengths.data(),
                                     params.formats_.data(), 0) == 1;
  for (const QString& a : after) plain(a);
  sent = sent && PQpipelineSync(c_) == 1;
  // Every answer read, up to the end of the round trip (or of the connection).
  const int total = int(before.size() + 1 + after.size());
  Result out, first;
  bool failed = false;
  for (int i = 0; sent && i < total; ++i) {
    pg_result* raw = PQgetResult(c_);
    if (!raw) {
      sent = false;
      break;
    }
    const bool skipped = PQresultStatus(raw) == PGRES_PIPELINE_ABORTED;
    Result r = skipped ? Result(raw) : answer(raw);
    while (pg_result* more = PQgetResult(c_)) PQclear(more);  // the end of this statement's answer
    if (skipped) continue;
    if (!r.ok() && !failed) {
      failed = true;
      first = std::move(r);
    } else if (i == int(before.size())) {
      out = std::move(r);
    }
  }
  if (sent) {
    pg_result* sync = PQgetResult(c_);
    sent = sync && PQresultStatus(sync) == PGRES_PIPELINE_SYNC;
    PQclear(sync);
  }
  if (!sent || PQexitPipelineMode(c_) != 1) {
    // The connection broke on the way: a new one, and a transaction it held is
    // gone with the old (told as such until the caller's ROLLBACK).
    const bool heldTransaction = txStatus_ != PQTRANS_IDLE || opens;
    if (!failed) first = answer(nullptr);
    (void)reconnect(nullptr);
    lostTransaction_ = heldTransaction;
    return first;
  }
  settle(out);
  if (opens && txStatus_ == PQTRANS_IDLE) lostTransaction_ = true;
  return failed ? std::move(first) : std::move(out);
}

bool Connection::inTransaction() const {
  return !pendingBegin_.isEmpty() || lostTransaction_ || txStatus_ != PQTRANS_IDLE;
}
bool Connection::transactionFailed() const { return lostTransaction_ || txStatus_ == PQTRANS_INERROR; }

// The savepoint, the statement and its release go in one round trip; only a
// failure takes another, to undo the statement.
Result Connection::runGuarded(const QString& sql, const Params& params, const QStringList& first) {
  if (!inTransaction()) {
    if (first.isEmpty()) return run(sql, params);
    Result r = runBetween(QStringList{QStringLiteral("BEGIN")} + first, sql, params, {QStringLiteral("COMMIT")});
    if (!r.ok() && inTransaction()) (void)exec(QStringLiteral("ROLLBACK"));
    return r;
  }
  const bool failedBefore = transactionFailed();  // then the savepoint is refused, and nothing runs
  Result r = runBetween(QStringList{QStringLiteral("SAVEPOINT talomir_paso")} + first, sql, params,
                        {QStringLiteral("RELEASE SAVEPOINT talomir_paso")});
  if (!r.ok() && !failedBefore && transactionFailed() && !lostTransaction_)
    (void)exec(QStringLiteral("ROLLBACK TO SAVEPOINT talomir_paso; RELEASE SAVEPOINT talomir_paso"));
  return r;
}

}  // namespace talomir::store::pg
