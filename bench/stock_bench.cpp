// The stock road against the plain SQL a person writes for the same result, on
// the same files: ProcesoStock of one article, ReprocesoGeneralStock (on the large
// folder and on one with a hundredth of its data, with the growth of each; against
// the straight read and against the covering index a person adds), and
// posting one line (on the large folder and on an empty one). Ratios are printed
// after the runs, each with the query plan of its baseline.
// Sizes: TALOMIR_BENCH_ARTICULOS, TALOMIR_BENCH_MOVIMIENTOS (default 100,000 and
// 2,000,000); the generated folders are kept under TALOMIR_BENCH_DIR.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>

#include "data/Globals.h"
#include "data/Thread.h"
#include "platform/runtime/Decimal.h"
#include "platform/runtime/Message.h"
#include "platform/store/Store.h"
#include "rules/stock/ProcesoStock.h"
#include "rules/stock/ReprocesoGeneralStock.h"
#include "rules/stock/StockPosting.h"
#include "support/Plan.h"
#include "support/Ratios.h"
#include "support/StockData.h"

using namespace talomir;

namespace {

benchdata::CarpetaStock grande, chica, vacia;

// One raw connection on the articles file with the other files attached for good,
// as plain SQL would do the work.
struct Sql {
  explicit Sql(const QString& carpeta, bool conLineas = false) {
    QDir::setCurrent(carpeta);
    QString error;
    if (store::openConnection(store::resolveFileName(QStringLiteral("Artics.tps")), false, false, c, &error) !=
        store::Err::Ok)
      qFatal("%s", qPrintable(error));
    auto adjuntar = [&](const char* archivo, const char* esquema) {
      bench::ejecutar(*c, QStringLiteral("ATTACH DATABASE '%1' AS %2")
                  .arg(store::resolveFileName(QString::fromLatin1(archivo)), QString::fromLatin1(esquema)));
    };
    adjuntar("MovStock.tps", "m");
    adjuntar("ConMStk.tps", "c");
    if (conLineas) {
      adjuntar("DetRMstk.tps", "d");
      adjuntar("RemiMStk.tps", "r");
    }
  }
  void ejecutar(const char* sql) {
    if (c->exec(QString::fromLatin1(sql)) != SQLITE_OK) qFatal("%s: %s", sql, qPrintable(c->errorMessage()));
  }
  std::unique_ptr<store::Connection> c;
};

// The plain SQL a person writes for an article's stock: "S" concepts subtract,
// any other (or a code with no concept) adds; returns go to their own column.
const char* const kSigno =
    "CASE WHEN m.COD_CONCEPTO IN (SELECT Cod_Concepto FROM c.ConceptosMovStock WHERE TipoConcepto='S' AND _res=0) "
    "THEN -m.CANTIDAD_UN ELSE m.CANTIDAD_UN END";

QString sumaArticuloSql() {
  return QStringLiteral("SELECT coalesce(sum(CASE WHEN m.DEVOLUCION=1 THEN 0 ELSE %1 END),0), "
                        "coalesce(sum(CASE WHEN m.DEVOLUCION=1 THEN %1 ELSE 0 END),0) "
                        "FROM m.MovimientosStock m WHERE m.COD_ARTICULO=?1 AND m._res=0")
      .arg(QLatin1String(kSigno));
}

const char* const kEscribeStock =
    "UPDATE main.Articulos SET Stock_Unidades=?1, Stock_Devolucion=?2 WHERE Cod_Articulo=?3 AND _res=0";

void recalcularSql(Sql& s, long long art) {
  long long u = 0, d = 0;
  {
    store::Stmt q = s.c->prepare(sumaArticuloSql());
    q.bind(1, art);
    if (q.step() == SQLITE_ROW) {
      u = q.colInt(0);
      d = q.colInt(1);
    }
  }
  store::Stmt w = s.c->prepare(QString::fromLatin1(kEscribeStock));
  w.bind(1, u);
  w.bind(2, d);
  w.bind(3, art);
  if (w.step() != SQLITE_DONE) qFatal("no se escribió el stock");
}

// The whole stock by plain SQL: every movement read once, straight through the
// table (they are stored in time order: by the article index each would cost a
// random page), and added into its article's row of a small keyed table (grouping
// them instead sorts the millions of movements first: about twice the time), then
// every article written.
QString sumasSql() {
  return QStringLiteral("INSERT INTO temp.sumas SELECT m.COD_ARTICULO, "
                        "CASE WHEN m.DEVOLUCION=1 THEN 0 ELSE %1 END, CASE WHEN m.DEVOLUCION=1 THEN %1 ELSE 0 END "
                        "FROM m.MovimientosStock m NOT INDEXED WHERE m._res=0 "
                        "ON CONFLICT(k) DO UPDATE SET u=u+excluded.u, d=d+excluded.d")
      .arg(QLatin1String(kSigno));
}
// The floor: the same sums from an index holding every column they read, in
// article order (the one a person adds for them): the groups come one after
// another, without a sort and without a look at the table.
const char* const kIndiceCubierto =
    "CREATE INDEX IF NOT EXISTS m.piso_sumas ON MovimientosStock(COD_ARTICULO, DEVOLUCION, COD_CONCEPTO, "
    "CANTIDAD_UN, FECHA, _res)";
// The floor's index stands in the file only while its own case runs: SQLite
// takes the smallest index that covers a statement, so the program's sums would
// read it too and the ratio would set that index against itself.
struct IndicePiso {
  explicit IndicePiso(Sql& s) : sql(s) { sql.ejecutar(kIndiceCubierto); }
  ~IndicePiso() { sql.ejecutar("DROP INDEX IF EXISTS m.piso_sumas"); }
  Sql& sql;
};
QString sumasCubiertoSql() {
  return QStringLiteral("INSERT INTO temp.sumas SELECT m.COD_ARTICULO, "
                        "sum(CASE WHEN m.DEVOLUCION=1 THEN 0 ELSE %1 END), sum(CASE WHEN m.DEVOLUCION=1 THEN %1 ELSE 0 END) "
                        "FROM m.MovimientosStock m INDEXED BY piso_sumas WHERE m._res=0 GROUP BY m.COD_ARTICULO")
      .arg(QLatin1String(kSigno));
}
const char* const kEscribeTodo =
    "UPDATE main.Articulos SET Stock_Unidades=coalesce((SELECT u FROM temp.sumas WHERE k=Cod_Articulo),0), "
    "Stock_Devolucion=coalesce((SELECT d FROM temp.sumas WHERE k=Cod_Articulo),0) WHERE _res=0";

void sumarTodoSql(Sql& s) {
  s.ejecutar("CREATE TEMP TABLE IF NOT EXISTS sumas(k INTEGER PRIMARY KEY, u INTEGER NOT NULL, d INTEGER NOT NULL)");
  s.ejecutar("DELETE FROM temp.sumas");
  s.ejecutar(sumasSql().toUtf8().constData());
}

// ---- ProcesoStock ---------------------------------------------------------------

// Leaves the article's stored stock stale (timing paused), so every recomputation
// really writes, in both versions.
void ensuciar(benchmark::State& state, store::Connection& c, long long art) {
  state.PauseTiming();
  store::Stmt s = c.prepare(QStringLiteral("UPDATE main.Articulos SET Stock_Unidades=-1 WHERE Cod_Articulo=?1"));
  s.bind(1, art);
  if (s.step() != SQLITE_DONE) qFatal("no se ensució el stock");
  state.ResumeTiming();
}

void BM_ProcesoStock(benchmark::State& state) {
  Sql lado(grande.ruta);
  Thread t;
  // The note's form holds the tables open while its lines are posted.
  for (const char* l : {"Articulos", "MovimientosStock", "ConceptosMovStock"})
    if (t.access(QString::fromLatin1(l)).Open() != TableResult::Ok) qFatal("cannot open %s", l);
  std::mt19937 rng(1);
  for (auto _ : state) {
    const unsigned long art = 1 + rng() % grande.articulos;
    ensuciar(state, *lado.c, art);
    ResultadoStock r = ProcesoStock(t, art, false);
    if (!r.ok) state.SkipWithError(qPrintable(r.mensaje));
  }
  for (const char* l : {"Articulos", "MovimientosStock", "ConceptosMovStock"}) t.access(QString::fromLatin1(l)).Close();
}

void BM_ProcesoStock_SQL(benchmark::State& state) {
  Sql s(grande.ruta);
  std::mt19937 rng(1);
  for (auto _ : state) {
    const long long art = 1 + rng() % grande.articulos;
    ensuciar(state, *s.c, art);
    s.ejecutar("BEGIN");  // the write lock of the articles file only
    recalcularSql(s, art);
    s.ejecutar("COMMIT");
  }
}

// ---- ReprocesoGeneralStock -----------------------------------------------------------

// Every article's stored stock made stale (timing paused), so each reprocess really
// writes every row, in both versions.
void ensuciarTodo(benchmark::State& state, store::Connection& c) {
  state.PauseTiming();
  if (c.exec(QStringLiteral("UPDATE main.Articulos SET Stock_Unidades=-1, Stock_Devolucion=-1")) != SQLITE_OK)
    qFatal("%s", qPrintable(c.errorMessage()));
  state.ResumeTiming();
}

// On the large folder (argument 1) or on the small one (0): a hundredth of its
// articles and movements, to show how the time grows with the data.
const benchdata::CarpetaStock& carpetaDe(const benchmark::State& state) { return state.range(0) ? grande : chica; }

void BM_ReprocesoGeneralStock(benchmark::State& state) {
  const benchdata::CarpetaStock& carpeta = carpetaDe(state);
  Sql lado(carpeta.ruta);
  QDir::setCurrent(carpeta.ruta);
  Thread t;
  for (auto _ : state) {
    ensuciarTodo(state, *lado.c);
    if (!ReprocesoGeneralStock(t, false).ok) state.SkipWithError("falló el reproceso");
  }
}

void BM_ReprocesoGeneralStock_SQL(benchmark::State& state) {
  const benchdata::CarpetaStock& carpeta = carpetaDe(state);
  Sql s(carpeta.ruta);
  for (auto _ : state) {
    ensuciarTodo(state, *s.c);
    s.ejecutar("BEGIN IMMEDIATE");
    sumarTodoSql(s);
    s.ejecutar(kEscribeTodo);
    s.ejecutar("COMMIT");
  }
}

void BM_ReprocesoGeneralStock_Cubierto(benchmark::State& state) {
  const benchdata::CarpetaStock& carpeta = carpetaDe(state);
  Sql s(carpeta.ruta);
  IndicePiso piso(s);
  s.ejecutar("CREATE TEMP TABLE IF NOT EXISTS sumas(k INTEGER PRIMARY KEY, u INTEGER NOT NULL, d INTEGER NOT NULL)");
  const QByteArray sumas = sumasCubiertoSql().toUtf8();
  for (auto _ : state) {
    ensuciarTodo(state, *s.c);
    s.ejecutar("BEGIN IMMEDIATE");
    s.ejecutar("DELETE FROM temp.sumas");
    s.ejecutar(sumas.constData());
    s.ejecutar(kEscribeTodo);
    s.ejecutar("COMMIT");
  }
}

// The program's reprocess must leave what the plain SQL computes, else the ratio
// compares different work.
void comprobarReproceso(const benchdata::CarpetaStock& carpeta) {
  Sql s(carpeta.ruta);
  s.ejecutar("UPDATE main.Articulos SET Stock_Unidades=-1, Stock_Devolucion=-1");
  {
    Thread t;
    if (!ReprocesoGeneralStock(t, false).ok) qFatal("falló el reproceso en %s", qPrintable(carpeta.ruta));
  }
  sumarTodoSql(s);
  store::Stmt q = s.c->prepare(QStringLiteral(
      "SELECT count(*) FROM main.Articulos a LEFT JOIN temp.sumas ON k=a.Cod_Articulo WHERE a._res=0 AND "
      "(a.Stock_Unidades IS NOT coalesce(u,0) OR a.Stock_Devolucion IS NOT coalesce(d,0))"));
  if (q.step() != SQLITE_ROW || q.colInt(0) != 0)
    qFatal("el reproceso de %s no deja el stock del SQL plano (%lld artículos distintos)", qPrintable(carpeta.ruta),
           q.colInt(0));
}

// ---- Posting one line -------------------------------------------------------------------

void postear(benchmark::State& state, const benchdata::CarpetaStock& carpeta) {
  QDir::setCurrent(carpeta.ruta);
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
    m.buffer().set(u"Cod_RemitoMovStk", (long long)carpeta.remitoAbierto);
    m.buffer().set(u"COD_CONCEPTO", 2);
    m.buffer().set(u"COD_ARTICULO", (long long)(1 + rng() % carpeta.articulos));
    m.buffer().set(u"CANTIDAD_UN", Decimal(3));
    if (!StockPosting(t).GrabarLinea({m.buffer(), true, 1}).ok) state.SkipWithError("falló la grabación");
    m.CancelAutoIncrement();  // the reserved number is now the stored line
  }
  for (const char* l : tablas) t.access(QString::fromLatin1(l)).Close();
}
void BM_PostingLinea(benchmark::State& state) { postear(state, grande); }
void BM_PostingLinea_Vacia(benchmark::State& state) { postear(state, vacia); }

void BM_PostingLinea_SQL(benchmark::State& state) {
  Sql s(grande.ruta, true);
  std::mt19937 rng(2);
  auto paso = [&](const char* sql, std::initializer_list<long long> valores, long long* primero = nullptr) {
    store::Stmt q = s.c->prepare(QString::fromLatin1(sql));
    int i = 0;
    for (long long v : valores) q.bind(++i, v);
    int rc = q.step();
    if (primero && rc == SQLITE_ROW) *primero = q.colInt(0);
  };
  for (auto _ : state) {
    const long long art = 1 + rng() % grande.articulos, rem = grande.remitoAbierto;
    long long linea = 0, mov = 0, fecha = 0, costo = 0, nivel = 0, cerrado = 0;
    // The number reserved when the form opens.
    paso("INSERT INTO d.DetalleRemitoMovStock(COD_DETALLEREMMOVSTK, Cod_RemitoMovStk, _res) "
         "VALUES((SELECT coalesce(max(COD_DETALLEREMMOVSTK),0)+1 FROM d.DetalleRemitoMovStock), ?1, 1) "
         "RETURNING _pos",
         {rem}, &linea);
    s.ejecutar("BEGIN IMMEDIATE");
    paso("SELECT Fecha, REMITOCERRADO FROM r.RemitosMovStock WHERE Cod_RemitoMovStk=?1 AND _res=0", {rem}, &fecha);
    paso("SELECT REMITOCERRADO FROM r.RemitosMovStock WHERE Cod_RemitoMovStk=?1 AND _res=0", {rem}, &cerrado);
    paso("SELECT NIVELACCESO FROM c.ConceptosMovStock WHERE Cod_Concepto=2 AND _res=0", {}, &nivel);
    paso("SELECT PrecioCosto FROM main.Articulos WHERE Cod_Articulo=?1 AND _res=0", {art}, &costo);
    paso("UPDATE d.DetalleRemitoMovStock SET COD_ARTICULO=?2, COD_CONCEPTO=2, CANTIDAD_UN=300, PRECIOCOSTO=?3, "
         "COSTOTOTAL=?4, _ver=_ver+1, _res=0 WHERE _pos=?1",
         {linea, art, costo, costo * 3 / 10});
    paso("INSERT INTO m.MovimientosStock(COD_MOVSTOCK, COD_ARTICULO, COD_CONCEPTO, FECHA, CANTIDAD_UN, DISABLE, "
         "PRECIOCOSTO, COD_REMITOMOVSTK) VALUES((SELECT coalesce(max(COD_MOVSTOCK),0)+1 FROM m.MovimientosStock), "
         "?1, 2, ?2, 300, 1, ?3, ?4) RETURNING COD_MOVSTOCK",
         {art, fecha, costo, rem}, &mov);
    paso("UPDATE d.DetalleRemitoMovStock SET COD_MOVSTOCK=?2, _ver=_ver+1 WHERE _pos=?1", {linea, mov});
    recalcularSql(s, art);
    s.ejecutar("COMMIT");
  }
}

}  // namespace

// Five repetitions of each, interleaved: every ratio is printed with its five values.
BENCHMARK(BM_ProcesoStock)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_ProcesoStock_SQL)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_ReprocesoGeneralStock)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5);
BENCHMARK(BM_ReprocesoGeneralStock_SQL)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5);
BENCHMARK(BM_ReprocesoGeneralStock_Cubierto)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5);
BENCHMARK(BM_PostingLinea)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_PostingLinea_SQL)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_PostingLinea_Vacia)->Unit(benchmark::kMicrosecond)->Repetitions(5);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  setMessageHandler([](const QString& text, const QString&, const QString&, const QString&, long) -> long {
    std::fprintf(stderr, "mensaje: %s\n", qPrintable(text));
    return 1;
  });
  Globals::instance().COD_USUARIO_LOGUEADO = 1;
  Globals::instance().NIVEL_ACCESO_USUARIO = 9;
  grande = benchdata::carpetaStock(benchdata::articulosPedidos(), benchdata::movimientosPedidos());
  chica = benchdata::carpetaStock(std::max(1UL, grande.articulos / 100), grande.movimientos / 100);
  vacia = benchdata::carpetaStock(1, 0);
  for (const benchdata::CarpetaStock* c : {&chica, &grande}) {
    Sql(c->ruta).ejecutar("DROP INDEX IF EXISTS m.piso_sumas");  // left by an older run
    comprobarReproceso(*c);
  }
  bench::interleaveByDefault(argc, argv);
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporte;
  {
    Sql s(grande.ruta, true);
    s.ejecutar("CREATE TEMP TABLE IF NOT EXISTS sumas(k INTEGER PRIMARY KEY, u INTEGER NOT NULL, d INTEGER NOT NULL)");
    reporte.plan("BM_ProcesoStock_SQL", bench::queryPlan(*s.c, sumaArticuloSql()));
    reporte.plan("BM_PostingLinea_SQL", bench::queryPlan(*s.c, sumaArticuloSql()));
    IndicePiso piso(s);
    for (const char* n : {"BM_ReprocesoGeneralStock_SQL/0", "BM_ReprocesoGeneralStock_SQL/1"}) {
      reporte.plan(n, bench::queryPlan(*s.c, sumasSql()));
      reporte.plan(n, bench::queryPlan(*s.c, QString::fromLatin1(kEscribeTodo)));
    }
    for (const char* n : {"BM_ReprocesoGeneralStock_Cubierto/0", "BM_ReprocesoGeneralStock_Cubierto/1"}) {
      reporte.plan(n, bench::queryPlan(*s.c, sumasCubiertoSql()));
      reporte.plan(n, bench::queryPlan(*s.c, QString::fromLatin1(kEscribeTodo)));
    }
  }
  benchmark::RunSpecifiedBenchmarks(&reporte);
  std::printf("\nCocientes (tiempo / tiempo de referencia), uno por repeticion; %lu articulos y %lld movimientos "
              "(/1), y la centesima parte (/0):\n",
              grande.articulos, grande.movimientos);
  reporte.ratio("BM_ProcesoStock", "BM_ProcesoStock_SQL", "ProcesoStock / SQL plano", 1.5);
  for (const char* n : {"/0", "/1"})
    reporte.ratio(std::string("BM_ReprocesoGeneralStock") + n, std::string("BM_ReprocesoGeneralStock_SQL") + n,
                  (std::string("ReprocesoGeneralStock") + n + " / SQL plano").c_str(), 1.5);
  for (const char* n : {"/0", "/1"})
    reporte.ratio(std::string("BM_ReprocesoGeneralStock") + n, std::string("BM_ReprocesoGeneralStock_Cubierto") + n,
                  (std::string("ReprocesoGeneralStock") + n + " / SQL con indice cubriente").c_str(), 1.2);
  reporte.growth("BM_ReprocesoGeneralStock/1", "BM_ReprocesoGeneralStock/0", "BM_ReprocesoGeneralStock_Cubierto/1",
                 "BM_ReprocesoGeneralStock_Cubierto/0",
                 "ReprocesoGeneralStock: crecimiento / el del SQL con indice cubriente", 1.2);
  reporte.growth("BM_ReprocesoGeneralStock/1", "BM_ReprocesoGeneralStock/0", "BM_ReprocesoGeneralStock_SQL/1",
                 "BM_ReprocesoGeneralStock_SQL/0", "ReprocesoGeneralStock: crecimiento / el del SQL plano", 1.2);
  reporte.ratio("BM_PostingLinea", "BM_PostingLinea_SQL", "Grabar una linea / SQL plano", 1.1);
  reporte.ratio("BM_PostingLinea", "BM_PostingLinea_Vacia", "Grabar una linea: carpeta grande / vacia", 1.5);
  benchmark::Shutdown();
  return 0;
}
