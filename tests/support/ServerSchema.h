#pragma once
// A schema of its own on the throw-away PostgreSQL cluster of the tests
// (scripts/pg-cluster.sh, started by a ctest fixture), for a test that runs the
// store on the server: every table the test makes goes with the schema.
#include <libpq-fe.h>

#include <QFile>
#include <QString>
#include <QUuid>

namespace talomir::test {

class ServerSchema {
 public:
  ServerSchema() {
    const QString folder = qEnvironmentVariable("TALOMIR_PG_CLUSTER");
    QFile f(folder + QStringLiteral("/conninfo"));
    if (folder.isEmpty()) {
      reason_ = QStringLiteral("sin servidor de prueba: TALOMIR_PG_CLUSTER no está definida (correr con ctest)");
      return;
    }
    if (!f.open(QIODevice::ReadOnly)) {
      reason_ = QStringLiteral("sin servidor de prueba: el arranque no dejó %1/conninfo").arg(folder);
      return;
    }
    clusterUp_ = true;
    base_ = QString::fromUtf8(f.readAll()).trimmed();
    name_ = QStringLiteral("prueba_") + QUuid::createUuid().toString(QUuid::Id128);
    if (!run(QStringLiteral("CREATE SCHEMA ") + name_)) return;
    ready_ = true;
  }
  ~ServerSchema() {
    // A connection the test left open in a transaction would hold the drop forever.
    if (ready_ && !run(QStringLiteral("SET lock_timeout = '10s'; DROP SCHEMA ") + name_ + QStringLiteral(" CASCADE")))
      qWarning("no se pudo borrar el esquema de prueba %s: %s", qPrintable(name_), qPrintable(reason_));
  }
  ServerSchema(const ServerSchema&) = delete;
  ServerSchema& operator=(const ServerSchema&) = delete;

  bool ready() const { return ready_; }
  // False when there is no test server at all (its start was skipped), not a failure of one.
  bool clusterUp() const { return clusterUp_; }
  const QString& reason() const { return reason_; }
  // The server with this schema first on the search path: the store's tables land there.
  QString connectionString() const {
    return base_ + QStringLiteral(" options='-csearch_path=%1'").arg(name_);
  }
  // A statement of the test's own (a look at what the store left); false on failure.
  bool run(const QString& sql, QString* firstValue = nullptr) {
    PGconn* c = PQconnectdb(base_.toUtf8().constData());
    bool ok = PQstatus(c) == CONNECTION_OK;
    if (ok) {
      PQclear(PQexec(c, QStringLiteral("SET client_min_messages = warning; SET search_path = %1")
                            .arg(name_)
                            .toUtf8()
                            .constData()));
      PGresult* r = PQexec(c, sql.toUtf8().constData());
      ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
      if (!ok) reason_ = QString::fromUtf8(PQerrorMessage(c));
      if (ok && firstValue && PQntuples(r) > 0) *firstValue = QString::fromUtf8(PQgetvalue(r, 0, 0));
      PQclear(r);
    } else {
      reason_ = QStringLiteral("no se pudo conectar con el servidor de prueba: ") + QString::fromUtf8(PQerrorMessage(c));
    }
    PQfinish(c);
    return ok;
  }

 private:
  QString base_, name_, reason_;
  bool ready_ = false;
  bool clusterUp_ = false;
};

}  // namespace talomir::test
