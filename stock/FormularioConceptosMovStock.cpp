/*
 * Edits one movement concept through controls bound to its record, using the hooks that UpdateForm
 * offers. Setup handles a deletion on the spot, or else remembers the access level the record came
 * with and decides whether the spin is live. AcceptControl later compares against that remembered
 * level to undo a change by a user who is not an administrator. PrimeNewRecord fills in the two
 * fields of a new concept that have no control on the form.
 */
#include "stock/FormularioConceptosMovStock.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ui/Procedures.h"
#include "data/Globals.h"
#include "data/Thread.h"
#include "platform/runtime/Message.h"

namespace talomir {

FormularioConceptosMovStock::FormularioConceptosMovStock(Thread& thread, QWidget* parent)
    : UpdateForm(thread, QStringLiteral("FormularioConceptosMovStock"), QStringLiteral("ConceptosMovStock"), parent) {
  setWindowTitle(QStringLiteral("Actualizando un registro de Conceptos de Mov. de Stock"));
  auto* tabs = new QTabWidget(this);
  tabs->setObjectName(QStringLiteral("Sheet1"));
  auto* page = new QWidget(tabs);
  tabs->addTab(page, QStringLiteral("General"));

  auto* codigo = bindEntry(new QLineEdit(page), QStringLiteral("CMS:Cod_Concepto"), QStringLiteral("@n6"));
  codigo->setObjectName(QStringLiteral("CMS:Cod_Concepto"));
  codigo->setToolTip(QStringLiteral("Codigo de Concepto de Movimiento de Stock"));
  setReadOnlyEntry(codigo);

  auto* inactivo = new QCheckBox(QStringLiteral("Inactivo?"), page);
  inactivo->setObjectName(QStringLiteral("CMS:Inactivo"));
  inactivo->setToolTip(QStringLiteral("Marca que indica que el Concepto está inactivo"));
  bindings().bindCheck(inactivo, QStringLiteral("CMS:Inactivo"));

  auto* descripcion = bindEntry(new QLineEdit(page), QStringLiteral("CMS:Descripcion"), QStringLiteral("@s60"));
  descripcion->setObjectName(QStringLiteral("CMS:Descripcion"));
  descripcion->setToolTip(QStringLiteral("Descripción del Concepto de Movimiento de Stock."));
  setRequired(descripcion);

  // Starts disabled; Setup enables it once the request and the user are known. The range keeps
  // what is typed in the spin between the lowest level and the administrator's.
  nivel_ = new QSpinBox(page);
  nivel_->setObjectName(QStringLiteral("CMS:NIVELACCESO"));
  nivel_->setRange(Globals::NivelMinimo, Globals::NivelAdministrador);
  nivel_->setToolTip(QStringLiteral("Nivel de Acceso al Sistema del usuario habilitado para utilizar el concepto"));
  nivel_->setEnabled(false);
  bindings().bindSpin(nivel_, QStringLiteral("CMS:NIVELACCESO"));

  auto* notasBox = new QGroupBox(QStringLiteral("Notas:"), page);
  auto* notas = new QPlainTextEdit(notasBox);
  notas->setObjectName(QStringLiteral("CMS:Notas"));
  bindings().bindMemo(notas);
  auto* nl = new QVBoxLayout(notasBox);
  nl->addWidget(notas);

  auto* form = new QFormLayout(page);
  auto label = [page](const QString& text, QWidget* buddy) {
    auto* l = new QLabel(text, page);
    l->setBuddy(buddy);
    return l;
  };
  form->addRow(label(QStringLiteral("Código:"), codigo), codigo);
  form->addRow(inactivo);
  form->addRow(label(QStringLiteral("Descripción:"), descripcion), descripcion);
  form->addRow(label(QStringLiteral("Nivel de Acceso:"), nivel_), nivel_);
  form->addRow(notasBox);

  layOut(tabs);
  setHistory(true);
}

// The base must succeed before the record is used, so any other result is passed on at once.
WindowResult FormularioConceptosMovStock::Setup() {
  if (WindowResult r = UpdateForm::Setup(); r != WindowResult::Ok) return r;
  if (REQUEST == RequestDelete) {
    // Deleted after the standard question, without showing the form.
    RESPONSE = relations().Delete(true) == TableResult::Ok ? ResponseCompleted : ResponseCancelled;
    // Handled is returned whether the row was deleted or not; RESPONSE alone tells the caller
    // which.
    return WindowResult::Handled;
  }
  // Taken before the user can touch the form. AcceptControl puts this value back when a change of
  // level is refused.
  nivelOriginal_ = record().i(u"NIVELACCESO");
  nivel_->setEnabled(REQUEST != RequestView && REQUEST != RequestDelete &&
                     Globals::instance().isAdministrator());
  return WindowResult::Ok;
}

// The base's defaults come first, so the two values set here prevail. The user cannot alter them
// on this form, since neither field is bound to a control.
WindowResult FormularioConceptosMovStock::PrimeNewRecord() {
  if (WindowResult r = UpdateForm::PrimeNewRecord(); r != WindowResult::Ok) return r;
  record().set(u"TipoConcepto", "E");
  record().set(u"APLICACIONCONCEPTO", "A");
  return WindowResult::Ok;
}

// Only the access level has a rule here; the other controls pass with Ok. Handled means that the
// value was refused.
WindowResult FormularioConceptosMovStock::AcceptControl(QWidget* control) {
  if (control != nivel_) return WindowResult::Ok;
  // Only level 9 sets who may use a concept, whatever reaches the record.
  if (!Globals::instance().isAdministrator() && record().i(u"NIVELACCESO") != nivelOriginal_) {
    // The record is corrected first because toControl copies from it to the spin. With an original
    // level of 5 and a 7 in the record, both the record and the spin return to 5 before the
    // message appears.
    record().set(u"NIVELACCESO", nivelOriginal_);
    bindings().toControl(nivel_);
    Message(QStringLiteral("Solo un usuario de nivel 9 puede cambiar el Nivel de Acceso de un concepto."),
            windowTitle(), Icon::Exclamation, Button::Ok);
    return WindowResult::Handled;
  }
  // Out of range: no message, the focus stays on the spin.
  const int f = record().field(u"NIVELACCESO");
  return access().ValidateField(f, false) == TableResult::Ok ? WindowResult::Ok : WindowResult::Handled;
}

namespace {
// Lets the form be opened by name, as the concepts browse does through setUpdateProcedure.
const ProcedureRegistration registro(QStringLiteral("FormularioConceptosMovStock"),
                                     WindowFactory([](Thread& t) -> QWidget* {
                                       return new FormularioConceptosMovStock(t);
                                     }));
}  // namespace

}  // namespace talomir
