// The store against plain SQL on the same files: inserting movements through the
// file manager in batch transactions, a keyed range read of one article's movements
// and a 30-row page from the middle of a large key. Each figure is printed beside
// the same work done with the sqlite3 API directly, as a ratio.
//
// TALOMIR_BENCH_SCALE (default 1) scales the row counts for quick runs (0.01 gives
// 10,000 movements and 1,000 articles). Each ratio is printed for every repetition.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <random>
#include <string>

#include "data/Thread.h"
#include "platform/store/Collation.h"
#include "platform/runtime/Message.h"
#include "platform/store/Store.h"
#include "platform/tables/Transaction.h"
#include "platform/tables/ViewReader.h"
#include "support/Generator.h"
#include "support/Ratios.h"

using namespace talomir;

namespace {

using bench::scale;
using bench::scaled;

// At scale 0.01 the 10,000 rows go in as 20 transactions. Both insert benchmarks must use the same
// size, since the cost of a commit is spread over the rows of its batch.
constexpr int kBatch = 500;  // movements per transaction, as a posting batch would commit

// Created on the first call, which main makes to test it, and removed with its contents at exit.
// Every folder used here lies under it.
QTemporaryDir& workDir() {
  static QTemporaryDir d;
  return d;
}

// The folder every read runs on: 100,000 articles and 1,000,000 movements at scale 1.
const bench::GeneratedFolder& readFolder() {
  // Built once, on the first read benchmark, and shared by the others and by their repetitions.
  // The callers ask for it before their timed loop, so generating the data is not measured.
  static const bench::GeneratedFolder g = [] {
    bench::GeneratorOptions o;
    o.articles = int(scaled(100000));
    o.movements = scaled(1000000);
    o.notes = int(scaled(20000));
    auto t0 = std::chrono::steady_clock::now();
    auto r = bench::generateDataFolder(workDir().filePath("lectura"), o);
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::fprintf(stderr, "Carpeta generada en %.1f s: %d articulos, %lld movimientos, %d remitos, %d lineas\n", secs,
                 r.articles, r.movements, r.notes, r.lines);
    return r;
  }();
  return g;
}

sqlite3* openPlain(const QString& path) {
  sqlite3* db = nullptr;
  // Without SQLITE_OPEN_CREATE a wrong path fails here instead of producing an empty database.
  // NOMUTEX means a connection must not be used from two threads at once.
  if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
    std::abort();  // one thread per connection, as the store opens them
  store::registerCollation(db);  // the key indexes of text fields use it
  sqlite3_busy_timeout(db, 5000);
  return db;
}
void execOrDie(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
    std::abort();
  }
}
// The caller must finalize the statement before sqlite3_close, which otherwise refuses with
// SQLITE_BUSY and leaves the connection open.
sqlite3_stmt* prepareOrDie(sqlite3* db, const char* sql) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
    std::abort();
  }
  return s;
}

// The values of the i-th inserted movement, the same for both sides.
struct Movement {
  long long articulo, concepto, fecha, hora, cantidad, costo;
};
// Four values are drawn from rng in a fixed order, so two generators with the same seed give the
// same rows as long as the calls match; an added or moved draw changes the data of both sides.
// Date and time depend on i alone: i = 2000 gives fecha 81001 and hora 2001, because 8,642,000
// wraps at 8,640,000. The added 1 keeps hora from being 0.
Movement movement(std::mt19937& rng, long long i, long long articles) {
  Movement m;
  m.articulo = std::uniform_int_distribution<long long>(1, articles)(rng);
  m.concepto = std::uniform_int_distribution<int>(1, 5)(rng);
  m.fecha = 81000 + i / 2000;
  m.hora = 1 + (i * 4321) % 8640000;
  m.cantidad = 100 * std::uniform_int_distribution<int>(1, 48)(rng);
  m.costo = 100 * std::uniform_int_distribution<int>(5, 200000)(rng);
  return m;
}

// ---- 1. inserting movements ------------------------------------------------------

void BM_Insert_Store(benchmark::State& state) {
  const long long n = scaled(1000000);
  for (auto _ : state) {
    state.PauseTiming();
    QString folder = workDir().filePath(QStringLiteral("alta_store_%1").arg(state.iterations()));
    QDir().mkpath(folder);
    bench::createEmptyFile(folder, "MovimientosStock");
    store::setDataFolder(folder);
    // Held by pointer so that it can be destroyed while the timer is paused, before the iteration
    // ends. mst and r refer into it and must not be used after the reset.
    auto thread = std::make_unique<Thread>();
    TableManager& mst = thread->access(u"MovimientosStock");
    Record& r = mst.buffer();
    // Fields are looked up by name once, outside the timing; the row loop then works with the
    // indexes.
    const int fArt = r.field(u"COD_ARTICULO"), fCon = r.field(u"COD_CONCEPTO"), fFec = r.field(u"FECHA"),
              fHor = r.field(u"HORA"), fCan = r.field(u"CANTIDAD_UN"), fCos = r.field(u"PRECIOCOSTO"),
              fUsu = r.field(u"COD_USUARIO");
    if (mst.Open() != TableResult::Ok) std::abort();
    std::mt19937 rng(7);
    state.ResumeTiming();
    // i advances only in the inner loop, which also stops at n, so the last batch may be short:
    // 750 rows would be committed as 500 and 250. Making the movements is timed on both sides, and
    // this shared cost draws the ratio slightly towards 1.
    for (long long i = 0; i < n;) {
      Transaction tx(thread->session());
      if (tx.begin({mst.filePath()}) != store::Err::Ok) std::abort();
      for (int b = 0; b < kBatch && i < n; ++b, ++i) {
        Movement m = movement(rng, i, 100000);
        if (mst.PrimeRecord() != TableResult::Ok) std::abort();
        r.setInt(fArt, m.articulo);
        r.setInt(fCon, m.concepto);
        r.setInt(fFec, m.fecha);
        r.setInt(fHor, m.hora);
        // Quantity and cost go in as raw integers, the same numbers the SQL side binds. With
        // setInt the two sides might no longer store equal values.
        r.setRawInt(fCan, m.cantidad);
        r.setRawInt(fCos, m.costo);
        r.setInt(fUsu, 1);
        if (mst.Insert() != TableResult::Ok) std::abort();
      }
      if (tx.commit() != store::Err::Ok) std::abort();
    }
    // The commits are inside the measured time; closing the table and destroying the thread are
    // not.
    state.PauseTiming();
    mst.Close();
    thread.reset();
    store::setDataFolder({});
    state.ResumeTiming();
  }
  state.counters["filas"] = double(n);
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_Insert_SQL(benchmark::State& state) {
  const long long n = scaled(1000000);
  for (auto _ : state) {
    state.PauseTiming();
    QString folder = workDir().filePath(QStringLiteral("alta_sql_%1").arg(state.iterations()));
    QDir().mkpath(folder);
    sqlite3* db = openPlain(bench::createEmptyFile(folder, "MovimientosStock"));
    // The number is computed within the insert: on an empty table max is NULL, coalesce makes it 0
    // and the first row gets 1. COD_USUARIO is the constant 1, as on the store side, so six values
    // remain to be bound.
    sqlite3_stmt* ins = prepareOrDie(
        db,
        "INSERT INTO MovimientosStock(COD_MOVSTOCK, COD_ARTICULO, COD_CONCEPTO, FECHA, HORA, CANTIDAD_UN, "
        "PRECIOCOSTO, COD_USUARIO) VALUES((SELECT coalesce(max(COD_MOVSTOCK),0)+1 FROM MovimientosStock), "
        "?1, ?2, ?3, ?4, ?5, ?6, 1)");
    // The same seed as the store side, set anew in each iteration, so both insert identical
    // movements.
    std::mt19937 rng(7);
    state.ResumeTiming();
    for (long long i = 0; i < n;) {
      // IMMEDIATE takes the write lock at once, so a wait for another writer happens here and not
      // at the first insert of the batch.
      execOrDie(db, "BEGIN IMMEDIATE");
      for (int b = 0; b < kBatch && i < n; ++b, ++i) {
        Movement m = movement(rng, i, 100000);
        sqlite3_bind_int64(ins, 1, m.articulo);
        sqlite3_bind_int64(ins, 2, m.concepto);
        sqlite3_bind_int64(ins, 3, m.fecha);
        sqlite3_bind_int64(ins, 4, m.hora);
        sqlite3_bind_int64(ins, 5, m.cantidad);
        sqlite3_bind_int64(ins, 6, m.costo);
        if (sqlite3_step(ins) != SQLITE_DONE) std::abort();
        // A statement that has been stepped must be reset before new values can be bound to it.
        sqlite3_reset(ins);
      }
      execOrDie(db, "COMMIT");
    }
    state.PauseTiming();
    sqlite3_finalize(ins);
    sqlite3_close(db);
    state.ResumeTiming();
  }
  state.counters["filas"] = double(n);
  state.SetItemsProcessed(state.iterations() * n);
}

// ---- 2. one article's movements by "Orden Browse" ----------------------------------

void BM_RangeRead_Store(benchmark::State& state) {
  const auto& g = readFolder();
  store::setDataFolder(g.folder);
  Thread thread;
  TableManager& mst = thread.access(u"MovimientosStock");
  if (mst.Open() != TableResult::Ok) std::abort();
  Record& r = mst.buffer();
  const int key = mst.decl().keyIndex(u"MST08"), fArt = r.field(u"COD_ARTICULO"), fCan = r.field(u"CANTIDAD_UN");
  long long rows = 0;
  for (auto _ : state) {
    // Next leaves each row in this same buffer, so the values of the previous pass are cleared
    // before the article is set again. The article must be in place before SetOrder, which starts
    // the range from it.
    r.clear();
    r.setInt(fArt, g.busiestArticle);
    mst.SetOrder(key, false, false, 1);
    long long sum = 0, count = 0;
    while (mst.Next() == Step::Row) {
      sum += r.rawInt(fCan);
      ++count;
    }
    benchmark::DoNotOptimize(sum);
    rows = count;
  }
  // Proves that the range held exactly the article's movements: a read that stopped early or ran
  // on into the next article would give a meaningless time.
  if (rows != g.busiestMovements) std::abort();
  mst.Close();
  store::setDataFolder({});
  state.counters["filas"] = double(rows);
  state.SetItemsProcessed(state.iterations() * rows);
}

void BM_RangeRead_SQL(benchmark::State& state) {
  const auto& g = readFolder();
  sqlite3* db = openPlain(g.folder + "/MovStock.tps");
  // The column order matters to the loop below: positions 0 to 16 are read as integers, with
  // CANTIDAD_UN at 6 for the sum, and Notas at 17 is read as text.
  sqlite3_stmt* s = prepareOrDie(db,
                                 "SELECT _pos, COD_MOVSTOCK, COD_ARTICULO, COD_CONCEPTO, FECHA, HORA, CANTIDAD_UN, "
                                 "DISABLE, PRECIOCOSTO, COD_USUARIO, COD_CPTEVENTA, COD_REMITOMOVSTK, COD_COMPRA, "
                                 "COD_PEDIDO, DEVOLUCION, COD_ORDEN_PRODUCCION, COD_ORDEN_PRODEXTERNA, Notas "
                                 "FROM MovimientosStock WHERE COD_ARTICULO=?1 ORDER BY FECHA, HORA, _pos");
  long long rows = 0;
  long long v[17];
  std::string notas;
  for (auto _ : state) {
    sqlite3_bind_int64(s, 1, g.busiestArticle);
    long long sum = 0, count = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
      for (int c = 0; c < 17; ++c) v[c] = sqlite3_column_int64(s, c);
      // SQLite's text pointer is valid only until the next step, hence the copy. The string lives
      // outside the loop, so its memory is reused from row to row.
      notas.assign(reinterpret_cast<const char*>(sqlite3_column_text(s, 17)), sqlite3_column_bytes(s, 17));
      sum += v[6];
      ++count;
    }
    sqlite3_reset(s);
    benchmark::DoNotOptimize(sum);
    rows = count;
  }
  sqlite3_finalize(s);
  sqlite3_close(db);
  state.counters["filas"] = double(rows);
  state.SetItemsProcessed(state.iterations() * rows);
}

// ---- 3. a page of 30 articles from the middle of "Descripcion" ------------------------

QString middleDescription(const bench::GeneratedFolder& g) {
  sqlite3* db = openPlain(g.folder + "/Artics.tps");
  sqlite3_stmt* s = prepareOrDie(db, "SELECT Descripcion FROM Articulos ORDER BY Descripcion LIMIT 1 OFFSET ?1");
  sqlite3_bind_int64(s, 1, g.articles / 2);
  if (sqlite3_step(s) != SQLITE_ROW) std::abort();
  QString d = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
  sqlite3_finalize(s);
  sqlite3_close(db);
  return d;
}

void BM_Page_Store(benchmark::State& state) {
  const auto& g = readFolder();
  const QString middle = middleDescription(g);
  store::setDataFolder(g.folder);
  Thread thread;
  TableManager& art = thread.access(u"Articulos");
  if (art.Open() != TableResult::Ok) std::abort();
  ViewReader view(art);
  view.setOrder(art.decl().keyIndex(u"ART02"));
  Record values(art.decl());
  values.set(u"Descripcion", middle);
  size_t rows = 0;
  for (auto _ : state) {
    auto page = view.locate(values, 30);
    benchmark::DoNotOptimize(page.data());
    rows = page.size();
  }
  // The page starts at the middle article itself, so a small table fills less than 30 rows: 41
  // articles leave 41 - 20 = 21.
  if (rows != std::min<size_t>(30, size_t(g.articles - g.articles / 2))) std::abort();
  art.Close();
  store::setDataFolder({});
  state.counters["filas"] = double(rows);
}

void BM_Page_SQL(benchmark::State& state) {
  const auto& g = readFolder();
  const QByteArray middle = middleDescription(g).toUtf8();
  sqlite3* db = openPlain(g.folder + "/Artics.tps");
  // _pos settles the order of equal descriptions, and >= includes the starting article in the
  // page.
  sqlite3_stmt* s = prepareOrDie(db, "SELECT * FROM Articulos WHERE Descripcion >= ?1 ORDER BY Descripcion, _pos LIMIT 30");
  const int cols = sqlite3_column_count(s);
  std::vector<long long> ints(cols);
  std::vector<std::string> texts(cols);
  size_t rows = 0;
  for (auto _ : state) {
    // SQLITE_STATIC makes SQLite keep the pointer without copying, so middle must stay alive and
    // unchanged while the statement uses it.
    sqlite3_bind_text(s, 1, middle.constData(), int(middle.size()), SQLITE_STATIC);
    size_t count = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
      for (int c = 0; c < cols; ++c) {
        // The type is asked for each value because SQLite types values, not columns. A NULL takes
        // the integer branch and reads as 0.
        if (sqlite3_column_type(s, c) == SQLITE_TEXT)
          texts[c].assign(reinterpret_cast<const char*>(sqlite3_column_text(s, c)), sqlite3_column_bytes(s, c));
        else
          ints[c] = sqlite3_column_int64(s, c);
      }
      ++count;
    }
    sqlite3_reset(s);
    benchmark::DoNotOptimize(ints.data());
    rows = count;
  }
  sqlite3_finalize(s);
  sqlite3_close(db);
  state.counters["filas"] = double(rows);
}

}  // namespace

// Repeated and interleaved (see main): the million-row insert alternates its two
// sides, so a slow spell of the shared machine does not fall on one side only.
BENCHMARK(BM_Insert_Store)->Iterations(1)->Repetitions(4)->Unit(benchmark::kMillisecond)->UseRealTime();
// One iteration already inserts the full row count, so it is fixed at 1. Real time is used so that
// waiting for the disk counts.
BENCHMARK(BM_Insert_SQL)->Iterations(1)->Repetitions(4)->Unit(benchmark::kMillisecond)->UseRealTime();
// The reads are short, so the library chooses the number of iterations itself.
BENCHMARK(BM_RangeRead_Store)->Repetitions(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RangeRead_SQL)->Repetitions(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Page_Store)->Repetitions(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Page_SQL)->Repetitions(5)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  bench::printMessages();
  if (!workDir().isValid()) return 1;
  // Has to come before Initialize, which reads the flags from the same arguments.
  bench::interleaveByDefault(argc, argv);
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nEscala %g. Tiempo del almacen / tiempo del SQL directo, uno por repeticion:\n", scale());
  // The names are put together from pieces, Insert giving BM_Insert_Store and BM_Insert_SQL, so a
  // renamed benchmark must be changed here too.
  for (const char* name : {"Insert", "RangeRead", "Page"})
    reporter.ratio(std::string("BM_") + name + "_Store", std::string("BM_") + name + "_SQL", name, 1.5);
  benchmark::Shutdown();
  return 0;
}
