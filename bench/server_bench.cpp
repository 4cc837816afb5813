// The benches of the stock road and the articles window on the PostgreSQL server,
// against the plain SQL a person writes on the same server (libpq, prepared
// statements, the index a person adds; every baseline's plan printed by EXPLAIN
// ANALYZE): posting one line, twenty pages of the articles window by code, by
// description and by description of a type 1 % of the articles have, the whole-stock reprocess, the stock at a date, and the backup
// (against pg_dump, on the hundredth of the data).
//
// The bench starts a throw-away cluster of its own (scripts/pg-cluster.sh), loads
// the data folders of the SQLite benches into it by COPY (the program's own
// tables, made by the program, their sort keys computed by the program's
// collation) and stops it at the end. Sizes: TALOMIR_BENCH_ARTICULOS,
// TALOMIR_BENCH_MOVIMIENTOS (default 100,000 and 2,000,000, and a hundredth of
// them for growth); the SQLite folders it loads from are kept under
// TALOMIR_BENCH_DIR.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTabBar>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "catalogue/ExaminarArticulos.h"
#include "data/Globals.h"
#include "data/TableRegistry.h"
#include "data/Thread.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Collation.h"
#include "platform/runtime/Decimal.h"
#include "platform/runtime/Message.h"
#include "platform/store/Location.h"
#include "platform/store/Store.h"
#include "platform/store/postgres/PgSession.h"
#include "rules/stock/ReprocesoGeneralStock.h"
#include "rules/stock/StockAFecha.h"
#include "rules/stock/StockPosting.h"
#include "rules/tools/Respaldo.h"
#include "support/Catalogo.h"
#include "support/Ratios.h"
#include "support/StockData.h"

using namespace talomir;

namespace {

// ---- the cluster ---------------------------------------------------------------

QString script() {
  return QStringLiteral(TALOMIR_SOURCE_DIR "/scripts/pg-cluster.sh");
}

// TALOMIR_BENCH_CONSERVAR set: the cluster outlives the run and the next run takes
// it up again with the data sets it holds (a load of the large set takes minutes).
// Stopped for good by `scripts/pg-cluster.sh stop <TALOMIR_BENCH_DIR>/talomir-pgbench-cluster`.
bool conservar() { return !qEnvironmentVariableIsEmpty("TALOMIR_BENCH_CONSERVAR"); }

struct Cluster {
  QString state, conninfo;
  bool retomado = false;
  void start() {
    state = qEnvironmentVariable("TALOMIR_BENCH_DIR", QDir::tempPath()) + QStringLiteral("/talomir-pgbench-cluster");
    if (conservar()) {
      QFile f(state + QStringLiteral("/conninfo"));
      if (f.open(QIODevice::ReadOnly)) {
        conninfo = QString::fromUtf8(f.readAll()).trimmed();
        PGconn* c = PQconnectdb(conninfo.toUtf8().constData());
        retomado = PQstatus(c) == CONNECTION_OK;
        PQfinish(c);
        if (retomado) return;
      }
    }
    QProcess p;
    p.start(QStringLiteral("bash"), {script(), QStringLiteral("start"), state});
    if (!p.waitForFinished(180000) || p.exitCode() != 0)
      qFatal("no arrancó el servidor de prueba (%d): %s", p.exitCode(), p.readAllStandardError().constData());
    conninfo = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
  }
  void stop() {
    if (state.isEmpty() || conservar()) return;
    QProcess::execute(QStringLiteral("bash"), {script(), QStringLiteral("stop"), state});
    state.clear();
  }
};
Cluster cluster;

// The connection string of one schema of the cluster: the store's tables of a
// data set live there.
QString enEsquema(const QString& schema) {
  return cluster.conninfo + QStringLiteral(" options='-csearch_path=%1'").arg(schema);
}

// ---- plain libpq: what a person uses against the server ------------------------

struct Pg {
  explicit Pg(const QString& conninfo) {
    c = PQconnectdb(conninfo.toUtf8().constData());
    if (PQstatus(c) != CONNECTION_OK) qFatal("no se pudo conectar: %s", PQerrorMessage(c));
    PQclear(PQexec(c, "SET client_min_messages = warning"));
  }
  ~Pg() { PQfinish(c); }
  Pg(const Pg&) = delete;
  Pg& operator=(const Pg&) = delete;

  // A statement without parameters; aborts when it fails, so no floor is measured
  // that did not run.
  void exec(const QString& sql) {
    PGresult* r = PQexec(c, sql.toUtf8().constData());
    const auto st = PQresultStatus(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
      qFatal("%s: %s", qPrintable(sql), PQresultErrorMessage(r));
    PQclear(r);
  }
  // The first value of a statement's answer, as text.
  QString value(const QString& sql) {
    PGresult* r = PQexec(c, sql.toUtf8().constData());
    if (PQresultStatus(r) != PGRES_TUPLES_OK) qFatal("%s: %s", qPrintable(sql), PQresultErrorMessage(r));
    QString v = PQntuples(r) > 0 ? QString::fromUtf8(PQgetvalue(r, 0, 0)) : QString();
    PQclear(r);
    return v;
  }
  // A prepared statement (prepared the first time it is met) with text parameters.
  PGresult* run(const char* sql, std::initializer_list<QByteArray> params) {
    auto it = prepared.find(sql);
    if (it == prepared.end()) {
      const std::string name = "q" + std::to_string(prepared.size());
      PGresult* r = PQprepare(c, name.c_str(), sql, 0, nullptr);
      if (PQresultStatus(r) != PGRES_COMMAND_OK) qFatal("%s: %s", sql, PQresultErrorMessage(r));
      PQclear(r);
      it = prepared.emplace(sql, name).first;
    }
    std::vector<const char*> v;
    for (const QByteArray& p : params) v.push_back(p.constData());
    PGresult* r = PQexecPrepared(c, it->second.c_str(), int(v.size()), v.data(), nullptr, nullptr, 0);
    const auto st = PQresultStatus(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) qFatal("%s: %s", sql, PQresultErrorMessage(r));
    return r;
  }
  long long runInt(const char* sql, std::initializer_list<QByteArray> params) {
    PGresult* r = run(sql, params);
    const long long v = PQntuples(r) > 0 ? std::atoll(PQgetvalue(r, 0, 0)) : 0;
    PQclear(r);
    return v;
  }
  // How the server runs `sql` with these values: EXPLAIN ANALYZE, one line per
  // step, indented for the ratio's lines.
  std::string plan(const QString& sql, const QStringList& values = {}) {
    QString text = sql;
    for (int i = int(values.size()); i >= 1; --i) text.replace(QStringLiteral("$%1").arg(i), values[i - 1]);
    PGresult* r = PQexec(c, ("EXPLAIN (ANALYZE, COSTS OFF) " + text).toUtf8().constData());
    if (PQresultStatus(r) != PGRES_TUPLES_OK) qFatal("%s: %s", qPrintable(text), PQresultErrorMessage(r));
    std::string out;
    for (int i = 0; i < PQntuples(r); ++i) {
      const std::string line = PQgetvalue(r, i, 0);
      // The cache figures of a memoized join say nothing about how rows are reached.
      if (line.find("Cache Mode:") != std::string::npos || line.find("Hits:") != std::string::npos) continue;
      out += "\n      " + line;
    }
    PQclear(r);
    return out;
  }
  PGconn* c = nullptr;
  std::map<std::string, std::string> prepared;
};

QByteArray num(long long v) { return QByteArray::number(v); }

// The table of a declared file on the server.
QString tabla(const char* label) {
  return store::pg::tableName(tableDecl(QString::fromLatin1(label))->fileName);
}

// ---- loading a data folder of the SQLite benches into a schema ------------------

// COPY's text form of a value.
void copiarTexto(QByteArray& out, const QByteArray& v) {
  for (char ch : v) {
    switch (ch) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += ch;
    }
  }
}

// Copies every live row of table `label` from the SQLite file in `carpeta` into the
// schema's table of the same name (made by the program before), by COPY, with the
// sort key of every text field computed as the program computes it. The indexes
// are dropped for the copy and made again after it, as a person loads a table.
void copiarTabla(Pg& pg, const QString& carpeta, const char* label) {
  const TableDecl* decl = tableDecl(QString::fromLatin1(label));
  const QString destino = store::pg::tableName(decl->fileName);
  std::unique_ptr<store::Connection> lite;
  QString error;
  const QString archivo = store::resolveFileName(QDir(carpeta).absoluteFilePath(decl->fileName));
  if (store::openConnection(archivo, true, false, lite, &error) != store::Err::Ok) qFatal("%s", qPrintable(error));
  // The server's columns in order; each is the field of the same name, or the
  // sort key of the field its name ends in.
  QStringList columnas, origen;
  std::vector<bool> clave;
  {
    PGresult* r = PQexec(pg.c, QStringLiteral("SELECT column_name FROM information_schema.columns WHERE "
                                              "table_schema=current_schema() AND table_name='%1' ORDER BY ordinal_position")
                                   .arg(destino)
                                   .toUtf8()
                                   .constData());
    if (PQresultStatus(r) != PGRES_TUPLES_OK || PQntuples(r) == 0) qFatal("no está la tabla %s", qPrintable(destino));
    for (int i = 0; i < PQntuples(r); ++i) {
      const QString n = QString::fromUtf8(PQgetvalue(r, i, 0));
      columnas << store::quoteId(n);
      const bool k = n.endsWith(QLatin1String("~es"));
      clave.push_back(k);
      origen << store::quoteId(k ? n.chopped(3) : n);
    }
    PQclear(r);
  }
  std::vector<std::pair<QString, QString>> indices;  // name, definition
  {
    PGresult* r = PQexec(pg.c, QStringLiteral("SELECT indexname, indexdef FROM pg_indexes WHERE schemaname=current_schema() "
                                              "AND tablename='%1' AND indexname NOT LIKE '%%_pkey'")
                                   .arg(destino)
                                   .toUtf8()
                                   .constData());
    for (int i = 0; i < PQntuples(r); ++i)
      indices.emplace_back(QString::fromUtf8(PQgetvalue(r, i, 0)), QString::fromUtf8(PQgetvalue(r, i, 1)));
    PQclear(r);
  }
  pg.exec(QStringLiteral("BEGIN"));
  for (const auto& [n, def] : indices) pg.exec(QStringLiteral("DROP INDEX ") + store::quoteId(n));
  pg.exec(QStringLiteral("TRUNCATE ") + store::quoteId(destino));
  {
    PGresult* r = PQexec(pg.c, QStringLiteral("COPY %1 (%2) FROM STDIN")
                                   .arg(store::quoteId(destino), columnas.join(u','))
                                   .toUtf8()
                                   .constData());
    if (PQresultStatus(r) != PGRES_COPY_IN) qFatal("COPY %s: %s", qPrintable(destino), PQresultErrorMessage(r));
    PQclear(r);
  }
  store::Stmt s = lite->prepare(QStringLiteral("SELECT %1 FROM %2 WHERE \"_res\"=0")
                                    .arg(origen.join(u','), store::quoteId(decl->label)));
  if (!s.ok()) qFatal("%s", qPrintable(lite->errorMessage()));
  QByteArray buffer;
  const int n = int(columnas.size());
  while (s.step() == SQLITE_ROW) {
    for (int i = 0; i < n; ++i) {
      if (i) buffer += '\t';
      if (clave[size_t(i)]) {
        buffer += "\\\\x";
        buffer += claveOrdenES(s.colText(i)).toHex();
        continue;
      }
      switch (s.colType(i)) {
        case SQLITE_INTEGER: buffer += QByteArray::number(s.colInt(i)); break;
        case SQLITE_FLOAT: buffer += QByteArray::number(s.colReal(i), 'g', 17); break;
        case SQLITE_NULL: buffer += columnas[i] == QLatin1String("\"_res\"") ? "0" : "\\N"; break;
        default: copiarTexto(buffer, s.colText(i).toUtf8()); break;
      }
    }
    buffer += '\n';
    if (buffer.size() > (1 << 20)) {
      if (PQputCopyData(pg.c, buffer.constData(), int(buffer.size())) != 1) qFatal("%s", PQerrorMessage(pg.c));
      buffer.clear();
    }
  }
  if (!buffer.isEmpty() && PQputCopyData(pg.c, buffer.constData(), int(buffer.size())) != 1)
    qFatal("%s", PQerrorMessage(pg.c));
  if (PQputCopyEnd(pg.c, nullptr) != 1) qFatal("%s", PQerrorMessage(pg.c));
  for (PGresult* r; (r = PQgetResult(pg.c));) {
    if (PQresultStatus(r) != PGRES_COMMAND_OK) qFatal("COPY %s: %s", qPrintable(destino), PQresultErrorMessage(r));
    PQclear(r);
  }
  for (const auto& [n, def] : indices) pg.exec(def);
  // Rows come in with their positions: the identity goes on after the highest.
  pg.exec(QStringLiteral("SELECT setval(pg_get_serial_sequence('%1','_pos'), greatest(1, (SELECT max(\"_pos\") FROM %2)))")
              .arg(destino, store::quoteId(destino)));
  pg.exec(QStringLiteral("COMMIT"));
  pg.exec(QStringLiteral("VACUUM ANALYZE ") + store::quoteId(destino));
}

// Makes schema `schema` hold the tables `labels` of the SQLite folder `carpeta`:
// the tables made by the program itself on the server, then filled by COPY.
// False when a kept cluster already held it.
bool cargar(const QString& schema, const QString& carpeta, std::initializer_list<const char*> labels) {
  QElapsedTimer reloj;
  reloj.start();
  // A kept cluster's schema says which folder it was loaded from once the load ended.
  const QString marca = QStringLiteral("cargado desde ") + carpeta;
  if (cluster.retomado) {
    Pg pg(cluster.conninfo);
    if (pg.value(QStringLiteral("SELECT coalesce(obj_description(to_regnamespace('%1'), 'pg_namespace'), '')").arg(schema)) ==
        marca) {
      std::fprintf(stderr, "%s ya estaba cargado\n", qPrintable(schema));
      return false;
    }
  }
  {
    Pg pg(cluster.conninfo);
    pg.exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(schema));
    pg.exec(QStringLiteral("CREATE SCHEMA %1").arg(schema));
  }
  store::useServer(enEsquema(schema));
  {
    Thread t;
    for (const char* l : labels) {
      if (t.access(QString::fromLatin1(l)).Open() != TableResult::Ok) qFatal("cannot open %s on the server", l);
      t.access(QString::fromLatin1(l)).Close();
    }
  }
  Pg pg(enEsquema(schema));
  for (const char* l : labels) copiarTabla(pg, carpeta, l);
  pg.exec(QStringLiteral("COMMENT ON SCHEMA %1 IS '%2'").arg(schema, QString(marca).replace(u'\'', QLatin1String("''"))));
  std::fprintf(stderr, "cargado %s desde %s en %.1f s\n", qPrintable(schema), qPrintable(carpeta),
               reloj.elapsed() / 1000.0);
  return true;
}

// ---- the data sets -------------------------------------------------------------

const char* const kTablasStock[] = {"Articulos", "ConceptosMovStock", "RemitosMovStock", "DetalleRemitoMovStock",
                                    "MovimientosStock"};

benchdata::CarpetaStock grande, chica;
QString esquemaStock(bool esGrande) { return esGrande ? QStringLiteral("stock_grande") : QStringLiteral("stock_chica"); }
// The copy of the sums' tables a person keeps with the index they add for the
// sums: the program's tables stay without it, so the program gains nothing from it.
QString esquemaPiso(bool esGrande) { return esGrande ? QStringLiteral("piso_grande") : QStringLiteral("piso_chica"); }

// The catalogue of the articles window, kept as an SQLite folder under
// TALOMIR_BENCH_DIR, loaded into schema "catalogo_<n>".
QString carpetaCatalogo(int articulos) {
  const QString ruta = qEnvironmentVariable("TALOMIR_BENCH_DIR", QDir::tempPath()) +
                       QStringLiteral("/talomir-catalogo-%1").arg(articulos);
  if (QFile::exists(ruta + QStringLiteral("/generado.txt"))) return ruta;
  QDir(ruta).removeRecursively();
  QDir().mkpath(ruta);
  const QString previa = QDir::currentPath();
  QDir::setCurrent(ruta);
  store::useServer({});
  {
    Thread t;
    benchdata::llenarCatalogo(t, articulos);
  }
  QFile marca(ruta + QStringLiteral("/generado.txt"));
  if (!marca.open(QIODevice::WriteOnly)) qFatal("no se pudo marcar %s", qPrintable(ruta));
  marca.write("ok\n");
  QDir::setCurrent(previa);
  return ruta;
}
QString esquemaCatalogo(long long articulos) { return QStringLiteral("catalogo_%1").arg(articulos); }

// A folder of the process for what the program keeps beside its data (settings).
QTemporaryDir* trabajo = nullptr;
void alServidor(const QString& schema) {
  QDir::setCurrent(trabajo->path());
  store::useServer(enEsquema(schema));
}

// ---- twenty pages of the articles window ---------------------------------------

constexpr int kPage = 25, kPaginas = 20;
// Whether the window's active box can be ticked on the server (its filter reaches
// the server as SQL); when not, both sides page through every article.
bool conFiltro = true;

std::unique_ptr<ExaminarArticulos> abrirVentana(Thread& t, bool porDescripcion) {
  auto w = std::make_unique<ExaminarArticulos>(t, QStringLiteral(" "));
  w->browser()->setPageSize(kPage);
  if (w->Setup() != WindowResult::Ok) std::abort();
  if (porDescripcion) w->findChild<QTabBar*>("CurrentTab")->setCurrentIndex(1);
  return w;
}

// The type 1 % of the articles have (with the active box: the third case of the
// pages, by description).
constexpr char kTipoUno[] = "B";

void veintePaginas(benchmark::State& state, bool porDescripcion, bool unoPorCiento = false) {
  alServidor(esquemaCatalogo(state.range(0)));
  Thread t;
  auto w = abrirVentana(t, porDescripcion);
  ListBrowser* b = w->browser();
  b->setFilter("Filtro_1", conFiltro ? QStringLiteral("ART:Inactivo = 0") : QString());
  b->setFilter("Filtro_2", unoPorCiento ? ExaminarArticulos::typeFilter(QString::fromLatin1(kTipoUno)) : QString());
  for (auto _ : state) {
    b->home();
    for (int i = 1; i < kPaginas; ++i) b->pageDown();
    benchmark::DoNotOptimize(b->rowCount());
  }
  // 1 % of 1,000 articles is less than a page.
  if (b->rowCount() < (unoPorCiento ? 1 : kPage)) state.SkipWithError("la ventana no mostró una página entera");
  if (w->Cleanup() != WindowResult::Ok) std::abort();
}

// The page a person reads: the columns the window shows (and the two its colours
// need) with the same four LEFT JOINs, paged by keyset on the key's own index, one
// row more to know the list goes on. The type compared as the server keeps text
// keys (its sort key, which the filter index holds).
QString paginaSql(bool porDescripcion, bool despues, bool unoPorCiento = false) {
  const QString orden = porDescripcion ? QStringLiteral("a.\"Descripcion~es\"") : QStringLiteral("a.\"Cod_Articulo\"");
  return QStringLiteral(
             "SELECT a.\"_pos\", a.\"Cod_Articulo\", a.\"Descripcion\", a.\"TipoArticulo\", a.\"PrecioVenta\", "
             "r.\"Descripcion\", s.\"Descripcion\", f.\"Descripcion\", k.\"Descripcion\", a.\"Stock_Unidades\", "
             "a.\"Cod_Iva\", %1 FROM %2 a "
             "LEFT JOIN %3 r ON r.\"Cod_Rubro\"=a.\"Cod_Rubro\" AND r.\"_res\"=0 "
             "LEFT JOIN %4 s ON s.\"Cod_Subrubro\"=a.\"Cod_SubRubro\" AND s.\"_res\"=0 "
             "LEFT JOIN %5 f ON f.\"Cod_Familia\"=a.\"Cod_Familia\" AND f.\"_res\"=0 "
             "LEFT JOIN %6 k ON k.\"Cod_Marca\"=a.\"Cod_Marca\" AND k.\"_res\"=0 WHERE a.\"_res\"=0")
             .arg(orden, tabla("Articulos"), tabla("Rubros"), tabla("SubRubros"), tabla("Familias"), tabla("Marcas")) +
         (conFiltro ? QStringLiteral(" AND a.\"Inactivo\"=0") : QString()) +
         (unoPorCiento ? QStringLiteral(" AND a.\"TipoArticulo~es\"='\\x%1'::bytea")
                             .arg(QString::fromLatin1(claveOrdenES(QString::fromLatin1(kTipoUno)).toHex()))
                       : QString()) +
         (despues ? QStringLiteral(" AND (%1, a.\"_pos\") > ($1, $2)").arg(orden) : QString()) +
         QStringLiteral(" ORDER BY %1, a.\"_pos\" LIMIT %2").arg(orden).arg(kPage + 1);
}

void veintePaginasSql(benchmark::State& state, bool porDescripcion, bool unoPorCiento = false) {
  Pg pg(enEsquema(esquemaCatalogo(state.range(0))));
  const QByteArray primera = paginaSql(porDescripcion, false, unoPorCiento).toUtf8(),
                   otra = paginaSql(porDescripcion, true, unoPorCiento).toUtf8();
  for (auto _ : state) {
    QByteArray clave, pos;
    for (int p = 0; p < kPaginas; ++p) {
      PGresult* r = p == 0 ? pg.run(primera.constData(), {}) : pg.run(otra.constData(), {clave, pos});
      const int filas = std::min(PQntuples(r), kPage);
      for (int i = 0; i < filas; ++i)
        for (int c = 0; c < 11; ++c) benchmark::DoNotOptimize(QString::fromUtf8(PQgetvalue(r, i, c)));
      if (filas > 0) {
        pos = PQgetvalue(r, filas - 1, 0);
        clave = PQgetvalue(r, filas - 1, 11);  // the key as the server writes it: bytea in hex, or the code
      }
      PQclear(r);
    }
  }
}

void BM_Paginas_Codigo(benchmark::State& s) { veintePaginas(s, false); }
void BM_Paginas_Codigo_SQL(benchmark::State& s) { veintePaginasSql(s, false); }
void BM_Paginas_Descripcion(benchmark::State& s) { veintePaginas(s, true); }
void BM_Paginas_Descripcion_SQL(benchmark::State& s) { veintePaginasSql(s, true); }
void BM_Paginas_UnoPorCiento(benchmark::State& s) { veintePaginas(s, true, true); }
void BM_Paginas_UnoPorCiento_SQL(benchmark::State& s) { veintePaginasSql(s, true, true); }

// ---- the stock sums --------------------------------------------------------------

// A movement's sign from its concept: "S" subtracts, any other (or none) adds.
const char* const kSigno =
    "CASE WHEN m.\"COD_CONCEPTO\" IN (SELECT \"Cod_Concepto\" FROM conmstk WHERE \"TipoConcepto\"='S' AND \"_res\"=0) "
    "THEN -m.\"CANTIDAD_UN\" ELSE m.\"CANTIDAD_UN\" END";

// The whole stock by plain SQL: the sums by article into a keyed scratch table,
// then every article written from it (0 for one without movements).
QString sumasSql() {
  return QStringLiteral("INSERT INTO sumas SELECT m.\"COD_ARTICULO\", "
                        "sum(CASE WHEN m.\"DEVOLUCION\"=1 THEN 0 ELSE %1 END), "
                        "sum(CASE WHEN m.\"DEVOLUCION\"=1 THEN %1 ELSE 0 END) "
                        "FROM movstock m WHERE m.\"_res\"=0 GROUP BY m.\"COD_ARTICULO\"")
      .arg(QLatin1String(kSigno));
}
const char* const kEscribeTodo =
    "UPDATE artics a SET \"Stock_Unidades\"=coalesce(s.u,0), \"Stock_Devolucion\"=coalesce(s.d,0) "
    "FROM artics b LEFT JOIN sumas s ON s.k=b.\"Cod_Articulo\" WHERE a.\"_pos\"=b.\"_pos\" AND a.\"_res\"=0";
const char* const kEnsuciarTodo = "UPDATE artics SET \"Stock_Unidades\"=-1, \"Stock_Devolucion\"=-1";
// The index a person adds for the sums: every column they read, in article order,
// so the server reads the index alone (the table's pages marked all-visible by
// VACUUM) and the groups come one after another without a sort.
const char* const kIndiceCubierto =
    "CREATE INDEX piso_sumas ON movstock(\"COD_ARTICULO\", \"DEVOLUCION\", \"COD_CONCEPTO\", \"CANTIDAD_UN\", "
    "\"FECHA\", \"_res\")";

// The person's copy of the three tables the sums read and write, with that index.
// The articles keep every index the program's table has: the write of the stock
// updates a row of that table, and each of its indexes takes the new row (the
// same work on both sides, whatever SQL writes it).
void prepararPiso(bool esGrande) {
  Pg pg(cluster.conninfo);
  const QString piso = esquemaPiso(esGrande), origen = esquemaStock(esGrande);
  pg.exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(piso));
  pg.exec(QStringLiteral("CREATE SCHEMA %1").arg(piso));
  for (const char* t : {"movstock", "conmstk"})
    pg.exec(QStringLiteral("CREATE TABLE %1.%2 AS SELECT * FROM %3.%2").arg(piso, QLatin1String(t), origen));
  pg.exec(QStringLiteral("CREATE TABLE %1.artics (LIKE %2.artics INCLUDING ALL)").arg(piso, origen));
  pg.exec(QStringLiteral("INSERT INTO %1.artics SELECT * FROM %2.artics").arg(piso, origen));
  pg.exec(QStringLiteral("SET search_path=%1").arg(piso));
  pg.exec(QString::fromLatin1(kIndiceCubierto));
  pg.exec(QStringLiteral("VACUUM ANALYZE"));
}

// A connection to the person's copy, planned with the page costs the program's
// sums run under (a page read out of order costs little more than one in order,
// as on an SSD): with the server's defaults the planner reads the table with a
// hash on both sides and the covering index is never used.
std::unique_ptr<Pg> pgPiso(bool esGrande) {
  auto pg = std::make_unique<Pg>(enEsquema(esquemaPiso(esGrande)));
  pg->exec(QStringLiteral("SET random_page_cost = 1.1"));
  return pg;
}

void BM_ReprocesoGeneralStock(benchmark::State& state) {
  const bool esGrande = state.range(0) != 0;
  Pg lado(enEsquema(esquemaStock(esGrande)));
  alServidor(esquemaStock(esGrande));
  Thread t;
  for (auto _ : state) {
    state.PauseTiming();
    lado.exec(QString::fromLatin1(kEnsuciarTodo));
    state.ResumeTiming();
    if (!ReprocesoGeneralStock(t, false).ok) {
      state.SkipWithError("falló el reproceso");
      break;
    }
  }
}

void sumarTodoSql(Pg& pg) {
  pg.exec(QStringLiteral("BEGIN"));
  pg.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS sumas(k bigint PRIMARY KEY, u bigint NOT NULL, d bigint NOT NULL)"));
  pg.exec(QStringLiteral("TRUNCATE sumas"));
  pg.exec(sumasSql());
  pg.exec(QString::fromLatin1(kEscribeTodo));
  pg.exec(QStringLiteral("COMMIT"));
}

void BM_ReprocesoGeneralStock_Cubierto(benchmark::State& state) {
  const auto piso = pgPiso(state.range(0) != 0);
  Pg& pg = *piso;
  for (auto _ : state) {
    state.PauseTiming();
    pg.exec(QString::fromLatin1(kEnsuciarTodo));
    state.ResumeTiming();
    sumarTodoSql(pg);
  }
}

// The program's reprocess must leave what the plain SQL computes, else the ratio
// compares different work.
void comprobarReproceso(bool esGrande) {
  Pg pg(enEsquema(esquemaStock(esGrande)));
  pg.exec(QString::fromLatin1(kEnsuciarTodo));
  alServidor(esquemaStock(esGrande));
  {
    Thread t;
    if (!ReprocesoGeneralStock(t, false).ok) {
      std::fprintf(stderr, "el reproceso no corre en el servidor: se omite\n");
      return;
    }
  }
  pg.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS sumas(k bigint PRIMARY KEY, u bigint NOT NULL, d bigint NOT NULL)"));
  pg.exec(sumasSql());
  const QString distintos = pg.value(QStringLiteral(
      "SELECT count(*) FROM artics a LEFT JOIN sumas s ON s.k=a.\"Cod_Articulo\" WHERE a.\"_res\"=0 AND "
      "(a.\"Stock_Unidades\"<>coalesce(s.u,0) OR a.\"Stock_Devolucion\"<>coalesce(s.d,0))"));
  if (distintos != QLatin1String("0"))
    qFatal("el reproceso en el servidor no deja el stock del SQL plano (%s artículos distintos)", qPrintable(distintos));
}

// The stock at a date: the middle of the two years of movements.
long long fechaMedia() { return 80500; }

void BM_StockAFecha(benchmark::State& state) {
  alServidor(esquemaStock(state.range(0) != 0));
  Thread t;
  StockAFecha calculo(t);  // as the listing's window keeps it between runs
  QHash<long long, long long> unidades;
  QString error;
  // Its tables opened and read once before the clock runs, as the baseline's
  // connection is.
  if (calculo.calcular(fechaMedia(), unidades, &error) != store::Err::Ok) state.SkipWithError(qPrintable(error));
  for (auto _ : state)
    if (calculo.calcular(fechaMedia(), unidades, &error) != store::Err::Ok) {
      state.SkipWithError(qPrintable(error));
      break;
    }
  state.counters["articulos"] = double(unidades.size());
}

// What a person writes for the stock of every article at a date: the signed sum by
// article, returns left out.
QString stockAFechaSql() {
  return QStringLiteral("SELECT m.\"COD_ARTICULO\", sum(%1) FROM movstock m WHERE m.\"_res\"=0 AND m.\"FECHA\"<=$1 "
                        "AND m.\"DEVOLUCION\"<>1 GROUP BY m.\"COD_ARTICULO\"")
      .arg(QLatin1String(kSigno));
}

void BM_StockAFecha_Cubierto(benchmark::State& state) {
  const auto piso = pgPiso(state.range(0) != 0);
  Pg& pg = *piso;
  const QByteArray sql = stockAFechaSql().toUtf8();
  QHash<long long, long long> unidades;
  auto sumar = [&] {
    unidades.clear();
    PGresult* r = pg.run(sql.constData(), {num(fechaMedia())});
    for (int i = 0; i < PQntuples(r); ++i)
      if (const long long u = std::atoll(PQgetvalue(r, i, 1))) unidades.insert(std::atoll(PQgetvalue(r, i, 0)), u);
    PQclear(r);
  };
  sumar();
  for (auto _ : state) sumar();
  state.counters["articulos"] = double(unidades.size());
}

// ---- posting one line ------------------------------------------------------------

void BM_PostingLinea(benchmark::State& state) {
  alServidor(esquemaStock(true));
  Thread t;
  const char* tablas[] = {"DetalleRemitoMovStock", "MovimientosStock", "Articulos", "RemitosMovStock",
                          "ConceptosMovStock"};
  for (const char* l : tablas)
    if (t.access(QString::fromLatin1(l)).Open() != TableResult::Ok) qFatal("cannot open %s", l);
  TableManager& m = t.access(u"DetalleRemitoMovStock");
  std::mt19937 rng(2);
  for (auto _ : state) {
    // The line form reserves the number when it opens.
    if (m.PrimeRecord() != TableResult::Ok) qFatal("cannot number a line");
    m.buffer().set(u"Cod_RemitoMovStk", (long long)grande.remitoAbierto);
    m.buffer().set(u"COD_CONCEPTO", 2);
    m.buffer().set(u"COD_ARTICULO", (long long)(1 + rng() % grande.articulos));
    m.buffer().set(u"CANTIDAD_UN", Decimal(3));
    if (!StockPosting(t).GrabarLinea({m.buffer(), true, 1}).ok) {
      state.SkipWithError("falló la grabación");
      m.CancelAutoIncrement();
      break;
    }
    m.CancelAutoIncrement();  // the reserved number is now the stored line
  }
  for (const char* l : tablas) t.access(QString::fromLatin1(l)).Close();
}

// The sums of one article, for the posting's recompute.
QString sumaArticuloSql() {
  return QStringLiteral("SELECT coalesce(sum(CASE WHEN m.\"DEVOLUCION\"=1 THEN 0 ELSE %1 END),0), "
                        "coalesce(sum(CASE WHEN m.\"DEVOLUCION\"=1 THEN %1 ELSE 0 END),0) "
                        "FROM movstock m WHERE m.\"COD_ARTICULO\"=$1 AND m.\"_res\"=0")
      .arg(QLatin1String(kSigno));
}

// The same rows written by hand, in one transaction: the line's number reserved
// (committed at once, as the form does when it opens), the note, concept and
// article read, the line completed, its movement numbered and inserted, the
// article's stock summed and written.
void BM_PostingLinea_SQL(benchmark::State& state) {
  Pg pg(enEsquema(esquemaStock(true)));
  const QByteArray suma = sumaArticuloSql().toUtf8();
  std::mt19937 rng(2);
  for (auto _ : state) {
    const long long art = 1 + rng() % grande.articulos, rem = grande.remitoAbierto;
    const long long linea = pg.runInt(
        "INSERT INTO detrmstk(\"COD_DETALLEREMMOVSTK\", \"Cod_RemitoMovStk\", \"_res\") "
        "VALUES((SELECT coalesce(max(\"COD_DETALLEREMMOVSTK\"),0)+1 FROM detrmstk), $1, 1) RETURNING \"_pos\"",
        {num(rem)});
    pg.exec(QStringLiteral("BEGIN"));
    const long long fecha =
        pg.runInt("SELECT \"Fecha\" FROM remimstk WHERE \"Cod_RemitoMovStk\"=$1 AND \"_res\"=0", {num(rem)});
    benchmark::DoNotOptimize(
        pg.runInt("SELECT \"REMITOCERRADO\" FROM remimstk WHERE \"Cod_RemitoMovStk\"=$1 AND \"_res\"=0", {num(rem)}));
    benchmark::DoNotOptimize(
        pg.runInt("SELECT \"NIVELACCESO\" FROM conmstk WHERE \"Cod_Concepto\"=2 AND \"_res\"=0", {}));
    const long long costo =
        pg.runInt("SELECT \"PrecioCosto\" FROM artics WHERE \"Cod_Articulo\"=$1 AND \"_res\"=0", {num(art)});
    PQclear(pg.run("UPDATE detrmstk SET \"COD_ARTICULO\"=$2, \"COD_CONCEPTO\"=2, \"CANTIDAD_UN\"=300, "
                   "\"PRECIOCOSTO\"=$3, \"COSTOTOTAL\"=$4, \"_ver\"=\"_ver\"+1, \"_res\"=0 WHERE \"_pos\"=$1",
                   {num(linea), num(art), num(costo), num(costo * 3 / 10)}));
    const long long mov = pg.runInt(
        "INSERT INTO movstock(\"COD_MOVSTOCK\", \"COD_ARTICULO\", \"COD_CONCEPTO\", \"FECHA\", \"CANTIDAD_UN\", "
        "\"DISABLE\", \"PRECIOCOSTO\", \"COD_REMITOMOVSTK\") VALUES((SELECT coalesce(max(\"COD_MOVSTOCK\"),0)+1 "
        "FROM movstock), $1, 2, $2, 300, 1, $3, $4) RETURNING \"COD_MOVSTOCK\"",
        {num(art), num(fecha), num(costo), num(rem)});
    PQclear(pg.run("UPDATE detrmstk SET \"COD_MOVSTOCK\"=$2, \"_ver\"=\"_ver\"+1 WHERE \"_pos\"=$1",
                   {num(linea), num(mov)}));
    PGresult* r = pg.run(suma.constData(), {num(art)});
    const QByteArray u = PQgetvalue(r, 0, 0), d = PQgetvalue(r, 0, 1);
    PQclear(r);
    PQclear(pg.run("UPDATE artics SET \"Stock_Unidades\"=$1, \"Stock_Devolucion\"=$2 WHERE \"Cod_Articulo\"=$3 "
                   "AND \"_res\"=0",
                   {u, d, num(art)}));
    pg.exec(QStringLiteral("COMMIT"));
  }
}

// ---- the backup ------------------------------------------------------------------

// The program's backup of a data set on the server: every table of its schema, as
// one snapshot, into the archive of SQLite files and settings. Five repetitions on
// the hundredth; the large set once each side, when asked for.
void BM_Respaldo(benchmark::State& state) {
  alServidor(esquemaStock(state.range(0) != 0));
  const QString datos = trabajo->filePath(QStringLiteral("datos"));
  QDir().mkpath(datos);
  store::setDataFolder(datos);
  qint64 bytes = 0;
  for (auto _ : state) {
    QTemporaryDir destino(trabajo->filePath(QStringLiteral("respaldo-XXXXXX")));
    const ResultadoRespaldo r = GeneraRespaldo({datos, destino.path(), QStringLiteral("bench"), Clock::now()});
    if (!r.ok) {
      state.SkipWithError(qPrintable(r.mensaje));
      break;
    }
    bytes = QFileInfo(r.archive).size();
  }
  store::setDataFolder({});
  state.counters["MB"] = double(bytes) / (1 << 20);
}

// What a person runs for the same tables: pg_dump of the schema, in its own
// compressed archive format (zlib at its default level, as zip's).
QString pgDump() {
  QStringList bins = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  std::sort(bins.begin(), bins.end(), [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
  for (const QString& v : bins) {
    const QString p = QStringLiteral("/usr/lib/postgresql/%1/bin/pg_dump").arg(v);
    if (QFileInfo(p).isExecutable()) return p;
  }
  return QStringLiteral("pg_dump");
}

// Arg(1) of the second kind: its archive uncompressed (-Z0), which splits pg_dump's
// time into reading the tables and compressing them.
void BM_Respaldo_PgDump(benchmark::State& state) {
  qint64 bytes = 0;
  const QString programa = pgDump();
  const bool sinCompresion = state.range(1) != 0;
  for (auto _ : state) {
    QTemporaryDir destino(trabajo->filePath(QStringLiteral("pgdump-XXXXXX")));
    const QString archivo = destino.filePath(QStringLiteral("respaldo.dump"));
    QProcess p;
    QStringList args{QStringLiteral("-Fc"), QStringLiteral("-n"), esquemaStock(state.range(0) != 0), QStringLiteral("-f"),
                     archivo, QStringLiteral("-d"), cluster.conninfo};
    if (sinCompresion) args << QStringLiteral("-Z0");
    p.start(programa, args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
      state.SkipWithError(p.readAllStandardError().constData());
      break;
    }
    bytes = QFileInfo(archivo).size();
  }
  state.counters["MB"] = double(bytes) / (1 << 20);
}

// ---- plans -----------------------------------------------------------------------

void planes(bench::RatioReporter& r) {
  for (long long n : {1000LL, 100000LL}) {
    Pg pg(enEsquema(esquemaCatalogo(n)));
    const std::string s = "/" + std::to_string(n);
    for (bool desc : {false, true}) {
      const QString nombre = desc ? QStringLiteral("BM_Paginas_Descripcion_SQL") : QStringLiteral("BM_Paginas_Codigo_SQL");
      // A page in the middle of the list.
      const QString medio = pg.value(QStringLiteral("SELECT %1 FROM %2 ORDER BY 1 OFFSET %3 LIMIT 1")
                                         .arg(desc ? QStringLiteral("\"Descripcion~es\"::text") : QStringLiteral("\"Cod_Articulo\""),
                                              tabla("Articulos"))
                                         .arg(n / 2));
      const QStringList cursor{u'\'' + medio + u'\'' + (desc ? QStringLiteral("::bytea") : QString()), QStringLiteral("0")};
      r.plan(nombre.toStdString() + s, pg.plan(paginaSql(desc, true), cursor));
      if (desc) r.plan("BM_Paginas_UnoPorCiento_SQL" + s, pg.plan(paginaSql(true, true, true), cursor));
    }
  }
  for (bool esGrande : {false, true}) {
    const auto piso = pgPiso(esGrande);
    Pg& pg = *piso;
    const std::string s = esGrande ? "/1" : "/0";
    pg.exec(QStringLiteral("BEGIN"));
    pg.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS sumas(k bigint PRIMARY KEY, u bigint NOT NULL, d bigint NOT NULL)"));
    r.plan("BM_ReprocesoGeneralStock_Cubierto" + s, pg.plan(sumasSql()));
    r.plan("BM_ReprocesoGeneralStock_Cubierto" + s, pg.plan(QString::fromLatin1(kEscribeTodo)));
    pg.exec(QStringLiteral("ROLLBACK"));
    r.plan("BM_StockAFecha_Cubierto" + s, pg.plan(stockAFechaSql(), {QString::number(fechaMedia())}));
  }
  Pg pg(enEsquema(esquemaStock(true)));
  r.plan("BM_PostingLinea_SQL", pg.plan(sumaArticuloSql(), {QStringLiteral("1")}));
}

// The program's own plans of the sums, as the server ran them: auto_explain (with
// ANALYZE and BUFFERS) on for the sessions of one untimed run of each sum, read
// back from the server's log. Only the statements that add movements up are kept.
void planesDelPrograma(bench::RatioReporter& r) {
  QFile nombre(cluster.state + QStringLiteral("/cluster"));
  if (!nombre.open(QIODevice::ReadOnly)) return;
  QFile log(QString::fromUtf8(nombre.readAll()).trimmed() + QStringLiteral("/server.log"));
  if (!log.open(QIODevice::ReadOnly)) return;
  Pg admin(cluster.conninfo);
  auto registrar = [&](bool encendido) {
    if (encendido) {
      admin.exec(QStringLiteral("LOAD 'auto_explain'"));
      for (const char* s : {"session_preload_libraries = 'auto_explain'", "auto_explain.log_min_duration = 0",
                            "auto_explain.log_analyze = on", "auto_explain.log_buffers = on"})
        admin.exec(QStringLiteral("ALTER SYSTEM SET ") + QLatin1String(s));
    } else {
      for (const char* s : {"session_preload_libraries", "auto_explain.log_min_duration", "auto_explain.log_analyze",
                            "auto_explain.log_buffers"})
        admin.exec(QStringLiteral("ALTER SYSTEM RESET ") + QLatin1String(s));
    }
    admin.exec(QStringLiteral("SELECT pg_reload_conf()"));
  };
  // The log's entries from here on: "duration: ... plan:" and its lines, indented.
  auto leer = [&](const std::string& bench) {
    QElapsedTimer espera;  // the server writes its log a moment after the answer
    espera.start();
    while (espera.elapsed() < 300) QCoreApplication::processEvents();
    const QStringList lineas = QString::fromUtf8(log.readAll()).split(u'\n');
    std::string plan;
    bool dentro = false, sumas = false;
    auto cerrar = [&] {
      if (dentro && sumas) r.plan(bench, plan);
      plan.clear();
      dentro = sumas = false;
    };
    for (const QString& l : lineas) {
      if (l.contains(QLatin1String("plan:")) && l.contains(QLatin1String("duration:"))) {
        cerrar();
        dentro = true;
        continue;
      }
      if (!dentro) continue;
      if (!l.startsWith(u'\t') && !l.startsWith(u' ')) {
        cerrar();
        continue;
      }
      if (l.contains(QLatin1String("Query Text:"))) {
        sumas = l.contains(QLatin1String("movstock")) && l.contains(QLatin1String("sum("));
        continue;
      }
      plan += "\n      " + (l.startsWith(u'\t') ? l.mid(1) : l).toStdString();
    }
    cerrar();
  };
  for (bool esGrande : {false, true}) {
    const std::string s = esGrande ? "/1" : "/0";
    Pg lado(enEsquema(esquemaStock(esGrande)));
    lado.exec(QString::fromLatin1(kEnsuciarTodo));
    registrar(true);
    log.readAll();
    {
      alServidor(esquemaStock(esGrande));
      Thread t;
      if (!ReprocesoGeneralStock(t, false).ok) std::fprintf(stderr, "falló el reproceso\n");
    }
    leer("BM_ReprocesoGeneralStock" + s);
    {
      alServidor(esquemaStock(esGrande));
      Thread t;
      QHash<long long, long long> unidades;
      QString error;
      if (CalculaStockAFecha(t, fechaMedia(), unidades, &error) != store::Err::Ok)
        std::fprintf(stderr, "%s\n", qPrintable(error));
    }
    leer("BM_StockAFecha" + s);
    registrar(false);
  }
}

// Whether the window's filter reaches the server: the active box ticked, the first
// page read without a message.
bool filtroEnServidor() {
  alServidor(esquemaCatalogo(1000));
  bool fallo = false;
  setMessageHandler([&fallo](const QString& text, const QString&, const QString&, const QString& buttons, long def) -> long {
    std::fprintf(stderr, "mensaje: %s\n", qPrintable(text));
    fallo = true;
    return defaultAnswer(buttons, def);
  });
  Thread t;
  bool ok = false;
  {
    auto w = abrirVentana(t, false);
    w->browser()->setFilter("Filtro_1", QStringLiteral("ART:Inactivo = 0"));
    w->browser()->home();
    ok = !fallo && w->browser()->rowCount() == kPage;
    if (w->Cleanup() != WindowResult::Ok) std::abort();
  }
  bench::printMessages();
  return ok;
}

}  // namespace

// Timed by the clock: most of the work is the server's, in another process (both
// pinned to the same cores by the caller).
#define PAGINAS(fn) \
  BENCHMARK(fn)->Arg(1000)->Arg(100000)->Repetitions(5)->Unit(benchmark::kMicrosecond)->UseRealTime()
PAGINAS(BM_Paginas_Codigo);
PAGINAS(BM_Paginas_Codigo_SQL);
PAGINAS(BM_Paginas_Descripcion);
PAGINAS(BM_Paginas_Descripcion_SQL);
PAGINAS(BM_Paginas_UnoPorCiento);
PAGINAS(BM_Paginas_UnoPorCiento_SQL);
#define SUMAS(fn) BENCHMARK(fn)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5)->UseRealTime()
SUMAS(BM_ReprocesoGeneralStock);
SUMAS(BM_ReprocesoGeneralStock_Cubierto);
SUMAS(BM_StockAFecha);
SUMAS(BM_StockAFecha_Cubierto);
BENCHMARK(BM_PostingLinea)->Unit(benchmark::kMicrosecond)->Repetitions(15)->UseRealTime();
BENCHMARK(BM_PostingLinea_SQL)->Unit(benchmark::kMicrosecond)->Repetitions(15)->UseRealTime();
BENCHMARK(BM_Respaldo)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_Respaldo_PgDump)->Args({0, 0})->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime();

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Line by line even into a file: a long run shows where it is.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  bench::printMessages();
  Globals::instance().COD_USUARIO_LOGUEADO = 1;
  Globals::instance().NIVEL_ACCESO_USUARIO = 9;
  QTemporaryDir dir;
  trabajo = &dir;
  // The SQLite folders first (kept between runs), then the server.
  grande = benchdata::carpetaStock(benchdata::articulosPedidos(), benchdata::movimientosPedidos());
  chica = benchdata::carpetaStock(std::max(1UL, grande.articulos / 100), grande.movimientos / 100);
  const QString catalogoChico = carpetaCatalogo(1000), catalogoGrande = carpetaCatalogo(100000);
  cluster.start();
  std::fprintf(stderr, "servidor: %s\n", qPrintable(cluster.conninfo));
  cargar(esquemaCatalogo(1000), catalogoChico, {"Articulos", "Rubros", "SubRubros", "Familias", "Marcas"});
  cargar(esquemaCatalogo(100000), catalogoGrande, {"Articulos", "Rubros", "SubRubros", "Familias", "Marcas"});
  for (bool esGrande : {false, true}) {
    // The person's copy is made again whenever the program's tables are.
    if (cargar(esquemaStock(esGrande), esGrande ? grande.ruta : chica.ruta,
               {kTablasStock[0], kTablasStock[1], kTablasStock[2], kTablasStock[3], kTablasStock[4]}))
      prepararPiso(esGrande);
    comprobarReproceso(esGrande);
  }
  conFiltro = filtroEnServidor();
  if (!conFiltro)
    std::printf("El filtro de activos no llega al servidor: las veinte páginas se leen sin filtro, en ambos lados.\n");
  // The backup of the large set, untimed by default (see BM_Respaldo): one run of
  // each side when asked for.
  if (!qEnvironmentVariableIsEmpty("TALOMIR_BENCH_RESPALDO_GRANDE")) {
    benchmark::RegisterBenchmark("BM_Respaldo", BM_Respaldo)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
    benchmark::RegisterBenchmark("BM_Respaldo_PgDump", BM_Respaldo_PgDump)
        ->Args({1, 0})
        ->Args({1, 1})
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseRealTime();
  }
  bench::interleaveByDefault(argc, argv);
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter r;
  planes(r);
  planesDelPrograma(r);
  benchmark::RunSpecifiedBenchmarks(&r);
  std::printf("\nCocientes en el servidor (tiempo / tiempo del SQL plano en el mismo servidor), uno por repeticion; "
              "%lu articulos y %lld movimientos (/1), la centesima parte (/0):\n",
              grande.articulos, grande.movimientos);
  for (const char* fn : {"BM_Paginas_Descripcion", "BM_Paginas_Codigo", "BM_Paginas_UnoPorCiento"}) {
    const std::string n = fn;
    for (const char* size : {"/1000", "/100000"})
      r.ratio(n + size, n + "_SQL" + size, (n + size + " / SQL plano").c_str(), 1.5);
    r.growth(n + "/100000", n + "/1000", n + "_SQL/100000", n + "_SQL/1000",
             (n + ": 100.000 / 1.000 sobre el del SQL plano").c_str(), 1.0);
  }
  for (const char* n : {"/0", "/1"}) {
    r.ratio(std::string("BM_ReprocesoGeneralStock") + n, std::string("BM_ReprocesoGeneralStock_Cubierto") + n,
            (std::string("ReprocesoGeneralStock") + n + " / SQL con indice cubriente").c_str(), 1.2);
    r.ratio(std::string("BM_StockAFecha") + n, std::string("BM_StockAFecha_Cubierto") + n,
            (std::string("StockAFecha") + n + " / SQL con indice cubriente").c_str(), 1.2);
  }
  r.growth("BM_ReprocesoGeneralStock/1", "BM_ReprocesoGeneralStock/0", "BM_ReprocesoGeneralStock_Cubierto/1",
           "BM_ReprocesoGeneralStock_Cubierto/0", "ReprocesoGeneralStock: crecimiento / el del SQL", 1.2);
  r.ratio("BM_PostingLinea", "BM_PostingLinea_SQL", "Grabar una linea / SQL plano", 1.1);
  r.ratio("BM_Respaldo/0", "BM_Respaldo_PgDump/0/0", "Respaldo/0 / pg_dump -Fc de las mismas tablas", 1.2);
  // Printed only when the large set was timed.
  r.ratio("BM_Respaldo/1", "BM_Respaldo_PgDump/1/0", "Respaldo/1 / pg_dump -Fc de las mismas tablas", 1.2);
  r.ratio("BM_Respaldo_PgDump/1/1", "BM_Respaldo_PgDump/1/0", "pg_dump -Z0 / pg_dump -Fc: su lectura sin comprimir", 0);
  std::fflush(stdout);
  benchmark::Shutdown();
  QDir::setCurrent(QDir::tempPath());
  store::useServer({});
  cluster.stop();
  return 0;
}
