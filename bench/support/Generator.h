#pragma once
#include <QString>
#include <cstdint>
#include <vector>

namespace talomir::bench {

// What goes into a generated data folder. Counts are exact; the data is the same
// for the same seed.
struct GeneratorOptions {
  int articles = 20000;
  int familias = 12, rubros = 40, subRubros = 160, marcas = 60;
  long long movements = 1000000;  // every movement, those of delivery-note lines included
  int notes = 20000;              // delivery notes (each with linesPerNote lines, one movement per line)
  int linesPerNote = 4;
  // Share of the movements that falls on the busiest fifth of the articles (percent).
  int busyShare = 80;
  uint32_t seed = 20240601;
};

struct GeneratedFolder {
  QString folder;
  int articles = 0, familias = 0, rubros = 0, subRubros = 0, marcas = 0, concepts = 0;
  long long movements = 0;
  int notes = 0, lines = 0;
  // Article with the most movements, and how many it has.
  uint32_t busiestArticle = 0;
  long long busiestMovements = 0;
};

// Fills `folder` with the data files of the catalogue and the stock, created empty
// through the store exactly as the program creates them (same tables, indexes and
// structure rows) and then filled in one transaction per file:
//   CategIVA, Familias, Rubros, SubRubros, Marcas, ConceptosMovStock, Articulos,
//   RemitosMovStock, DetalleRemitoMovStock, MovimientosStock.
// Movements are numbered 1..N in time order over two years, spread over the
// concepts (entries and exits), most of them on a busy fifth of the articles;
// each delivery-note line has its own movement (MST:DISABLE 1). Each article's
// stock is what the program computes from its movements (ART:Stock_Unidades without
// the returns, ART:Stock_Devolucion the returns), so a recomputation changes nothing. Existing files of those tables are
// replaced. Aborts with a message on a store error.
GeneratedFolder generateDataFolder(const QString& folder, const GeneratorOptions& options = {});

// Creates the empty file of a declared table in `folder` as the program would;
// returns its full path (an existing file is removed first).
QString createEmptyFile(const QString& folder, const QString& tableLabel);

// TALOMIR_BENCH_SCALE (default 1): the factor a bench applies to its row counts for
// quick runs; scaled(n) is n times it, at least 1.
double scale();
long long scaled(long long n);

}  // namespace talomir::bench
