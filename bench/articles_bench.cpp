// The articles window on 1,000 and 100,000 articles: opening it (set-up with its
// joins and filters, first page), moving by pages, and locating by description.
// Each should cost about the same whatever the size of the catalogue: the two
// sizes run interleaved, five times, and every ratio (100,000 / 1,000) is printed
// per repetition with its median.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTabBar>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include "catalogue/ExaminarArticulos.h"
#include "data/Thread.h"
#include "support/Catalogo.h"
#include "support/Ratios.h"

using namespace talomir;

namespace {

struct Folder {
  QTemporaryDir dir;
  std::unique_ptr<Thread> thread;
};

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
  benchdata::llenarCatalogo(*f->thread, rows);
  return *f;
}

// The browse window set up as the frame opens it, without its event loop.
std::unique_ptr<ExaminarArticulos> openBrowse(Thread& t) {
  auto w = std::make_unique<ExaminarArticulos>(t);
  w->browser()->setPageSize(25);
  if (w->Setup() != WindowResult::Ok) std::abort();
  return w;
}

void BM_OpenArticleBrowse(benchmark::State& state) {
  Folder& f = folder(int(state.range(0)));
  for (auto _ : state) {
    auto w = openBrowse(*f.thread);
    benchmark::DoNotOptimize(w->browser()->rowCount());
    if (w->Cleanup() != WindowResult::Ok) std::abort();
  }
}

// Page after page from the top; at the end of the list (the last page shown, its
// last row current) the top again, untimed, so every timed step reads a page.
void BM_ArticlePageDown(benchmark::State& state) {
  Folder& f = folder(int(state.range(0)));
  auto w = openBrowse(*f.thread);
  ListBrowser* b = w->browser();
  for (auto _ : state) {
    b->pageDown();
    if (b->currentIndex() == b->rowCount() - 1) {
      state.PauseTiming();
      b->home();
      state.ResumeTiming();
    }
  }
  if (w->Cleanup() != WindowResult::Ok) std::abort();
}

void BM_ArticleLocateDescription(benchmark::State& state) {
  Folder& f = folder(int(state.range(0)));
  auto w = openBrowse(*f.thread);
  w->findChild<QTabBar*>("CurrentTab")->setCurrentIndex(1);
  ListBrowser* b = w->browser();
  static const char* keys[] = {"Per", "Tue", "Bis", "Ácid", "Cla"};
  int i = 0;
  for (auto _ : state) b->locate(QString::fromUtf8(keys[i++ % 5]));
  if (w->Cleanup() != WindowResult::Ok) std::abort();
}

}  // namespace

BENCHMARK(BM_OpenArticleBrowse)->Arg(1000)->Arg(100000)->Repetitions(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArticlePageDown)->Arg(1000)->Arg(100000)->Repetitions(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArticleLocateDescription)->Arg(1000)->Arg(100000)->Repetitions(5)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  bench::interleaveByDefault(argc, argv);
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter r;
  benchmark::RunSpecifiedBenchmarks(&r);
  std::printf("\nCocientes 100.000 / 1.000 articulos, uno por repeticion:\n");
  for (const char* fn : {"BM_OpenArticleBrowse", "BM_ArticlePageDown", "BM_ArticleLocateDescription"}) {
    const std::string n = fn;
    r.ratio(n + "/100000", n + "/1000", (n + ": 100.000 / 1.000").c_str(), 1.2);
  }
  std::fflush(stdout);
  benchmark::Shutdown();
  QDir::setCurrent(QDir::tempPath());
  for (auto& [n, f] : folders) f->thread.reset();
  folders.clear();
  return 0;
}
