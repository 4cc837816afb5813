/*
 * Shows the support request window and sends what the user writes as an email. Setup takes the
 * screen picture and loads the mail settings, Enviar composes the message and starts a worker
 * thread, and Cleanup writes the settings back. The worker never touches the widgets: it posts
 * progress and its result to the GUI thread, where terminado reports the outcome. The two threads
 * share abort_ and done_, and the worker must be joined before the window goes, which terminado,
 * esperaEnvio or the destructor does.
 */
#include "tools/QVSoporte.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QPushButton>
#include <QSysInfo>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/FrameService.h"
#include "ui/Procedures.h"
#include "ui/Utilidades.h"
#include "data/Globals.h"
#include "platform/image/Screenshot.h"
#include "platform/mail/SecretStore.h"
#include "platform/runtime/Message.h"
#include "platform/runtime/Picture.h"
#include "platform/runtime/StdDate.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/Profile.h"

namespace talomir {

namespace {

const QString kIni = QStringLiteral("emailqv.ini");
const QString kSeccion = QStringLiteral("EmailSendDemo");
const QString kTitulo = QStringLiteral("Envío de Email a Brelmont");

// Text made only of blanks comes back empty, which is how Enviar detects a field that looks filled
// but is not.
QString ltrim(const QString& s) {
  qsizetype i = 0;
  while (i < s.size() && s[i].isSpace()) ++i;
  return s.mid(i);
}

QString ini(const QString& key, const QString& def = {}) { return getIni(kSeccion, key, def, kIni); }

// The SMTP password: from the protected store. A password an installer left in the
// settings file moves there once and leaves the file.
QString passwordSmtp() {
  // The file is opened directly and not through ini(), because the key may have to be removed as
  // well as read.
  const QString path = resolveIniPath(kIni);
  IniFile file(path);
  // A password found in the file wins over the one in the store and is returned even if storing it
  // failed; in that case the key stays in the file.
  if (auto clear = file.value(kSeccion, QStringLiteral("AuthPassword")); clear && !clear->isEmpty()) {
    // Kept safe already; a key that will not leave the file is tried again at the next read.
    if (secret::guardar(kSecretoSmtp, *clear)) (void)file.removeKey(kSeccion, QStringLiteral("AuthPassword"));
    return *clear;
  }
  return secret::leer(kSecretoSmtp).value_or(QString());
}

// Another window of the program besides the frame and this one is open: the user
// is likely asking about it, so its picture goes along.
bool otrasVentanasAbiertas(const QWidget* self) {
  FrameService* frame = FrameService::instance();
  if (!frame) return false;
  // A window that contains this one is its frame and not another window, hence the ancestor test.
  // Without a frame service the answer is no.
  for (QWidget* w : frame->ventanasAbiertas())
    if (w != self && !w->isAncestorOf(self)) return true;
  return false;
}

}  // namespace

// Builds the subject and two bodies with the same data. Only the HTML one escapes the user,
// terminal, system and description, so characters such as an ampersand show as typed; the date and
// time come from fixed pictures and go in as they are.
CuerpoMail ArmaCuerpoMail(const QString& organization, const QString& descripcion) {
  const Globals& g = Globals::instance();
  CuerpoMail c;
  QString caption;
  // Without a main window the caption stays empty and the subject begins with the dash. With the
  // caption "Main" and the organization " ABC " it is "Main - ABC".
  if (g.VENTANA_PRINCIPAL) caption = g.VENTANA_PRINCIPAL->windowTitle().trimmed();
  c.subject = caption + QStringLiteral(" - ") + organization.trimmed();
  const QString fecha = formatPicture(u"@d17", (long long)todayStd());
  const QString hora = formatPicture(u"@t7", (long long)clockStd());
  const QString usuario = g.NOMBRE_USUARIO_LOGUEADO.trimmed();
  const QString terminal = ValorVariableEntorno(6);
  // Cut or padded to exactly 80 characters: a name of 12 is followed by 68 spaces.
  const QString sistema = g.USUARIOSISTEMA.left(80).leftJustified(80);
  const QString texto = descripcion.trimmed();
  c.text = QStringLiteral("Fecha y Hora: ") + fecha + QStringLiteral(" - ") + hora + QStringLiteral("\r\n") +
           QStringLiteral("Usuario: ") + usuario + QStringLiteral("\r\n") + QStringLiteral("Terminal: ") + terminal +
           QStringLiteral("\r\n") + QStringLiteral("Sistema: Talomir - ") + sistema + QStringLiteral("\r\n") +
           QStringLiteral("Descripcion: ") + texto + QStringLiteral("\r");
  c.html = QStringLiteral("<strong>Fecha y Hora:</strong> ") + fecha + QStringLiteral(" - ") + hora +
           QStringLiteral("<br><strong>Usuario:</strong> ") + usuario.toHtmlEscaped() +
           QStringLiteral("<br><strong>Terminal:</strong> ") + terminal.toHtmlEscaped() +
           QStringLiteral("<br><strong>Sistema:</strong> Talomir - ") + sistema.toHtmlEscaped() +
           QStringLiteral("<br><strong>Descripcion:</strong> ") + texto.toHtmlEscaped();
  return c;
}

QVSoporteWindow::QVSoporteWindow(Thread&, bool desdeMensaje, QWidget* parent)
    : ToolWindow(parent), desdeMensaje_(desdeMensaje) {
  setObjectName(QStringLiteral("QVSoporte"));
  setWindowTitle(kTitulo);
  auto* tabs = new QTabWidget(this);
  auto* general = new QWidget;
  tabs->addTab(general, QStringLiteral(" &General"));
  auto* detalles = new QGroupBox(QStringLiteral(" Email Details "), general);
  const QString requerido = QStringLiteral("background: rgb(255,255,200);");
  auto entry = [&](const char* name, int max) {
    auto* e = new QLineEdit(detalles);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(max);
    e->setStyleSheet(requerido);
    return e;
  };
  organization_ = entry("ORGANIZATION", 255);
  replyTo_ = entry("REPLYTO", 255);
  usuario_ = entry("USUARIO", 80);
  auto* grid = new QGridLayout(detalles);
  const std::pair<const char*, QLineEdit*> rows[] = {
      {"Razón Social:", organization_}, {"Su email:", replyTo_}, {"Usuario:", usuario_}};
  int r = 0;
  for (const auto& [text, e] : rows) {
    // The captions hold accented letters, so they are read as UTF-8; the object names above are
    // plain ASCII and fromLatin1 is enough for them.
    auto* l = new QLabel(QString::fromUtf8(text), detalles);
    l->setBuddy(e);
    grid->addWidget(l, r, 0);
    // The label and its field share row r, which moves on only after the field is placed. After
    // three fields r is 3, the row where the note below spans both columns.
    grid->addWidget(e, r++, 1);
  }
  auto* nota = new QLabel(QStringLiteral("Importante: Todos los campos coloreados deben ser completados. Si algún campo no "
                                         "amerita, completar con \"No es necesario\".\nDe considerarse que los datos son "
                                         "insuficientes, o se omite alguno, se descartará el ticket de soporte."),
                          detalles);
  nota->setWordWrap(true);
  grid->addWidget(nota, r++, 0, 1, 2);
  auto* grupo = new QGroupBox(QStringLiteral("Texto del Mensaje:"), general);
  auto* gl = new QVBoxLayout(grupo);
  auto* prompt = new QLabel(QStringLiteral("Describa con el mayor lujo de detalles posible cual es la consulta, duda, error o "
                                           "comportamiento que motiva la solicitud de soporte"),
                            grupo);
  prompt->setWordWrap(true);
  mensaje_ = new QPlainTextEdit(grupo);
  mensaje_->setObjectName(QStringLiteral("MENSAJE"));
  mensaje_->setStyleSheet(requerido);
  // Tab moves on to the next control and does not put a tab character in the message.
  mensaje_->setTabChangesFocus(true);
  prompt->setBuddy(mensaje_);
  gl->addWidget(prompt);
  gl->addWidget(mensaje_);
  status_ = new QLabel(general);
  status_->setObjectName(QStringLiteral("STATUS"));
  adjuntar_ = new QCheckBox(QStringLiteral("¿Adjuntar Captura de Pantalla?"), general);
  adjuntar_->setObjectName(QStringLiteral("ADJUNTARCAPTURA"));
  adjuntar_->setToolTip(QStringLiteral("Marca que indica que se debe adjuntar la pantalla"));
  progreso_ = new QProgressBar(general);
  progreso_->setObjectName(QStringLiteral("PROGRESO"));
  // The range is a percentage, the same unit Enviar computes from the bytes done.
  progreso_->setRange(0, 100);
  progreso_->setValue(0);
  auto* gv = new QVBoxLayout(general);
  gv->addWidget(detalles);
  gv->addWidget(grupo, 1);
  gv->addWidget(status_);
  gv->addWidget(adjuntar_);
  gv->addWidget(progreso_);

  enviar_ = new QPushButton(QStringLiteral("  &Enviar"), this);
  enviar_->setObjectName(QStringLiteral("ENVIAR"));
  abortar_ = new QPushButton(QStringLiteral("Abortar"), this);
  abortar_->setObjectName(QStringLiteral("ABORTAR"));
  cerrar_ = new QPushButton(QStringLiteral("Cerrar"), this);
  cerrar_->setObjectName(QStringLiteral("CERRAR"));
  // This button closes with ResponseCancelled; a successful send closes with ResponseCompleted
  // from terminado.
  AddCloseButton(cerrar_, ResponseCancelled);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(enviar_);
  buttons->addWidget(abortar_);
  buttons->addWidget(cerrar_);
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(tabs);
  lay->addLayout(buttons);
  resize(560, 520);
}

// Destroying a std::thread that is still joinable ends the program, so a worker that nobody has
// joined yet is told to stop and waited for here. Its lambda also uses abort_ and done_ through
// this, so it must finish before the members go.
QVSoporteWindow::~QVSoporteWindow() {
  abort_ = true;
  if (worker_.joinable()) worker_.join();
}

WindowResult QVSoporteWindow::Setup() {
  if (WindowResult r = ToolWindow::Setup(); r != WindowResult::Ok) return r;
  // The picture shows the screen as it was when support was asked for, before this
  // window covers it.
  const QString picture = QDir(QDir::currentPath()).filePath(QStringLiteral("pantalla.jpg"));
  // If the capture fails, attachment_ is not set and the mail goes without a picture even with the
  // box ticked.
  if (image::capturaVentanas(picture) && QFileInfo::exists(picture)) attachment_ = picture;

  config_.server = ini(QStringLiteral("Server"));
  // toInt gives 0 for text that is not a number, so "abc", "0" and "-1" all end as 587, while "25"
  // stays 25.
  config_.port = ini(QStringLiteral("Port"), QStringLiteral("587")).toInt();
  if (config_.port <= 0) config_.port = 587;
  // Commas and semicolons both separate addresses and empty parts are dropped: "a;b," gives two.
  // Cleanup writes the list back joined with commas.
  config_.to = ini(QStringLiteral("ToField")).split(QRegularExpression(QStringLiteral("[,;]")), Qt::SkipEmptyParts);
  config_.user = ini(QStringLiteral("AuthUser"));
  // The account name is also the sender, so without AuthUser in the settings Enviar refuses to
  // send.
  config_.from = config_.user;
  config_.caFile = ini(QStringLiteral("CARootFile"));
  config_.password = passwordSmtp();
  config_.heloName = QSysInfo::machineHostName();
  // The value in the file is only carried along for Cleanup to write back; the name used for
  // sending is the machine's host name set above.
  helo_ = ini(QStringLiteral("Helo"));
  replyTo_->setText(ini(QStringLiteral("ReplyTo")));
  organization_->setText(ini(QStringLiteral("Organization")));
  usuario_->setText(getProfileString(QStringLiteral("QVSoporte"), QStringLiteral("Usuario")));

  // This is only a notice: Setup goes on and the window opens even if the fields are still blank.
  if (replyTo_->text().trimmed().isEmpty() || organization_->text().trimmed().isEmpty()) {
    QApplication::beep();
    Message(QStringLiteral("Por favor, complete correctamente los campos de |Email y Razón Social, para poder enviarles "
                           "prontamente |una respuesta.||Estos campos solo tendrá que completarlos una vez, |aunque "
                           "posteriormente podrá modificarlos.||Muchas Gracias."),
            QStringLiteral("Campos necesarios para darle respuesta"), Icon::Asterisk, Button::Ok);
  }
  // Filled once, they are no longer in the way of the Tab key.
  if (!organization_->text().trimmed().isEmpty()) organization_->setFocusPolicy(Qt::ClickFocus);
  if (!replyTo_->text().trimmed().isEmpty()) replyTo_->setFocusPolicy(Qt::ClickFocus);

  // Called from a message's F12: the picture goes along.
  if (desdeMensaje_) {
    adjuntar_->setChecked(true);
  } else {
    adjuntar_->setChecked(otrasVentanasAbiertas(this));
  }
  return WindowResult::Ok;
}

WindowResult QVSoporteWindow::Cleanup() {
  // The worker must be finished before the window is taken down. When done() has already waited,
  // this returns at once.
  esperaEnvio();
  const QString path = resolveIniPath(kIni);
  IniFile file(path);
  // The security flags and the empty entries are written with fixed values, so a change made to
  // them by hand does not outlast the next closing. The two certificate paths not held in config_
  // are read from the file and written back unchanged.
  const std::pair<const char*, QString> keys[] = {
      {"Server", config_.server},
      {"Port", QString::number(config_.port)},
      {"SecureEmailAlways", QStringLiteral("0")},
      {"SecureEmailStartTLS", QStringLiteral("1")},
      {"ReplyTo", replyTo_->text()},
      {"Helo", helo_},
      {"ToField", config_.to.join(u',')},
      {"CC", QString()},
      {"BCC", QString()},
      {"Subject", QString()},
      {"ReplyTo", replyTo_->text()},
      {"Organization", organization_->text()},
      {"AttachmentList", attachment_},
      {"EmbedList", QString()},
      {"AuthUser", config_.user},
      {"CertificateFile", ini(QStringLiteral("CertificateFile"))},
      {"PrivateKeyFile", ini(QStringLiteral("PrivateKeyFile"))},
      {"CARootFile", config_.caFile},
      {"DontVerifyRemoteCertificateCommonName", QStringLiteral("0")},
      {"DontVerifyRemoteCertificateWithCARoot", QStringLiteral("0")},
  };
  bool guardado = true;
  // The first failure stops the chain: nothing after it is attempted, and the single message below
  // covers whatever was not saved.
  for (const auto& [k, v] : keys) guardado = guardado && file.setValue(kSeccion, QString::fromLatin1(k), v);
  guardado = guardado && file.removeKey(kSeccion, QStringLiteral("AuthPassword")) &&
             writeProfileString(QStringLiteral("QVSoporte"), QStringLiteral("Usuario"), usuario_->text());
  if (!guardado)
    Message(QStringLiteral("No se pudieron guardar los datos del correo de soporte en %1: la próxima vez habrá "
                           "que escribirlos de nuevo.")
                .arg(QDir::toNativeSeparators(path)),
            QStringLiteral("Soporte"), Icon::Exclamation, Button::Ok);
  return ToolWindow::Cleanup();
}

WindowResult QVSoporteWindow::HandleAccepted(QWidget* control) {
  if (control == enviar_) {
    Enviar();
    return WindowResult::Handled;
  }
  if (control == abortar_) {
    // Only the flag is raised here. The worker was given its address, and the outcome arrives
    // through terminado with the window still open. Pressed with nothing being sent it has no
    // effect, because Enviar clears the flag before it starts.
    abort_ = true;
    return WindowResult::Handled;
  }
  return ToolWindow::HandleAccepted(control);
}

void QVSoporteWindow::Enviar() {
  if (organization_->text().trimmed().isEmpty() || config_.from.trimmed().isEmpty() ||
      ltrim(usuario_->text()).isEmpty() || ltrim(mensaje_->toPlainText()).isEmpty()) {
    QApplication::beep();
    Message(QStringLiteral("Datos incompletos...||El mail no puede ser enviado en estas condiciones."),
            QStringLiteral("Error"), {}, Button::Ok);
    return;
  }
  // A second run would wrap the already composed body, which replaces the typed text just below,
  // in another set of headings. It would also assign to worker_, which ends the program if the
  // earlier thread is still joinable.
  enviar_->setEnabled(false);  // for the life of the window
  const CuerpoMail c = ArmaCuerpoMail(organization_->text(), mensaje_->toPlainText());
  mensaje_->setPlainText(c.text);
  // A copy is filled in and then captured by value, so the worker has its own message and later
  // edits in the window cannot reach it.
  mail::Mensaje m = config_;
  m.subject = c.subject;
  m.text = c.text.trimmed();
  m.html = c.html.trimmed();
  m.replyTo = replyTo_->text().trimmed();
  m.organization = organization_->text().trimmed();
  // The file is looked for again because it may have been removed since Setup took the picture.
  if (adjuntar_->isChecked() && !attachment_.isEmpty() && QFileInfo::exists(attachment_)) m.attachments << attachment_;
  status_->setText(QStringLiteral("Enviando 1 Email(s)"));
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Both flags are reset before the thread exists; an abort_ left over from an earlier click would
  // otherwise reach the new send.
  abort_ = false;
  done_ = false;
  // The queued calls can run after the window has been destroyed. QPointer is null by then and
  // they do nothing, where a plain pointer would dangle.
  QPointer<QVSoporteWindow> self(this);
  worker_ = std::thread([this, self, m] {
    const mail::Envio e = mail::enviar(
        m,
        [self](qint64 done, qint64 total) {
          if (total <= 0) return;
          // Multiplying first keeps the integer division useful: 512000 of 2048000 bytes gives 25,
          // while dividing first would give 0 until the end. A total of zero was turned away
          // above.
          const int value = int(done * 100 / total);
          // Widgets may be touched only on the GUI thread, so the update is queued to qApp, which
          // lives there.
          QMetaObject::invokeMethod(qApp, [self, value] {
            if (self) self->progreso_->setValue(value);
          }, Qt::QueuedConnection);
        },
        &abort_);
    done_ = true;
    QMetaObject::invokeMethod(qApp, [self, e] {
      if (self) self->terminado(e);
    }, Qt::QueuedConnection);
  });
}

void QVSoporteWindow::terminado(mail::Envio envio) {
  if (!worker_.joinable()) return;  // already ended by the window's closing
  // The join is short, since posting this call is the last thing the worker does. The cursor set
  // in Enviar is restored right after it; esperaEnvio does the same pair under the same joinable
  // test, so whichever runs first does it and the other returns.
  worker_.join();
  QApplication::restoreOverrideCursor();
  if (closing_) return;
  switch (envio.resultado) {
    case mail::Resultado::Enviado:
      status_->clear();
      progreso_->setValue(100);
      Message(QStringLiteral("El email se envió con éxito"), kTitulo, {}, Button::Ok);
      // Only success closes the window. The other outcomes leave it open with the status text, and
      // fall through to the tooltip that carries the detail.
      closeWith(ResponseCompleted);
      return;
    case mail::Resultado::SinConexion:
      status_->setText(QStringLiteral("No es posible conectar con el Servidor."));
      break;
    case mail::Resultado::Error:
    case mail::Resultado::Abortado:
      status_->setText(QStringLiteral("Ocurrió un error."));
      break;
  }
  status_->setToolTip(envio.detalle);
}

// Stops a send in progress and blocks until the worker returns. The queued terminado that may
// still arrive finds the thread already joined and leaves.
void QVSoporteWindow::esperaEnvio() {
  if (!worker_.joinable()) return;
  abort_ = true;
  worker_.join();
  QApplication::restoreOverrideCursor();
}

// While a mail is being sent the user is asked first, with No as the default; anything but Yes
// returns before the base class is called, so the window stays open and the send goes on.
void QVSoporteWindow::done(int r) {
  // Every way of closing (Cerrar, Esc, the close box) passes here.
  if (sending() &&
      Message(QStringLiteral("El email aún está enviándose.|¿Está seguro de salir?"), kTitulo, Icon::Question,
              Button::Yes | Button::No, Button::No) != Button::Yes)
    return;
  closing_ = true;
  esperaEnvio();
  ToolWindow::done(r);
}

namespace {
// Opened with "Mensaje" as its first parameter, the window starts with the capture box ticked;
// with any other value, Setup decides from the open windows.
const ProcedureRegistration reg(QStringLiteral("QVSoporte"),
                                WindowFactoryP([](Thread& t, const QStringList& p) -> QWidget* {
                                  return new QVSoporteWindow(t, Procedures::param(p, 0) == u"Mensaje");
                                }));
}  // namespace

}  // namespace talomir
