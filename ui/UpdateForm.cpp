/*
 * Runs a form that inserts, changes, deletes or shows one record held in the thread's buffer.
 * Execute() wraps the window's run: Setup() takes the request from the thread, copies the buffer,
 * opens the tables and fills the controls, and Cleanup() undoes this. Accepted controls write into
 * the buffer through the bindings. OK leads to TakeCompleted(), which checks the controls and
 * writes the record; Cancel leads to TakeCancel(), which asks first when there are changes. The
 * result goes back in the thread's response.
 */
#include "ui/UpdateForm.h"

#include <QAbstractSpinBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/Thread.h"
#include "platform/runtime/Message.h"
#include "platform/tables/ErrorReporter.h"
#include "ui/BrowseWindow.h"
#include "ui/CodeLookup.h"
#include "platform/windows/WindowBehaviour.h"

namespace talomir {

namespace {
// New records already primed by the caller, by thread: the next insert form of
// that table on that thread takes the buffer as it is.
QHash<const Thread*, QString>& primed() {
  static QHash<const Thread*, QString> p;
  return p;
}
}  // namespace

// Each thread holds one mark, so a second call replaces the first. The name is stored in capitals
// because PrimeNewRecord() compares it that way.
void UpdateForm::markPrimed(Thread& thread, const QString& table) { primed().insert(&thread, table.toUpper()); }

QHBoxLayout* UpdateForm::buttonRow(QWidget* left) {
  auto* row = new QHBoxLayout;
  if (left) row->addWidget(left);
  row->addStretch();
  row->addWidget(ok_);
  row->addWidget(cancel_);
  return row;
}

void UpdateForm::layOut(QWidget* body, QWidget* left) {
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(body, 1);
  lay->addLayout(buttonRow(left));
}

// The bindings are tied to the thread's own buffer, the same one record() returns, so what a
// control stores is at once in the record to be written. The two buttons are created here but
// enter a layout only through buttonRow().
UpdateForm::UpdateForm(Thread& thread, const QString& procedureName, const QString& table, QWidget* parent)
    : WindowController(parent), thread_(&thread), procedure_(procedureName), table_(table),
      bindings_(thread.buffer(table)) {
  setObjectName(procedureName);
  ok_ = new QPushButton(QStringLiteral("&OK"), this);
  ok_->setObjectName(QStringLiteral("OK"));
  ok_->setToolTip(QStringLiteral("Acepta y cierra."));
  ok_->setStatusTip(QStringLiteral("Graba todas las modificaciones y cierra la ventana"));
  cancel_ = new QPushButton(QStringLiteral("&Cancelar"), this);
  cancel_->setObjectName(QStringLiteral("CANCEL"));
  cancel_->setToolTip(QStringLiteral("Cancela las acciones y cierra la ventana"));
}

UpdateForm::~UpdateForm() = default;

TableManager& UpdateForm::access() { return thread_->access(table_); }
TableRelations& UpdateForm::relations() { return thread_->relations(table_); }
Record& UpdateForm::record() { return thread_->buffer(table_); }

QLineEdit* UpdateForm::bindEntry(QLineEdit* entry, const QString& field, const QString& picture) {
  bindings_.bindEntry(entry, field, picture);
  return entry;
}

void UpdateForm::setRequired(QWidget* control, bool on) {
  if (on) required_.insert(control);
  else required_.remove(control);
}

void UpdateForm::setReadOnlyEntry(QLineEdit* entry) { entry->setReadOnly(true); }

// The lookup is kept in lookups_, where acceptOne() finds it by its entry and RefreshWindow()
// refreshes it.
CodeLookup* UpdateForm::addCodeLookup(QLineEdit* entry, const QString& lookupProcedure, const QString& table,
                                      const QString& key, QLabel* description, const QString& descriptionField,
                                      bool required) {
  auto* l = new CodeLookup(*thread_, bindings_, entry, lookupProcedure, table, key, description, descriptionField,
                           required, this);
  lookups_.append(l);
  if (required) setRequired(entry);
  return l;
}

// ---- skeleton -------------------------------------------------------------------------------

int UpdateForm::Execute() {
  int r = WindowController::Execute();
  if (FILESOPENED) (void)Cleanup();  // a set-up refused after the tables were opened
  // Viewing never reports a completed request, whichever way the window was closed.
  if (REQUEST == RequestView) RESPONSE = ResponseCancelled;
  thread_->ThreadResponse = RESPONSE;
  (void)r;
  return RESPONSE;
}

WindowResult UpdateForm::Setup() {
  access().errors().SetProcedureName(procedure_);
  // Remembers that the name was set, so Cleanup() removes it even when a later step of the set-up
  // refuses.
  procedureNamed_ = true;
  // The form works from this copy, because the thread's request is cleared below once the base
  // set-up has succeeded.
  REQUEST = thread_->ThreadRequest;
  if (WindowResult r = WindowController::Setup(); r != WindowResult::Ok) return r;
  thread_->ThreadRequest = RequestNone;
  thread_->ThreadResponse = ResponseNone;
  // The update file: the buffer as the caller left it, put back when the request is abandoned.
  saved_ = std::make_unique<Record>(record().decl());
  saved_->assignFrom(record());
  // Position and version are copied separately from the values; discard() puts the same three
  // back.
  saved_->position = record().position;
  saved_->version = record().version;
  if (history_) {
    HISTORYKEY = HistoryKeyCode;
    for (const auto& b : bindings_.bindings()) AddHistoryField(b.control);
  }
  if (openRelated_) relations().EnableOpenRelated();
  // On failure FILESOPENED stays false, so Cleanup() does not close tables that were never opened
  // here.
  if (relations().Open() != TableResult::Ok) return WindowResult::Handled;
  FILESOPENED = true;
  if (REQUEST == RequestView) {
    // Text controls become read-only, so their contents can still be selected and copied; the
    // other kinds are disabled.
    for (const auto& b : bindings_.bindings()) {
      if (auto* e = qobject_cast<QLineEdit*>(b.control.data())) e->setReadOnly(true);
      else if (auto* m = qobject_cast<QPlainTextEdit*>(b.control.data())) m->setReadOnly(true);
      else if (b.control) b.control->setEnabled(false);
    }
  } else if (PrepareRequest() != WindowResult::Ok) {
    return WindowResult::Handled;
  }
  // Comes after the request was prepared, so the controls show the values a new record was primed
  // with.
  bindings_.toControls();
  // Taken after priming, unlike saved_: primed values do not count as the user's changes.
  // original_ serves to compare and saved_ to restore.
  original_ = std::make_unique<Record>(record().decl());
  original_->assignFrom(record());
  if (standardClose_) {
    DeshabilitarCerrar();
    setEscToOk(true, ok_);
  }
  RefreshWindow();
  return WindowResult::Ok;
}

WindowResult UpdateForm::Cleanup() {
  if (WindowResult r = WindowController::Cleanup(); r != WindowResult::Ok) return r;
  // Runs before the tables are closed, because giving up an insert still goes through the table
  // manager.
  if (RESPONSE != ResponseCompleted && REQUEST != RequestView) discard();
  if (FILESOPENED) {
    relations().Close();
    FILESOPENED = false;
  }
  if (procedureNamed_) {
    access().errors().RemoveProcedureName();
    procedureNamed_ = false;
  }
  return WindowResult::Ok;
}

WindowResult UpdateForm::PrepareRequest() {
  switch (REQUEST) {
    case RequestInsert: return PrimeNewRecord();
    // The link values are kept before the user can edit them.
    case RequestChange: relations().SaveLinkValues(); return WindowResult::Ok;
    case RequestDelete: return WindowResult::Ok;
    default: return WindowResult::Ok;
  }
}

WindowResult UpdateForm::PrimeNewRecord() {
  auto it = primed().find(thread_);
  // The mark counts once: it is erased here, and the next insert primes its record in the usual
  // way. A mark for another table stays for its own form.
  if (it != primed().end() && *it == table_.toUpper()) {
    primed().erase(it);
    return WindowResult::Ok;
  }
  return access().PrimeRecord() == TableResult::Ok ? WindowResult::Ok : WindowResult::Handled;
}

// The request abandoned: the reserved number is given back and the caller's buffer restored.
void UpdateForm::discard() {
  if (REQUEST == RequestInsert) access().CancelAutoIncrement();
  // There is no copy when the base set-up refused before it was made; the buffer was not changed
  // by this form then.
  if (saved_) {
    record().assignFrom(*saved_);
    record().position = saved_->position;
    record().version = saved_->version;
  }
}

// ---- events -----------------------------------------------------------------------------------

WindowResult UpdateForm::HandleAccepted(QWidget* control) {
  if (control == ok_) {
    if (REQUEST == RequestView) closeWith(ResponseCancelled);
    else (void)TakeCompleted();  // refused: it said why and the form stays
    return WindowResult::Handled;
  }
  if (control == cancel_) {
    (void)TakeCancel();  // kept open: the user chose to stay
    return WindowResult::Handled;
  }
  if (WindowResult r = WindowController::HandleAccepted(control); r != WindowResult::Ok) return r;
  // While completing, TakeCompleted() checks the controls itself, so an accept event arriving in
  // between must not check them a second time.
  if (REQUEST == RequestView || completing_ || !isVisible()) return WindowResult::Ok;
  if (bindings_.find(control)) (void)acceptOne(control, false);  // refused: it said why and holds the focus
  return WindowResult::Ok;
}

void UpdateForm::RefreshWindow() {
  for (CodeLookup* l : lookups_) l->Refresh();
}

// Accepts everything by default. acceptOne() calls it after the value is in the record, and any
// result but Ok refuses the control and returns the focus to it.
WindowResult UpdateForm::AcceptControl(QWidget*) { return WindowResult::Ok; }

// Gives messages the name the user sees: a label "&Precio: " becomes "Precio". A control without a
// label gives its object name.
QString UpdateForm::labelOf(QWidget* control) const {
  for (QLabel* l : findChildren<QLabel*>())
    if (l->buddy() == control) {
      QString t = l->text();
      t.remove(u'&');
      while (t.endsWith(u':') || t.endsWith(u'?') || t.endsWith(u' ')) t.chop(1);
      return t;
    }
  return control->objectName();
}

// One control accepted: its value stored, its lookup and own check run; while
// completing, a required control also refuses blank or 0.
WindowResult UpdateForm::acceptOne(QWidget* control, bool completing) {
  auto* entry = qobject_cast<QLineEdit*>(control);
  // The user cannot correct a read-only entry, so it passes unchecked, even when it is required.
  if (entry && entry->isReadOnly()) return WindowResult::Ok;
  for (CodeLookup* l : lookups_)
    if (l->entry() == control) {
      // A lookup does the storing for its entry, so the jump skips the plain conversion but still
      // runs the required check and AcceptControl().
      if (l->Accept() != CodeLookup::Answer::Accepted) return WindowResult::Handled;
      goto checked;
    }
  if (!bindings_.fromControl(control)) {
    QString text = QStringLiteral("El valor de %1 no es válido.").arg(labelOf(control));
    if (bindings_.holdsTooLarge(control)) {
      const FieldDecl& fd = bindings_.record().decl().fields[bindings_.find(control)->field];
      // The limits are printed with the field's own decimals: a Decimal of scale 2 shows two,
      // other types none.
      const int places = fd.type == FieldType::Decimal ? fd.scale : 0;
      text = QStringLiteral("El valor de %1 debe estar entre %2 y %3.")
                 .arg(labelOf(control), fd.lowest().toString(places), fd.highest().toString(places));
    }
    Message(text, windowTitle(), Icon::Exclamation);
    control->setFocus(Qt::OtherFocusReason);
    return WindowResult::Handled;
  }
checked:
  // Blank is refused only while completing, so the user may leave a required control empty and
  // come back to it.
  if (completing && required_.contains(control) && bindings_.isBlank(control)) {
    Message(QStringLiteral("Debe ingresar un valor en %1.").arg(labelOf(control)), windowTitle(),
            Icon::Exclamation);
    control->setFocus(Qt::OtherFocusReason);
    return WindowResult::Handled;
  }
  if (AcceptControl(control) != WindowResult::Ok) {
    control->setFocus(Qt::OtherFocusReason);
    return WindowResult::Handled;
  }
  return WindowResult::Ok;
}

QList<QWidget*> UpdateForm::controlsInOrder() const {
  QList<QWidget*> out;
  QSet<QWidget*> bound;
  for (const auto& b : bindings_.bindings())
    if (b.control) bound.insert(b.control);
  // Control order: the focus chain, as Tab walks it.
  for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
    QWidget* c = w;
    // The focus chain also passes through the editor inside a spin box; it is mapped to the spin
    // box, which is the bound control. The test on `out` keeps that control from appearing twice.
    if (auto* s = qobject_cast<QAbstractSpinBox*>(w->parentWidget())) c = s;
    if (bound.contains(c) && !out.contains(c)) out.append(c);
  }
  // Bound controls the chain did not reach go last, so they are still checked before writing.
  for (const auto& b : bindings_.bindings())
    if (b.control && !out.contains(b.control)) out.append(b.control);
  return out;
}

TableResult UpdateForm::WriteRecord() {
  if (REQUEST == RequestDelete) return relations().Delete(false);
  return REQUEST == RequestInsert ? access().Insert() : relations().Update();
}

WindowResult UpdateForm::TakeCompleted() {
  // Messages run their own event loop, so OK could arrive again while the first pass is still
  // open. `clear` resets the mark on every way out, refusals included.
  if (completing_) return WindowResult::Handled;
  completing_ = true;
  struct Clear {
    bool& b;
    ~Clear() { b = false; }
  } clear{completing_};
  if (REQUEST == RequestDelete) {
    if (access().errors().showMessage(11) != ErrorReporter::Answer::Yes) return WindowResult::Handled;  // not confirmed
    if (WriteRecord() != TableResult::Ok) return WindowResult::Handled;  // refused: the form stays
    return HandleCompleted();
  }
  // Stops at the first refused control, which keeps the focus. Values of the controls before it
  // are already in the record.
  for (QWidget* c : controlsInOrder())
    if (acceptOne(c, true) != WindowResult::Ok) return WindowResult::Handled;
  const TableResult rc = WriteRecord();
  if (rc != TableResult::Ok) {
    // A record changed elsewhere is shown as stored now; what the user typed stays
    // within reach of the recall key, as the message promises.
    if (access().lastError() == store::Err::Changed) {
      // The history must be saved before toControls() below replaces the typed text.
      saveHistory();
      BrowseWindow::ReleerBajoFormulario(*thread_);
    }
    // The controls show the buffer again, so the screen and the record agree after a refused
    // write.
    bindings_.toControls();
    return WindowResult::Handled;
  }
  return HandleCompleted();
}

// Comparing has a side effect: the editable controls are first stored in the record, so text typed
// in a control not yet left counts as a change. Before the set-up has made original_ there is
// nothing to compare.
bool UpdateForm::recordChanged() {
  if (!original_) return false;
  for (const auto& b : bindings_.bindings()) {
    auto* e = qobject_cast<QLineEdit*>(b.control.data());
    if (e && e->isReadOnly()) continue;
    if (b.control) bindings_.fromControl(b.control);
  }
  return !record().sameValues(*original_);
}

bool UpdateForm::CambiosSinGuardar() {
  // recordChanged() stands last, so the controls are read into the record only when the other
  // conditions hold.
  return isVisible() && REQUEST != RequestView && REQUEST != RequestDelete && !completing_ && recordChanged();
}

// Only sets a mark that makes TakeCancel() close without asking; the buffer is restored later, in
// Cleanup().
void UpdateForm::DescartarCambios() { discarded_ = true; }

WindowResult UpdateForm::TakeCancel() {
  if (discarded_ || REQUEST == RequestView || REQUEST == RequestDelete || !recordChanged()) {
    closeWith(ResponseCancelled);
    return WindowResult::Ok;
  }
  long answer = Message(QStringLiteral("¿ Desea guardar los cambios?"), QStringLiteral("Guardar Registro"),
                        Icon::Question, Button::Yes | Button::No | Button::Cancel, Button::Yes);
  // Saving from here goes through the same checks as OK, so a refused control or write keeps the
  // form open.
  if (answer == Button::Yes) return TakeCompleted();
  if (answer == Button::No) {
    closeWith(ResponseCancelled);
    return WindowResult::Ok;
  }
  return WindowResult::Handled;  // stays open
}

// Closing the window takes the same path as the Cancel button, so unsaved changes are asked about
// here too.
void UpdateForm::reject() { (void)TakeCancel(); }  // kept open: the user chose to stay

}  // namespace talomir
