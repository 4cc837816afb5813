/*
 * Edits one user row and enforces who may change what. Setup reads the user's rights, keeps a copy
 * of the row as opened and enables the controls to match. AcceptControl and TakeCompleted then
 * apply the same rights to the record itself, using that copy to undo what is not allowed. The
 * password entry stands outside the field bindings, so TakeCompleted moves its text into the
 * record by hand and TakeCancel checks it separately.
 */
#include "app/FormularioUsuario.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "ui/Procedures.h"
#include "data/Globals.h"
#include "data/Passwords.h"
#include "data/Thread.h"
#include "platform/runtime/Message.h"

namespace talomir {

namespace {
constexpr char16_t kNombre[] = u"Nombre_Usuario";
constexpr char16_t kLogin[] = u"Login_Usuario";
constexpr char16_t kPassword[] = u"PASSWORD_USUARIO";
constexpr char16_t kNivel[] = u"NIVELACCESO";
}  // namespace

FormularioUsuario::FormularioUsuario(Thread& thread, QWidget* parent)
    : UpdateForm(thread, QStringLiteral("FormularioUsuario"), QStringLiteral("Usuarios"), parent) {
  setWindowTitle(QStringLiteral("Actualizando un registro de Usuarios"));
  auto entry = [this](const char* name, const char* tip) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    if (tip) e->setToolTip(QString::fromUtf8(tip));
    return e;
  };
  codigo_ = bindEntry(entry("USU:COD_USUARIO", nullptr), QStringLiteral("USU:COD_USUARIO"), QStringLiteral("@n6"));
  setReadOnlyEntry(codigo_);
  nombre_ = bindEntry(entry("USU:Nombre_Usuario", "Nombre del Usuario"), QStringLiteral("USU:Nombre_Usuario"),
                      QStringLiteral("@s60"));
  login_ = bindEntry(entry("USU:Login_Usuario", "Login del Usuario (Para ingreso al sistema)"),
                     QStringLiteral("USU:Login_Usuario"), QStringLiteral("@s20"));
  // Not bound: the stored value is a hash and is never shown.
  password_ = entry("USU:PASSWORD_USUARIO", "Contraseña para ingreso al sistema");
  password_->setEchoMode(QLineEdit::Password);
  password_->setMaxLength(kPasswordMaxLength);
  nivel_ = new QSpinBox(this);
  nivel_->setObjectName(QStringLiteral("USU:NIVELACCESO"));
  nivel_->setToolTip(QStringLiteral("Nivel de Acceso al Sistema"));
  bindings().bindSpin(nivel_, QStringLiteral("USU:NIVELACCESO"));
  notas_ = new QPlainTextEdit(this);
  notas_->setObjectName(QStringLiteral("USU:Notas"));
  bindings().bindMemo(notas_);

  auto label = [this](const char* text, QWidget* buddy) {
    auto* l = new QLabel(QString::fromUtf8(text), this);
    l->setBuddy(buddy);
    return l;
  };
  auto* lay = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  form->addRow(label("Código:", codigo_), codigo_);
  form->addRow(label("Nombre:", nombre_), nombre_);
  form->addRow(label("Login:", login_), login_);
  form->addRow(label("Contraseña:", password_), password_);
  form->addRow(label("Nivel:", nivel_), nivel_);
  lay->addLayout(form);
  auto* group = new QGroupBox(QStringLiteral("Notas"), this);
  auto* groupLay = new QVBoxLayout(group);
  notas_->setParent(group);
  groupLay->addWidget(notas_);
  lay->addWidget(group, 1);
  lay->addLayout(buttonRow());
  setHistory(true);
}

FormularioUsuario::~FormularioUsuario() = default;

// Limits inserts and deletes only. Until Setup has run, administrador_ is false and both are
// refused.
bool FormularioUsuario::allowed(int request) const {
  return administrador_ || (request != RequestInsert && request != RequestDelete);
}

WindowResult FormularioUsuario::PrepareRequest() {
  // Only the administrator adds or deletes users, whoever calls the form.
  if (!allowed(REQUEST)) return WindowResult::Handled;
  return UpdateForm::PrepareRequest();
}

WindowResult FormularioUsuario::Setup() {
  const Globals& g = Globals::instance();
  // Must come before UpdateForm::Setup: if PrepareRequest runs inside that call, a flag still
  // false would refuse the administrator's own inserts and deletes.
  administrador_ = g.isAdministrator();
  if (WindowResult r = UpdateForm::Setup(); r != WindowResult::Ok) return r;
  opened_ = std::make_unique<Record>(record().decl());
  opened_->assignFrom(record());
  // The version is copied explicitly because TakeCompleted compares it to tell a reread row from a
  // write that merely failed.
  opened_->version = record().version;
  // A row being inserted does not count as the user's own, so a new code that happens to equal the
  // logged one, say 0 against 0, grants nothing.
  propio_ = REQUEST != RequestInsert && record().i(u"COD_USUARIO") == g.COD_USUARIO_LOGUEADO;
  const bool datos = administrador_ || propio_;
  if (REQUEST == RequestView || REQUEST == RequestDelete) {
    password_->setReadOnly(true);
  }
  nombre_->setEnabled(datos);
  login_->setEnabled(datos);
  password_->setEnabled(datos);
  nivel_->setEnabled(administrador_ && REQUEST != RequestView);
  return WindowResult::Ok;
}

// A field this user may not change keeps the value it had when the form opened,
// whatever its control holds.
void FormularioUsuario::keepAsOpened(QWidget* control, const char16_t* field) {
  // Nothing can be put back before Setup has made the copy. After that the record is corrected
  // first and the control refilled from it, so the two agree.
  if (!opened_) return;
  const int f = record().field(field);
  record().setString(f, opened_->getString(f));
  bindings().toControl(control);
}

// Backs up the disabled controls: a value that reaches a forbidden field anyway is reversed here.
// The password is absent because it is not bound to the record; TakeCompleted deals with it.
WindowResult FormularioUsuario::AcceptControl(QWidget* control) {
  const bool datos = administrador_ || propio_;
  if (control == nombre_ && !datos) keepAsOpened(control, kNombre);
  else if (control == login_ && !datos) keepAsOpened(control, kLogin);
  else if (control == nivel_ && !administrador_) keepAsOpened(control, kNivel);
  return WindowResult::Ok;
}

WindowResult FormularioUsuario::TakeCompleted() {
  if (!allowed(REQUEST)) {
    closeWith(ResponseCancelled);
    return WindowResult::Handled;
  }
  if (REQUEST != RequestInsert && REQUEST != RequestChange) return UpdateForm::TakeCompleted();
  const int f = record().field(kPassword);
  const QString typed = password_->text();
  if (administrador_ || propio_) {
    // A blank entry leaves the record's field alone, so on a change the stored hash is written
    // back as it was.
    if (!typed.isEmpty()) {
      // Checked before the record is touched, so a refusal leaves the buffer intact and the form
      // open.
      if (!passwordLengthOk(typed)) {
        Message(passwordTooLongText(), windowTitle(), Icon::Exclamation);
        password_->setFocus(Qt::OtherFocusReason);
        return WindowResult::Handled;
      }
      // From here until the write ends the buffer holds the typed text, which is why the failure
      // branch below must take it out.
      record().setString(f, typed);
    }
  } else if (opened_) {
    // Neither administrator nor owner: the password from opening goes back in, whatever the buffer
    // holds by now.
    record().setString(f, opened_->getString(f));
  }
  const WindowResult r = UpdateForm::TakeCompleted();
  if (r != WindowResult::Ok) {
    // Not written: the buffer never keeps what was typed. A record refreshed from
    // another station's write is the form's record from now on.
    if (opened_ && record().version != opened_->version) {
      // A row opened at version 7 that comes back at 8 was reread, so it becomes the new baseline
      // for keepAsOpened and later attempts. Still at 7, only the password field is undone.
      opened_->assignFrom(record());
      opened_->version = record().version;
    } else if (opened_) {
      record().setString(f, opened_->getString(f));
    }
  }
  return r;
}

WindowResult FormularioUsuario::TakeCancel() {
  // recordChanged() cannot see text in the unbound password entry, so without this branch a
  // password typed alone would be dropped unasked. When bound fields changed too, the base class
  // takes the cancel.
  if ((REQUEST == RequestInsert || REQUEST == RequestChange) && !password_->text().isEmpty() &&
      !recordChanged()) {
    long answer = Message(QStringLiteral("¿ Desea guardar los cambios?"), QStringLiteral("Guardar Registro"),
                          Icon::Question, Button::Yes | Button::No | Button::Cancel, Button::Yes);
    // Yes goes through TakeCompleted, so the rights and length checks apply here as well.
    if (answer == Button::Yes) return TakeCompleted();
    if (answer == Button::No) {
      closeWith(ResponseCancelled);
      return WindowResult::Ok;
    }
    return WindowResult::Handled;
  }
  return UpdateForm::TakeCancel();
}

namespace {
const ProcedureRegistration reg(QStringLiteral("FormularioUsuario"),
                                WindowFactory([](Thread& t) -> QWidget* { return new FormularioUsuario(t); }));
}  // namespace

}  // namespace talomir
