// The size of a generated data folder against a CSV of the same rows: every
// table's fields (the memo included) as delimited text, one file per table, as a
// person would export them; the store's own row columns are left out of the CSV,
// since a CSV holds no keys. Each data file's bytes are printed split into its
// table and its indexes (SQLite's dbstat), so what a key costs shows beside the
// ratio.
// Sizes: TALOMIR_BENCH_ARTICULOS, TALOMIR_BENCH_MOVIMIENTOS (default 100,000 and
// 2,000,000), delivery notes as the generator's default; the folder is kept under
// TALOMIR_BENCH_DIR.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <map>

#include "platform/runtime/Message.h"
#include "platform/store/Store.h"
#include "support/Generator.h"
#include "support/Ratios.h"
#include "support/StockData.h"

using namespace talomir;

namespace {

QString carpeta;
QTemporaryDir& csvDir() {
  static QTemporaryDir d;
  return d;
}

std::unique_ptr<store::Connection> conectar(const QString& ruta) {
  std::unique_ptr<store::Connection> c;
  QString error;
  if (store::openConnection(ruta, true, false, c, &error) != store::Err::Ok) qFatal("%s: %s", qPrintable(ruta), qPrintable(error));
  return c;
}

QStringList tablas(store::Connection& c) {
  QStringList out;
  store::Stmt s = c.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE "
                                           "'sqlite_%' AND name<>'_estructura'"));
  while (s.ok() && s.step() == SQLITE_ROW) out << s.colText(0);
  return out;
}

QByteArray campoCsv(sqlite3_stmt* s, int i) {
  if (sqlite3_column_type(s, i) != SQLITE_TEXT)
    return QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(s, i)));
  QByteArray t(reinterpret_cast<const char*>(sqlite3_column_text(s, i)));
  if (!t.contains(',') && !t.contains('"') && !t.contains('\n')) return t;
  t.replace("\"", "\"\"");
  return '"' + t + '"';
}

// Writes every table of a data file as CSV under `destino`; returns its bytes.
qint64 escribirCsv(const QString& archivo, const QString& destino) {
  auto c = conectar(archivo);
  qint64 bytes = 0;
  for (const QString& t : tablas(*c)) {
    QStringList cols;
    {
      store::Stmt info = c->prepare(QStringLiteral("SELECT name FROM pragma_table_info(?1)"));
      info.bind(1, t);
      while (info.step() == SQLITE_ROW)
        if (!info.colText(0).startsWith(u'_')) cols << store::quoteId(info.colText(0));
    }
    QFile f(destino + u'/' + t + QStringLiteral(".csv"));
    if (!f.open(QIODevice::WriteOnly)) qFatal("%s", qPrintable(f.fileName()));
    f.write(cols.join(u',').toUtf8() + '\n');
    store::Stmt s = c->prepare(QStringLiteral("SELECT %1 FROM %2 WHERE \"_res\"=0").arg(cols.join(u','), store::quoteId(t)));
    QByteArray linea;
    while (s.step() == SQLITE_ROW) {
      linea.clear();
      for (int i = 0; i < int(cols.size()); ++i) {
        if (i) linea += ',';
        linea += campoCsv(s.raw(), i);
      }
      linea += '\n';
      f.write(linea);
    }
    f.close();
    bytes += f.size();
  }
  return bytes;
}

struct Medida {
  qint64 carpeta = 0, csv = 0;
};
Medida medida;

void BM_CarpetaContraCsv(benchmark::State& state) {
  for (auto _ : state) {
    medida = {};
    QDir().mkpath(csvDir().path());
    for (const QFileInfo& f : QDir(carpeta).entryInfoList({QStringLiteral("*.tps"), QStringLiteral("*.Tps")}, QDir::Files)) {
      medida.carpeta += f.size();
      medida.csv += escribirCsv(f.filePath(), csvDir().path());
    }
  }
  state.counters["carpeta_MB"] = double(medida.carpeta) / 1e6;
  state.counters["csv_MB"] = double(medida.csv) / 1e6;
}

// Each file's table and index bytes, largest files first.
void desglose() {
  std::printf("\nBytes por archivo (MB): tabla e indices\n");
  std::multimap<qint64, QString, std::greater<>> archivos;
  for (const QFileInfo& f : QDir(carpeta).entryInfoList({QStringLiteral("*.tps"), QStringLiteral("*.Tps")}, QDir::Files))
    archivos.emplace(f.size(), f.filePath());
  for (const auto& [tam, ruta] : archivos) {
    if (tam < (1 << 20)) continue;
    std::printf("  %-14s %8.1f\n", qPrintable(QFileInfo(ruta).fileName()), double(tam) / 1e6);
    auto c = conectar(ruta);
    store::Stmt s = c->prepare(QStringLiteral("SELECT name, sum(pgsize) FROM dbstat GROUP BY name ORDER BY 2 DESC"));
    if (!s.ok()) {
      std::printf("    (sin dbstat)\n");
      continue;
    }
    while (s.step() == SQLITE_ROW)
      if (s.colInt(1) >= (1 << 20)) std::printf("    %-40s %8.1f\n", qPrintable(s.colText(0)), double(s.colInt(1)) / 1e6);
  }
}

}  // namespace

BENCHMARK(BM_CarpetaContraCsv)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(1);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  bench::printMessages();
  bench::GeneratorOptions o;
  o.articles = int(benchdata::articulosPedidos());
  o.movements = benchdata::movimientosPedidos();
  carpeta = qEnvironmentVariable("TALOMIR_BENCH_DIR", QDir::tempPath()) +
            QStringLiteral("/talomir_carpeta_%1_%2").arg(o.articles).arg(o.movements);
  QDir().mkpath(carpeta);
  // Made again when the program's files change shape: the marker names the build.
  QFile marca(carpeta + QStringLiteral("/generado.txt"));
  const QByteArray version = QByteArray(__DATE__ " " __TIME__);
  if (!marca.open(QIODevice::ReadOnly) || marca.readAll() != version) {
    marca.close();
    const bench::GeneratedFolder g = bench::generateDataFolder(carpeta, o);
    std::printf("Generada: %d articulos, %lld movimientos, %d remitos\n", g.articles, g.movements, g.notes);
    marca.open(QIODevice::WriteOnly);
    marca.write(version);
  }
  marca.close();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  desglose();
  const double r = medida.csv ? double(medida.carpeta) / double(medida.csv) : 0;
  std::printf("\nCarpeta de datos / CSV de las mismas filas: %.1f MB / %.1f MB = %.2f (objetivo <= 2.5)%s\n",
              double(medida.carpeta) / 1e6, double(medida.csv) / 1e6, r, r > 2.5 ? "  NO CUMPLE" : "");
  benchmark::Shutdown();
  return 0;
}
