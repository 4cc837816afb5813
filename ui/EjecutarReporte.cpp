#include "ui/EjecutarReporte.h"

#include "data/Thread.h"

namespace talomir {

int ejecutarReporte(Thread& thread, std::unique_ptr<ReporteConVistaPrevia> reporte, QWidget* parent) {
  thread.ThreadRequest = RequestNone;
  thread.ThreadResponse = ResponseNone;
  // The procedure call answers in the thread's response code, a number.
  const int r = static_cast<int>(reporte->Run(parent));
  reporte.reset();
  thread.ThreadResponse = r;
  return r;
}

}  // namespace talomir
