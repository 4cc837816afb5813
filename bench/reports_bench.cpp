// The reports against the work they cannot avoid, on generated folders:
//  - the stock at a date of every article (CalculaStockAFecha) against the plain
//    SQL that sums the same movements up to the date;
//  - the movement listing of one article (the whole report, preview closed at
//    once) on the large folder against a folder holding only that article and
//    its movements.
// Sizes: TALOMIR_BENCH_ARTICULOS, TALOMIR_BENCH_MOVIMIENTOS (default 50,000 and
// 2,000,000); the folders are kept under TALOMIR_BENCH_DIR.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTimer>
#include <cstdio>
#include <map>
#include <string>

#include "data/Globals.h"
#include "data/Thread.h"
#include "platform/reports/PreviewLib.h"
#include "platform/runtime/Message.h"
#include "platform/store/Store.h"
#include "stock/ListadoMovimientoStock.h"
#include "stock/ListadoStockAFecha.h"
#include "support/Generator.h"
#include "support/StockData.h"

using namespace talomir;

namespace {

struct Carpetas {
  QString grande, chica;
  bench::GeneratedFolder datos;
  long long fecha = 0;   // half way through the movements
  long long articulo = 0;
} carpetas;

std::unique_ptr<store::Connection> conectar(const QString& carpeta, const char* archivo) {
  QDir::setCurrent(carpeta);
  std::unique_ptr<store::Connection> c;
  QString error;
  if (store::openConnection(store::resolveFileName(QString::fromLatin1(archivo)), false, false, c, &error) != 0)
    qFatal("%s: %s", archivo, qPrintable(error));
  return c;
}

long long uno(store::Connection& c, const QString& sql) {
  store::Stmt s = c.prepare(sql);
  return s.ok() && s.step() == SQLITE_ROW ? s.colInt(0) : 0;
}

// The large folder from the generator (kept between runs), and a small one with
// only the listed article, its movements and the concepts.
void preparar() {
  const QString base = qEnvironmentVariable("TALOMIR_BENCH_DIR", QDir::tempPath());
  bench::GeneratorOptions o;
  o.articles = int(benchdata::articulosPedidos());
  o.movements = benchdata::movimientosPedidos();
  o.notes = 0;
  carpetas.grande = base + QStringLiteral("/talomir_reportes_%1_%2").arg(o.articles).arg(o.movements);
  carpetas.chica = carpetas.grande + QStringLiteral("_uno");
  QDir().mkpath(carpetas.grande);
  QFile marca(carpetas.grande + QStringLiteral("/generado.txt"));
  if (!marca.exists()) {
    carpetas.datos = bench::generateDataFolder(carpetas.grande, o);
    marca.open(QIODevice::WriteOnly);
    marca.write(QByteArray::number(qulonglong(carpetas.datos.busiestArticle)));
    marca.close();
  } else {
    marca.open(QIODevice::ReadOnly);
    carpetas.datos.busiestArticle = uint32_t(marca.readAll().toULongLong());
  }
  carpetas.articulo = carpetas.datos.busiestArticle;
  auto mov = conectar(carpetas.grande, "MovStock.tps");
  carpetas.fecha = (uno(*mov, QStringLiteral("SELECT min(FECHA) FROM MovimientosStock")) +
                    uno(*mov, QStringLiteral("SELECT max(FECHA) FROM MovimientosStock"))) / 2;
  mov.reset();

  QDir(carpetas.chica).removeRecursively();
  QDir().mkpath(carpetas.chica);
  struct Copia {
    const char* label;
    const char* archivo;
    const char* donde;
  };
  const Copia copias[] = {{"Articulos", "Artics.tps", "Cod_Articulo=%1"},
                          {"MovimientosStock", "MovStock.tps", "COD_ARTICULO=%1"},
                          {"ConceptosMovStock", "ConMStk.tps", "1"}};
  for (const Copia& k : copias) {
    bench::createEmptyFile(carpetas.chica, QString::fromLatin1(k.label));
    auto c = conectar(carpetas.chica, k.archivo);
    c->exec(QStringLiteral("ATTACH DATABASE '%1' AS g").arg(carpetas.grande + u'/' + QString::fromLatin1(k.archivo)));
    const QString sql = QStringLiteral("INSERT INTO main.%1 SELECT * FROM g.%1 WHERE %2")
                            .arg(QString::fromLatin1(k.label), QString::fromLatin1(k.donde).arg(carpetas.articulo));
    if (c->exec(sql) != SQLITE_OK) qFatal("%s: %s", qPrintable(sql), qPrintable(c->errorMessage()));
  }
}

// ---- Stock at a date ---------------------------------------------------------------

void BM_StockAFecha(benchmark::State& state) {
  QDir::setCurrent(carpetas.grande);
  Thread t;
  QHash<long long, long long> unidades;
  for (auto _ : state) {
    QString error;
    if (CalculaStockAFecha(t, carpetas.fecha, unidades, &error) != 0) state.SkipWithError(qPrintable(error));
  }
  state.counters["articulos"] = double(unidades.size());
}

void BM_StockAFecha_SQL(benchmark::State& state) {
  auto c = conectar(carpetas.grande, "MovStock.tps");
  c->exec(QStringLiteral("ATTACH DATABASE '%1' AS c").arg(store::resolveFileName(QStringLiteral("ConMStk.tps"))));
  QHash<long long, long long> unidades;
  for (auto _ : state) {
    unidades.clear();
    store::Stmt s = c->prepare(QStringLiteral(
        "SELECT m.COD_ARTICULO, SUM(CASE WHEN k.TipoConcepto='S' THEN -m.CANTIDAD_UN ELSE m.CANTIDAD_UN END) "
        "FROM main.MovimientosStock m LEFT JOIN c.ConceptosMovStock k ON k.Cod_Concepto=m.COD_CONCEPTO "
        "WHERE m._res=0 AND m.FECHA<=?1 AND NOT (m.DEVOLUCION=1) GROUP BY m.COD_ARTICULO"));
    s.bind(1, carpetas.fecha);
    while (s.step() == SQLITE_ROW)
      if (const long long u = s.colInt(1)) unidades.insert(s.colInt(0), u);
  }
  state.counters["articulos"] = double(unidades.size());
}

// ---- Movement listing of one article --------------------------------------------------

// Closes each previewer as soon as it shows.
class CerrarVistaPrevia : public QObject {
 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Show)
      if (auto* w = qobject_cast<PreviewWindow*>(o)) QTimer::singleShot(0, w, [w] { w->reject(); });
    return false;
  }
};

void listado(benchmark::State& state, const QString& carpeta) {
  QDir::setCurrent(carpeta);
  Thread t;
  CerrarVistaPrevia cerrar;
  qApp->installEventFilter(&cerrar);
  for (auto _ : state) ListadoMovimientoStock(t, OpcionesMovStock{carpetas.articulo, 0, 1, 2994626, true});
  qApp->removeEventFilter(&cerrar);
}

void BM_ListadoMovimientos(benchmark::State& state) { listado(state, carpetas.grande); }
void BM_ListadoMovimientos_Chica(benchmark::State& state) { listado(state, carpetas.chica); }

class Reporte : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      std::string n = r.benchmark_name();
      tiempos[n.substr(0, n.find('/'))] = r.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void cocientes() const {
    auto par = [&](const char* a, const char* b, const char* texto) {
      auto x = tiempos.find(a), y = tiempos.find(b);
      if (x != tiempos.end() && y != tiempos.end() && y->second > 0)
        std::printf("%-56s %6.2f\n", texto, x->second / y->second);
    };
    std::printf("\nCocientes (tiempo / tiempo de referencia):\n");
    par("BM_StockAFecha", "BM_StockAFecha_SQL", "Stock a fecha / SQL plano (meta <= 1,5)");
    par("BM_ListadoMovimientos", "BM_ListadoMovimientos_Chica", "Listado de movimientos: grande / un articulo (meta <= 2)");
  }
  std::map<std::string, double> tiempos;
};

}  // namespace

BENCHMARK(BM_StockAFecha)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StockAFecha_SQL)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ListadoMovimientos)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListadoMovimientos_Chica)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  setMessageHandler([](const QString& text, const QString&, const QString&, const QString&, long) -> long {
    std::fprintf(stderr, "mensaje: %s\n", qPrintable(text));
    return 1;
  });
  Globals::instance().COD_USUARIO_LOGUEADO = 1;
  Globals::instance().NIVEL_ACCESO_USUARIO = 9;
  preparar();
  benchmark::Initialize(&argc, argv);
  Reporte reporte;
  benchmark::RunSpecifiedBenchmarks(&reporte);
  reporte.cocientes();
  benchmark::Shutdown();
  return 0;
}
