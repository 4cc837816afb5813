/*
 * Recalculates the prices of the lists derived from a base list in short slices on the window's
 * own thread, so that the window keeps answering while it works. Setup opens Articulos and
 * ListasPrecios; togglePause creates the RecalculoListas on the first start and later just starts
 * or stops the timer. At each timeout tick asks the run for one batch, and when nothing is left
 * finish reports the outcome and closes the window. The base list is held in lista_, set by the
 * caller or by acceptList, and reaches the run when start creates it.
 */
#include "catalogue/ProcesoRecalculaPreciosListas.h"

#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/Procedures.h"
#include "data/Thread.h"
#include "platform/runtime/Message.h"
#include "platform/tables/TableManager.h"

namespace talomir {

// ---- the process window ------------------------------------------------------------------------

ProcesoRecalculaPreciosListas::ProcesoRecalculaPreciosListas(Thread& thread, std::optional<int> lista,
                                                             QWidget* parent)
    : WindowController(parent), thread_(&thread), dada_(lista) {
  setObjectName(QStringLiteral("ProcesoRecalculaPreciosListas"));
  setWindowTitle(QStringLiteral("Modificacion global de precios en base a Lista Base"));
  auto* tabs = new QTabWidget(this);
  tabs->setObjectName(QStringLiteral("Sheet1"));
  auto* general = new QWidget;
  general->setObjectName(QStringLiteral("Tab:1"));
  tabs->addTab(general, QStringLiteral("General"));
  auto* g = new QGridLayout(general);
  code_ = new QLineEdit(general);
  code_->setObjectName(QStringLiteral("LOC:COD_LISTA"));
  code_->setMaxLength(6);
  auto* prompt = new QLabel(QStringLiteral("Lista Base a Procesar:"), general);
  prompt->setBuddy(code_);
  lookup_ = new QPushButton(QStringLiteral("F2"), general);
  lookup_->setObjectName(QStringLiteral("CALLLOOKUP"));
  lookup_->setShortcut(QKeySequence(Qt::Key_F2));
  description_ = new QLabel(general);
  description_->setObjectName(QStringLiteral("LIS:Descripcion"));
  g->addWidget(prompt, 0, 0);
  g->addWidget(code_, 0, 1);
  g->addWidget(lookup_, 0, 2);
  g->addWidget(description_, 1, 0, 1, 3);

  userText_ = new QLabel(this);
  userText_->setObjectName(QStringLiteral("UserString"));
  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("PROGRESS:THERMOMETER"));
  progress_->setRange(0, 100);
  percent_ = new QLabel(this);
  percent_->setObjectName(QStringLiteral("PROGRESS:PCTTEXT"));
  pause_ = new QPushButton(QStringLiteral("&Pausa"), this);
  pause_->setObjectName(QStringLiteral("PAUSE"));
  cancel_ = new QPushButton(QStringLiteral("Cancelar"), this);
  cancel_->setObjectName(QStringLiteral("PROGRESS:CANCEL"));
  // Neither this button nor Pausa becomes the one that Enter presses in a dialog, so confirming
  // the code cannot cancel the window or start the run.
  cancel_->setAutoDefault(false);
  pause_->setAutoDefault(false);

  auto* lay = new QVBoxLayout(this);
  lay->addWidget(tabs);
  lay->addWidget(userText_);
  lay->addWidget(progress_);
  lay->addWidget(percent_);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(pause_);
  row->addWidget(cancel_);
  lay->addLayout(row);

  timer_ = new QTimer(this);
  timer_->setInterval(100);  // ten hundredths
  connect(timer_, &QTimer::timeout, this, [this] { tick(); });
}

// Covers a window destroyed without Cleanup; after Cleanup run_ is null and the delete does
// nothing.
ProcesoRecalculaPreciosListas::~ProcesoRecalculaPreciosListas() { delete run_; }

// Before the first start and after Cleanup there is no run, and the default sinRun_ is returned.
// Otherwise the reference points into the run and must not be used once Cleanup has deleted it.
const ResultadoRecalculo& ProcesoRecalculaPreciosListas::resultado() const {
  return run_ ? run_->resultado() : sinRun_;
}

WindowResult ProcesoRecalculaPreciosListas::Setup() {
  TableManager& art = thread_->access(u"Articulos");
  TableManager& lis = thread_->access(u"ListasPrecios");
  if (art.Open() != TableResult::Ok) return WindowResult::Handled;
  if (lis.Open() != TableResult::Ok) {
    // opened_ is still false here, so Cleanup would not close this table; it has to be closed
    // before leaving.
    art.Close();
    return WindowResult::Handled;
  }
  // Set before the base Setup, so that Cleanup closes both tables even when that step fails.
  opened_ = true;
  if (WindowResult r = WindowController::Setup(); r != WindowResult::Ok) return r;
  AddCloseButton(cancel_, ResponseCancelled);
  setWindowTitle(QStringLiteral("Processing Records"));
  percent_->setText(QStringLiteral("0% Completed"));
  userText_->clear();
  pause_->setText(QStringLiteral("Comenzar"));
  paused_ = true;
  if (dada_) {
    lista_ = *dada_;
    code_->setText(QString::number(lista_));
    RefreshWindow();
    // paused_ is true at this point, so this call starts the run. The first batch waits for the
    // event loop, since the timer cannot fire before it.
    togglePause();
    if (RESPONSE != ResponseNone) {  // the run could not start and said why: the window never shows
      (void)Cleanup();  // a second run of it, from Execute, finds nothing to do
      return WindowResult::Handled;
    }
  } else {
    RefreshWindow();
  }
  return WindowResult::Ok;
}

WindowResult ProcesoRecalculaPreciosListas::Cleanup() {
  // The timer stops before the run is deleted, and the run goes before the tables close.
  timer_->stop();
  delete run_;  // closes the run's tables; what it wrote stays
  run_ = nullptr;
  if (opened_) {
    thread_->access(u"ListasPrecios").Close();
    thread_->access(u"Articulos").Close();
    opened_ = false;
  }
  return WindowController::Cleanup();
}

void ProcesoRecalculaPreciosListas::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    closeWith(ResponseCancelled);
    return;
  }
  // The captions set from Setup onwards carry no mnemonic, so Alt+P is handled here and works
  // whatever the button currently says.
  if (event->key() == Qt::Key_P && event->modifiers() == Qt::AltModifier) {
    togglePause();
    return;
  }
  WindowController::keyPressEvent(event);
}

// The run starts over the articles as they stand; false when it cannot.
bool ProcesoRecalculaPreciosListas::start() {
  // The run takes lista_ when it is created, so the code and its lookup are locked: a later change
  // would show a list other than the one being processed.
  code_->setEnabled(false);
  lookup_->setEnabled(false);
  run_ = new RecalculoListas(*thread_, lista_);
  // On failure finish() shows the reason and closes the window; togglePause then returns early,
  // with paused_ still true and the timer stopped.
  if (!run_->abre()) {
    finish();
    return false;
  }
  return true;
}

void ProcesoRecalculaPreciosListas::togglePause() {
  if (paused_) {
    // The run is created on the first start only; after a pause the same run_ continues from where
    // it was.
    if (!run_ && !start()) return;
    pause_->setText(QStringLiteral("Pausa"));
    timer_->start();
  } else {
    // A batch runs to its end inside tick(), so the pause falls between two batches.
    timer_->stop();
    pause_->setText(QStringLiteral("Continuar"));
  }
  paused_ = !paused_;
}

void ProcesoRecalculaPreciosListas::tick() {
  if (paused_ || !run_) return;
  // One batch per tick, as many articles as the slice allows.
  QElapsedTimer slice;
  slice.start();
  const int cap = porLote_;
  const int ms = tajada_;
  // The run calls this with the articles read in the batch, and true ends the batch. With the
  // defaults (no cap, 25 ms) it ends at the first check made at 25 ms or later, which leaves most
  // of the 100 ms interval to the window's events.
  const bool more = run_->lote([&](int leidos) { return (cap > 0 && leidos >= cap) || slice.elapsed() >= ms; });
  if (!more) {
    finish();
    return;
  }
  const int pct = run_->porcentaje();
  progress_->setValue(pct);
  percent_->setText(QStringLiteral("%1% Completo").arg(pct));
}

void ProcesoRecalculaPreciosListas::finish() {
  timer_->stop();
  const ResultadoRecalculo& r = resultado();
  // Values out of range do not make the run a failure: if r.ok holds, the notice is shown by
  // itself and the window still closes as completed. After a failure it is appended to the error,
  // so the user gets a single message.
  const QString aviso = r.avisoFueraDeRango();
  if (!r.ok) {
    Message(QStringLiteral("No se terminó el recálculo de las listas derivadas.|%1|Los precios grabados hasta "
                           "ese artículo se conservan.")
                    .arg(r.mensaje) +
                (aviso.isEmpty() ? QString() : QStringLiteral("||") + aviso),
            QStringLiteral("Recalculo de Precios"), Icon::Hand, Button::Ok);
    closeWith(ResponseCancelled);
    return;
  }
  progress_->setValue(100);
  percent_->setText(QStringLiteral("100% Completo"));
  if (!aviso.isEmpty()) Message(aviso, QStringLiteral("Recalculo de Precios"), Icon::Exclamation, Button::Ok);
  closeWith(ResponseCompleted);
}

WindowResult ProcesoRecalculaPreciosListas::acceptList(bool lookup) {
  bool okNum = false;
  // Blank text becomes 0, no list chosen. Text such as "12a" or "70000" is refused before lista_
  // changes, so the last accepted list stays. The limit 65535 is the largest value of the UShort
  // field Cod_Lista.
  long long v = code_->text().trimmed().isEmpty() ? 0 : code_->text().trimmed().toLongLong(&okNum);
  if (!code_->text().trimmed().isEmpty() && (!okNum || v < 0 || v > 65535)) {
    Message(QStringLiteral("El código de lista debe ser un número entre 0 y 65535."),
            QStringLiteral("Lista Base a Procesar"), Icon::Exclamation, Button::Ok);
    code_->setFocus();
    return WindowResult::Handled;
  }
  lista_ = int(v);
  TableManager& lis = thread_->access(u"ListasPrecios");
  // This is the table's own buffer, not a copy: the fetch fills it, and the code of the row picked
  // in the browse is read back from it after the call.
  Record& l = lis.buffer();
  l.clear();
  l.set(u"Cod_Lista", lista_);
  const bool found = lista_ != 0 && lis.TryFetch(lis.decl().keyIndex(u"LIS01")) == TableResult::Ok;
  // The browse opens on request or when a non-zero code has no row. A blank code without the
  // lookup is accepted as no list.
  if (lookup || (lista_ != 0 && !found)) {
    if (REQUEST == RequestView) return WindowResult::Handled;
    thread_->ThreadRequest = RequestSelect;
    thread_->ThreadResponse = ResponseNone;
    Procedures::call(QStringLiteral("ExaminarListasPrecios"), *thread_, {QStringLiteral("D")});
    thread_->ThreadRequest = RequestNone;
    if (thread_->ThreadResponse == ResponseCompleted) {
      lista_ = int(l.i(u"Cod_Lista"));
      code_->setText(QString::number(lista_));
    } else {
      code_->setFocus();
    }
  }
  return WindowResult::Ok;
}

WindowResult ProcesoRecalculaPreciosListas::HandleAccepted(QWidget* control) {
  if (WindowResult r = WindowController::HandleAccepted(control); r != WindowResult::Ok) return r;
  if (control == pause_) {
    togglePause();
    return WindowResult::Handled;
  }
  if (control == code_ || control == lookup_) {
    (void)acceptList(control == lookup_);  // refused: it said why and holds the focus
    // Runs after a refusal too: lista_ is then unchanged, so the description shown is still that
    // of the last accepted list.
    RefreshWindow();
    return WindowResult::Handled;
  }
  return WindowResult::Ok;
}

void ProcesoRecalculaPreciosListas::RefreshWindow() {
  TableManager& lis = thread_->access(u"ListasPrecios");
  Record& l = lis.buffer();
  l.clear();
  l.set(u"Cod_Lista", lista_);
  // Code 0 is never looked up. Without a row the buffer is cleared, so the description goes blank
  // and no unknown code stays behind in it.
  if (lista_ == 0 || lis.TryFetch(lis.decl().keyIndex(u"LIS01")) != TableResult::Ok) l.clear();
  description_->setText(l.s(u"Descripcion"));
  WindowController::RefreshWindow();
}

// Calls by name through the procedure registry, with the code as text; the registration below
// turns it back into a number.
void RecalculaListasDerivadas(Thread& thread, int lista) {
  Procedures::call(QStringLiteral("ProcesoRecalculaPreciosListas"), thread, {QString::number(lista)});
}

static const ProcedureRegistration registration(
    QStringLiteral("ProcesoRecalculaPreciosListas"), WindowFactoryP([](Thread& t, const QStringList& p) -> QWidget* {
      // List codes run from 0 to 65535.
      bool numero = false;
      // toInt leaves numero false for blank or non-numeric text. That, like a number such as
      // 70000, gives nullopt, and the window opens paused.
      const int lista = Procedures::param(p, 0).trimmed().toInt(&numero);
      return new ProcesoRecalculaPreciosListas(t, numero && lista >= 0 && lista <= 65535 ? std::optional(lista)
                                                                                          : std::nullopt);
    }));

}  // namespace talomir
