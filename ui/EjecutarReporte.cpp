#include "ui/EjecutarReporte.h"

#include "data/Thread.h"

namespace talomir {

int ejecutarReporte(Thread& thread, std::unique_ptr<ReporteConVistaPrevia> reporte, QWidget* parent) {
  thread.ThreadRequest = RequestNone;
  thread.ThreadResponse = ResponseNone;
  const int r = reporte->Run(parent);
  reporte.reset();
  thread.ThreadResponse = r;
  return r;
}

}  // namespace talomir
