#include "platform/store/postgres/PgConnection.h"

#include <libpq-fe.h>

#include <cstdlib>

#include "platform/store/Connection.h"

namespace talomir::store::pg {

Err errorCode(const QByteArray& state) {
  if (state == "23505") return Err::DuplicateKey;
  // A lock held past the wait, a deadlock given up, a statement stopped: busy,
  // trying again later may succeed.
  if (state == "55P03" || state == "40P01" || state == "57014" || state == "40001") return Err::FileLocked;
  if (state == "53100") return Err::DiskFull;
  if (state.startsWith("28") || state == "42501") return Err::AccessDenied;
  if (state == "42P01") return Err::NotFound;
  return Err::Driver;
}

QString cause(const QByteArray& state) {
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
  conn->c_ = PQconnectdb(connectionString.toUtf8().constData());
  if (PQstatus(conn->c_) != CONNECTION_OK) {
    // libpq's own text is English and may name the server's address: the user
    // reads the cause, the log the rest.
    qWarning("servidor de datos: %s", PQerrorMessage(conn->c_));
    if (errorText) *errorText = QStringLiteral("no se pudo conectar con el servidor de datos");
    return Err::NotOpen;
  }
  // Notices (a table already there, ...) are the server's business, not the user's.
  PQsetNoticeProcessor(conn->c_, [](void*, const char*) {}, nullptr);
  const QString setup = QStringLiteral("SET lock_timeout = %1; SET client_encoding = 'UTF8'; "
                                       "SET default_transaction_isolation = 'read committed'")
                            .arg(lockTimeoutMs());
  if (Result r = conn->exec(setup); !r.ok()) {
    if (errorText) *errorText = r.errorText();
    return r.err();
  }
  out = std::move(conn);
  return Err::Ok;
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

Result Connection::exec(const QString& sql) { return answer(PQexec(c_, sql.toUtf8().constData())); }

Result Connection::run(const QString& sql, const Params& params) {
  auto it = prepared_.find(sql);
  if (it == prepared_.end()) {
    const QByteArray name = "s" + QByteArray::number(prepared_.size() + 1);
    Result p = answer(PQprepare(c_, name.constData(), sql.toUtf8().constData(), params.size(), nullptr));
    if (!p.ok()) return p;
    it = prepared_.insert(sql, name);
  }
  std::vector<const char*> values;
  std::vector<int> lengths;
  for (const QByteArray& v : params.values_) {
    values.push_back(v.constData());
    lengths.push_back(int(v.size()));
  }
  return answer(PQexecPrepared(c_, it->constData(), params.size(), values.data(), lengths.data(),
                               params.formats_.data(), 0));
}

bool Connection::inTransaction() const { return PQtransactionStatus(c_) != PQTRANS_IDLE; }
bool Connection::transactionFailed() const { return PQtransactionStatus(c_) == PQTRANS_INERROR; }

Result Connection::runGuarded(const QString& sql, const Params& params) {
  if (!inTransaction()) return run(sql, params);
  if (Result s = exec(QStringLiteral("SAVEPOINT talomir_paso")); !s.ok()) return s;
  Result r = run(sql, params);
  (void)exec(r.ok() ? QStringLiteral("RELEASE SAVEPOINT talomir_paso")
                    : QStringLiteral("ROLLBACK TO SAVEPOINT talomir_paso; RELEASE SAVEPOINT talomir_paso"));
  return r;
}

}  // namespace talomir::store::pg
