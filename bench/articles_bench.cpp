// The article browse on 1,000 and 100,000 articles: opening it (set-up with its
// joins and filters, first page), moving by pages, and locating by description.
// Each should cost about the same whatever the size of the catalogue.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTabBar>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

#include "catalogue/ExaminarArticulos.h"
#include "data/Thread.h"
#include "platform/store/Store.h"

using namespace talomir;

namespace {

struct Folder {
  QTemporaryDir dir;
  std::unique_ptr<Thread> thread;
};

std::map<int, std::unique_ptr<Folder>> folders;

void fillClassification(Thread& t, const char* table, const char* code, int rows) {
  TableManager& m = t.access(QString::fromLatin1(table));
  m.Open();
  for (int i = 1; i <= rows; ++i) {
    m.buffer().clear();
    m.buffer().set(QString::fromLatin1(code), i);
    m.buffer().set(QString::fromLatin1(code).section(':', 0, 0) + ":Descripcion", QString("%1 %2").arg(table).arg(i));
    m.Insert();
  }
  m.Close();
}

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
  fillClassification(t, "Rubros", "RUB:Cod_Rubro", 40);
  fillClassification(t, "SubRubros", "SRB:Cod_Subrubro", 200);
  fillClassification(t, "Familias", "FAM:Cod_Familia", 30);
  fillClassification(t, "Marcas", "MAR:Cod_Marca", 300);
  t.relations(u"Articulos").Open();
  TableManager& m = t.access(u"Articulos");
  static const char* words[] = {"Tornillo", "Tuerca", "Arandela", "Clavo", "Perno", "Bisagra", "Ñandú", "Ácido"};
  static const char* types[] = {"P", "P", "R", "I", "M", "B", "O", "P"};
  t.session().begin({m.filePath()}, 10000);
  for (int i = 1; i <= rows; ++i) {
    Record& r = m.buffer();
    r.clear();
    r.set(u"Cod_Articulo", i);
    r.set(u"Descripcion", QString("%1 %2").arg(words[(i * 7) % 8]).arg((i * 7919) % rows, 6, 10, QChar('0')));
    r.set(u"TipoArticulo", types[(i * 3) % 8]);
    r.set(u"Inactivo", i % 10 == 0 ? 1 : 0);
    r.set(u"Cod_Rubro", 1 + i % 40);
    r.set(u"Cod_SubRubro", 1 + i % 200);
    r.set(u"Cod_Familia", 1 + i % 30);
    r.set(u"Cod_Marca", 1 + i % 300);
    r.set(u"Cod_Iva", i % 7 == 0 ? 0 : 5);
    r.set(u"Stock_Unidades", Decimal((i % 21) - 5));
    r.set(u"PrecioVenta", Decimal::fromScaled(1000 + i % 90000, 3));
    m.Insert();
  }
  t.session().commit();
  t.relations(u"Articulos").Close();
  return *f;
}

// The browse window set up as the frame opens it, without its event loop.
std::unique_ptr<ExaminarArticulos> openBrowse(Thread& t) {
  auto w = std::make_unique<ExaminarArticulos>(t);
  w->browser()->setPageSize(25);
  w->Setup();
  return w;
}

void BM_OpenArticleBrowse(benchmark::State& state) {
  Folder& f = folder(int(state.range(0)));
  for (auto _ : state) {
    auto w = openBrowse(*f.thread);
    benchmark::DoNotOptimize(w->browser()->rowCount());
    w->Cleanup();
  }
}

void BM_ArticlePageDown(benchmark::State& state) {
  Folder& f = folder(int(state.range(0)));
  auto w = openBrowse(*f.thread);
  ListBrowser* b = w->browser();
  for (auto _ : state) {
    b->pageDown();
    if (b->currentIndex() == b->rowCount() - 1 && b->rowCount() < b->pageSize()) b->home();
  }
  w->Cleanup();
}

void BM_ArticleLocateDescription(benchmark::State& state) {
  Folder& f = folder(int(state.range(0)));
  auto w = openBrowse(*f.thread);
  w->findChild<QTabBar*>("CurrentTab")->setCurrentIndex(1);
  ListBrowser* b = w->browser();
  static const char* keys[] = {"Per", "Tue", "Bis", "Ácid", "Cla"};
  int i = 0;
  for (auto _ : state) b->locate(QString::fromUtf8(keys[i++ % 5]));
  w->Cleanup();
}

BENCHMARK(BM_OpenArticleBrowse)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArticlePageDown)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArticleLocateDescription)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

enum class Step { Open, Page, Locate };

double medianMicros(int rows, Step step) {
  Folder& f = folder(rows);
  std::vector<double> times;
  auto w = openBrowse(*f.thread);
  if (step == Step::Locate) w->findChild<QTabBar*>("CurrentTab")->setCurrentIndex(1);
  ListBrowser* b = w->browser();
  for (int i = 0; i < 31; ++i) {
    QElapsedTimer timer;
    timer.start();
    if (step == Step::Open) {
      auto o = openBrowse(*f.thread);
      benchmark::DoNotOptimize(o->browser()->rowCount());
      o->Cleanup();
    } else if (step == Step::Page) {
      b->pageDown();
    } else {
      b->locate(i % 2 ? QStringLiteral("Per") : QStringLiteral("Tue"));
    }
    times.push_back(double(timer.nsecsElapsed()) / 1000.0);
  }
  w->Cleanup();
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  const struct {
    const char* name;
    Step step;
  } steps[] = {{"open", Step::Open}, {"page down", Step::Page}, {"locate", Step::Locate}};
  for (const auto& s : steps) {
    double small = medianMicros(1000, s.step), large = medianMicros(100000, s.step);
    std::printf("%-10s 1,000 articles %.0f us, 100,000 articles %.0f us, ratio %.2f\n", s.name, small, large,
                large / small);
  }
  std::fflush(stdout);
  benchmark::Shutdown();
  folders.clear();
  return 0;
}
