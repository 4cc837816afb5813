/*
 * Shows a failure's text directly on the application's thread or, from another thread, through its
 * event loop without waiting.
 */
#include "platform/runtime/Resultado.h"

#include <QCoreApplication>
#include <QThread>

namespace talomir {

void muestraFallo(const Resultado& r, const QString& titulo, const QString& icono) {
  if (r.ok || r.mensaje.isEmpty()) return;
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() == app->thread()) {
    Message(r.mensaje, titulo, icono);
    return;
  }
  // The lambda holds copies, since r may be gone when it runs.
  QMetaObject::invokeMethod(app, [texto = r.mensaje, titulo, icono] { Message(texto, titulo, icono); },
                            Qt::QueuedConnection);
}

}  // namespace talomir
