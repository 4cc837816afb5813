#pragma once
#include <QString>
#include "platform/store/Errors.h"
#include <functional>

namespace talomir::store {
class StoreSession;
}

// The statements of the stock sums over many movements, written once. Each works
// on the files as the session reaches them now (inside its transaction where one
// holds them); quantities are the stored scaled integers. The sign rule: a
// movement counts with the sign of its concept (the codes in `salidas`, from
// conceptosDeSalida, subtract; any other code adds); returns (DEVOLUCION = 1)
// count apart. Every function returns a store error code, with the driver's or
// its own text in *error.
namespace talomir::consultas {

// The codes of the exit concepts, "3,5" (empty when none).
store::Err conceptosDeSalida(store::StoreSession& session, const QString& archivoConceptos, QString* salidas,
                      QString* error);

struct StockCalculado {
  long long unidades = 0, devolucion = 0;
};

// The sums of one article's movements.
store::Err stockDeArticulo(store::StoreSession& session, const QString& archivoMovimientos, const QString& salidas,
                    unsigned long codArticulo, StockCalculado* stock, QString* error);

// Writes the two stock columns of one article (nothing else, not its version).
store::Err grabarStockDeArticulo(store::StoreSession& session, const QString& archivoArticulos, unsigned long codArticulo,
                          const StockCalculado& stock, QString* error);

// Largest magnitude a DECIMAL(13,2) stock field holds, scaled by 100.
inline constexpr long long kMaximoStockEscalado = 9'999'999'999'999LL;

// One article's stock recomputed from all its movements and written into its two
// stock columns: the concepts read, the sums, the check against the field's
// maximum (either sign; nothing written past it), the write. The one definition of a single
// article's recompute, for the recomputation and the posting alike; the files are
// those of the running transaction, which holds at least the articles file.
store::Err recalcularStockDeArticulo(store::StoreSession& session, const QString& archivoArticulos,
                                     const QString& archivoMovimientos, const QString& archivoConceptos,
                                     unsigned long codArticulo, StockCalculado* stock, QString* error);

// Every article's two stock columns from all the movements: 0 for an article
// without any. When an article's figure passes `maximo` (either sign, or does not
// fit a number at all) nothing is written and *fuera gets the first such article.
store::Err reprocesarStock(store::StoreSession& session, const QString& archivoArticulos,
                    const QString& archivoMovimientos, const QString& salidas, long long maximo, long long* fuera,
                    QString* error);

// The units of every article at the end of `fecha` (returns left out), in article
// order, one call of `fila` per article that has movements by then. When an
// article's sum does not fit a number *desbordado gets it and the result is an error.
store::Err stockAFecha(store::StoreSession& session, const QString& archivoMovimientos, const QString& salidas,
                long long fecha, const std::function<void(long long codArticulo, long long unidades)>& fila,
                long long* desbordado, QString* error);

// The highest article code among the movements (0 when none): the end of the
// walk of stockAFecha, for its progress.
long long ultimoArticuloConMovimientos(store::StoreSession& session, const QString& archivoMovimientos);

}  // namespace talomir::consultas
