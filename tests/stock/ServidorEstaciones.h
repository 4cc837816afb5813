// Stations that post on the PostgreSQL server as separate processes, stopped at
// will, and what their data must look like afterwards, read straight from the
// server: every line with its movement, every movement with its one line, every
// article's stock the sum of its movements. Reserved rows (numbers taken by a form
// that never stored them) are not data and count nowhere.
#pragma once
#include <libpq-fe.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <vector>

namespace talomir::testing {

// These tests start processes and stop them (or a server) dozens of times: only the
// ctest entries made for them run them, with the test server at hand.
inline const char* kVariableEstaciones = "TALOMIR_ESTACIONES_SERVIDOR";
inline bool estacionesHabilitadas() { return !qEnvironmentVariableIsEmpty(kVariableEstaciones); }

// The rows of one statement of the test's own, as text; an error comes back in *error.
inline std::vector<QStringList> filasServidor(const QString& conninfo, const QString& sql, QString* error = nullptr) {
  std::vector<QStringList> filas;
  PGconn* c = PQconnectdb(conninfo.toUtf8().constData());
  if (PQstatus(c) != CONNECTION_OK) {
    if (error) *error = QString::fromUtf8(PQerrorMessage(c));
    PQfinish(c);
    return filas;
  }
  PGresult* r = PQexec(c, sql.toUtf8().constData());
  if (PQresultStatus(r) == PGRES_TUPLES_OK) {
    for (int i = 0; i < PQntuples(r); ++i) {
      QStringList fila;
      for (int j = 0; j < PQnfields(r); ++j) fila << QString::fromUtf8(PQgetvalue(r, i, j));
      filas.push_back(fila);
    }
  } else if (error) {
    *error = QString::fromUtf8(PQerrorMessage(c));
  }
  PQclear(r);
  PQfinish(c);
  return filas;
}

// Whatever breaks the rule of a posting, one text per fault (none: all is well).
// Every movement here is of an entry concept, no returns.
inline QStringList violaciones(const QString& conninfo) {
  const QString sql = QStringLiteral(
      "SELECT 'línea ' || l._pos || ' sin su movimiento' FROM detrmstk l WHERE l._res=0 AND NOT EXISTS ("
      "  SELECT 1 FROM movstock m WHERE m._res=0 AND m.\"COD_MOVSTOCK\"=l.\"COD_MOVSTOCK\""
      "  AND m.\"COD_ARTICULO\"=l.\"COD_ARTICULO\" AND m.\"CANTIDAD_UN\"=l.\"CANTIDAD_UN\""
      "  AND m.\"COD_REMITOMOVSTK\"=l.\"Cod_RemitoMovStk\") "
      "UNION ALL "
      "SELECT 'movimiento ' || m.\"COD_MOVSTOCK\" || ' con ' || count(l._pos) || ' líneas' FROM movstock m "
      "  LEFT JOIN detrmstk l ON l._res=0 AND l.\"COD_MOVSTOCK\"=m.\"COD_MOVSTOCK\" WHERE m._res=0 "
      "  GROUP BY m._pos, m.\"COD_MOVSTOCK\" HAVING count(l._pos)<>1 "
      "UNION ALL "
      "SELECT 'número de movimiento ' || \"COD_MOVSTOCK\" || ' repetido' FROM movstock WHERE _res=0 "
      "  GROUP BY \"COD_MOVSTOCK\" HAVING count(*)>1 "
      "UNION ALL "
      "SELECT 'artículo ' || a.\"Cod_Articulo\" || ': stock ' || a.\"Stock_Unidades\" || ', movimientos ' "
      "  || coalesce(s.t, 0) FROM artics a LEFT JOIN (SELECT \"COD_ARTICULO\" k, sum(\"CANTIDAD_UN\") t "
      "  FROM movstock WHERE _res=0 GROUP BY 1) s ON s.k=a.\"Cod_Articulo\" "
      "  WHERE a._res=0 AND (a.\"Stock_Unidades\"<>coalesce(s.t, 0) OR a.\"Stock_Devolucion\"<>0)");
  QString error;
  const std::vector<QStringList> filas = filasServidor(conninfo, sql, &error);
  if (!error.isEmpty()) return {QStringLiteral("no se pudo revisar: ") + error};
  QStringList v;
  for (const QStringList& f : filas) v << f.value(0);
  return v;
}

// One number read from the server (-1 when it could not be read).
inline long long numeroServidor(const QString& conninfo, const QString& sql) {
  const std::vector<QStringList> filas = filasServidor(conninfo, sql);
  if (filas.empty() || filas[0].isEmpty()) return -1;
  bool ok = false;
  const long long n = filas[0][0].toLongLong(&ok);
  return ok ? n : -1;
}

// The child processes are this same test program, run on one test of its own.
inline QProcessEnvironment entornoHijo(const QString& conninfo, const QString& carpeta) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("TALOMIR_ESTACION_SERVIDOR"), conninfo);
  env.insert(QStringLiteral("TALOMIR_ESTACION_CARPETA"), carpeta);
  return env;
}

}  // namespace talomir::testing
