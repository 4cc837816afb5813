#pragma once
// The throw-away PostgreSQL cluster of the tests (scripts/pg-cluster.sh, started
// by a ctest fixture): where it is and a connection to it.
#include <libpq-fe.h>

#include <QFile>
#include <QString>

#include <memory>

namespace talomir::test {

inline constexpr int kSkipCode = 77;

// The folder pg-cluster.sh was started with, from the test's environment.
inline QString serverStateFolder() { return qEnvironmentVariable("TALOMIR_PG_CLUSTER"); }

inline QString serverConnInfo() {
  QFile f(serverStateFolder() + u"/conninfo"_qs);
  if (serverStateFolder().isEmpty() || !f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll()).trimmed();
}

inline QString serverMissingReason() {
  if (serverStateFolder().isEmpty()) return u"TALOMIR_PG_CLUSTER no está definida: correr con ctest"_qs;
  return u"el arranque del servidor no dejó %1/conninfo; ¿están instalados los programas del servidor?"_qs.arg(
      serverStateFolder());
}

struct PgConnClose {
  void operator()(PGconn* c) const { PQfinish(c); }
};
struct PgResultClear {
  void operator()(PGresult* r) const { PQclear(r); }
};
using PgConn = std::unique_ptr<PGconn, PgConnClose>;
using PgResult = std::unique_ptr<PGresult, PgResultClear>;

}  // namespace talomir::test
