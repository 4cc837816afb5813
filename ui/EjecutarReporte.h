#pragma once
#include <memory>

#include "platform/reports/ReporteConVistaPrevia.h"

class QWidget;

namespace talomir {

class Thread;

// Runs `reporte` on the caller's thread and leaves its answer (Printed, else NotPrinted)
// in the thread's response code once its tables are closed.
int ejecutarReporte(Thread& thread, std::unique_ptr<ReporteConVistaPrevia> reporte, QWidget* parent);

}  // namespace talomir
