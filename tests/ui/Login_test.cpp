// The login window and the change of user, driven as a person would.
#include <QAction>

#include "support/Written.h"
#include "BrowseFixtures.h"
#include "app/Principal.h"
#include "app/Relogin.h"
#include "app/VentanaPresentacionLogin.h"
#include "data/Globals.h"
#include "data/Passwords.h"
#include "data/TableManagers.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/Profile.h"
#include "support/ReadBack.h"
#include "support/Seed.h"
#include "support/TestFolder.h"

using namespace talomir;
using namespace fx;

namespace {

const QString kLoginMsg = QStringLiteral(
    " El login de usuario que ha ingresado no|corresponde a un usuario valido para el|sistema.||"
    "Por favor, ingreselo correctamente, o|consulte con el Admistrador del sistema.");
const QString kPasswordMsg = QStringLiteral(
    " El password que ha ingresado no|corresponde al usuario indicado.||"
    "Por favor, reintente con los datos correctos, o|consulte con el Admistrador del sistema.");

using talomir::seed::addUser;

QString storedPassword(Thread& t, int code) {
  const auto r = readback::fetch(t, "Usuarios", 0, [&](Record& k) { k.set(u"COD_USUARIO", code); });
  return r ? r->s(u"PASSWORD_USUARIO") : QString();
}

QLineEdit* loginEntry(QWidget* w) { return fx::find<QLineEdit>(w, "LOC:LOGIN"); }
QLineEdit* passwordEntry(QWidget* w) { return fx::find<QLineEdit>(w, "LOC:PASSWORD"); }
QPushButton* okOf(QWidget* w) { return fx::find<QPushButton>(w, "OK"); }

// Types the login and leaves it with Tab, then the password and Enter.
void typeLogin(QWidget* w, const QString& login) {
  QLineEdit* e = loginEntry(w);
  e->setFocus();
  e->selectAll();
  QTest::keyClicks(e, login);
  QTest::keyClick(e, Qt::Key_Tab);
}
void typePassword(QWidget* w, const QString& password) {
  QLineEdit* e = passwordEntry(w);
  e->setFocus();
  QTest::keyClicks(e, password);
  QTest::keyClick(e, Qt::Key_Return);
}

}  // namespace

class LoginTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TestFolder> folder_;
  std::unique_ptr<Thread> t_;
  int exits_ = 0;

  Thread& t() { return *t_; }

  // Ana (level 5), Admin (level 9) and an inactive user.
  void threeUsers() {
    addUser(t(), 1, "Ana Pérez", "ana", "Secreta1", 5);
    addUser(t(), 2, "Administrador", "admin", "Raiz-99", 9);
    addUser(t(), 3, "Ex Empleado", "viejo", "clave", 5, 1);
  }

 private slots:
  void init() {
    folder_ = std::make_unique<TestFolder>();
    t_ = std::make_unique<Thread>();
    QCOMPARE(t().access(u"Usuarios").Open(), TableResult::Ok);
    Globals::instance().reset();
    exits_ = 0;
    setLoginExitHook([this] { ++exits_; });
  }
  void cleanup() {
    setLoginExitHook({});
    t_.reset();
    folder_.reset();
  }

  // No users: no window, nobody has to log in.
  void noUsersNeedNoLogin() {
    bool shown = false;
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [&] {
      if (QWidget* w = QApplication::activeModalWidget()) {
        shown = true;
        static_cast<QDialog*>(w)->reject();
      }
    });
    guard.start(10);
    QVERIFY(Procedures::call("VentanaPresentacionLogin", t()));
    QVERIFY(!shown);
    Globals& g = Globals::instance();
    QCOMPARE(g.NOMBRE_USUARIO_LOGUEADO, QString("Sin Restricción"));
    QCOMPARE(g.NIVEL_ACCESO_USUARIO, 9);
    QCOMPARE(exits_, 0);
  }

  // A valid login: the name shows when the login is left, the password enables
  // "&Ok", and "&Ok" sets the globals and remembers the login in WIN.INI.
  void validLoginSetsTheUser() {
    threeUsers();
    Messages msgs;
    onModal([&](QWidget* w) {
      QVERIFY(!okOf(w)->isEnabled());
      QCOMPARE(fx::find<QLabel>(w, "TITULO")->text(), QString("Validación de Ingreso al Sistema"));
      QCOMPARE(passwordEntry(w)->echoMode(), QLineEdit::Password);
      typeLogin(w, "ANA");  // the login key ignores case
      QCOMPARE(fx::find<QLabel>(w, "GLO:NOMBRE_USUARIO_LOGUEADO")->text(), QString("Ana Pérez"));
      QCOMPARE(w->focusWidget(), passwordEntry(w));
      typePassword(w, "Secreta1");
      QVERIFY(okOf(w)->isEnabled());
      QCOMPARE(w->focusWidget(), okOf(w));
      // Esc moves to "&Ok" and never closes.
      QTest::keyClick(w->focusWidget(), Qt::Key_Escape);
      QVERIFY(w->isVisible());
      QCOMPARE(w->focusWidget(), okOf(w));
      QTest::keyClick(okOf(w), Qt::Key_Return);
    });
    VentanaPresentacionLogin(t());
    QVERIFY(msgs.shown.isEmpty());
    Globals& g = Globals::instance();
    QCOMPARE(g.COD_USUARIO_LOGUEADO, 1);
    QCOMPARE(g.NIVEL_ACCESO_USUARIO, 5);
    QCOMPARE(g.NOMBRE_USUARIO_LOGUEADO, QString("Ana Pérez"));
    QCOMPARE(getProfileString("Sistema", "Usuario"), QString("ANA"));
    QCOMPARE(exits_, 0);
  }

  // Refusals: the Part's texts, the fields blanked, "&Ok" disabled, focus to the
  // login; then a good login still works.
  void refusals_data() {
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::newRow("other case") << "ana" << "secreta1" << kPasswordMsg;
    QTest::newRow("wrong password") << "ana" << "Secreta" << kPasswordMsg;
    QTest::newRow("password of another user") << "ana" << "Raiz-99" << kPasswordMsg;
    QTest::newRow("unknown login") << "nadie" << QString() << kLoginMsg;
    QTest::newRow("inactive user") << "viejo" << QString() << kLoginMsg;
  }
  void refusals() {
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(QString, message);
    threeUsers();
    Messages msgs;
    QString caption, icon;
    setMessageHandler([&](const QString& text, const QString& cap, const QString& ic, const QString&, long) {
      msgs.shown << text;
      caption = cap;
      icon = ic;
      return 1L;
    });
    onModal([&](QWidget* w) {
      typeLogin(w, login);
      if (!password.isNull()) typePassword(w, password);
      QCOMPARE(msgs.shown, QStringList{message});
      QCOMPARE(caption, QString(" Error de Acceso..."));
      QCOMPARE(icon, Icon::Hand);
      QVERIFY(loginEntry(w)->text().isEmpty());
      QVERIFY(passwordEntry(w)->text().isEmpty() || password.isNull());
      QVERIFY(Globals::instance().NOMBRE_USUARIO_LOGUEADO.isEmpty());
      QVERIFY(!okOf(w)->isEnabled());
      QCOMPARE(w->focusWidget(), loginEntry(w));
      QCOMPARE(Globals::instance().COD_USUARIO_LOGUEADO, 0);
      // Any number of tries.
      typeLogin(w, "admin");
      passwordEntry(w)->clear();
      typePassword(w, "Raiz-99");
      QVERIFY(okOf(w)->isEnabled());
      QTest::mouseClick(okOf(w), Qt::LeftButton);
    });
    VentanaPresentacionLogin(t());
    QCOMPARE(Globals::instance().COD_USUARIO_LOGUEADO, 2);
    QCOMPARE(Globals::instance().NIVEL_ACCESO_USUARIO, 9);
    QCOMPARE(msgs.shown.size(), 1);
    QCOMPARE(exits_, 0);
  }

  // A user made inactive after being remembered: the password no longer lets him in.
  void inactiveRememberedUserIsNotLoggedIn() {
    threeUsers();
    written(writeProfileString("Sistema", "Usuario", "viejo"));
    Messages msgs;
    onModal([&](QWidget* w) {
      QVERIFY(loginEntry(w)->text().isEmpty());
      passwordEntry(w)->setFocus();
      typePassword(w, "clave");
      QCOMPARE(msgs.shown, QStringList{kPasswordMsg});
      QVERIFY(!okOf(w)->isEnabled());
      QTest::mouseClick(fx::find<QPushButton>(w, "CANCEL"), Qt::LeftButton);
    });
    VentanaPresentacionLogin(t());
    QCOMPARE(Globals::instance().COD_USUARIO_LOGUEADO, 0);
    QCOMPARE(exits_, 1);
  }

  // The remembered login: the name shown and the focus on the password; one that
  // no longer exists leaves the login blank and focused.
  void rememberedLogin_data() {
    QTest::addColumn<QString>("remembered");
    QTest::addColumn<bool>("found");
    QTest::newRow("exists") << "admin" << true;
    QTest::newRow("gone") << "borrado" << false;
    QTest::newRow("none") << QString() << false;
  }
  void rememberedLogin() {
    QFETCH(QString, remembered);
    QFETCH(bool, found);
    threeUsers();
    if (!remembered.isNull()) written(writeProfileString("Sistema", "Usuario", remembered));
    onModal([&](QWidget* w) {
      QCOMPARE(loginEntry(w)->text(), found ? remembered : QString());
      QCOMPARE(fx::find<QLabel>(w, "GLO:NOMBRE_USUARIO_LOGUEADO")->text(),
               found ? QString("Administrador") : QString());
      QCOMPARE(w->focusWidget(), found ? passwordEntry(w) : loginEntry(w));
      if (!found) typeLogin(w, "admin");
      typePassword(w, "Raiz-99");
      QTest::mouseClick(okOf(w), Qt::LeftButton);
    });
    VentanaPresentacionLogin(t());
    QCOMPARE(Globals::instance().COD_USUARIO_LOGUEADO, 2);
  }

  // "&Cancelar" with users present ends the program; so does a change of user
  // that is cancelled, during which the program sees level 0.
  void leavingWithoutALoginEndsTheProgram() {
    threeUsers();
    onModal([&](QWidget* w) { QTest::mouseClick(fx::find<QPushButton>(w, "CANCEL"), Qt::LeftButton); });
    VentanaPresentacionLogin(t());
    QCOMPARE(exits_, 1);

    Globals& g = Globals::instance();
    g.COD_USUARIO_LOGUEADO = 2;
    g.NIVEL_ACCESO_USUARIO = 9;
    onModal([&](QWidget* w) {
      QCOMPARE(g.COD_USUARIO_LOGUEADO, 0);
      QCOMPARE(g.NIVEL_ACCESO_USUARIO, 0);
      // The close box does what "&Cancelar" does.
      w->close();
      QVERIFY(!w->isVisible());
    });
    QVERIFY(Procedures::call("Relogin", t()));
    QCOMPARE(exits_, 2);
  }

  // After a password is accepted, another login needs its own password before
  // "&Ok"; leaving then keeps the user who was accepted, name and all.
  void anotherLoginAfterAcceptanceNeedsItsPassword() {
    threeUsers();
    onModal([&](QWidget* w) {
      typeLogin(w, "ana");
      typePassword(w, "Secreta1");
      QVERIFY(okOf(w)->isEnabled());
      typeLogin(w, "admin");
      QVERIFY(!okOf(w)->isEnabled());
      QTest::mouseClick(okOf(w), Qt::LeftButton);
      QVERIFY(w->isVisible());
      QTest::mouseClick(fx::find<QPushButton>(w, "CANCEL"), Qt::LeftButton);
    });
    VentanaPresentacionLogin(t());
    Globals& g = Globals::instance();
    QCOMPARE(g.COD_USUARIO_LOGUEADO, 1);
    QCOMPARE(g.NIVEL_ACCESO_USUARIO, 5);
    QCOMPARE(g.NOMBRE_USUARIO_LOGUEADO, QString("Ana Pérez"));
    QCOMPARE(exits_, 0);
  }

  // A password an earlier version kept as typed still logs in, and is replaced by
  // its hash at that login.
  void plainPasswordOfAnEarlierVersionIsHashedAtLogin() {
    TableManager& m = t().access(u"Usuarios");
    Record& r = m.buffer();
    r.clear();
    r.set(u"COD_USUARIO", 4);
    r.set(u"Nombre_Usuario", "Antiguo");
    r.set(u"Login_Usuario", "antiguo");
    r.set(u"PASSWORD_USUARIO", "vieja");
    r.set(u"NIVELACCESO", 7);
    QCOMPARE(m.table()->insert(r), store::Err::Ok);  // written as the earlier version did
    QCOMPARE(storedPassword(t(), 4), QString("vieja"));
    onModal([&](QWidget* w) {
      typeLogin(w, "antiguo");
      typePassword(w, "vieja");
      QTest::mouseClick(okOf(w), Qt::LeftButton);
    });
    VentanaPresentacionLogin(t());
    QCOMPARE(Globals::instance().NIVEL_ACCESO_USUARIO, 7);
    const QString stored = storedPassword(t(), 4);
    QVERIFY(UsuariosAccess::isStoredHash(stored));
    QVERIFY(checkPassword("vieja", stored));
    QVERIFY(!passwordNeedsRehash(stored));
  }

  // The frame: the login at open sets the caption; "Reingreso de Usuario" (3018)
  // changes the user and the caption; "Login" from the menu cancelled ends the run.
  void theFrameShowsTheLoggedUser() {
    threeUsers();
    written(putIni("Login", "Login", "1", folder_->file("morvek.ini")));
    Principal frame;
    QCOMPARE(frame.Setup(), 0);
    frame.setShutDownHook([] {});
    Messages msgs;
    frame.show();  // the login runs once the window is up
    onModal([&](QWidget* w) {
      typeLogin(w, "ana");
      typePassword(w, "Secreta1");
      QTest::mouseClick(okOf(w), Qt::LeftButton);
    });
    QTRY_COMPARE(frame.windowTitle(), QString("Talomir - SU EMPRESA - USUARIO: Ana Pérez <5>"));

    QAction* reingreso = frame.findChild<QAction*>("Toolbar3018");
    QVERIFY(reingreso && reingreso->isEnabled());
    onModal([&](QWidget* w) {
      QCOMPARE(w->focusWidget(), passwordEntry(w));  // "ana" remembered
      typeLogin(w, "admin");
      typePassword(w, "Raiz-99");
      QTest::mouseClick(okOf(w), Qt::LeftButton);
    });
    reingreso->trigger();
    QCOMPARE(frame.windowTitle(), QString("Talomir - SU EMPRESA - USUARIO: Administrador <9>"));

    QAction* login = frame.findChild<QAction*>("Login");
    QVERIFY(login && login->isEnabled());
    login->trigger();  // started on a Thread of its own once the menu has returned
    onModal([&](QWidget* w) { QTest::mouseClick(fx::find<QPushButton>(w, "CANCEL"), Qt::LeftButton); });
    QTRY_COMPARE(exits_, 1);
    QVERIFY(msgs.shown.isEmpty());
  }
};

QTEST_MAIN(LoginTest)
#include "Login_test.moc"
