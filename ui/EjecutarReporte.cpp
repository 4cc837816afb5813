#include "ui/EjecutarReporte.h"

#include "data/Thread.h"

namespace talomir {

int ejecutarReporte(Thread& thread, std::unique_ptr<ReporteConVistaPrevia> reporte, QWidget* parent) {
  thread.ThreadRequest = 0;
  thread.ThreadResponse = 0;
  const int r = reporte->Run(parent);
  reporte.reset();
  thread.ThreadResponse = r;
  return r;
}

}  // namespace talomir
