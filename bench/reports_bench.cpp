// The reports against the work they cannot avoid, on generated folders:
//  - the stock at a date of every article (CalculaStockAFecha) against the SQL a
//    person would write for the same sums, straight through the table and from
//    the covering index a person adds for them (the floor), on a small folder
//    (1,000 articles) and on the large one, so the growth of each side is
//    compared too; the baselines' query plans are printed beside the figures;
//  - the movement listing of one article (the whole report, preview closed at
//    once) on the large folder against a folder holding only that article and
//    its movements;
//  - the longest pause of the event loop while each report runs (the valuation
//    pass and the record loop apart): what a user waits for "Cancelar".
// Sizes: TALOMIR_BENCH_ARTICULOS, TALOMIR_BENCH_MOVIMIENTOS (default 100,000 and
// 2,000,000; the small folder keeps the same movements per article); the folders
// are kept under TALOMIR_BENCH_DIR. The sides of each ratio are repeated and
// interleaved; every ratio is printed with its repetitions and median.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "catalogue/ListadoArticulos_Matriz.h"
#include "catalogue/ListadoPreciosConMargen.h"
#include "data/Globals.h"
#include "data/Thread.h"
#include "platform/reports/PreviewLib.h"
#include "platform/reports/ReporteConVistaPrevia.h"
#include "platform/runtime/Message.h"
#include "platform/store/Store.h"
#include "stock/ListadoMovimientoStock.h"
#include "stock/ListadoStockAFecha.h"
#include "support/Generator.h"
#include "support/Plan.h"
#include "support/Ratios.h"
#include "support/StockData.h"

using namespace talomir;

namespace {

struct Carpeta {
  QString ruta;
  long long fecha = 0;  // half way through the movements
  long long articulo = 0;  // the one with most movements
};
Carpeta chica, grande, uno;  // 1,000 articles; the size asked for; one article of the large one

std::unique_ptr<store::Connection> conectar(const QString& carpeta, const char* archivo) {
  QDir::setCurrent(carpeta);
  std::unique_ptr<store::Connection> c;
  QString error;
  if (store::openConnection(store::resolveFileName(QString::fromLatin1(archivo)), false, false, c, &error) !=
      store::Err::Ok)
    qFatal("%s: %s", archivo, qPrintable(error));
  return c;
}

long long uno_(store::Connection& c, const QString& sql) {
  store::Stmt s = c.prepare(sql);
  return s.ok() && s.step() == SQLITE_ROW ? s.colInt(0) : 0;
}

// A generated folder (kept between runs).
Carpeta generada(int articulos, long long movimientos) {
  const QString base = qEnvironmentVariable("TALOMIR_BENCH_DIR", QDir::tempPath());
  bench::GeneratorOptions o;
  o.articles = articulos;
  o.movements = movimientos;
  o.notes = 0;
  Carpeta c;
  c.ruta = base + QStringLiteral("/talomir_reportes_%1_%2").arg(o.articles).arg(o.movements);
  QDir().mkpath(c.ruta);
  QFile marca(c.ruta + QStringLiteral("/generado.txt"));
  if (!marca.exists()) {
    const bench::GeneratedFolder g = bench::generateDataFolder(c.ruta, o);
    marca.open(QIODevice::WriteOnly);
    marca.write(QByteArray::number(qulonglong(g.busiestArticle)));
    marca.close();
    c.articulo = g.busiestArticle;
  } else {
    marca.open(QIODevice::ReadOnly);
    c.articulo = marca.readAll().toLongLong();
  }
  auto mov = conectar(c.ruta, "MovStock.tps");
  c.fecha = (uno_(*mov, QStringLiteral("SELECT min(FECHA) FROM MovimientosStock")) +
             uno_(*mov, QStringLiteral("SELECT max(FECHA) FROM MovimientosStock"))) / 2;
  return c;
}

// A folder with only the listed article of `desde`, its movements and the concepts.
Carpeta unArticulo(const Carpeta& desde) {
  Carpeta c = desde;
  c.ruta = desde.ruta + QStringLiteral("_uno");
  QDir(c.ruta).removeRecursively();
  QDir().mkpath(c.ruta);
  struct Copia {
    const char* label;
    const char* archivo;
    const char* donde;
  };
  const Copia copias[] = {{"Articulos", "Artics.tps", "Cod_Articulo=%1"},
                          {"MovimientosStock", "MovStock.tps", "COD_ARTICULO=%1"},
                          {"ConceptosMovStock", "ConMStk.tps", "1"}};
  for (const Copia& k : copias) {
    bench::createEmptyFile(c.ruta, QString::fromLatin1(k.label));
    auto con = conectar(c.ruta, k.archivo);
    bench::ejecutar(*con, QStringLiteral("ATTACH DATABASE '%1' AS g").arg(desde.ruta + u'/' + QString::fromLatin1(k.archivo)));
    QString donde = QString::fromLatin1(k.donde);
    if (donde.contains(QLatin1String("%1"))) donde = donde.arg(desde.articulo);
    const QString sql =
        QStringLiteral("INSERT INTO main.%1 SELECT * FROM g.%1 WHERE %2").arg(QString::fromLatin1(k.label), donde);
    if (con->exec(sql) != SQLITE_OK) qFatal("%s: %s", qPrintable(sql), qPrintable(con->errorMessage()));
  }
  return c;
}

const Carpeta& carpeta(int64_t tam) { return tam == 0 ? chica : grande; }

// ---- Stock at a date ---------------------------------------------------------------

void BM_StockAFecha(benchmark::State& state) {
  const Carpeta& c = carpeta(state.range(0));
  QDir::setCurrent(c.ruta);
  Thread t;
  StockAFecha calculo(t);  // as the listing's window keeps it between runs
  QHash<long long, long long> unidades;
  // Its files opened and read once before the clock runs, as the baselines'
  // connections are: each side is timed at its computation alone.
  QString error;
  if (calculo.calcular(c.fecha, unidades, &error) != store::Err::Ok) state.SkipWithError(qPrintable(error));
  for (auto _ : state) {
    if (calculo.calcular(c.fecha, unidades, &error) != store::Err::Ok) state.SkipWithError(qPrintable(error));
  }
  state.counters["articulos"] = double(unidades.size());
}

// What a person writes for the stock of every article at a date: the signed sum
// by article, the sign from the movement's concept, returns left out, the
// movements read straight through (grouping on +COD_ARTICULO keeps SQLite from
// walking them through the article index, one random row lookup each).
const char* const kStockSql =
    "SELECT m.COD_ARTICULO, SUM(CASE WHEN k.TipoConcepto='S' THEN -m.CANTIDAD_UN ELSE m.CANTIDAD_UN END) "
    "FROM main.MovimientosStock m LEFT JOIN c.ConceptosMovStock k ON k.Cod_Concepto=m.COD_CONCEPTO AND k._res=0 "
    "WHERE m._res=0 AND m.FECHA<=?1 AND m.DEVOLUCION<>1 GROUP BY +m.COD_ARTICULO";

// The floor: the same sums from an index holding every column they read, in
// article order (the one a person adds for them), so neither the table nor a sort
// is touched.
const char* const kIndiceCubierto =
    "CREATE INDEX IF NOT EXISTS main.piso_sumas ON MovimientosStock(COD_ARTICULO, DEVOLUCION, COD_CONCEPTO, "
    "CANTIDAD_UN, FECHA, _res)";
const char* const kStockCubiertoSql =
    "SELECT m.COD_ARTICULO, SUM(CASE WHEN m.COD_CONCEPTO IN (SELECT Cod_Concepto FROM c.ConceptosMovStock "
    "WHERE TipoConcepto='S' AND _res=0) THEN -m.CANTIDAD_UN ELSE m.CANTIDAD_UN END) "
    "FROM main.MovimientosStock m INDEXED BY piso_sumas "
    "WHERE m._res=0 AND m.FECHA<=?1 AND m.DEVOLUCION<>1 GROUP BY m.COD_ARTICULO";

std::unique_ptr<store::Connection> conexionStock(const Carpeta& c) {
  auto con = conectar(c.ruta, "MovStock.tps");
  bench::ejecutar(*con, QStringLiteral("ATTACH DATABASE '%1' AS c").arg(store::resolveFileName(QStringLiteral("ConMStk.tps"))));
  return con;
}

// The floor's index stands in the file only while its own case runs: SQLite
// takes the smallest index that covers a statement, so the program's sums would
// read it too and the ratio would set that index against itself.
struct IndicePiso {
  explicit IndicePiso(store::Connection& c) : con(c) { bench::ejecutar(con, QString::fromLatin1(kIndiceCubierto)); }
  ~IndicePiso() { bench::ejecutar(con, QStringLiteral("DROP INDEX IF EXISTS main.piso_sumas")); }
  store::Connection& con;
};

void BM_StockAFecha_SQL(benchmark::State& state) {
  const Carpeta& c = carpeta(state.range(0));
  auto con = conexionStock(c);
  QHash<long long, long long> unidades;
  auto sumar = [&] {
    unidades.clear();
    store::Stmt s = con->prepare(QString::fromLatin1(kStockSql));
    s.bind(1, c.fecha);
    while (s.step() == SQLITE_ROW)
      if (const long long u = s.colInt(1)) unidades.insert(s.colInt(0), u);
  };
  sumar();  // read once before the clock runs, as the program's side is
  for (auto _ : state) sumar();
  state.counters["articulos"] = double(unidades.size());
}

void BM_StockAFecha_Cubierto(benchmark::State& state) {
  const Carpeta& c = carpeta(state.range(0));
  auto con = conexionStock(c);
  IndicePiso piso(*con);
  QHash<long long, long long> unidades;
  auto sumar = [&] {
    unidades.clear();
    store::Stmt s = con->prepare(QString::fromLatin1(kStockCubiertoSql));
    s.bind(1, c.fecha);
    while (s.step() == SQLITE_ROW)
      if (const long long u = s.colInt(1)) unidades.insert(s.colInt(0), u);
  };
  sumar();  // read once before the clock runs, as the program's side is
  for (auto _ : state) sumar();
  state.counters["articulos"] = double(unidades.size());
}

void planDelSql() {
  auto con = conexionStock(grande);
  IndicePiso piso(*con);
  for (const char* sql : {kStockSql, kStockCubiertoSql}) {
    store::Stmt s = con->prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + QString::fromLatin1(sql));
    std::printf("\nSQL de referencia del stock a fecha:\n  %s\nPlan (EXPLAIN QUERY PLAN):\n", sql);
    while (s.step() == SQLITE_ROW) std::printf("  %s\n", qPrintable(s.colText(3)));
  }
}

// ---- Movement listing of one article --------------------------------------------------

// Closes each previewer as soon as it shows.
class CerrarVistaPrevia : public QObject {
 public:
  bool visto = false;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Show)
      if (auto* w = qobject_cast<PreviewWindow*>(o)) {
        visto = true;
        QTimer::singleShot(0, w, [w] { w->reject(); });
      }
    return false;
  }
};

void listado(benchmark::State& state, const Carpeta& c) {
  QDir::setCurrent(c.ruta);
  Thread t;
  CerrarVistaPrevia cerrar;
  qApp->installEventFilter(&cerrar);
  const OpcionesMovStock o{c.articulo, 0, 1, 2994626, true};
  ListadoMovimientoStock(t, o);  // once untimed: the first use of a folder tidies it and fills the caches
  for (auto _ : state) ListadoMovimientoStock(t, o);
  qApp->removeEventFilter(&cerrar);
}

void BM_ListadoMovimientos(benchmark::State& state) { listado(state, grande); }
void BM_ListadoMovimientos_Chica(benchmark::State& state) { listado(state, uno); }

// ---- Pauses of the event loop during a report ------------------------------------------

// Measures the longest gap between two turns of the event loop while a report
// runs: a zero timer fires once per turn. The valuation pass (until its progress
// shows 100 %) and the record loop are kept apart.
struct Pausas {
  double calculo = 0, lectura = 0;  // milliseconds
  void medir(const std::function<void()>& reporte, bool conCalculo) {
    QElapsedTimer reloj;
    bool enLectura = false, vivo = false, ventanaAntes = false;
    QTimer turno;
    turno.setInterval(0);
    QObject::connect(&turno, &QTimer::timeout, [&] {
      const double ms = vivo ? reloj.nsecsElapsed() / 1e6 : 0;
      vivo = true;
      reloj.restart();
      auto* w = qobject_cast<ProgressWindow*>(QApplication::activeModalWidget());
      // A gap that began or ended with the progress window up is the report's.
      if (w || ventanaAntes) {
        double& max = enLectura ? lectura : calculo;
        max = std::max(max, ms);
      }
      ventanaAntes = w != nullptr;
      if (!w) return;
      auto* pct = w->findChild<QLabel*>(QStringLiteral("Progress:StockPct"));
      if (!enLectura && (!conCalculo || (pct && pct->isVisible() && pct->text() == QLatin1String("100,00 %"))))
        enLectura = true;
    });
    turno.start();
    reporte();
  }
};

void pausa(benchmark::State& state, const std::function<int(Thread&)>& correr, bool conCalculo = true) {
  QDir::setCurrent(grande.ruta);
  Thread t;
  CerrarVistaPrevia cerrar;
  qApp->installEventFilter(&cerrar);
  Pausas max;
  for (auto _ : state) {
    Pausas p;
    p.medir([&] { correr(t); }, conCalculo);
    max.calculo = std::max(max.calculo, p.calculo);
    max.lectura = std::max(max.lectura, p.lectura);
  }
  qApp->removeEventFilter(&cerrar);
  if (!cerrar.visto) state.SkipWithError("no preview came up");
  state.counters["pausa_calculo_ms"] = max.calculo;
  state.counters["pausa_lectura_ms"] = max.lectura;
}

OpcionesStockAFecha opciones() {
  OpcionesStockAFecha o;
  o.FECDESDE = grande.fecha;
  o.TIPOVALORIZACION = QStringLiteral("C");
  return o;
}
void BM_Pausa_StockAFecha(benchmark::State& s) {
  pausa(s, [](Thread& t) { return Listado_StockaFecha2(t, opciones()); });
}
void BM_Pausa_Ranking(benchmark::State& s) {
  pausa(s, [](Thread& t) { return Listado_StockaFechaRanking2(t, opciones()); });
}
void BM_Pausa_Inventario(benchmark::State& s) {
  pausa(s, [](Thread& t) { return Listado_StockaFechaInventario2(t, opciones()); });
}
void BM_Pausa_Movimientos(benchmark::State& s) {
  pausa(
      s, [](Thread& t) { return ListadoMovimientoStock(t, OpcionesMovStock{grande.articulo, 0, 1, 2994626, true}); },
      false);
}

void BM_Pausa_ControlArticulos(benchmark::State& s) {
  pausa(s, [](Thread& t) { return ListadoArticulos_Matriz(t, {}); }, false);
}
// The generated folder has no price list: every article prints its headings.
void BM_Pausa_Margenes(benchmark::State& s) {
  pausa(s, [](Thread& t) { return ListadoPreciosConMargen(t, 1); }, false);
}

// The longest pauses, as the counters of the pause benchmarks left them.
class Reporte : public bench::RatioReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    RatioReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
      auto& p = pausas[r.run_name.function_name];
      for (const char* k : {"pausa_calculo_ms", "pausa_lectura_ms"})
        if (auto it = r.counters.find(k); it != r.counters.end()) {
          double& m = k[6] == 'c' ? p.first : p.second;
          m = std::max(m, double(it->second));
        }
    }
  }
  std::map<std::string, std::pair<double, double>> pausas;
};

}  // namespace

// Sizes: 0 the small folder (1,000 articles), 1 the large one.
// The small folder's sums take milliseconds: more iterations keep a repetition
// above the machine's noise. Nine repetitions of each, interleaved, for the medians.
#define STOCK_A_FECHA(f)                                                                        \
  BENCHMARK(f)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(9); \
  BENCHMARK(f)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(9)
STOCK_A_FECHA(BM_StockAFecha);
STOCK_A_FECHA(BM_StockAFecha_SQL);
STOCK_A_FECHA(BM_StockAFecha_Cubierto);
BENCHMARK(BM_ListadoMovimientos)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_ListadoMovimientos_Chica)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_Pausa_StockAFecha)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_Pausa_Ranking)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_Pausa_Inventario)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_Pausa_Movimientos)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_Pausa_ControlArticulos)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_Pausa_Margenes)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  setMessageHandler([](const QString& text, const QString&, const QString&, const QString&, long) -> long {
    std::fprintf(stderr, "mensaje: %s\n", qPrintable(text));
    return 1;
  });
  Globals::instance().COD_USUARIO_LOGUEADO = 1;
  Globals::instance().NIVEL_ACCESO_USUARIO = 9;
  const int articulos = int(benchdata::articulosPedidos());
  const long long movimientos = benchdata::movimientosPedidos();
  grande = generada(articulos, movimientos);
  chica = generada(1000, movimientos * 1000 / qMax(1, articulos));
  uno = unArticulo(grande);
  for (const Carpeta* c : {&chica, &grande})  // the floor's index left by an older run
    bench::ejecutar(*conexionStock(*c), QStringLiteral("DROP INDEX IF EXISTS main.piso_sumas"));
  std::printf("Carpetas: %d articulos / %lld movimientos y 1000 / %lld\n", articulos, movimientos,
              movimientos * 1000 / qMax(1, articulos));
  bench::interleaveByDefault(argc, argv);
  benchmark::Initialize(&argc, argv);
  Reporte reporte;
  benchmark::RunSpecifiedBenchmarks(&reporte);
  planDelSql();
  std::printf("\nCocientes (tiempo / tiempo de referencia), uno por repeticion:\n");
  reporte.ratio("BM_StockAFecha/1", "BM_StockAFecha_SQL/1", "Stock a fecha / SQL plano", 1.5);
  reporte.growth("BM_StockAFecha/1", "BM_StockAFecha/0", "BM_StockAFecha_SQL/1", "BM_StockAFecha_SQL/0",
                 "Stock a fecha: crecimiento / el del SQL plano", 1.2);
  for (const char* n : {"/0", "/1"})
    reporte.ratio(std::string("BM_StockAFecha") + n, std::string("BM_StockAFecha_Cubierto") + n,
                  (std::string("Stock a fecha") + n + " / SQL con indice cubriente").c_str(), 1.2);
  reporte.growth("BM_StockAFecha/1", "BM_StockAFecha/0", "BM_StockAFecha_Cubierto/1", "BM_StockAFecha_Cubierto/0",
                 "Stock a fecha: crecimiento / el del SQL con indice cubriente", 1.2);
  reporte.ratio("BM_StockAFecha/1", "BM_StockAFecha/0", "Stock a fecha: grande / 1.000 articulos", 0);
  reporte.ratio("BM_StockAFecha_SQL/1", "BM_StockAFecha_SQL/0", "SQL plano: grande / 1.000 articulos", 0);
  reporte.ratio("BM_ListadoMovimientos", "BM_ListadoMovimientos_Chica",
                "Listado de movimientos: grande / un articulo", 2);
  std::printf("\nPausa mas larga del ciclo de eventos (ms; objetivo < 100 en la lectura):\n");
  for (const auto& [nombre, p] : reporte.pausas)
    if (nombre.rfind("BM_Pausa_", 0) == 0)
      std::printf("  %-24s calculo previo %8.1f   lectura de registros %8.1f%s\n", nombre.c_str() + 9, p.first,
                  p.second, p.second >= 100 ? "  NO CUMPLE" : "");
  benchmark::Shutdown();
  return 0;
}
