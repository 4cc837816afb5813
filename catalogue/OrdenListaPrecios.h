#pragma once
#include <QString>

#include "platform/tables/TableManager.h"

namespace talomir {

class TableManager;

// The price-list order of rubros and sub-rubros: the position number
// (OrdenListaPrecios) kept on every row of Rubros and SubRubros, which the printed
// price list sorts by. Each operation works on the table's file manager of the
// browse's Thread (open) and writes in one transaction: a failure rolls back,
// shows why and leaves every number as it was.

// Numbers every row 1, 2, 3, ... in ascending code, inactive rows too.
// Ok done, else the failure level (already reported).
[[nodiscard]] TableResult InicializarOrdenLista(TableManager& table);

// What a move did, so the browse can place its highlight.
struct MovimientoOrden {
  enum Kind {
    Movido,     // swapped with its neighbour: highlight `position` (the moved row)
    SinVecino,  // no row holds `numero`: nothing written; highlight from `numero` on
    Limite,     // the move would pass 0 or 65535: nothing written, nothing moves
    Fallo       // a write failed: rolled back and reported
  };
  Kind kind = Limite;
  long long position = 0;
  int numero = 0;
};

// Moves the row in the table's buffer (the highlighted row, as stored) one place
// up (towards 1) or down: it swaps numbers with the first row, in the order key,
// that holds the number next to its own.
MovimientoOrden SubirOrdenLista(TableManager& table);
MovimientoOrden BajarOrdenLista(TableManager& table);

}  // namespace talomir
