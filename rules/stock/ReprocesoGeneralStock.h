#pragma once
#include "rules/stock/ProcesoStock.h"

namespace talomir {

class Thread;

// Recomputes the stock of every article from all the movements: one grouped pass
// over the movements joined with their concepts, then every article's
// ART:Stock_Unidades and ART:Stock_Devolucion written (only those columns), all in
// one transaction on the articles file: either every article gets its new figures
// or none does. The
// same sign rule as ProcesoStock, so both always agree.
// One run at a time per data folder (a lock file beside the data): a second call
// while one runs returns at once with a refusal. Failures roll back, are shown
// (unless mostrarErrores is false; from a worker thread the message is queued to
// the GUI thread) and returned, never reported as success.
// The frame may run it on a worker thread with a Thread of its own.
ResultadoStock ReprocesoGeneralStock(Thread& thread, bool mostrarErrores = true);

}  // namespace talomir
