// The articles browse on 1,000 and 100,000 articles: the first open of a run (in
// a fresh process, as the program starts), the first page with the active box
// ticked (90 % of the rows), with a type that 1 % of them have and with one that
// none has, and paging. Each is set against the same work at the other size (aim: a
// page costs the same, ratio <= 1.2) and against the plain SQL that pages the same
// filtered rows (aim <= 1.5). Every ratio is printed for each repetition, from the
// same figures as the rows above it. Paging is also done by plain SQL (keyset,
// the same index) to show how much of its growth the data itself brings.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "ui/BrowseWindow.h"
#include "data/Thread.h"
#include "platform/store/Store.h"
#include "support/Ratios.h"

using namespace talomir;

namespace {

constexpr int kPage = 25;

// The filters of the articles browse: the active box, and a product type.
struct Caso {
  const char* nombre;
  const char* tipo;  // ART:TipoArticulo filter, or null
};
const Caso kNoventa{"NoventaPorCiento", nullptr};  // only the active box: 90 % of the rows
const Caso kUno{"UnoPorCiento", "B"};                // active and of type B: 1 %
const Caso kNada{"Nada", "O"};                       // no article has type O

struct Folder {
  QTemporaryDir dir;
  QString datos, primera;  // the folder this process reads; a copy only fresh processes open
  std::unique_ptr<Thread> thread;
};

// One data folder per size, generated once; released before the application ends.
std::map<int, std::unique_ptr<Folder>> folders;

struct Apertura {
  double total = 0, datos = 0;  // microseconds
};
Apertura primeraApertura(const QString& carpeta, bool sql);

const char* const kWords[] = {"Tornillo", "Tuerca", "Arandela", "Clavo", "Perno", "Bisagra", "Ñandú", "Ácido"};

Folder& folder(int rows) {
  auto& f = folders[rows];
  if (f) {
    QDir::setCurrent(f->datos);
    return *f;
  }
  f = std::make_unique<Folder>();
  f->datos = f->dir.filePath("datos");
  f->primera = f->dir.filePath("primera");
  QDir().mkpath(f->datos);
  QDir().mkpath(f->primera);
  QDir::setCurrent(f->datos);
  f->thread = std::make_unique<Thread>();
  Thread& t = *f->thread;
  t.relations(u"Articulos").Open();
  TableManager& m = t.access(u"Articulos");
  t.session().begin({m.filePath()}, 10000);
  for (int i = 1; i <= rows; ++i) {
    m.buffer().clear();
    m.buffer().set(u"Cod_Articulo", i);
    m.buffer().set(u"Descripcion",
                   QString("%1 %2").arg(kWords[(i * 7) % 8]).arg((i * 7919) % rows, 6, 10, QChar('0')));
    m.buffer().set(u"Inactivo", i % 10 == 0 ? 1 : 0);
    m.buffer().set(u"TipoArticulo", i % 100 == 7 ? "B" : "P");
    m.Insert();
  }
  t.session().commit();
  // A fresh process must find the folder as a run finds it: no other instance on it.
  QFile::copy(m.filePath(), f->primera + "/Artics.tps");
  primeraApertura(f->primera, false);  // the run after an upgrade adds the index of reserved rows
  return *f;
}

// The list as the window builds it: columns, order and filters; nothing read yet.
std::unique_ptr<ListBrowser> buildBrowse(Thread& t, const Caso& c) {
  auto b = std::make_unique<ListBrowser>(t.access(u"Articulos"));
  b->addColumn("Cod.", "ART:Cod_Articulo", "@n8");
  b->addColumn("Descripción", "ART:Descripcion", "@s80");
  b->addColumn("Stock", "ART:Stock_Unidades", "@n-10");
  b->addSortOrder("ART:ART02", false, ListBrowser::Locator::TypeAhead);
  b->setPageSize(kPage);
  b->setFilter("Filtro_1", "ART:Inactivo = 0");
  if (c.tipo) b->setFilter("Filtro_2", QStringLiteral("ART:TipoArticulo = '%1'").arg(QLatin1String(c.tipo)));
  return b;
}

std::unique_ptr<ListBrowser> openBrowse(Thread& t, const Caso& c) {
  auto b = buildBrowse(t, c);
  b->ApplyCurrentSortOrder(true);
  return b;
}

// ---- plain SQL: the page of the same filtered rows, and one more to know the list goes on

struct PlainSql {
  explicit PlainSql(const QString& path) {
    QString error;
    if (store::openConnection(path, true, false, c, &error) != store::Err::Ok) qFatal("%s", qPrintable(error));
  }
  // Through the same index as the program: the best plain SQL can do.
  int page(const Caso& caso) {
    store::Stmt s = c->prepare(QStringLiteral("SELECT * FROM Articulos INDEXED BY %1 WHERE _res=0 AND Inactivo=0%2 "
                                              "ORDER BY Descripcion, _pos LIMIT %3")
                                   .arg(caso.tipo ? QStringLiteral("Articulos_TipoArticulo_ART02")
                                                  : QStringLiteral("Articulos_Inactivo_ART02"),
                                        caso.tipo ? QStringLiteral(" AND TipoArticulo=?1") : QString())
                                   .arg(kPage + 1));
    if (caso.tipo) s.bind(1, QString::fromLatin1(caso.tipo));
    int n = 0;
    const int cols = sqlite3_column_count(s.raw());
    while (s.step() == 100) {
      for (int i = 0; i < cols; ++i) benchmark::DoNotOptimize(s.colText(i));
      ++n;
    }
    return n;
  }
  // The page after (description, position), as keyset paging reads it; empty
  // `after` reads the first page. Returns the rows read and moves `after`/`pos` to
  // the last of the page.
  int pageAfter(QString& after, long long& pos) {
    store::Stmt s = c->prepare(QStringLiteral("SELECT * FROM Articulos INDEXED BY Articulos_Inactivo_ART02 WHERE "
                                              "_res=0 AND Inactivo=0%1 ORDER BY Descripcion, _pos LIMIT %2")
                                   .arg(after.isNull() ? QString() : QStringLiteral(" AND (Descripcion, _pos) > (?1, ?2)"))
                                   .arg(kPage + 1));
    if (!after.isNull()) {
      s.bind(1, after);
      s.bind(2, pos);
    }
    int n = 0;
    const int cols = sqlite3_column_count(s.raw());
    while (s.step() == 100) {
      for (int i = 0; i < cols; ++i) benchmark::DoNotOptimize(s.colText(i));
      if (++n == kPage) {
        after = s.colText(descripcion(s));
        pos = s.colInt(0);
      }
    }
    return n;
  }
  static int descripcion(const store::Stmt& s) {
    for (int i = 0; i < sqlite3_column_count(s.raw()); ++i)
      if (std::strcmp(sqlite3_column_name(s.raw(), i), "Descripcion") == 0) return i;
    return 0;
  }
  std::unique_ptr<store::Connection> c;
};

// ---- the first open of a run, timed inside a fresh process

// Child modes: "--primera-apertura=<folder>" prints the microseconds from start to
// the first page on screen, then those of the data alone (the tables' layer built,
// the file opened and checked, the page read and formatted: all but building the
// list's widgets, which the first window of a process pays for Qt's styles and
// fonts); "--primera-sql=<folder>" prints those of plain SQL opening the file and
// reading the page.
int primeraAperturaHija(const QString& carpeta, bool sql) {
  if (!QDir::setCurrent(carpeta)) return 2;
  QElapsedTimer t;
  t.start();
  int filas = 0;
  qint64 datos = 0;
  if (sql) {
    PlainSql p(store::resolveFileName("Artics.tps"));
    filas = p.page(kNoventa);
    datos = t.nsecsElapsed();
  } else {
    Thread thread;
    datos = t.nsecsElapsed();
    QElapsedTimer ventana;
    ventana.start();
    auto b = buildBrowse(thread, kNoventa);
    const qint64 widgets = ventana.nsecsElapsed();
    thread.relations(u"Articulos").Open();
    b->ApplyCurrentSortOrder(true);
    filas = b->rowCount();
    datos = t.nsecsElapsed() - widgets;
    thread.relations(u"Articulos").Close();
  }
  std::printf("%lld %lld %d\n", (long long)(t.nsecsElapsed() / 1000), (long long)(datos / 1000), filas);
  return 0;
}

Apertura primeraApertura(const QString& carpeta, bool sql) {
  QProcess p;
  p.start(QCoreApplication::applicationFilePath(),
          {(sql ? QStringLiteral("--primera-sql=") : QStringLiteral("--primera-apertura=")) + carpeta});
  if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    qFatal("la apertura en otro proceso falló (%d): %s", p.exitCode(), p.readAllStandardError().constData());
  const QString out = QString::fromLatin1(p.readAllStandardOutput());
  return {out.section(u' ', 0, 0).toDouble(), out.section(u' ', 1, 1).toDouble()};
}

void BM_PrimeraApertura(benchmark::State& state) {
  Folder& f = folder(int(state.range(0)));
  for (auto _ : state) state.SetIterationTime(primeraApertura(f.primera, false).total / 1e6);
}
void BM_PrimeraApertura_Datos(benchmark::State& state) {
  Folder& f = folder(int(state.range(0)));
  for (auto _ : state) state.SetIterationTime(primeraApertura(f.primera, false).datos / 1e6);
}
void BM_PrimeraApertura_SQL(benchmark::State& state) {
  Folder& f = folder(int(state.range(0)));
  for (auto _ : state) state.SetIterationTime(primeraApertura(f.primera, true).total / 1e6);
}

// ---- opening with each filter, and paging

// What ticking the box or choosing a type does on the open list: the filters set
// and the first page read, shown and its thumb placed.
void abrir(benchmark::State& state, const Caso& c) {
  Folder& f = folder(int(state.range(0)));
  auto b = openBrowse(*f.thread, kNoventa);
  const QString tipo = c.tipo ? QStringLiteral("ART:TipoArticulo = '%1'").arg(QLatin1String(c.tipo)) : QString();
  for (auto _ : state) {
    b->setFilter("Filtro_1", "ART:Inactivo = 0");
    b->setFilter("Filtro_2", tipo);
    b->home();
    benchmark::DoNotOptimize(b->rowCount());
  }
}
void abrirSql(benchmark::State& state, const Caso& c) {
  Folder& f = folder(int(state.range(0)));
  PlainSql p(f.thread->access(u"Articulos").filePath());
  for (auto _ : state) benchmark::DoNotOptimize(p.page(c));
}
void BM_Abrir_NoventaPorCiento(benchmark::State& s) { abrir(s, kNoventa); }
void BM_Abrir_UnoPorCiento(benchmark::State& s) { abrir(s, kUno); }
void BM_Abrir_Nada(benchmark::State& s) { abrir(s, kNada); }
void BM_Abrir_NoventaPorCiento_SQL(benchmark::State& s) { abrirSql(s, kNoventa); }
void BM_Abrir_UnoPorCiento_SQL(benchmark::State& s) { abrirSql(s, kUno); }
void BM_Abrir_Nada_SQL(benchmark::State& s) { abrirSql(s, kNada); }

void BM_PageDown(benchmark::State& state) {
  Folder& f = folder(int(state.range(0)));
  auto b = openBrowse(*f.thread, kNoventa);
  b->locate("P");  // somewhere in the middle
  for (auto _ : state) {
    b->pageDown();
    if (b->currentIndex() == b->rowCount() - 1) b->locate("A");
  }
}

void BM_PageDown_SQL(benchmark::State& state) {
  Folder& f = folder(int(state.range(0)));
  PlainSql p(f.thread->access(u"Articulos").filePath());
  QString after;
  long long pos = 0;
  for (auto _ : state)
    if (p.pageAfter(after, pos) <= kPage) after = QString();  // the end: from the start again
}

}  // namespace

#define BROWSE_BENCH(fn) \
  BENCHMARK(fn)->Arg(1000)->Arg(100000)->Repetitions(5)->Unit(benchmark::kMicrosecond)
BROWSE_BENCH(BM_PrimeraApertura)->UseManualTime()->Iterations(3);
BROWSE_BENCH(BM_PrimeraApertura_Datos)->UseManualTime()->Iterations(3);
BROWSE_BENCH(BM_PrimeraApertura_SQL)->UseManualTime()->Iterations(3);
BROWSE_BENCH(BM_Abrir_NoventaPorCiento);
BROWSE_BENCH(BM_Abrir_NoventaPorCiento_SQL);
BROWSE_BENCH(BM_Abrir_UnoPorCiento);
BROWSE_BENCH(BM_Abrir_UnoPorCiento_SQL);
BROWSE_BENCH(BM_Abrir_Nada);
BROWSE_BENCH(BM_Abrir_Nada_SQL);
BROWSE_BENCH(BM_PageDown);
BROWSE_BENCH(BM_PageDown_SQL);

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  for (int i = 1; i < argc; ++i)
    for (const char* mode : {"--primera-apertura=", "--primera-sql="})
      if (std::strncmp(argv[i], mode, std::strlen(mode)) == 0)
        return primeraAperturaHija(QString::fromLocal8Bit(argv[i] + std::strlen(mode)),
                                   std::strcmp(mode, "--primera-sql=") == 0);
  bench::interleaveByDefault(argc, argv);
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter r;
  benchmark::RunSpecifiedBenchmarks(&r);
  std::printf("\nCocientes, uno por repeticion:\n");
  auto contraSql = [&](const std::string& n, const std::string& sql, double aim) {
    for (const char* size : {"1000", "100000"})
      r.ratio(n + "/" + size, sql + "/" + size, (n + "/" + size + " / SQL plano").c_str(), aim);
  };
  for (const char* fn : {"BM_PrimeraApertura", "BM_Abrir_NoventaPorCiento", "BM_Abrir_UnoPorCiento", "BM_Abrir_Nada",
                         "BM_PageDown"}) {
    const std::string n = fn;
    r.ratio(n + "/100000", n + "/1000", (n + ": 100.000 / 1.000").c_str(), 1.2);
    // The first open against plain SQL: its data part is the same work; the whole,
    // with the first widgets of the process, is shown for what it costs.
    if (n == "BM_PrimeraApertura") {
      r.ratio(n + "_Datos/100000", n + "_Datos/1000", (n + "_Datos: 100.000 / 1.000").c_str(), 1.2);
      contraSql(n + "_Datos", n + "_SQL", 1.5);
      contraSql(n, n + "_SQL", 0);
      continue;
    }
    // 1 % of 1,000 rows is less than a page, of 100,000 a full one; pages of 100,000
    // rows lie spread over a file a hundred times larger. Plain SQL itself costs
    // more there, so the program's growth is also set against SQL's own.
    if (n == "BM_Abrir_UnoPorCiento" || n == "BM_PageDown")
      r.growth(n + "/100000", n + "/1000", n + "_SQL/100000", n + "_SQL/1000",
               (n + ": 100.000 / 1.000 sobre el del SQL plano").c_str(), 1.2);
    contraSql(n, n + "_SQL", 1.5);
  }
  std::fflush(stdout);
  benchmark::Shutdown();
  QDir::setCurrent(QDir::tempPath());
  for (auto& [n, f] : folders) f->thread.reset();
  folders.clear();
  return 0;
}
