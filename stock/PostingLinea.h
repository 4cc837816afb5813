#pragma once
#include <vector>

#include "rules/stock/StockPosting.h"

namespace talomir {

// A posting whose articles are recomputed as ProcesoStock recomputes them (the
// same sums, inside the posting's transaction).
StockPosting stockPosting(Thread& thread);

// The thread's article buffer follows the stock a posting stored, so a later
// write of that buffer does not put old figures back.
void sigueStock(Thread& thread, const std::vector<StockArticulo>& stock);

}  // namespace talomir
