#pragma once
#include "platform/runtime/Resultado.h"

namespace talomir {

// Who may delete a delivery note: only a user of level 9 (the browse and the
// note's form both ask). Refused with the Spanish text to show under
// kTituloBorrarRemito.
Resultado PuedeBorrarRemito(int nivelAcceso);
inline const char* const kTituloBorrarRemito = "Borrar Remito";

// RMS:EncabezadoCerrado of a note: 1 once it has lines (or lines that could not
// all be read), when its date and concept stay as its lines took them.
int EncabezadoCerrado(int lineas, bool lineasIncompletas);

}  // namespace talomir
