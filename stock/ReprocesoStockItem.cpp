// The frame's "Reproceso de Stock" item, and the notice of every stock
// recomputation in zone 2 of the frame's status bar.

#include "stock/AvisoProcesando.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QPointer>
#include <QStatusBar>
#include <QThread>

#include "ui/FrameService.h"
#include "ui/Procedures.h"
#include "data/Globals.h"
#include "data/Thread.h"
#include "rules/stock/ProcesoStock.h"
#include "rules/stock/ReprocesoGeneralStock.h"

namespace talomir {
namespace {

// GUI-thread state of the notice on a plain main window.
struct EstadoBarra {
  QString texto, estilo;
};

void avisoEnVentanaPrincipal(bool enCurso) {
  auto* ventana = qobject_cast<QMainWindow*>(Globals::instance().VENTANA_PRINCIPAL);
  if (!ventana) return;
  QPointer<QMainWindow> p(ventana);
  auto aplicar = [p, enCurso] {
    static EstadoBarra previo;
    if (!p) return;
    QStatusBar* barra = p->statusBar();
    if (enCurso) {
      previo.texto = barra->currentMessage().left(80);
      previo.estilo = barra->styleSheet();
      barra->setStyleSheet(QStringLiteral("QStatusBar { color: red; font-weight: bold; }"));
      barra->showMessage(QString::fromLatin1(kTextoAguarde));
      QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
      barra->setStyleSheet(previo.estilo);
      if (previo.texto.isEmpty()) barra->clearMessage();
      else barra->showMessage(previo.texto);
      QGuiApplication::restoreOverrideCursor();
    }
  };
  if (QThread::currentThread() == ventana->thread()) aplicar();
  else QMetaObject::invokeMethod(ventana, aplicar, Qt::QueuedConnection);
}

struct Instalar {
  Instalar() { setAvisoProcesando(avisoEnLaBarra); }
} instalar;

// Failures are shown by the recomputation itself and nothing is stored then.
const ProcedureRegistration registro(QStringLiteral("ReprocesoGeneralStock"),
                                     ProcessFn([](Thread& t) { ReprocesoGeneralStock(t, true); }));

}  // namespace

void avisoEnLaBarra(bool enCurso) {
  if (FrameService* frame = FrameService::instance())
    frame->avisoProcesando(enCurso, QString::fromLatin1(kTextoAguarde));
  else
    avisoEnVentanaPrincipal(enCurso);
}

}  // namespace talomir
