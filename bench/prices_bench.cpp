// The recalculation of a derived price list over 100,000 articles, against the
// plain SQL update that writes the same prices (aim: 1.5 times or less), and the
// longest pause of the process window's event loop while it runs (aim: under
// 100 ms). Every run changes every derived price (the percentage alternates).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "ui/Procedures.h"
#include "catalogue/ProcesoRecalculaPreciosListas.h"
#include "data/Thread.h"
#include "platform/runtime/StdDate.h"
#include "platform/store/Store.h"
#include "support/Generator.h"
#include "support/Plan.h"
#include "support/Seed.h"

using namespace talomir;

namespace {

constexpr int kArticles = 100000;

struct Folder {
  QTemporaryDir dir;
  std::unique_ptr<Thread> thread;
  bool diez = true;  // the derived list's percentage now: 10 or 20
};

std::unique_ptr<Folder> shared;

void fail(const char* what) {
  std::fprintf(stderr, "prices_bench: %s\n", what);
  std::exit(1);
}

// List 1 (base) priced for every article, list 2 derived from it; derived rows
// created by a first run so the measured runs rewrite them.
Folder& folder() {
  if (shared) {
    QDir::setCurrent(shared->dir.path());
    return *shared;
  }
  shared = std::make_unique<Folder>();
  const QString path = shared->dir.path();
  bench::GeneratorOptions o;
  o.articles = kArticles;
  o.movements = 0;
  o.notes = 0;
  bench::generateDataFolder(path, o);
  QDir::setCurrent(path);
  store::setDataFolder(path);
  shared->thread = std::make_unique<Thread>();
  Thread& t = *shared->thread;
  TableManager& lis = t.access(u"ListasPrecios");
  TableManager& pre = t.access(u"Precios");
  if (lis.Open() != TableResult::Ok || pre.Open() != TableResult::Ok) fail("cannot open the price files");
  seed::addList(t, 1, "Normal", [](Record& r) { r.set(u"ListaDirecta", 1); });
  seed::addList(t, 2, "Derivada", [](Record& r) {
    r.set(u"Cod_ListaBase", 1);
    r.set(u"Porcentaje_ListaBase", Decimal(10));
  });
  // The base list holds each article's own sale price.
  TableManager& art = t.access(u"Articulos");
  if (art.Open() != TableResult::Ok) fail("cannot open the articles");
  if (t.session().begin({pre.filePath()}, 10000) != store::Err::Ok) fail("begin");
  art.SetOrder(art.decl().keyIndex(u"ART01"));
  int n = 0;
  while (art.Next() == Step::Row)
    seed::addRow(t, QStringLiteral("Precios"), [&](Record& p) {
      p.set(u"COD_PRECIO", ++n);
      p.set(u"COD_LISTA", 1);
      p.set(u"Cod_Articulo", art.buffer().i(u"Cod_Articulo"));
      p.set(u"PrecioVenta", art.buffer().d(u"PrecioVenta"));
    });
  art.Close();
  if (t.session().commit() != store::Err::Ok) fail("commit");
  const ResultadoRecalculo first = RecalculaPreciosListas(t, 1, 100000);
  if (!first.ok) fail(qPrintable(first.mensaje));
  lis.Close();
  pre.Close();
  return *shared;
}

// The derived list's percentage flipped between 10 and 20: every price changes.
int flip(Folder& f) {
  f.diez = !f.diez;
  const int pct = f.diez ? 10 : 20;
  TableManager& lis = f.thread->access(u"ListasPrecios");
  if (lis.Open() != TableResult::Ok) fail("cannot open the lists");
  lis.buffer().clear();
  lis.buffer().set(u"Cod_Lista", 2);
  if (lis.TryFetch(lis.decl().keyIndex(u"LIS01")) != TableResult::Ok) fail("list 2 missing");
  lis.buffer().set(u"Porcentaje_ListaBase", Decimal(pct));
  if (lis.Update() != TableResult::Ok) fail("cannot write list 2");
  lis.Close();
  return pct;
}

// The same prices by one SQL statement (scaled integers: prices x1000, percentage
// x100), previous price, date and margin included.
double plainSql(Folder& f) {
  const int pct = flip(f);
  const QString path = store::resolveFileName(QStringLiteral("PRECIOS"));
  const QString arts = store::resolveFileName(QStringLiteral("Artics.tps"));
  std::unique_ptr<store::Connection> c;
  QString err;
  if (store::openConnection(path, false, false, c, &err) != store::Err::Ok) fail("sql open");
  bench::ejecutar(*c, QStringLiteral("ATTACH DATABASE '%1' AS a").arg(arts));
  QElapsedTimer timer;
  timer.start();
  bench::ejecutar(*c, QStringLiteral("BEGIN IMMEDIATE"));
  const QString sql = QStringLiteral(
      "UPDATE Precios AS d SET PRECIOVENTAANTERIOR = d.PrecioVenta, "
      "PrecioVenta = (b.PrecioVenta * (10000 + %1) + 5000) / 10000, Fecha_Ultima_Actualizacion = %2, "
      "MARGEN = CASE WHEN ar.PrecioCosto = 0 THEN 0 ELSE "
      "((b.PrecioVenta * (10000 + %1) + 5000) / 10000 * 100000) / ar.PrecioCosto - 100000 END "
      "FROM Precios AS b, a.Articulos AS ar WHERE d.COD_LISTA = 2 AND b.COD_LISTA = 1 "
      "AND b.Cod_Articulo = d.Cod_Articulo AND ar.Cod_Articulo = d.Cod_Articulo AND ar.Inactivo = 0")
                          .arg(pct * 100)
                          .arg(todayStd());
  if (c->exec(sql) != 0) fail(qPrintable(c->errorMessage()));
  bench::ejecutar(*c, QStringLiteral("COMMIT"));
  return double(timer.nsecsElapsed()) / 1e6;
}

// Batches cut by the window's time slice (25 ms), each its own transaction, as
// the process window runs them (without the idle time between its ticks).
double recalculation(Folder& f) {
  flip(f);
  QElapsedTimer timer;
  timer.start();
  RecalculoListas run(*f.thread, 1);
  if (run.abre())
    for (;;) {
      QElapsedTimer slice;
      slice.start();
      if (!run.lote([&](int) { return slice.elapsed() >= 25; })) break;
    }
  const double ms = double(timer.nsecsElapsed()) / 1e6;
  const ResultadoRecalculo& r = run.resultado();
  if (!r.ok || r.actualizados == 0) fail("recalculation wrote nothing");
  return ms;
}

void BM_RecalculoDerivadaVsSql(benchmark::State& state) {
  Folder& f = folder();
  double engine = 0, sql = 0;
  for (auto _ : state) {
    engine += recalculation(f);
    sql += plainSql(f);
  }
  state.counters["recalculo_ms"] = engine / double(state.iterations());
  state.counters["sql_ms"] = sql / double(state.iterations());
  state.counters["ratio"] = engine / sql;
  std::printf("recalculation %.0f ms, plain SQL %.0f ms, ratio %.2f (aim 1.5 or less)\n",
              engine / double(state.iterations()), sql / double(state.iterations()), engine / sql);
}

// The process window run over list 1 while a 1 ms timer records the longest gap
// between two of its ticks: the longest the window left the event loop waiting.
void BM_VentanaPausaMaxima(benchmark::State& state) {
  Folder& f = folder();
  double longest = 0, total = 0, setUp = 0;
  for (auto _ : state) {
    flip(f);
    QElapsedTimer clock, run;
    double worst = 0;
    QTimer probe;
    probe.setInterval(1);
    // From the first tick inside the window's loop: the set-up before it is
    // reported apart.
    bool first = true;
    QObject::connect(&probe, &QTimer::timeout, [&] {
      if (first) setUp = std::max(setUp, double(clock.nsecsElapsed()) / 1e6);
      else worst = std::max(worst, double(clock.nsecsElapsed()) / 1e6);
      first = false;
      clock.restart();
    });
    clock.start();
    run.start();
    probe.start();
    Procedures::call(QStringLiteral("ProcesoRecalculaPreciosListas"), *f.thread, {QStringLiteral("1")});
    probe.stop();
    total += double(run.nsecsElapsed()) / 1e6;
    longest = std::max(longest, worst);
  }
  state.counters["pausa_max_ms"] = longest;
  state.counters["preparacion_ms"] = setUp;
  state.counters["ventana_ms"] = total / double(state.iterations());
  std::printf("window run %.0f ms, longest event-loop pause %.1f ms (aim under 100 ms), set-up %.1f ms\n",
              total / double(state.iterations()), longest, setUp);
}

BENCHMARK(BM_RecalculoDerivadaVsSql)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VentanaPausaMaxima)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::fflush(stdout);
  benchmark::Shutdown();
  shared.reset();
  return 0;
}
