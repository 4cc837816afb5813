#pragma once
#include <QString>

namespace talomir::benchdata {

// A generated stock data folder: the first-run concepts, `articulos` articles,
// delivery notes of ten lines each with their `movimientos` movements (every line
// has its movement), and the stock of every article recomputed. Generated once per
// size and kept under $TALOMIR_BENCH_DIR (default: the temporary folder).
struct CarpetaStock {
  QString ruta;
  unsigned long articulos = 0;
  long long movimientos = 0;
  unsigned long remitoAbierto = 0;  // a note with concept 2 and no lines, for posting
};

CarpetaStock carpetaStock(unsigned long articulos, long long movimientos);

// Sizes from TALOMIR_BENCH_ARTICULOS and TALOMIR_BENCH_MOVIMIENTOS (quick runs),
// 100,000 and 2,000,000 otherwise.
unsigned long articulosPedidos();
long long movimientosPedidos();

}  // namespace talomir::benchdata
