// The backup against the plain tools a person would use for the same archive:
// `sqlite3 <file> ".backup <copy>"` for every data file, then `zip` (its default
// level) of the copies and the settings files. Both sides read the same generated
// folder and write to the same disk; the ratio is printed once per repetition with
// its median.
//
// TALOMIR_BENCH_SCALE (default 1: 100,000 articles, 1,000,000 movements) scales the
// folder for quick runs.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

#include "platform/runtime/Message.h"
#include "platform/store/Store.h"
#include "support/Generator.h"
#include "support/Ratios.h"
#include "platform/runtime/Clock.h"
#include "rules/tools/Respaldo.h"

using namespace talomir;

namespace {

using bench::scale;
using bench::scaled;

// One temporary folder for the whole run, made on the first call and removed with its contents
// when the process ends. The generated data, the copies and both sides' archives lie under it, so
// they share a disk.
QTemporaryDir& workDir() {
  static QTemporaryDir d;
  return d;
}

// Generates the folder on the first call and returns the same path afterwards, so both benchmarks
// back up identical files.
const QString& dataFolder() {
  static const QString folder = [] {
    bench::GeneratorOptions o;
    o.articles = int(scaled(100000));
    o.movements = scaled(1000000);
    o.notes = int(scaled(20000));
    const auto r = bench::generateDataFolder(workDir().filePath("datos"), o);
    QFile ini(QDir(r.folder).filePath("morvek.ini"));
    ini.open(QIODevice::WriteOnly);
    ini.write("[Sistema]\nServer=1\n");
    qint64 bytes = 0;
    for (const QFileInfo& f : QDir(r.folder).entryInfoList(QDir::Files)) bytes += f.size();
    std::fprintf(stderr, "Carpeta: %d articulos, %lld movimientos, %.1f MB\n", r.articles, r.movements,
                 double(bytes) / (1 << 20));
    return r.folder;
  }();
  return folder;
}

// True only when the program started, ended normally and returned 0. The wait of -1 has no time
// limit, since zipping a large folder can outlast QProcess's default of 30 seconds.
bool run(const QString& program, const QStringList& args, const QString& cwd = {}) {
  QProcess p;
  if (!cwd.isEmpty()) p.setWorkingDirectory(cwd);
  p.start(program, args);
  return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void BM_Backup_Program(benchmark::State& state) {
  const QString folder = dataFolder();
  store::setDataFolder(folder);
  qint64 size = 0;
  for (auto _ : state) {
    // Destroyed at the end of each pass, so deleting the archive falls inside the measured time,
    // as it does in BM_Backup_Tools.
    QTemporaryDir dest(workDir().filePath("programa-XXXXXX"));
    const ResultadoRespaldo r = GeneraRespaldo({folder, dest.path(), QStringLiteral("bench"), Clock::now()});
    if (!r.ok) state.SkipWithError(qPrintable(r.mensaje));
    size = QFileInfo(r.archive).size();
  }
  store::setDataFolder({});
  // Bytes to binary megabytes: 52,428,800 / 1,048,576 shows as 50.
  state.counters["MB"] = double(size) / (1 << 20);
}

void BM_Backup_Tools(benchmark::State& state) {
  const QString folder = dataFolder();
  qint64 size = 0;
  for (auto _ : state) {
    QTemporaryDir dest(workDir().filePath("herramientas-XXXXXX"));
    QTemporaryDir copies(workDir().filePath("copias-XXXXXX"));
    QStringList files;
    const QDir d(folder);
    for (const QString& name : d.entryList({"*.tps"}, QDir::Files)) {
      // QProcess uses no shell, so the whole dot-command travels as one argument; the single
      // quotes are for sqlite3's own parsing of the path.
      if (!run("sqlite3", {d.filePath(name), ".backup '" + copies.filePath(name) + "'"}))
        state.SkipWithError("sqlite3 .backup");
      files << copies.filePath(name);
    }
    for (const QString& name : d.entryList({"*.ini"}, QDir::Files)) files << d.filePath(name);
    const QString archive = QDir(dest.path()).filePath("respaldo.zip");
    // The copies and the settings files come from different folders; -j stores bare names without
    // their paths.
    if (!run("zip", QStringList{"-q", "-j", archive} + files)) state.SkipWithError("zip");
    size = QFileInfo(archive).size();
  }
  state.counters["MB"] = double(size) / (1 << 20);
}

}  // namespace

// Wall-clock time, because the tools' work happens in child processes that this process's CPU time
// would miss. Each repetition is a single backup, giving five ratios.
BENCHMARK(BM_Backup_Program)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Backup_Tools)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  bench::printMessages();
  if (!workDir().isValid()) return 1;
  dataFolder();  // generated before the clock runs
  bench::interleaveByDefault(argc, argv);
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nEscala %g. Respaldo del programa / sqlite3 .backup + zip, uno por repeticion:\n", scale());
  // Both names must match the registered functions. A program time of 600 ms against 500 ms for
  // the tools gives 1.2.
  reporter.ratio("BM_Backup_Program", "BM_Backup_Tools", "Respaldo", 1.2);
  benchmark::Shutdown();
  return 0;
}
