/*
 * Checks the support request window against a real mail exchange with a local SMTP server process,
 * and against servers that refuse, are absent or stay silent. A test first writes the mail
 * settings into its own folder, then hands the user's steps to ui::onModal, and last calls the
 * procedure QVSoporte, which blocks until those steps have closed the window. The server leaves
 * each mail and a log of events in a temporary folder, where the test reads them afterwards. The
 * certificate is made once for all tests.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCheckBox>
#include <QDirIterator>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

#include "support/Written.h"
#include "UiSupport.h"
#include "ToolsUiSupport.h"
#include "ui/Procedures.h"
#include "data/Globals.h"
#include "data/Thread.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/Profile.h"
#include "support/TestFolder.h"
#include "tools/QVSoporte.h"

using namespace talomir;

namespace {

// Given to the server as the login it accepts and to the settings as the login to send; a test
// that wants a refusal passes another password to the settings.
const QString kUser = QStringLiteral("cliente@talomir.test");
const QString kPassword = QStringLiteral("clave-de-prueba-7731");

// Takes the fixed path if it exists, otherwise leaves the search to PATH.
QString python() { return QFileInfo::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3"); }

// The local SMTP peer (tests/support/smtp_server.py) on 127.0.0.1, for one test.
struct Peer {
  QProcess process;
  QTemporaryDir out;
  // Stays 0 if the server did not start, which is what tests check before going on.
  int port = 0;
  Peer(const QString& mode, const QString& cert, const QString& key) {
    // __FILE__ may be relative to the build folder, where the test program lies.
    const QString self = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(__FILE__));
    const QString script = QFileInfo(self).absoluteDir().filePath("../support/smtp_server.py");
    process.start(python(), {script, mode, out.path(), cert, key, kUser, kPassword});
    // The server prints its port as its first line. A timeout or a line that is no number leaves
    // the port at 0, and the error output is then shown as a warning.
    if (process.waitForReadyRead(20000)) port = process.readLine().trimmed().toInt();
    if (!port) qWarning("smtp peer: %s", process.readAllStandardError().constData());
  }
  ~Peer() {
    // The end of its standard input tells the server to stop. It has five seconds for that before
    // it is killed, so no process outlives its test.
    process.closeWriteChannel();
    if (!process.waitForFinished(5000)) {
      process.kill();
      process.waitForFinished(2000);
    }
  }
  QStringList messages() const { return QDir(out.path()).entryList({"msg*.json"}); }
  // Counted from 0. A file that is absent or unreadable gives an empty object, so the comparisons
  // fail with a message instead of crashing.
  QJsonObject message(int i) const {
    QFile f(out.filePath(QStringLiteral("msg%1.json").arg(i)));
    f.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(f.readAll()).object();
  }
  QString events() const {
    QFile f(out.filePath("events.txt"));
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
  }
};

// Has to run before the window opens. With answered false the reply address and the company stay
// unset, which makes the window ask for them. ca is the certificate the server itself presents,
// self-signed and therefore its own root.
void settings(int port, const QString& password, const QString& ca, bool answered = true) {
  IniFile ini(resolveIniPath("emailqv.ini"));
  written(ini.setValue("EmailSendDemo", "Server", "127.0.0.1"));
  written(ini.setValue("EmailSendDemo", "Port", QString::number(port)));
  written(ini.setValue("EmailSendDemo", "ToField", "soporte@brelmont.test"));
  written(ini.setValue("EmailSendDemo", "AuthUser", kUser));
  written(ini.setValue("EmailSendDemo", "AuthPassword", password));
  written(ini.setValue("EmailSendDemo", "CARootFile", ca));
  if (answered) {
    written(ini.setValue("EmailSendDemo", "ReplyTo", "yo@cliente.test"));
    written(ini.setValue("EmailSendDemo", "Organization", QStringLiteral("Ferretería El Tornillo")));
  }
}

// A socket on 127.0.0.1 with a port of its own; listening, it accepts
// connections and never says a word.
struct LocalSocket {
  int fd = -1, port = 0;
  explicit LocalSocket(bool listening) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so the port is 0 and bind picks a free one; getsockname then fills in the number
    // that was chosen.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    port = ntohs(a.sin_port);
    // The system completes connections in the queue without any accept() call, so a client gets
    // connected and then waits for a greeting that does not come.
    if (listening) ::listen(fd, 4);
  }
  // For closedPort() this runs as its return statement ends, so the number it hands back belongs
  // to no open socket.
  ~LocalSocket() { ::close(fd); }
};

// A port nobody listens on.
int closedPort() { return LocalSocket(false).port; }

// Fills the request as a user does and sends it.
void fillAndSend(QWidget* w, const QString& text, bool picture) {
  ui::find<QLineEdit>(w, "USUARIO")->setText(QStringLiteral("Ana"));
  ui::find<QPlainTextEdit>(w, "MENSAJE")->setPlainText(text);
  auto* box = ui::find<QCheckBox>(w, "ADJUNTARCAPTURA");
  // Clicked only when the state differs, since a click toggles. The point 5 pixels from the left
  // edge at half height lies on the box itself, not in the empty space beside the label.
  if (box->isChecked() != picture) QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
  // A failure here leaves this function alone, before the request is sent; the caller's steps go
  // on.
  QCOMPARE(box->isChecked(), picture);
  ui::click(w, "ENVIAR");
}

}  // namespace

class QVSoporteTest : public QObject {
  Q_OBJECT

  QTemporaryDir certs_;
  // Paths inside certs_, which lives as long as the test object, so every server started later can
  // read them.
  QString cert_, key_;

 private slots:
  void initTestCase() {
    cert_ = certs_.filePath("cert.pem");
    key_ = certs_.filePath("key.pem");
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key_, "-out", cert_, "-days",
                              "1", "-subj", "/CN=localhost", "-addext", "subjectAltName=IP:127.0.0.1"});
    // Also false when openssl cannot be started. A failure in initTestCase() keeps all the tests
    // from running.
    QVERIFY(openssl.waitForFinished(30000));
    QVERIFY(QFileInfo::exists(cert_) && QFileInfo::exists(key_));
  }
  void init() { Globals::instance().reset(); }

  // Both bodies arrive, the user's text escaped in the HTML one, with the picture;
  // the password leaves the settings file for the protected store.
  void sendsTheRequest() {
    TestFolder folder;
    Thread thread;
    Globals& g = Globals::instance();
    // Names with angle brackets and an ampersand, to be found unchanged in the plain body and
    // escaped in the HTML one.
    g.NOMBRE_USUARIO_LOGUEADO = QStringLiteral("Ana <admin>");
    g.USUARIOSISTEMA = QStringLiteral("Ferretería & Hijos");
    QWidget other;
    other.setWindowTitle("Otra ventana");
    other.resize(300, 200);
    other.show();
    // Waits until the window is really on the screen, so there is something of the program to see
    // when the picture is taken.
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    Peer peer("starttls", cert_, key_);
    QVERIFY(peer.port);
    settings(peer.port, kPassword, cert_);
    ui::RealMessages messages;
    const QString text = QStringLiteral("<b>no anda</b> & \"falla\" ñ");
    ui::onModal([&](QWidget* w) {
      // A successful send closes the window by itself and may delete it during the wait; the
      // guarded pointer turns null then, where a plain one would dangle.
      QPointer<QWidget> guard(w);
      fillAndSend(w, text, true);
      QTRY_VERIFY_WITH_TIMEOUT(!guard || !guard->isVisible(), 30000);
    });
    QVERIFY(Procedures::call("QVSoporte", thread));
    QCOMPARE(messages.shown, QStringList{"El email se envió con éxito"});
    QCOMPARE(messages.captions, QStringList{QStringLiteral("Envío de Email a Brelmont")});

    QCOMPARE(peer.messages().size(), 1);
    const QJsonObject m = peer.message(0);
    QCOMPARE(m["ehlo"].toString(), QSysInfo::machineHostName());
    QCOMPARE(m["from"].toString(), kUser);
    QCOMPARE(m["to"].toArray().first().toString(), QStringLiteral("soporte@brelmont.test"));
    QCOMPARE(m["reply_to"].toString(), QStringLiteral("yo@cliente.test"));
    QVERIFY(m["subject"].toString().endsWith(QStringLiteral("- Ferretería El Tornillo")));
    const QString plain = m["text"].toString(), html = m["html"].toString();
    // The logged-in user's name goes into the plain body as it is, on a line ended by CR LF as
    // mail requires.
    QVERIFY2(plain.contains("Usuario: Ana <admin>\r\n"), qPrintable(plain));
    QVERIFY(plain.contains("Descripcion: " + text));
    QVERIFY(plain.contains("Sistema: Talomir - Ferretería & Hijos"));
    QVERIFY2(html.contains("<strong>Descripcion:</strong> &lt;b&gt;no anda&lt;/b&gt; &amp; &quot;falla&quot; ñ"),
             qPrintable(html));
    QVERIFY(html.contains("<strong>Usuario:</strong> Ana &lt;admin&gt;"));
    // Catches a second place in the HTML where the user's text might have been put in unescaped.
    QVERIFY(!html.contains("<b>"));
    const QJsonArray attachments = m["attachments"].toArray();
    QCOMPARE(attachments.size(), 1);
    QCOMPARE(attachments[0].toObject()["name"].toString(), QStringLiteral("pantalla.jpg"));
    QCOMPARE(attachments[0].toObject()["type"].toString(), QStringLiteral("image/jpeg"));
    QVERIFY(!QImage(folder.file("pantalla.jpg")).isNull());
    QVERIFY(peer.events().contains("auth ok"));

    // The password is nowhere in the clear; its store is the user's alone.
    QDirIterator it(folder.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      QFile f(it.next());
      QVERIFY(f.open(QIODevice::ReadOnly));
      QVERIFY2(!f.readAll().contains(kPassword.toUtf8()), qPrintable(f.fileName()));
    }
    QVERIFY(!IniFile(resolveIniPath("emailqv.ini")).value("EmailSendDemo", "AuthPassword").has_value());
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther;
    // Masks the group and other bits of each file; the result must be no permission at all.
    for (const QString& f : QDir(profileFolder()).entryList({"*.secreto", "*.key"})) {
      QCOMPARE(QFileInfo(QDir(profileFolder()).filePath(f)).permissions() & others, QFileDevice::Permissions());
    }
    // Exactly one pair of files is expected. Without this count the loop above would also pass on
    // an empty folder.
    QCOMPARE(QDir(profileFolder()).entryList({"*.secreto", "*.key"}).size(), 2);
    // The name typed in the form is remembered in the profile for the next opening.
    QCOMPARE(getProfileString("QVSoporte", "Usuario"), QStringLiteral("Ana"));
  }

  // A refused login, no server, a server without STARTTLS: the status says so, the
  // window stays, and nothing was sent.
  void failuresLeaveTheWindowWithItsStatus() {
    struct Case {
      const char* name;
      const char* mode;  // of the peer; null: nobody listens
      QString password;
      QString status;
    };
    const Case cases[] = {
        {"login refused", "starttls", QStringLiteral("otra-clave"), QStringLiteral("Ocurrió un error.")},
        {"no server", nullptr, kPassword, QStringLiteral("No es posible conectar con el Servidor.")},
        {"no STARTTLS", "plain", kPassword, QStringLiteral("Ocurrió un error.")},
    };
    for (const Case& c : cases) {
      TestFolder folder;
      Thread thread;
      // One server per case, stopped at the end of the round, so its folder and events hold
      // nothing of the case before.
      std::unique_ptr<Peer> peer;
      if (c.mode) {
        peer = std::make_unique<Peer>(c.mode, cert_, key_);
        QVERIFY2(peer->port, c.name);
      }
      settings(peer ? peer->port : closedPort(), c.password, cert_);
      ui::Messages messages;
      ui::onModal([&](QWidget* w) {
        fillAndSend(w, QStringLiteral("consulta"), false);
        QTRY_COMPARE_WITH_TIMEOUT(ui::find<QLabel>(w, "STATUS")->text(), c.status, 30000);
        QVERIFY2(w->isVisible(), c.name);
        // After a failed attempt the send button stays disabled; what is left to the user is to
        // close.
        QVERIFY(!ui::find<QPushButton>(w, "ENVIAR")->isEnabled());
        ui::click(w, "CERRAR");
      });
      QVERIFY(Procedures::call("QVSoporte", thread));
      // Neither the failure nor closing after it may bring up a message: the status line is the
      // only notice.
      QVERIFY2(messages.shown.isEmpty(), c.name);
      if (peer) QVERIFY2(peer->messages().isEmpty(), c.name);
      // Without STARTTLS the client has to give up before the login, so no event about it may
      // appear.
      if (peer && QByteArray(c.mode) == "plain") QVERIFY2(!peer->events().contains("auth"), "login sent in the clear");
      // Shows that this case failed at the password and not earlier, at the connection or the
      // certificate.
      if (peer && QByteArray(c.mode) == "starttls") QVERIFY(peer->events().contains("auth refused"));
    }
  }

  // Closing while the mail is on its way asks first; "&No" keeps the window.
  void closingWhileSendingAsks() {
    TestFolder folder;
    Thread thread;
    // Keeps the sending going for as long as the test needs, since the client waits for a
    // greeting.
    LocalSocket silent(true);
    QVERIFY(silent.port);
    settings(silent.port, kPassword, cert_);
    ui::Messages messages;
    // Used up in order: the first closing is answered No and the window stays, the second Yes and
    // it goes.
    messages.answers = {Button::No, Button::Yes};
    ui::onModal([&](QWidget* w) {
      QPointer<QWidget> guard(w);
      fillAndSend(w, QStringLiteral("consulta"), false);
      // Read right after the click, so the status must be set before the click returns.
      QCOMPARE(ui::find<QLabel>(w, "STATUS")->text(), QStringLiteral("Enviando 1 Email(s)"));
      ui::click(w, "CERRAR");
      QVERIFY(guard && guard->isVisible());
      ui::click(w, "CERRAR");
      QTRY_VERIFY_WITH_TIMEOUT(!guard || !guard->isVisible(), 10000);
    });
    QVERIFY(Procedures::call("QVSoporte", thread));
    // The outer parentheses keep the commas inside the braces from being taken as further macro
    // arguments.
    QCOMPARE(messages.shown, (QStringList{"El email aún está enviándose.|¿Está seguro de salir?",
                                          "El email aún está enviándose.|¿Está seguro de salir?"}));
  }

  // First opening asks for the company and address; a request without the user's
  // name is refused; the next opening has them and asks nothing.
  void requiredFields() {
    TestFolder folder;
    Thread thread;
    // A closed port will do, as the request is refused before any connection is needed.
    settings(closedPort(), kPassword, cert_, false);
    ui::Messages messages;
    ui::onModal([&](QWidget* w) {
      ui::find<QLineEdit>(w, "ORGANIZATION")->setText("Mi Empresa");
      ui::find<QLineEdit>(w, "REPLYTO")->setText("yo@empresa.test");
      ui::find<QPlainTextEdit>(w, "MENSAJE")->setPlainText("consulta");
      // USUARIO was left empty, which is what the refusal is about.
      ui::click(w, "ENVIAR");
      // A refused form can be completed and sent again, unlike one whose sending failed.
      QVERIFY(ui::find<QPushButton>(w, "ENVIAR")->isEnabled());
      ui::click(w, "CERRAR");
    });
    QVERIFY(Procedures::call("QVSoporte", thread));
    QCOMPARE(messages.captions, (QStringList{"Campos necesarios para darle respuesta", "Error"}));
    QCOMPARE(messages.shown[1], QStringLiteral("Datos incompletos...||El mail no puede ser enviado en estas condiciones."));

    // Only the texts are cleared; the captions keep those of the first opening. The folder is the
    // same, so this opening finds what the first one saved.
    messages.shown.clear();
    ui::onModal([&](QWidget* w) {
      QCOMPARE(ui::find<QLineEdit>(w, "ORGANIZATION")->text(), QStringLiteral("Mi Empresa"));
      // Filled from the settings, the field is left out of the Tab order but can still be clicked
      // and changed.
      QCOMPARE(ui::find<QLineEdit>(w, "ORGANIZATION")->focusPolicy(), Qt::ClickFocus);
      QCOMPARE(ui::find<QLineEdit>(w, "REPLYTO")->text(), QStringLiteral("yo@empresa.test"));
      ui::click(w, "CERRAR");
    });
    QVERIFY(Procedures::call("QVSoporte", thread));
    QVERIFY(messages.shown.isEmpty());
  }

  // F12 in a message opens the support window over it with the picture ticked;
  // an opening from the menu afterwards does not tick it by surprise.
  void f12InAMessage() {
    TestFolder folder;
    Thread thread;
    settings(closedPort(), kPassword, cert_);
    // Puts the real message window in place, since F12 needs a window to be pressed in.
    installEvoMessage();
    bool ticked = false, seen = false;
    // The key press below does not return while the support window is open, so the step that sent
    // it cannot close that window. The timer keeps firing in the nested event loop and does it
    // instead.
    QTimer poll;
    poll.setInterval(30);
    connect(&poll, &QTimer::timeout, [&] {
      QWidget* w = QApplication::activeModalWidget();
      // seen is set before the click on CERRAR, so a tick that arrives while the window is closing
      // does nothing.
      if (!w || w->objectName() != "QVSoporte" || !w->isVisible() || seen) return;
      seen = true;
      ticked = ui::find<QCheckBox>(w, "ADJUNTARCAPTURA")->isChecked();
      ui::click(w, "CERRAR");
    });
    poll.start();
    ui::onModal([&](QWidget* box) {
      QTest::keyClick(box, Qt::Key_F12);
      // Reached only after the support window has closed again; the message underneath must still
      // be there.
      QVERIFY(seen);
      QVERIFY(box->isVisible());
      ui::click(box, "Button1");
    });
    Message("Algo falló", "Error", Icon::Hand, Button::Ok);
    poll.stop();
    // The handler is global and would otherwise stay in force for whatever runs next.
    setMessageHandler({});
    QVERIFY(ticked);
    QVERIFY(!QImage(folder.file("pantalla.jpg")).isNull());

    // The tick belongs to the one opening by F12; it must not be carried over to this one from the
    // menu.
    ui::onModal([&](QWidget* w) {
      QVERIFY(!ui::find<QCheckBox>(w, "ADJUNTARCAPTURA")->isChecked());
      ui::click(w, "CERRAR");
    });
    QVERIFY(Procedures::call("QVSoporte", thread));
  }
};

QTEST_MAIN(QVSoporteTest)
#include "QVSoporte_test.moc"
