#pragma once
#include <QString>
#include "platform/store/Errors.h"
#include <vector>

#include "platform/runtime/Decimal.h"

namespace talomir {
class Thread;
}

// The statements of the prices that read or write many rows, written once. They
// run on the thread's open files (Articulos, Precios), inside the caller's
// transaction when there is one. Each answers a store error code (store::Err) and,
// when it fails, the driver's text in *error.
namespace talomir::consultas {

// An article as the recalculation of the derived lists needs it.
struct ArticuloDeRecalculo {
  long long codigo = 0;
  bool activo = true;
  Decimal costo;
};

// A price row as that recalculation needs it: where it stands, at which version.
struct PrecioDeLista {
  long long posicion = 0, version = 0, articulo = 0;
  Decimal venta;
};

// Up to `cuantos` articles after code `ultimo`, in code order. Reads columns, not
// whole records: the recalculation reads every article of the file.
store::Err ArticulosDesde(Thread& thread, long long ultimo, int cuantos, std::vector<ArticuloDeRecalculo>& out,
                   QString* error);

// The price rows of `lista` for the article codes lo..hi, in code order.
store::Err PreciosEnRango(Thread& thread, int lista, long long lo, long long hi, std::vector<PrecioDeLista>& out,
                   QString* error);

// The row `fila` read takes the price `nuevo` (the old one kept as the previous
// price), the date and the margin; its version moves on so an open form sees the
// change. Changed (nothing written) when the row is not as it was read.
store::Err CambiaPrecio(Thread& thread, const PrecioDeLista& fila, const Decimal& nuevo, int fecha, const Decimal& margen,
                 QString* error);

// A new price row of `articulo` in `lista`, numbered after the highest code; no
// discount and no previous price. NumberingFull (nothing added) when the next code
// does not fit its field.
store::Err AgregaPrecio(Thread& thread, int lista, long long articulo, const Decimal& venta, int fecha,
                 const Decimal& margen, QString* error);

}  // namespace talomir::consultas
