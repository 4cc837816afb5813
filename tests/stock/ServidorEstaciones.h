// Stations that post on the PostgreSQL server as separate processes, stopped at
// will, and what their data must look like afterwards, read straight from the
// server: every line with its movement, every movement with its one line, every
// article's stock the sum of its movements, and no movement left reserved (a
// posting numbers its movement inside its own transaction). Reserved lines
// (numbers taken by a form that never stored them) are not data and count nowhere.
#pragma once
#include <libpq-fe.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <memory>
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
      "SELECT 'movimiento ' || \"COD_MOVSTOCK\" || ' reservado y dejado' FROM movstock WHERE _res<>0 "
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

// ---- The station's side: what it tells its parent, one line each, flushed at once.
inline QString entorno(const char* nombre) { return qEnvironmentVariable(nombre); }

inline void dice(const QString& texto) {
  std::fprintf(stdout, "estacion: %s\n", texto.toUtf8().constData());
  std::fflush(stdout);
}

// ---- The parent's side: a station running, and what it said.
struct Estacion {
  std::unique_ptr<QProcess> proceso = std::make_unique<QProcess>();
  QStringList dichos;
  QByteArray resto;

  void leer() {
    resto += proceso->readAllStandardOutput();
    qsizetype fin;
    while ((fin = resto.indexOf('\n')) >= 0) {
      const QByteArray linea = resto.left(fin);
      resto.remove(0, fin + 1);
      if (linea.startsWith("estacion: ")) dichos << QString::fromUtf8(linea.mid(10));
    }
  }
  bool dijo(const QString& algo) {
    leer();
    return dichos.contains(algo);
  }
  bool esperar(const QString& algo, int ms = 60000) {
    QDeadlineTimer d(ms);
    while (!dijo(algo) && !d.hasExpired() && proceso->state() != QProcess::NotRunning) proceso->waitForReadyRead(50);
    return dijo(algo);
  }
  // Waits for a station that stops on its own; false when it hangs (it is then killed).
  bool terminar(int ms = 60000) {
    const bool termino = proceso->waitForFinished(ms);
    if (!termino) {
      proceso->kill();
      proceso->waitForFinished(5000);
    }
    leer();
    return termino;
  }
  // It ended by itself, and well.
  bool terminoBien(int ms = 120000) {
    return terminar(ms) && proceso->exitStatus() == QProcess::NormalExit && proceso->exitCode() == 0;
  }
  QString todo() const { return dichos.join(u'\n'); }
  // The numbers (marks) of what it told done ("ok N ...") or refused ("rechazo N ...").
  QList<long long> marcas(const char* que) const {
    QList<long long> m;
    for (const QString& d : dichos)
      if (d.startsWith(QLatin1String(que) + u' ')) m << d.section(u' ', 1, 1).toLongLong();
    return m;
  }
};

}  // namespace talomir::testing
