#include "app/VentanaPresentacionLogin.h"

#include <QApplication>
#include <QFont>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/Procedures.h"
#include "data/Globals.h"
#include "data/Passwords.h"
#include "data/TableManagers.h"
#include "data/Thread.h"
#include "platform/runtime/Message.h"
#include "platform/settings/Profile.h"
#include "platform/tables/ErrorReporter.h"

namespace talomir {

namespace {

const QString kLoginNoValido = QStringLiteral(
    " El login de usuario que ha ingresado no|corresponde a un usuario valido para el|sistema.||"
    "Por favor, ingreselo correctamente, o|consulte con el Admistrador del sistema.");
const QString kPasswordIncorrecto = QStringLiteral(
    " El password que ha ingresado no|corresponde al usuario indicado.||"
    "Por favor, reintente con los datos correctos, o|consulte con el Admistrador del sistema.");
const QString kErrorDeAcceso = QStringLiteral(" Error de Acceso...");

std::function<void()>& exitHook() {
  static std::function<void()> hook;
  return hook;
}

void defaultExit() {
  // Every running loop returns and no new one runs, so nothing else happens
  // before the run ends; the start-up's shut-down steps still close the files.
  QCoreApplication::exit(0);
}

UsuariosAccess& usuarios(Thread& t) { return static_cast<UsuariosAccess&>(t.access(u"Usuarios")); }

// Whether anybody must log in. A users file that cannot be read counts as having
// users: the login then cannot be passed, rather than letting everybody in.
bool hayUsuarios(Thread& t) {
  TableManager& m = t.access(u"Usuarios");
  if (m.Open() != TableResult::Ok) return true;
  m.SetOrder(0);
  const bool rows = m.Next() != Step::End;
  m.Close();
  return rows;
}

}  // namespace

void setLoginExitHook(std::function<void()> hook) { exitHook() = std::move(hook); }

void VentanaPresentacionLogin(Thread& thread) {
  bool accepted = false;
  {
    VentanaPresentacionLoginWindow w(thread);
    w.Execute();
    accepted = w.loginAccepted();
  }
  if (!accepted && hayUsuarios(thread)) {
    if (exitHook()) exitHook()();
    else defaultExit();
  }
}

VentanaPresentacionLoginWindow::VentanaPresentacionLoginWindow(Thread& thread, QWidget* parent)
    : WindowController(parent), thread_(&thread) {
  setObjectName(QStringLiteral("VentanaPresentacionLogin"));
  empresa_ = new QLabel(Globals::instance().USUARIOSISTEMA, this);
  empresa_->setObjectName(QStringLiteral("GLO:USUARIOSISTEMA"));
  QFont arial(QStringLiteral("Arial"));
  arial.setPointSize(12);
  arial.setBold(true);
  empresa_->setFont(arial);
  auto* titulo = new QLabel(QStringLiteral("Validación de Ingreso al Sistema"), this);
  titulo->setObjectName(QStringLiteral("TITULO"));

  login_ = new QLineEdit(this);
  login_->setObjectName(QStringLiteral("LOC:LOGIN"));
  login_->setMaxLength(20);
  nombre_ = new QLabel(this);
  nombre_->setObjectName(QStringLiteral("GLO:NOMBRE_USUARIO_LOGUEADO"));
  password_ = new QLineEdit(this);
  password_->setObjectName(QStringLiteral("LOC:PASSWORD"));
  password_->setMaxLength(kPasswordMaxLength);
  password_->setEchoMode(QLineEdit::Password);
  password_->setToolTip(QStringLiteral("Contraseña para ingreso al sistema"));
  cancel_ = new QPushButton(QStringLiteral("&Cancelar"), this);
  cancel_->setObjectName(QStringLiteral("CANCEL"));
  ok_ = new QPushButton(QStringLiteral("&Ok"), this);
  ok_->setObjectName(QStringLiteral("OK"));
  ok_->setEnabled(false);

  auto* loginPrompt = new QLabel(QStringLiteral("Login:"), this);
  loginPrompt->setBuddy(login_);
  auto* passwordPrompt = new QLabel(QStringLiteral("Contraseña:"), this);
  passwordPrompt->setBuddy(password_);

  auto* lay = new QVBoxLayout(this);
  lay->addWidget(empresa_);
  lay->addWidget(titulo);
  auto* form = new QFormLayout;
  form->addRow(loginPrompt, login_);
  form->addRow(QString(), nombre_);
  form->addRow(passwordPrompt, password_);
  lay->addLayout(form);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  lay->addLayout(buttons);
}

VentanaPresentacionLoginWindow::~VentanaPresentacionLoginWindow() = default;

int VentanaPresentacionLoginWindow::Execute() {
  WindowController::Execute();
  if (FILESOPENED) (void)Cleanup();  // closed at once after the tables were opened
  return RESPONSE;
}

WindowResult VentanaPresentacionLoginWindow::Setup() {
  thread_->access(u"Usuarios").errors().SetProcedureName(objectName());
  procedureNamed_ = true;
  if (WindowResult r = WindowController::Setup(); r != WindowResult::Ok) return r;
  thread_->ThreadRequest = RequestNone;
  thread_->ThreadResponse = ResponseNone;
  TableManager& m = thread_->access(u"Usuarios");
  if (m.Open() != TableResult::Ok) return WindowResult::Handled;
  FILESOPENED = true;

  Globals& g = Globals::instance();
  m.SetOrder(0);
  if (m.Next() == Step::End) {
    // Nobody to identify: nobody has to log in. A file that could not be read
    // is not an empty one: the login is asked for.
    g.NOMBRE_USUARIO_LOGUEADO = QStringLiteral("Sin Restricción");
    g.NIVEL_ACCESO_USUARIO = Globals::NivelAdministrador;
    return WindowResult::Handled;
  }

  // A dialog frame of its own, with the title bar of every window and its close
  // box greyed; the caption names only the program.
  setWindowTitle(QStringLiteral("Talomir"));
  DeshabilitarCerrar();
  setEscToOk(true, ok_);

  const QString remembered = getProfileString(QStringLiteral("Sistema"), QStringLiteral("Usuario")).trimmed();
  FIRSTFIELD = login_;
  if (!remembered.isEmpty()) {
    if (findUser(remembered)) {
      login_->setText(remembered);
      g.NOMBRE_USUARIO_LOGUEADO = m.buffer().s(u"Nombre_Usuario");
      nombre_->setText(g.NOMBRE_USUARIO_LOGUEADO);
      FIRSTFIELD = password_;
    }
  }
  return WindowResult::Ok;
}

WindowResult VentanaPresentacionLoginWindow::Cleanup() {
  if (WindowResult r = WindowController::Cleanup(); r != WindowResult::Ok) return r;
  if (accepted_) {
    // The user whose password was accepted, whatever was typed after it.
    Globals& g = Globals::instance();
    g.COD_USUARIO_LOGUEADO = user_.code;
    g.NIVEL_ACCESO_USUARIO = user_.level;
    g.NOMBRE_USUARIO_LOGUEADO = user_.name;
  }
  if (FILESOPENED) {
    thread_->access(u"Usuarios").Close();
    FILESOPENED = false;
  }
  if (procedureNamed_) {
    thread_->access(u"Usuarios").errors().RemoveProcedureName();
    procedureNamed_ = false;
  }
  return WindowResult::Ok;
}

bool VentanaPresentacionLoginWindow::findUser(const QString& login) {
  TableManager& m = thread_->access(u"Usuarios");
  Record& r = m.buffer();
  r.clear();
  r.set(u"Login_Usuario", login);
  found_ = 0;
  if (m.TryFetch(m.decl().keyIndex(u"USU03")) != TableResult::Ok) return false;
  if (r.i(u"INACTIVO") == 1) return false;
  found_ = r.position;
  return true;
}

WindowResult VentanaPresentacionLoginWindow::HandleAccepted(QWidget* control) {
  if (WindowResult r = WindowController::HandleAccepted(control); r != WindowResult::Ok) return r;
  if (control == login_) {
    acceptLogin();
  } else if (control == password_) {
    acceptPassword();
  } else if (control == ok_) {
    // Only for the login whose password was just accepted.
    if (!accepted_ || okFor_ == 0 || okFor_ != found_) return WindowResult::Handled;
    // Only the name offered at the next login: unsaved, the user types it again.
    (void)writeProfileString(QStringLiteral("Sistema"), QStringLiteral("Usuario"), login_->text());
    closeWith(ResponseCompleted);
  } else if (control == cancel_) {
    closeWith(ResponseCancelled);
  } else {
    return WindowResult::Ok;
  }
  return WindowResult::Handled;
}

void VentanaPresentacionLoginWindow::refuse(const QString& text) {
  QApplication::beep();
  QCoreApplication::processEvents();
  Message(text, kErrorDeAcceso, Icon::Hand, Button::Ok);
}

void VentanaPresentacionLoginWindow::acceptLogin() {
  Globals& g = Globals::instance();
  if (findUser(login_->text())) {
    g.NOMBRE_USUARIO_LOGUEADO = thread_->access(u"Usuarios").buffer().s(u"Nombre_Usuario");
    nombre_->setText(g.NOMBRE_USUARIO_LOGUEADO);
  } else {
    refuse(kLoginNoValido);
    g.NOMBRE_USUARIO_LOGUEADO.clear();
    nombre_->clear();
    login_->clear();
    login_->setFocus(Qt::OtherFocusReason);
  }
  // Another login needs its own password before "&Ok".
  if (found_ != okFor_) {
    okFor_ = 0;
    ok_->setEnabled(false);
  }
}

void VentanaPresentacionLoginWindow::acceptPassword() {
  UsuariosAccess& m = usuarios(*thread_);
  Record& r = m.buffer();
  // The row as stored now: it may have been changed since the login was read.
  const bool ok = found_ != 0 && m.TryReget(found_) == TableResult::Ok && r.i(u"INACTIVO") != 1 &&
                  m.CheckPassword(password_->text());
  if (!ok) {
    refuse(kPasswordIncorrecto);
    Globals::instance().NOMBRE_USUARIO_LOGUEADO.clear();
    nombre_->clear();
    login_->clear();
    password_->clear();
    found_ = okFor_ = 0;
    ok_->setEnabled(false);
    login_->setFocus(Qt::OtherFocusReason);
    return;
  }
  if (passwordNeedsRehash(r.s(u"PASSWORD_USUARIO"))) {
    // A password kept as typed by an earlier version: its hash takes its place now.
    r.set(u"PASSWORD_USUARIO", password_->text());
    if (m.TryUpdate() != TableResult::Ok) (void)m.TryReget(found_);  // kept as it was; the next login tries again
  }
  Globals& g = Globals::instance();
  user_.code = int(r.i(u"COD_USUARIO"));
  user_.level = int(r.i(u"NIVELACCESO"));
  user_.name = r.s(u"Nombre_Usuario");
  g.COD_USUARIO_LOGUEADO = user_.code;
  g.NIVEL_ACCESO_USUARIO = user_.level;
  g.NOMBRE_USUARIO_LOGUEADO = user_.name;
  nombre_->setText(user_.name);
  accepted_ = true;
  okFor_ = found_;
  ok_->setEnabled(true);
  ok_->setFocus(Qt::OtherFocusReason);
}

namespace {
const ProcedureRegistration reg(QStringLiteral("VentanaPresentacionLogin"),
                                ProcessFn([](Thread& t) { VentanaPresentacionLogin(t); }));
}  // namespace

}  // namespace talomir
