// The articles window (ExaminarArticulos: its columns and its four joins to rubros,
// subrubros, familias and marcas) on 1,000 and 100,000 articles: the first open of
// a run (in a fresh process, as the program starts), the first page in description
// order with the active box ticked (90 % of the rows), with a type that 1 % of them
// have and with one that none has, and paging down. Each is set against the same
// work at the other size (a page costs the same, ratio <= 1.2) and against the
// plain SQL a person writes for the same page: the columns shown, the same four
// LEFT JOINs over the attached files, keyset paging (aim <= 2). The plan of every
// plain SQL statement is printed beside its ratios.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTabBar>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "catalogue/ExaminarArticulos.h"
#include "data/TableRegistry.h"
#include "data/Thread.h"
#include "platform/store/Store.h"
#include "support/Catalogo.h"
#include "support/Plan.h"
#include "support/Ratios.h"

using namespace talomir;

namespace {

constexpr int kPage = 25;

// The filters of the window: the active box, and a product type.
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
  benchdata::llenarCatalogo(*f->thread, rows);
  // A fresh process must find the folder as a run finds it: no other instance on it.
  for (const QString& n : QDir(f->datos).entryList({"*.tps"}, QDir::Files))
    QFile::copy(f->datos + u'/' + n, f->primera + u'/' + n);
  primeraApertura(f->primera, false);  // the run after an upgrade adds the index of reserved rows
  QDir::setCurrent(f->datos);
  return *f;
}

// The window as the frame opens it; `porDescripcion`: its description tab chosen.
std::unique_ptr<ExaminarArticulos> abrirVentana(Thread& t, bool porDescripcion = true) {
  auto w = std::make_unique<ExaminarArticulos>(t, QStringLiteral(" "));
  w->browser()->setPageSize(kPage);
  if (w->Setup() != WindowResult::Ok) std::abort();
  if (porDescripcion) w->findChild<QTabBar*>("CurrentTab")->setCurrentIndex(1);
  return w;
}

// ---- plain SQL: the page of the same filtered rows, with the same joins, and one
// more row to know the list goes on

struct PlainSql {
  explicit PlainSql(const QString& carpeta) {
    QString error;
    auto archivo = [&](const char* tabla) {
      return QDir(carpeta).absoluteFilePath(tableDecl(QString::fromLatin1(tabla))->fileName);
    };
    if (store::openConnection(store::resolveFileName(archivo("Articulos")), true, false, c, &error) != store::Err::Ok)
      qFatal("%s", qPrintable(error));
    for (auto [tabla, esquema] : {std::pair{"Rubros", "r"}, {"SubRubros", "s"}, {"Familias", "f"}, {"Marcas", "k"}})
      if (c->exec(QStringLiteral("ATTACH DATABASE '%1' AS %2")
                      .arg(store::resolveFileName(archivo(tabla)), QLatin1String(esquema))) != SQLITE_OK)
        qFatal("%s", qPrintable(c->errorMessage()));
  }
  // The columns the window shows (and the two its colours need), in description
  // or code order; `despues`: the page after (key, position). With a type, "+"
  // keeps SQLite off the index of the active box (nine rows in ten pass it) so it
  // takes the type's: the plan printed beside the figures shows which.
  static QString consulta(const Caso& caso, bool porDescripcion, bool despues) {
    const QString orden = porDescripcion ? QStringLiteral("a.Descripcion") : QStringLiteral("a.Cod_Articulo");
    return QStringLiteral(
               "SELECT a._pos, a.Cod_Articulo, a.Descripcion, a.TipoArticulo, a.PrecioVenta, r.Descripcion, "
               "s.Descripcion, f.Descripcion, k.Descripcion, a.Stock_Unidades, a.Cod_Iva "
               "FROM main.Articulos a "
               "LEFT JOIN r.Rubros r ON r.Cod_Rubro=a.Cod_Rubro AND r._res=0 "
               "LEFT JOIN s.SubRubros s ON s.Cod_Subrubro=a.Cod_SubRubro AND s._res=0 "
               "LEFT JOIN f.Familias f ON f.Cod_Familia=a.Cod_Familia AND f._res=0 "
               "LEFT JOIN k.Marcas k ON k.Cod_Marca=a.Cod_Marca AND k._res=0 "
               "WHERE a._res=0 AND %1%2 ORDER BY %3, a._pos LIMIT %4")
        .arg(caso.tipo ? QStringLiteral("+a.Inactivo=0 AND a.TipoArticulo=?1") : QStringLiteral("a.Inactivo=0"),
             despues ? QStringLiteral(" AND (%1, a._pos) > (?2, ?3)").arg(orden) : QString(), orden)
        .arg(kPage + 1);
  }
  // The first page (empty `after`) or the one after (after, pos); moves them to the
  // last row of the page, so a short page is followed by the (empty) rest, as the
  // window's next page-down asks for. Returns the rows read.
  int page(const Caso& caso, QString& after, long long& pos, bool porDescripcion = true) {
    store::Stmt s = c->prepare(consulta(caso, porDescripcion, !after.isNull()));
    if (!s.ok()) qFatal("%s", qPrintable(c->errorMessage()));
    if (caso.tipo) s.bind(1, QString::fromLatin1(caso.tipo));
    if (!after.isNull()) {
      s.bind(2, after);
      s.bind(3, pos);
    }
    const int keyColumn = porDescripcion ? 2 : 1;
    int n = 0;
    while (s.step() == SQLITE_ROW) {
      QString key;
      for (int i = 0; i < 11; ++i) {
        QString v = s.colText(i);
        if (i == keyColumn) key = v;
        benchmark::DoNotOptimize(v);
      }
      if (++n <= kPage) {
        after = key;
        pos = s.colInt(0);
      }
    }
    return n;
  }
  std::unique_ptr<store::Connection> c;
};

// ---- the first open of a run, timed inside a fresh process

// Child modes: "--primera-apertura=<folder>" prints the microseconds from start to
// the first page on screen, then those of the data alone (all but making the
// window's widgets, which the first window of a process pays for Qt's styles and
// fonts: the tables' layer built, the files opened and checked, the page read,
// joined and formatted); "--primera-sql=<folder>" prints those of plain SQL opening
// the files and reading the page.
int primeraAperturaHija(const QString& carpeta, bool sql) {
  if (!QDir::setCurrent(carpeta)) return 2;
  QElapsedTimer t;
  t.start();
  int filas = 0;
  qint64 datos = 0;
  if (sql) {
    PlainSql p(carpeta);
    QString after;
    long long pos = 0;
    filas = p.page(kNoventa, after, pos, false);
    datos = t.nsecsElapsed();
  } else {
    Thread thread;
    QElapsedTimer ventana;
    ventana.start();
    ExaminarArticulos w(thread, QStringLiteral(" "));
    w.browser()->setPageSize(kPage);
    const qint64 widgets = ventana.nsecsElapsed();
    if (w.Setup() != WindowResult::Ok) std::abort();
    filas = w.browser()->rowCount();
    datos = t.nsecsElapsed() - widgets;
    if (w.Cleanup() != WindowResult::Ok) std::abort();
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

// What ticking the box or choosing a type does on the open window: the filters
// set and the first page read, joined, shown and its thumb placed.
void abrir(benchmark::State& state, const Caso& c) {
  Folder& f = folder(int(state.range(0)));
  auto w = abrirVentana(*f.thread);
  ListBrowser* b = w->browser();
  const QString tipo = c.tipo ? ExaminarArticulos::typeFilter(QString::fromLatin1(c.tipo)) : QString();
  for (auto _ : state) {
    b->setFilter("Filtro_1", "ART:Inactivo = 0");
    b->setFilter("Filtro_2", tipo);
    b->home();
    benchmark::DoNotOptimize(b->rowCount());
  }
  if (w->Cleanup() != WindowResult::Ok) std::abort();
}
void abrirSql(benchmark::State& state, const Caso& c) {
  Folder& f = folder(int(state.range(0)));
  PlainSql p(f.datos);
  for (auto _ : state) {
    QString after;
    long long pos = 0;
    benchmark::DoNotOptimize(p.page(c, after, pos));
  }
}
void BM_Abrir_NoventaPorCiento(benchmark::State& s) { abrir(s, kNoventa); }
void BM_Abrir_UnoPorCiento(benchmark::State& s) { abrir(s, kUno); }
void BM_Abrir_Nada(benchmark::State& s) { abrir(s, kNada); }
void BM_Abrir_NoventaPorCiento_SQL(benchmark::State& s) { abrirSql(s, kNoventa); }
void BM_Abrir_UnoPorCiento_SQL(benchmark::State& s) { abrirSql(s, kUno); }
void BM_Abrir_Nada_SQL(benchmark::State& s) { abrirSql(s, kNada); }

// Page after page from the start; at the end of the list the top again, untimed.
void BM_PageDown(benchmark::State& state) {
  Folder& f = folder(int(state.range(0)));
  auto w = abrirVentana(*f.thread);
  ListBrowser* b = w->browser();
  for (auto _ : state) {
    b->pageDown();
    if (b->rowCount() < kPage || b->currentIndex() == b->rowCount() - 1) {
      state.PauseTiming();
      b->home();
      state.ResumeTiming();
    }
  }
  if (w->Cleanup() != WindowResult::Ok) std::abort();
}

void BM_PageDown_SQL(benchmark::State& state) {
  Folder& f = folder(int(state.range(0)));
  PlainSql p(f.datos);
  QString after;
  long long pos = 0;
  p.page(kNoventa, after, pos);  // the first page, as the window opens
  for (auto _ : state)
    if (p.page(kNoventa, after, pos) <= kPage) {
      state.PauseTiming();
      after = QString();
      p.page(kNoventa, after, pos);
      state.ResumeTiming();
    }
}

// ---- twenty pages from the top, as a person pages through the list

constexpr int kPaginas = 20;

// The window open on its tab with the filters set; each iteration goes to the top
// and pages down nineteen times: twenty pages read, joined and shown.
void veintePaginas(benchmark::State& state, const Caso& c, bool porDescripcion) {
  Folder& f = folder(int(state.range(0)));
  auto w = abrirVentana(*f.thread, porDescripcion);
  ListBrowser* b = w->browser();
  b->setFilter("Filtro_1", "ART:Inactivo = 0");
  b->setFilter("Filtro_2", c.tipo ? ExaminarArticulos::typeFilter(QString::fromLatin1(c.tipo)) : QString());
  for (auto _ : state) {
    b->home();
    for (int i = 1; i < kPaginas; ++i) b->pageDown();
    benchmark::DoNotOptimize(b->rowCount());
  }
  if (w->Cleanup() != WindowResult::Ok) std::abort();
}
void veintePaginasSql(benchmark::State& state, const Caso& c, bool porDescripcion) {
  Folder& f = folder(int(state.range(0)));
  PlainSql p(f.datos);
  for (auto _ : state) {
    QString after;
    long long pos = 0;
    for (int i = 0; i < kPaginas; ++i) benchmark::DoNotOptimize(p.page(c, after, pos, porDescripcion));
  }
}
void BM_Paginas_Descripcion(benchmark::State& s) { veintePaginas(s, kNoventa, true); }
void BM_Paginas_Descripcion_SQL(benchmark::State& s) { veintePaginasSql(s, kNoventa, true); }
void BM_Paginas_Codigo(benchmark::State& s) { veintePaginas(s, kNoventa, false); }
void BM_Paginas_Codigo_SQL(benchmark::State& s) { veintePaginasSql(s, kNoventa, false); }
void BM_Paginas_UnoPorCiento(benchmark::State& s) { veintePaginas(s, kUno, true); }
void BM_Paginas_UnoPorCiento_SQL(benchmark::State& s) { veintePaginasSql(s, kUno, true); }

// ---- the window opened in a running program: made, its files opened and its first
// page shown (widgets included), against plain SQL opening the same files and
// reading that page (code order, active articles: how the window opens).
void BM_Ventana(benchmark::State& state) {
  Folder& f = folder(int(state.range(0)));
  if (abrirVentana(*f.thread, false)->Cleanup() != WindowResult::Ok) std::abort();  // Qt's first-window costs paid once, untimed
  for (auto _ : state) {
    ExaminarArticulos w(*f.thread, QStringLiteral(" "));
    w.browser()->setPageSize(kPage);
    if (w.Setup() != WindowResult::Ok) std::abort();
    benchmark::DoNotOptimize(w.browser()->rowCount());
    state.PauseTiming();
    if (w.Cleanup() != WindowResult::Ok) std::abort();
    state.ResumeTiming();
  }
}
void BM_Ventana_SQL(benchmark::State& state) {
  Folder& f = folder(int(state.range(0)));
  for (auto _ : state) {
    PlainSql p(f.datos);
    QString after;
    long long pos = 0;
    benchmark::DoNotOptimize(p.page(kNoventa, after, pos, false));
    state.PauseTiming();
    p.c.reset();
    state.ResumeTiming();
  }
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
BROWSE_BENCH(BM_Paginas_Descripcion);
BROWSE_BENCH(BM_Paginas_Descripcion_SQL);
BROWSE_BENCH(BM_Paginas_Codigo);
BROWSE_BENCH(BM_Paginas_Codigo_SQL);
BROWSE_BENCH(BM_Paginas_UnoPorCiento);
BROWSE_BENCH(BM_Paginas_UnoPorCiento_SQL);
BROWSE_BENCH(BM_Ventana)->UseRealTime();
BROWSE_BENCH(BM_Ventana_SQL)->UseRealTime();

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
  {
    PlainSql p(folder(1000).datos);
    for (const char* size : {"/1000", "/100000"}) {
      const std::string s = size;
      r.plan("BM_PrimeraApertura_SQL" + s, bench::queryPlan(*p.c, PlainSql::consulta(kNoventa, false, false)));
      r.plan("BM_Abrir_NoventaPorCiento_SQL" + s, bench::queryPlan(*p.c, PlainSql::consulta(kNoventa, true, false)));
      r.plan("BM_Abrir_UnoPorCiento_SQL" + s, bench::queryPlan(*p.c, PlainSql::consulta(kUno, true, false)));
      r.plan("BM_Abrir_Nada_SQL" + s, bench::queryPlan(*p.c, PlainSql::consulta(kNada, true, false)));
      r.plan("BM_PageDown_SQL" + s, bench::queryPlan(*p.c, PlainSql::consulta(kNoventa, true, true)));
      r.plan("BM_Paginas_Descripcion_SQL" + s, bench::queryPlan(*p.c, PlainSql::consulta(kNoventa, true, true)));
      r.plan("BM_Paginas_Codigo_SQL" + s, bench::queryPlan(*p.c, PlainSql::consulta(kNoventa, false, true)));
      r.plan("BM_Paginas_UnoPorCiento_SQL" + s, bench::queryPlan(*p.c, PlainSql::consulta(kUno, true, true)));
      r.plan("BM_Ventana_SQL" + s, bench::queryPlan(*p.c, PlainSql::consulta(kNoventa, false, false)));
    }
  }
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
    contraSql(n, n + "_SQL", 2);
  }
  // Twenty pages: at most half as much again as the SQL a person writes, and growing
  // from 1,000 to 100,000 articles no more than that SQL does.
  for (const char* fn : {"BM_Paginas_Descripcion", "BM_Paginas_Codigo", "BM_Paginas_UnoPorCiento"}) {
    const std::string n = fn;
    r.growth(n + "/100000", n + "/1000", n + "_SQL/100000", n + "_SQL/1000",
             (n + ": 100.000 / 1.000 sobre el del SQL plano").c_str(), 1.0);
    contraSql(n, n + "_SQL", 1.5);
  }
  // The window opened with its first page shown: at most three times the SQL's
  // opening of the files and first page.
  contraSql("BM_Ventana", "BM_Ventana_SQL", 3);
  std::fflush(stdout);
  benchmark::Shutdown();
  QDir::setCurrent(QDir::tempPath());
  for (auto& [n, f] : folders) f->thread.reset();
  folders.clear();
  return 0;
}
