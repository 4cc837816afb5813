// The users browse and form as the administrator and as a lower level.
#include <QMenu>
#include <QSpinBox>
#include <QTabWidget>

#include "BrowseFixtures.h"
#include "app/ExaminarUsuarios.h"
#include "data/Globals.h"
#include "data/Passwords.h"
#include "data/TableManagers.h"
#include "support/Seed.h"
#include "support/TestFolder.h"

using namespace talomir;
using namespace fx;

namespace {

using talomir::seed::addUser;

// The stored row of `code` (false when there is none).
bool row(Thread& t, int code) {
  // The buffer is cleared so no field of an earlier row stays beside the code that is looked up. A
  // successful fetch leaves the row in the Thread's buffer, which is where buf() reads it.
  TableManager& m = t.access(u"Usuarios");
  m.buffer().clear();
  m.buffer().set(u"COD_USUARIO", code);
  return m.TryFetch(0) == TableResult::Ok;
}
// One shared buffer per table and Thread: it holds whatever was read or written last, so a check
// on a user calls row() for that user first.
Record& buf(Thread& t) { return t.buffer(u"Usuarios"); }

void click(QWidget* w, const char* name) { QTest::mouseClick(fx::find<QPushButton>(w, name), Qt::LeftButton); }
QLineEdit* entry(QWidget* w, const char* name) { return fx::find<QLineEdit>(w, name); }
QSpinBox* nivel(QWidget* w) { return fx::find<QSpinBox>(w, "USU:NIVELACCESO"); }
// Selecting the old text first makes the typed text replace it instead of being added to it. Real
// key events are used, so the entry sees them as user input.
void typeInto(QLineEdit* e, const QString& text) {
  e->setFocus();
  e->selectAll();
  QTest::keyClicks(e, text);
}
// Typed rather than set with setValue(), which would clamp a number outside the spin box's range;
// the test that enters 12 needs the number to reach the OK check as typed.
void typeLevel(QWidget* form, int level) {
  QSpinBox* s = nivel(form);
  s->setFocus();
  s->selectAll();
  QTest::keyClicks(s, QString::number(level));
}
// The start of a name is enough, as with "Admin" for Administrador. The cast is unchecked, so
// `browse` must be a BrowseWindow.
void highlight(QWidget* browse, const QString& name) { static_cast<BrowseWindow*>(browse)->browser()->locate(name); }

// Records every FormularioUsuario that opens, and closes it at once.
struct FormWatch {
  int opened = 0;
  QTimer timer;
  FormWatch() {
    // A timer keeps firing inside a form's own modal loop, where the test's code is blocked, so a
    // form that does open is closed and the blocked call returns.
    QObject::connect(&timer, &QTimer::timeout, [this] {
      QWidget* w = QApplication::activeModalWidget();
      if (w && w->objectName() == "FormularioUsuario") {
        // Counted before done(), which hides the form, so the next tick cannot count the same one
        // twice.
        ++opened;
        static_cast<QDialog*>(w)->done(QDialog::Rejected);
      }
    });
    // Short enough for several ticks to fit in the 20 ms that lowerLevelIsRefused() waits.
    timer.start(5);
  }
};

}  // namespace

// Each test starts with two users: code 1, Ana, level 5, and code 2, the administrator, level 9.
// An insert therefore gets code 3, which the tests use to look for a new row.
class UsuariosTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TestFolder> folder_;
  // Declared after folder_ and so destroyed before it, the same order cleanup() follows.
  std::unique_ptr<Thread> t_;
  Thread& t() { return *t_; }

  // Sets the logged user directly in the globals, with no password involved. The code decides
  // which row counts as the user's own, the level what may be done. Call it before opening the
  // browse or form.
  void logIn(int code, int level) {
    Globals& g = Globals::instance();
    g.COD_USUARIO_LOGUEADO = code;
    g.NIVEL_ACCESO_USUARIO = level;
  }

 private slots:
  // The folder must exist before the Thread opens the table in it. Globals is a singleton that
  // outlives a test, so the user logged in by the previous one is wiped here.
  void init() {
    folder_ = std::make_unique<TestFolder>();
    t_ = std::make_unique<Thread>();
    QCOMPARE(t().access(u"Usuarios").Open(), TableResult::Ok);
    Globals::instance().reset();
    addUser(t(), 1, "Ana Pérez", "ana", "Secreta1", 5);
    addUser(t(), 2, "Administrador", "admin", "Raiz-99", 9);
  }
  // The Thread goes first, so the table is let go before its folder is removed.
  void cleanup() {
    t_.reset();
    folder_.reset();
  }

  // Level 9 adds a user (level 5 by default, the password stored as its hash),
  // changes another user's level without touching the password, changes the
  // password, and deletes a user.
  void administratorManagesUsers() {
    logIn(2, 9);
    Messages msgs;
    // Scheduled before the call at the end of the test, because that call blocks until the browse
    // closes; the step runs from inside the browse's event loop.
    onModal([&](QWidget* browse) {
      QCOMPARE(browse->windowTitle(), QString("Examinando el archivo de Usuarios"));
      QCOMPARE(fx::find<QTabWidget>(browse, "CurrentTab")->tabText(0), QString("Por Nombre:"));
      auto* b = static_cast<BrowseWindow*>(browse);
      QCOMPARE(b->browser()->rowCount(), 2);
      // The rows are in name order, so Administrador comes before Ana Pérez although its code is
      // higher.
      QCOMPARE(b->browser()->currentRow()->row.primary.s(u"Nombre_Usuario"), QString("Administrador"));
      for (const char* name : {"INSERT", "CHANGE", "DELETE"}) {
        QVERIFY2(fx::find<QPushButton>(browse, name)->isVisible(), name);
        QVERIFY2(fx::find<QPushButton>(browse, name)->isEnabled(), name);
      }

      // The form's step has to be scheduled before the click on INSERT, since that click returns
      // only when the form has closed.
      onModal([&](QWidget* form) {
        QCOMPARE(form->windowTitle(), QString("Actualizando un registro de Usuarios"));
        QCOMPARE(entry(form, "USU:COD_USUARIO")->text(), QString("3"));
        QCOMPARE(nivel(form)->value(), 5);
        QLineEdit* pw = entry(form, "USU:PASSWORD_USUARIO");
        QCOMPARE(pw->echoMode(), QLineEdit::Password);
        QCOMPARE(pw->maxLength(), 20);
        typeInto(entry(form, "USU:Nombre_Usuario"), "Carla Diaz");
        typeInto(entry(form, "USU:Login_Usuario"), "carla");
        typeInto(pw, "Nueva-1");
        click(form, "OK");
      });
      click(browse, "INSERT");

      // Another user's level; the password left blank stays as stored.
      QVERIFY(row(t(), 1));
      // Copied out of the shared buffer, which the form is about to overwrite, so the hash can be
      // compared after the change.
      const QString anaHash = buf(t()).s(u"PASSWORD_USUARIO");
      highlight(browse, "Ana");
      onModal([&](QWidget* form) {
        QCOMPARE(entry(form, "USU:Nombre_Usuario")->text(), QString("Ana Pérez"));
        QVERIFY(entry(form, "USU:PASSWORD_USUARIO")->text().isEmpty());  // never shown
        for (const char* name : {"USU:Nombre_Usuario", "USU:Login_Usuario", "USU:PASSWORD_USUARIO"})
          QVERIFY2(entry(form, name)->isEnabled(), name);
        QVERIFY(nivel(form)->isEnabled());
        typeLevel(form, 7);
        click(form, "OK");
      });
      click(browse, "CHANGE");
      // Fetched again so that the comparison is with the stored row and not with what the form
      // left in the buffer.
      QVERIFY(row(t(), 1));
      QCOMPARE(buf(t()).i(u"NIVELACCESO"), 7);
      QCOMPARE(buf(t()).s(u"PASSWORD_USUARIO"), anaHash);

      // A level outside 0 to 9 is refused when OK is pressed; a typed password
      // cancelled away asks first.
      highlight(browse, "Ana");
      // 12 can be typed but OK refuses it with one message. The count of 1 also shows that the
      // insert and the earlier level change raised no message.
      onModal([&](QWidget* form) {
        typeLevel(form, 12);
        click(form, "OK");
        QVERIFY(form->isVisible());
        QCOMPARE(msgs.shown.size(), 1);
        typeLevel(form, 9);
        typeInto(entry(form, "USU:PASSWORD_USUARIO"), "Otra-2");
        // With Cancel the form stays open and keeps the typed values. The second time the answer
        // is Yes, which saves like OK: level 9 and the new password are checked in the stored row
        // at the end.
        msgs.answers = {Button::Cancel};
        click(form, "CANCEL");
        QVERIFY(form->isVisible());
        QCOMPARE(msgs.shown.last(), QString("¿ Desea guardar los cambios?"));
        msgs.answers = {Button::Yes};
        click(form, "CANCEL");
      });
      click(browse, "CHANGE");

      // Deleting Carla.
      highlight(browse, "Carla");
      // No answer is queued for the delete question, so it gets the default one, which deletes.
      // Three users less Carla leaves two.
      onModal([&](QWidget* form) { click(form, "OK"); });
      click(browse, "DELETE");
      QCOMPARE(b->browser()->rowCount(), 2);
      click(browse, "CLOSE");
    });
    QVERIFY(Procedures::call("ExaminarUsuarios", t()));

    QVERIFY(!row(t(), 3));
    QVERIFY(row(t(), 1));
    QCOMPARE(buf(t()).i(u"NIVELACCESO"), 9);
    const QString stored = buf(t()).s(u"PASSWORD_USUARIO");
    QVERIFY(UsuariosAccess::isStoredHash(stored));
    // Both directions are checked: the new password matches the stored hash and the one from
    // init() no longer does.
    QVERIFY(checkPassword("Otra-2", stored));
    QVERIFY(!checkPassword("Secreta1", stored));
  }

  // The new user as stored: hash, not what was typed.
  void aNewUserIsStoredWithTheHash() {
    logIn(2, 9);
    onModal([&](QWidget* form) {
      typeInto(entry(form, "USU:Nombre_Usuario"), "Carla Diaz");
      typeInto(entry(form, "USU:Login_Usuario"), "carla");
      typeInto(entry(form, "USU:PASSWORD_USUARIO"), "Nueva-1");
      click(form, "OK");
    });
    // The form learns what to do from ThreadRequest, so it is set just before the call. Here the
    // form runs without the browse.
    t().ThreadRequest = RequestInsert;
    QVERIFY(Procedures::call("FormularioUsuario", t()));
    QCOMPARE(t().ThreadResponse, int(ResponseCompleted));
    QVERIFY(row(t(), 3));
    QCOMPARE(buf(t()).s(u"Login_Usuario"), QString("carla"));
    // The level was not touched in the form, so this is its default.
    QCOMPARE(buf(t()).i(u"NIVELACCESO"), 5);
    const QString stored = buf(t()).s(u"PASSWORD_USUARIO");
    QVERIFY(stored != "Nueva-1" && UsuariosAccess::isStoredHash(stored));
    QVERIFY(checkPassword("Nueva-1", stored));
  }

  // Level 5: no adding or deleting from any button, key, toolbar or popup item;
  // another user's row shows only the notes editable, and writing it changes the
  // notes alone, whatever the disabled controls hold.
  void lowerLevelIsRefused() {
    logIn(1, 5);
    FormWatch* watch = nullptr;
    onModal([&](QWidget* browse) {
      auto* b = static_cast<ExaminarUsuarios*>(browse);
      QCOMPARE(b->browser()->rowCount(), 2);
      // Visible and enabled are checked apart, as a hidden button could still be enabled and
      // answer a shortcut or a click made by code.
      QVERIFY(!b->insertButton()->isVisible() && !b->insertButton()->isEnabled());
      QVERIFY(!b->deleteButton()->isVisible() && !b->deleteButton()->isEnabled());
      QVERIFY(b->changeButton()->isVisible() && b->changeButton()->isEnabled());
      std::unique_ptr<QMenu> menu(b->popup().build(b));
      QStringList items;
      for (QAction* a : menu->actions())
        if (a->isVisible()) items << a->text();
      QVERIFY(!items.contains("&Agregar") && !items.contains("&Borrar"));
      QVERIFY(items.contains("&Modificar"));

      {
        // Lives only in this block: left running, it would also close the form that CHANGE opens
        // further down.
        FormWatch w;
        QTest::keyClick(b->browser()->list(), Qt::Key_Insert);
        QTest::keyClick(b->browser()->list(), Qt::Key_Delete);
        b->handleToolbar(3001);
        b->handleToolbar(3003);
        // Asks for the update directly, past buttons, keys and menus, so the refusal has to come
        // from the browse itself.
        QCOMPARE(b->RunUpdateProcedure(RequestInsert), int(ResponseCancelled));
        QCOMPARE(b->RunUpdateProcedure(RequestDelete), int(ResponseCancelled));
        // Gives a form opened by a queued event time to appear and be counted.
        QTest::qWait(20);
        QCOMPARE(w.opened, 0);
      }

      // Ana is logged in with code 1, so this is another user's row.
      highlight(browse, "Admin");
      onModal([&](QWidget* form) {
        for (const char* name : {"USU:Nombre_Usuario", "USU:Login_Usuario", "USU:PASSWORD_USUARIO"})
          QVERIFY2(!entry(form, name)->isEnabled(), name);
        QVERIFY(!nivel(form)->isEnabled());
        auto* notes = fx::find<QPlainTextEdit>(form, "USU:Notas");
        QVERIFY(notes->isEnabled());
        // What a disabled control holds is not written.
        entry(form, "USU:Nombre_Usuario")->setText("Otro Nombre");
        // Code can still change a disabled control, so these values really are in the form when OK
        // is pressed. The stored row must keep the old password and level 9.
        entry(form, "USU:PASSWORD_USUARIO")->setText("robada");
        nivel(form)->setValue(0);
        notes->setFocus();
        QTest::keyClicks(notes, "Turno tarde");
        click(form, "OK");
      });
      click(browse, "CHANGE");
      click(browse, "CLOSE");
    });
    (void)watch;
    QVERIFY(Procedures::call("ExaminarUsuarios", t()));
    QVERIFY(row(t(), 2));
    QCOMPARE(buf(t()).s(u"Nombre_Usuario"), QString("Administrador"));
    QCOMPARE(buf(t()).i(u"NIVELACCESO"), 9);
    QCOMPARE(buf(t()).memo(), QString("Turno tarde"));
    QVERIFY(checkPassword("Raiz-99", buf(t()).s(u"PASSWORD_USUARIO")));
  }

  // Level 5 on the own row: name, login and password editable, the level not.
  void lowerLevelChangesOwnPassword() {
    logIn(1, 5);
    onModal([&](QWidget* form) {
      for (const char* name : {"USU:Nombre_Usuario", "USU:Login_Usuario", "USU:PASSWORD_USUARIO"})
        QVERIFY2(entry(form, name)->isEnabled(), name);
      QVERIFY(!nivel(form)->isEnabled());
      // Set by code on the disabled spin box; the stored level must still be 5 afterwards.
      nivel(form)->setValue(9);
      typeInto(entry(form, "USU:PASSWORD_USUARIO"), "Mia-2025");
      click(form, "OK");
    });
    // Puts the own row in the buffer, the record that the change request then works on.
    QVERIFY(row(t(), 1));
    t().ThreadRequest = RequestChange;
    QVERIFY(Procedures::call("FormularioUsuario", t()));
    QCOMPARE(t().ThreadResponse, int(ResponseCompleted));
    QVERIFY(row(t(), 1));
    QCOMPARE(buf(t()).i(u"NIVELACCESO"), 5);
    QVERIFY(checkPassword("Mia-2025", buf(t()).s(u"PASSWORD_USUARIO")));
  }

  // The form itself refuses adding and deleting below level 9, whoever calls it.
  void formRefusesInsertAndDeleteBelowNine() {
    logIn(1, 5);
    for (int request : {int(RequestInsert), int(RequestDelete)}) {
      // A new watch for each request starts the count at 0. It also closes a form that opens
      // against the rule, so the call cannot hang.
      FormWatch w;
      // An existing row is loaded, so a delete that got through would have something to remove; an
      // insert that got through would show up as code 3.
      QVERIFY(row(t(), 2));
      t().ThreadRequest = request;
      QVERIFY(Procedures::call("FormularioUsuario", t()));
      QCOMPARE(t().ThreadResponse, int(ResponseCancelled));
      QCOMPARE(w.opened, 0);
    }
    QVERIFY(row(t(), 2));
    QVERIFY(!row(t(), 3));
  }
};

QTEST_MAIN(UsuariosTest)
#include "Usuarios_test.moc"
