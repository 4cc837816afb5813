/*
 * Decides from the arguments alone: deleting needs the administrator level, and incompletely read
 * lines close a header even when the count is zero.
 */
#include "rules/stock/ReglasRemito.h"

#include "data/Globals.h"

namespace talomir {

Resultado PuedeBorrarRemito(int nivelAcceso) {
  if (nivelAcceso == Globals::NivelAdministrador) return {};
  return Resultado::fallo(QStringLiteral("Solo un usuario de nivel 9 puede borrar remitos."));
}

int EncabezadoCerrado(int lineas, bool lineasIncompletas) { return lineas > 0 || lineasIncompletas ? 1 : 0; }

}  // namespace talomir
