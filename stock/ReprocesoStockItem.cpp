// The frame's "Reproceso de Stock" item, and the notice of every stock
// recomputation in zone 2 of the frame's status bar.
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QStatusBar>
#include <QThread>

#include "app/Principal.h"
#include "app/Procedures.h"
#include "data/Globals.h"
#include "data/Thread.h"
#include "stock/ProcesoStock.h"
#include "stock/ReprocesoGeneralStock.h"

namespace talomir {
namespace {

void avisoEnZona2(bool enCurso) {
  auto* frame = qobject_cast<Principal*>(Globals::instance().VENTANA_PRINCIPAL);
  if (!frame) return;
  QPointer<Principal> p(frame);
  auto aplicar = [p, enCurso] {
    static QString previo;
    if (!p) return;
    QLabel* zona = p->findChild<QLabel*>(QStringLiteral("Zona2"));
    if (enCurso) {
      previo = p->zona2().left(80);
      if (zona) zona->setStyleSheet(QStringLiteral("QLabel { color: #ff0000; font-weight: 700; }"));
      p->setZona2(QString::fromLatin1(kTextoAguarde));
      QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
      if (zona) zona->setStyleSheet(QStringLiteral("QLabel { color: #000000; font-weight: 400; }"));
      p->setZona2(previo);
      QApplication::restoreOverrideCursor();
    }
    // The recomputation holds the event loop: show the text now.
    if (zona) zona->repaint();
  };
  if (QThread::currentThread() == frame->QObject::thread()) aplicar();
  else QMetaObject::invokeMethod(frame, aplicar, Qt::QueuedConnection);
}

struct Instalar {
  Instalar() { setAvisoProcesando(avisoEnZona2); }
} instalar;

// Failures are shown by the recomputation itself and nothing is stored then.
const ProcedureRegistration registro(QStringLiteral("ReprocesoGeneralStock"),
                                     ProcessFn([](Thread& t) { ReprocesoGeneralStock(t, true); }));

}  // namespace
}  // namespace talomir
