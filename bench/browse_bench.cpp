// Opening a browse (first page of the view + the list's rows) and paging through
// it on 1,000 and 100,000 articles: a page should cost about the same on both.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

#include "data/Thread.h"
#include "platform/store/Store.h"
#include "app/BrowseWindow.h"

using namespace talomir;

namespace {

struct Folder {
  QTemporaryDir dir;
  std::unique_ptr<Thread> thread;
};

// One data folder per size, generated once; released before the application ends.
std::map<int, std::unique_ptr<Folder>> folders;

Folder& folder(int rows) {
  auto& f = folders[rows];
  if (f) {
    QDir::setCurrent(f->dir.path());
    return *f;
  }
  f = std::make_unique<Folder>();
  QDir::setCurrent(f->dir.path());
  f->thread = std::make_unique<Thread>();
  Thread& t = *f->thread;
  t.relations(u"Articulos").Open();
  TableManager& m = t.access(u"Articulos");
  static const char* words[] = {"Tornillo", "Tuerca", "Arandela", "Clavo", "Perno", "Bisagra", "Ñandú", "Ácido"};
  t.session().begin({m.filePath()}, 10000);
  for (int i = 1; i <= rows; ++i) {
    m.buffer().clear();
    m.buffer().set(u"Cod_Articulo", i);
    m.buffer().set(u"Descripcion", QString("%1 %2").arg(words[(i * 7) % 8]).arg((i * 7919) % rows, 6, 10, QChar('0')));
    m.buffer().set(u"Inactivo", i % 10 == 0 ? 1 : 0);
    m.Insert();
  }
  t.session().commit();
  return *f;
}

std::unique_ptr<ListBrowser> openBrowse(Thread& t) {
  auto b = std::make_unique<ListBrowser>(t.access(u"Articulos"));
  b->addColumn("Cod.", "ART:Cod_Articulo", "@n8");
  b->addColumn("Descripción", "ART:Descripcion", "@s80");
  b->addColumn("Stock", "ART:Stock_Unidades", "@n-10");
  b->addSortOrder("ART:ART02", false, ListBrowser::Locator::TypeAhead);
  b->setPageSize(25);
  b->setFilter("Filtro_1", "ART:Inactivo = 0");
  b->ApplyCurrentSortOrder(true);
  return b;
}

void BM_OpenBrowse(benchmark::State& state) {
  Folder& f = folder(int(state.range(0)));
  for (auto _ : state) {
    auto b = openBrowse(*f.thread);
    benchmark::DoNotOptimize(b->rowCount());
  }
}

void BM_PageDown(benchmark::State& state) {
  Folder& f = folder(int(state.range(0)));
  auto b = openBrowse(*f.thread);
  b->locate("P");  // somewhere in the middle
  for (auto _ : state) {
    b->pageDown();
    if (b->currentIndex() == b->rowCount() - 1) b->locate("A");
  }
}

BENCHMARK(BM_OpenBrowse)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageDown)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

double medianMicros(int rows, bool paging) {
  Folder& f = folder(rows);
  std::vector<double> times;
  auto b = openBrowse(*f.thread);
  for (int i = 0; i < 51; ++i) {
    QElapsedTimer timer;
    timer.start();
    if (paging) {
      b->locate("C");
      b->pageDown();
    } else {
      auto o = openBrowse(*f.thread);
      benchmark::DoNotOptimize(o->rowCount());
    }
    times.push_back(double(timer.nsecsElapsed()) / 1000.0);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  double open1k = medianMicros(1000, false), open100k = medianMicros(100000, false);
  double page1k = medianMicros(1000, true), page100k = medianMicros(100000, true);
  std::printf("open:   1,000 rows %.0f us, 100,000 rows %.0f us, ratio %.2f\n", open1k, open100k, open100k / open1k);
  std::printf("paging: 1,000 rows %.0f us, 100,000 rows %.0f us, ratio %.2f\n", page1k, page100k, page100k / page1k);
  std::fflush(stdout);
  benchmark::Shutdown();
  QDir::setCurrent(QDir::tempPath());
  for (auto& [n, f] : folders) f->thread.reset();
  folders.clear();
  return 0;
}
