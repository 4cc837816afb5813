// The frame's "Reproceso de Stock" item, and the notice of every stock
// recomputation in zone 2 of the frame's status bar.

#include "ui/FrameService.h"
#include "ui/Procedures.h"
#include "data/Globals.h"
#include "data/Thread.h"
#include "stock/ProcesoStock.h"
#include "stock/ReprocesoGeneralStock.h"

namespace talomir {
namespace {

void avisoEnZona2(bool enCurso) {
  if (FrameService* frame = FrameService::instance()) frame->avisoProcesando(enCurso, QString::fromLatin1(kTextoAguarde));
}

struct Instalar {
  Instalar() { setAvisoProcesando(avisoEnZona2); }
} instalar;

// Failures are shown by the recomputation itself and nothing is stored then.
const ProcedureRegistration registro(QStringLiteral("ReprocesoGeneralStock"),
                                     ProcessFn([](Thread& t) { ReprocesoGeneralStock(t, true); }));

}  // namespace
}  // namespace talomir
