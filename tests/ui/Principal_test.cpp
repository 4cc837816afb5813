/*
 * Exercises the frame window Principal end to end: a test writes its settings into a fresh folder,
 * calls open(), triggers menu items or events, then checks captions, item states, child windows,
 * messages and idle time. Procedures registered once in initTestCase() answer the menu items and
 * leave their traces in the file-level lists and the thread counter. Settings have to be written
 * before open(), because showing the frame runs its open sequence. init() and cleanup() surround
 * each test, so frame, folder and lists start anew while the registrations stay.
 */
#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "support/Written.h"
#include "app/Principal.h"
#include "ui/Procedures.h"
#include "data/Globals.h"
#include "platform/runtime/Message.h"
#include "platform/runtime/StdDate.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/SettingsStore.h"
#include "support/FixedClock.h"
#include "support/TestFolder.h"

#include "data/Thread.h"
#include "BrowseFixtures.h"
#include "platform/windows/WindowController.h"
#include <QPushButton>

using namespace talomir;

// A child window that is no window procedure.
class ChildWindow : public QWidget {
  Q_OBJECT
 public:
  ChildWindow() { setObjectName("ChildWindow"); }
};

// A window procedure's window started from the frame.
class ControllerWindow : public WindowController {
  Q_OBJECT
 public:
  // The object name is what findChild looks for in the close-button test. The button has the
  // window as its parent, so it is deleted with it.
  ControllerWindow() {
    setObjectName("ExaminarFamilias");
    close_ = new QPushButton("&Cerrar", this);
    close_->setObjectName("Close");
  }
  // The base set-up runs first and its failure is passed on before the button is wired.
  // AddCloseButton ties close_ to ResponseCompleted, so a click ends the window as completed.
  WindowResult Setup() override {
    if (WindowResult r = WindowController::Setup(); r != WindowResult::Ok) return r;
    AddCloseButton(close_, ResponseCompleted);
    return WindowResult::Ok;
  }
  WindowResult Cleanup() override {
    ++cleanups;
    return WindowController::Cleanup();
  }
  QPushButton* close_;
  // Static, so it adds up over all windows of this class and of BusyWindow, and no test sets it
  // back. The test that expects exactly 1 has to run before others that close such windows; Qt
  // Test runs the slots in the order they are declared.
  static inline int cleanups = 0;
};

// A window busy with its work: its "&Cerrar" is greyed meanwhile.
class BusyWindow : public ControllerWindow {
  Q_OBJECT
 public:
  // The title is the text the exit message quotes. Disabling close_ marks the window as one that
  // cannot close at once; a test enables it again to let the exit through.
  explicit BusyWindow(const QString& title) {
    setWindowTitle(title);
    close_->setEnabled(false);
  }
};

namespace {

struct Shown {
  QString text, caption, title;  // title: the frame's caption when the message showed
};
// Filled by the handler that open() installs, in the order the messages appear.
QList<Shown> messages;
// Names of the processes that ran, in running order, so a test can check the sequence and not just
// the fact.
QStringList calls;
// Raised by the thread factory and lowered by the deleter it attaches. init() does not set it
// back, which is why tests compare with a value taken beforehand.
int threadsAlive = 0;

}  // namespace

class PrincipalTest : public QObject {
  Q_OBJECT

 private:
  // Declared ahead of frame_, so that on destruction the frame goes first, while its folder still
  // exists.
  std::unique_ptr<TestFolder> folder_;
  std::unique_ptr<Principal> frame_;
  // Milliseconds read by the frame's idle clock; a test moves time by assigning to it.
  long long now_ = 0;
  // Counts calls of the shut-down hook, so running out of idle time can be checked with the test
  // program still alive.
  int shutDowns_ = 0;

  // Set-up as the start-up runs it, then the window shown (the open sequence runs).
  Principal& open(bool show = true) {
    frame_ = std::make_unique<Principal>();
    // A failed QVERIFY returns without a value, which a function returning a reference cannot do;
    // qFatal stops the program instead.
    if (frame_->Setup() != 0) qFatal("the frame's set-up failed");
    // Installed before show(), so messages of the open sequence land in the list. Each message is
    // answered with 1 rather than waiting for a click. The null test covers a message raised while
    // cleanup() is letting the frame go, when frame_ is already empty.
    setMessageHandler([this](const QString& text, const QString& caption, const QString&, const QString&, long) {
      messages.append({text, caption, frame_ ? frame_->windowTitle() : QString()});
      return 1L;
    });
    frame_->setIdleClock([this] { return now_; });
    frame_->setShutDownHook([this] { ++shutDowns_; });
    if (show) {
      frame_->show();
      // Two rounds, so that work queued during the first gets a turn before the test looks at the
      // frame.
      QCoreApplication::processEvents();
      QCoreApplication::processEvents();
    }
    return *frame_;
  }
  QAction* item(const char* name) { return frame_->findChild<QAction*>(name); }
  void writeParameters(const QString& section, const QString& key, const QString& value) {
    written(putIni(section, key, value, folder_->file("morvek.ini")));
  }

 private slots:
  void initTestCase() {
    // Threads as START builds them; counted to see them go with their window.
    Principal::setThreadFactory([]() -> std::shared_ptr<Thread> {
      // The deleter is part of the shared pointer, so the count drops when the last owner lets go,
      // whoever that is. A window that kept its thread after closing would leave the count too
      // high.
      ++threadsAlive;
      return std::shared_ptr<Thread>(new Thread, [](Thread* t) {
        delete t;
        --threadsAlive;
      });
    });
    Procedures::addWindow("ExaminarMarcas", [](Thread&) { return new ChildWindow; });
    Procedures::addWindow("VentanaParametrosSistema", [](Thread&) {
      auto* w = new QWidget;
      w->setObjectName("VentanaParametrosSistema");
      return w;
    });
    Procedures::addWindow("ExaminarFamilias", [](Thread&) { return new ControllerWindow; });
    // A browse over the brands, which gives the toolbar test rows to move through and a form to
    // open.
    Procedures::addWindow("ExaminarRubros", [](Thread& t) { return new fx::TestExaminarMarcas(t); });
    Procedures::addWindow("ExaminarSubRubros", [](Thread&) { return new BusyWindow("Reproceso de Stock"); });
    Procedures::addWindow("ExaminarPresentaciones", [](Thread&) { return new BusyWindow("Respaldo de Datos"); });
    Procedures::addProcess("Respaldo", [](Thread&) { calls << "Respaldo"; });
    // Does what a login leaves behind: user code, name and level in the globals. The trailing
    // blanks in the name are deliberate, since the caption is expected without them.
    Procedures::addProcess("VentanaPresentacionLogin", [](Thread&) {
      calls << "VentanaPresentacionLogin";
      Globals& g = Globals::instance();
      g.COD_USUARIO_LOGUEADO = 3;
      g.NOMBRE_USUARIO_LOGUEADO = "Ana Pérez   ";
      g.NIVEL_ACCESO_USUARIO = 5;
    });
  }

  void init() {
    // The lists and the globals outlive a test object's frame, so leftovers of one test would show
    // up in the counts of the next.
    folder_ = std::make_unique<TestFolder>();
    Globals::instance().reset();
    messages.clear();
    calls.clear();
    now_ = 0;
    shutDowns_ = 0;
  }

  void cleanup() {
    // The frame goes first, with handler and folder still in place for anything it does while
    // closing. Pending events run next, then the handler is removed, and the folder is released
    // last.
    frame_.reset();
    QCoreApplication::processEvents();
    setMessageHandler({});
    folder_.reset();
  }

  void firstRunShowsTheNoticeAfterTheCaptionThenTheSettingsWindow() {
    // Nothing was written beforehand, which is what makes this a first run. The title kept with
    // the message proves the caption was set before the notice appeared; without a user name it
    // has two blanks before the level.
    open();
    QTRY_COMPARE(frame_->mdiArea()->subWindowList().size(), 1);
    QCOMPARE(frame_->mdiArea()->subWindowList().first()->widget()->objectName(), "VentanaParametrosSistema");
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].caption, "Configuración Inicial del Software");
    QVERIFY(messages[0].text.startsWith("No se ha detectado una Configuración Inicial.|"));
    QCOMPARE(messages[0].title, "Talomir - SU EMPRESA - USUARIO:  <9>");
    // The frame stays usable: the settings window is a non-modal child.
    QVERIFY(!QApplication::activeModalWidget());
  }

  void captionAndLevelNineGate() {
    // The trailing blanks must not reach the caption, where a single blank and a dash follow the
    // name.
    writeParameters("Usuario", "Usuario", "Almacén Sur  ");
    open();
    QCOMPARE(frame_->windowTitle(), "Talomir - Almacén Sur - USUARIO:  <9>");
    QAction* config = item("ConfiguraciondelSistema");
    QVERIFY(config);
    QVERIFY(config->isEnabled());

    // A level-5 user logs in on another window: the caption catches up at the next event.
    Globals& g = Globals::instance();
    g.COD_USUARIO_LOGUEADO = 7;
    g.NOMBRE_USUARIO_LOGUEADO = "Beto";
    g.NIVEL_ACCESO_USUARIO = 5;
    // An event without meaning of its own is enough to refresh the frame. sendEvent delivers it at
    // once, so the checks can follow without waiting.
    QEvent next(QEvent::User);
    QCoreApplication::sendEvent(frame_.get(), &next);
    QCOMPARE(frame_->windowTitle(), "Talomir - Almacén Sur - USUARIO: Beto <5>");
    QVERIFY(!config->isEnabled());

    g.COD_USUARIO_LOGUEADO = 1;
    g.NOMBRE_USUARIO_LOGUEADO = "Admin";
    g.NIVEL_ACCESO_USUARIO = 9;
    QEvent e(QEvent::User);
    QCoreApplication::sendEvent(frame_.get(), &e);
    QVERIFY(frame_->windowTitle().endsWith("USUARIO: Admin <9>"));
    QVERIFY(config->isEnabled());
  }

  // The limit lies between one and two days: a backup dated yesterday brings no reminder, one
  // dated the day before does. Habilitado "0" silences it even after five days.
  void loginAndBackupReminderInOrder_data() {
    QTest::addColumn<int>("daysAgo");  // -1: never
    QTest::addColumn<QString>("habilitado");
    QTest::addColumn<bool>("reminder");
    QTest::newRow("two days ago") << 2 << "1" << true;
    QTest::newRow("never backed up") << -1 << "1" << true;
    QTest::newRow("yesterday") << 1 << "1" << false;
    QTest::newRow("not enabled") << 5 << "0" << false;
  }
  void loginAndBackupReminderInOrder() {
    QFETCH(int, daysAgo);
    QFETCH(QString, habilitado);
    QFETCH(bool, reminder);
    // Fixes the day, so that the date written below and the one the frame compares it with cannot
    // fall on either side of midnight.
    talomir::testing::FixedClock clock(QDateTime(QDate(2026, 3, 7), QTime(23, 59)));
    writeParameters("Login", "Login", "1");
    writeParameters("Respaldo", "Habilitado", habilitado);
    // For -1 the backup file is not written at all, which stands for never having made one.
    if (daysAgo >= 0)
      written(putIni("Respaldo", "Dia", QString::number(todayStd() - daysAgo), folder_->file("respaldo.ini")));
    open();
    // The handler's answer of 1 to the reminder lets the backup run, and it has to come before the
    // login. For "two days ago" that gives two calls and one message; for "yesterday" one call and
    // no message.
    const QStringList expected = reminder ? QStringList{"Respaldo", "VentanaPresentacionLogin"}
                                          : QStringList{"VentanaPresentacionLogin"};
    QCOMPARE(calls, expected);
    QCOMPARE(messages.size(), reminder ? 1 : 0);
    if (reminder) QCOMPARE(messages[0].caption, "Debe realizarse un respaldo");
    QCOMPARE(frame_->windowTitle(), "Talomir - SU EMPRESA - USUARIO: Ana Pérez <5>");
    QVERIFY(!item("ConfiguraciondelSistema")->isEnabled());
  }

  void itemsOfUnregisteredProceduresAreDisabled() {
    writeParameters("Login", "Login", "0");
    open();
    // Menu and toolbar items paired with the procedure behind them. Two items may share one, as
    // Articulos and Toolbar3014 do.
    const QList<std::pair<const char*, const char*>> items = {
        {"FamiliasparaArticulos", "ExaminarFamilias"}, {"MarcasparaArticulos", "ExaminarMarcas"},
        {"Articulos", "ExaminarArticulos"},           {"Temas", "ExaminarTemas"},
        {"RespaldodeDatos", "Respaldo"},               {"HistorialdeModificaciones", "WhatsNew"},
        {"Login", "Relogin"},                          {"Toolbar3014", "ExaminarArticulos"},
        {"Toolbar3021", "ExaminarRemitosMovStock"},
    };
    for (const auto& [name, procedure] : items) {
      QAction* a = item(name);
      QVERIFY2(a, name);
      // Compared with the registry instead of a fixed true or false, so the test holds whichever
      // procedures are linked into the program.
      QCOMPARE(a->isEnabled(), Procedures::exists(procedure));
    }
    // A fixed expectation beside the loop: this procedure was registered above, so a frame that
    // disabled everything would fail here.
    QVERIFY(item("MarcasparaArticulos")->isEnabled());
    // The frame's own tools need no procedure; the buttons passed on need a child.
    QVERIFY(item("Exit")->isEnabled());
    QVERIFY(!item("Toolbar:Insert")->isEnabled());
  }

  void startOpensANonModalChildWithItsOwnThread() {
    writeParameters("Login", "Login", "0");
    open();
    const int before = threadsAlive;
    item("MarcasparaArticulos")->trigger();
    QCOMPARE(frame_->mdiArea()->subWindowList().size(), 1);
    QCOMPARE(threadsAlive, before + 1);
    // The same item again must open a second window with a second thread, not bring the first one
    // forward.
    item("MarcasparaArticulos")->trigger();
    QCOMPARE(frame_->mdiArea()->subWindowList().size(), 2);
    QCOMPARE(threadsAlive, before + 2);

    // The "&Ventanas" menu lists the open windows.
    QMenu* ventanas = frame_->findChild<QMenu*>("MenuVentanas");
    // Raising the signal by hand fills the list without putting a popup on the screen.
    QMetaObject::invokeMethod(ventanas, "aboutToShow");
    QVERIFY(frame_->findChild<QAction*>("Ventana1"));
    QVERIFY(frame_->findChild<QAction*>("Ventana2"));

    frame_->mdiArea()->closeAllSubWindows();
    // Windows and threads go through the event loop after the close, so both counts are waited
    // for.
    QTRY_COMPARE(frame_->mdiArea()->subWindowList().size(), 0);
    QTRY_COMPARE(threadsAlive, before);
  }

  void aWindowProcedureRunsAsAChildAndClosesWithItsButton() {
    writeParameters("Login", "Login", "0");
    open();
    const int before = threadsAlive;
    item("FamiliasparaArticulos")->trigger();
    auto* w = frame_->findChild<ControllerWindow*>("ExaminarFamilias");
    QVERIFY(w);
    QVERIFY(!QApplication::activeModalWidget());
    QTest::mouseClick(w->close_, Qt::LeftButton);
    QTRY_COMPARE(frame_->mdiArea()->subWindowList().size(), 0);
    QCOMPARE(ControllerWindow::cleanups, 1);
    QTRY_COMPARE(threadsAlive, before);
  }

  void standardToolbarButtonsGoToTheActiveChild() {
    writeParameters("Login", "Login", "0");
    open();
    {
      // This thread lives in a block of its own, so the table is closed and the thread gone before
      // the browses open it.
      Thread t;
      QCOMPARE(t.access(u"Marcas").Open(), TableResult::Ok);
      for (int i = 1; i <= 4; ++i) fx::addBrand(t, i, QStringLiteral("Marca %1").arg(i));
      t.access(u"Marcas").Close();
    }
    auto* insert = frame_->findChild<QToolButton*>("Toolbar:Insert");
    auto* bottom = frame_->findChild<QToolButton*>("Toolbar:Bottom");
    QVERIFY(insert && bottom);
    QVERIFY(!insert->isEnabled());  // no child window: nothing to act on

    item("RubrosparaArticulos")->trigger();
    item("RubrosparaArticulos")->trigger();
    // Both entries come from the same item, so they show the same four rows and differ just in
    // which is active.
    auto subs = frame_->mdiArea()->subWindowList();
    QCOMPARE(subs.size(), 2);
    auto* first = static_cast<BrowseWindow*>(subs[0]->widget());
    auto* second = static_cast<BrowseWindow*>(subs[1]->widget());
    frame_->mdiArea()->setActiveSubWindow(subs[0]);
    QTest::mouseClick(bottom, Qt::LeftButton);
    // With four brands the last row has index 3. The other browse staying at 0 shows the button
    // reached the active child alone.
    QTRY_COMPARE(first->browser()->currentIndex(), 3);
    QCOMPARE(second->browser()->currentIndex(), 0);

    // "Agregar" opens the form of the browse in front.
    frame_->mdiArea()->setActiveSubWindow(subs[1]);
    // The form counter is shared by all browses, so the test looks for a rise of one.
    const int calls = fx::formCalls;
    QTest::mouseClick(insert, Qt::LeftButton);  // the form opens once the frame passes it on
    // Can be arranged after the click because the form has not opened yet; it opens when the
    // waiting line below runs the event loop.
    ui::onModal([](QWidget* form) { ui::click(form, "CANCEL"); });
    QTRY_COMPARE(fx::formCalls, calls + 1);
    QTRY_VERIFY(!QApplication::activeModalWidget());
  }

  void exitNamesEveryWindowThatCannotCloseAtOnce() {
    writeParameters("Login", "Login", "0");
    open();
    item("FamiliasparaArticulos")->trigger();
    item("SubRubrosparaArticulos")->trigger();
    item("PresentacionesparaArticulos")->trigger();
    // Drops whatever the opening left, so the count of 1 belongs to the exit alone.
    messages.clear();
    item("Exit")->trigger();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].caption, "Salir del Sistema");
    QVERIFY(messages[0].text.contains("\"Reproceso de Stock\""));
    QVERIFY(messages[0].text.contains("\"Respaldo de Datos\""));
    // Nothing closed meanwhile, not even the window that could.
    QCOMPARE(frame_->mdiArea()->subWindowList().size(), 3);
    QVERIFY(frame_->isVisible());
    // The cast skips the plain ControllerWindow, whose button was never disabled. With all three
    // able to close, the second exit goes through.
    for (QMdiSubWindow* s : frame_->mdiArea()->subWindowList())
      if (auto* b = qobject_cast<BusyWindow*>(s->widget())) b->close_->setEnabled(true);
    item("Exit")->trigger();
    QTRY_VERIFY(!frame_->isVisible());
  }

  void idleShutDown() {
    writeParameters("Login", "Login", "0");
    Principal& f = open();
    // The timer would tick every 30 seconds; the test calls its slot directly and moves the clock
    // instead of waiting.
    QCOMPARE(f.idleTimer()->interval(), 30000);
    item("MarcasparaArticulos")->trigger();
    now_ = 1000;
    f.ControlInactividad();
    // A child window is open, so no idle time is shown.
    QCOMPARE(f.zona2(), "");

    f.mdiArea()->closeAllSubWindows();
    QTRY_COMPARE(f.mdiArea()->subWindowList().size(), 0);
    now_ = 5'000'000;  // the idle period starts at the first tick after the close
    f.ControlInactividad();
    QCOMPARE(f.zona2(), "Tiempo Sin Uso: 00:00:00");
    // 95,000 ms after the start at 5,000,000 make 1 minute 35 seconds.
    now_ += 95'000;
    f.ControlInactividad();
    QCOMPARE(f.zona2(), "Tiempo Sin Uso: 00:01:35");
    now_ = 5'000'000 + 600'000;  // exactly ten minutes: not yet
    f.ControlInactividad();
    QCOMPARE(f.zona2(), "Tiempo Sin Uso: 00:10:00");
    QCOMPARE(shutDowns_, 0);
    // At 5,600,001 the ten minutes are exceeded by one millisecond, and the hook is called once.
    now_ += 1;
    f.ControlInactividad();
    QCOMPARE(shutDowns_, 1);
  }

  void idleNeverEndsWhileAWindowIsOpen() {
    writeParameters("Login", "Login", "0");
    Principal& f = open();
    // A modal dialog (a message, a form) running over the frame.
    now_ = 0;
    f.ControlInactividad();
    QDialog dialog;
    // Fires inside the dialog's own event loop, so the tick an hour later happens while the dialog
    // is open. reject() then ends exec() and lets the test go on.
    QTimer::singleShot(0, [&] {
      now_ = 3'600'000;
      f.ControlInactividad();
      dialog.reject();
    });
    dialog.exec();
    QCOMPARE(shutDowns_, 0);
    QCOMPARE(f.zona2(), "");

    // Work without a window of its own holds an IdleBlocker.
    now_ = 0;
    f.ControlInactividad();
    {
      IdleBlocker busy;
      now_ = 3'600'000;
      f.ControlInactividad();
      QCOMPARE(shutDowns_, 0);
    }
    // The idle period starts again after the work.
    f.ControlInactividad();
    // The clock still stands at one hour, yet the display shows zero: the first tick after the
    // blocker is gone becomes the new start, and the hour of work is not counted as idle.
    QCOMPARE(f.zona2(), "Tiempo Sin Uso: 00:00:00");
    QCOMPARE(shutDowns_, 0);
  }

  void resetWindowPositionsClearsOnlyPlacementKeys() {
    writeParameters("Login", "Login", "0");
    open();
    SettingsStore store;
    QVERIFY(store.Setup("TALOMIR.INI"));
    written(store.Update("ExaminarArticulos", "xpos", "120"));
    written(store.Update("vsFind", "width", "300"));
    written(store.Update("ExaminarArticulos", "Orden", "2"));
    // Same key as the first one but in a section with the QBE- prefix, which has to survive: the
    // key name alone does not decide what is cleared.
    written(store.Update("QBE-ExaminarArticulos", "xpos", "40"));
    item("ResetearPosiciondelasVentanas")->trigger();
    QCOMPARE(store.Fetch("ExaminarArticulos", "xpos", "x"), "");
    QCOMPARE(store.Fetch("vsFind", "width", "x"), "");
    // Not written by this test; the reset also covers the frame's own entry.
    QCOMPARE(store.Fetch("Principal", "maximize", "x"), "");
    QCOMPARE(store.Fetch("ExaminarArticulos", "Orden"), "2");
    QCOMPARE(store.Fetch("QBE-ExaminarArticulos", "xpos"), "40");
    QCOMPARE(messages.last().text, "Proceso de Reseto de Ventanas Finalizado");
  }

  void fontToggleIsKeptInTheSettingsStore() {
    writeParameters("Login", "Login", "0");
    open();
    item("ActivarDesactivarTipografia")->trigger();
    QCOMPARE(Globals::instance().FontDisableSetting, 1L);
    SettingsStore store;
    store.Setup("TALOMIR.INI");
    QCOMPARE(store.Fetch("AnyFont", "Disable"), "1");
    item("ActivarDesactivarTipografia")->trigger();
    QCOMPARE(Globals::instance().FontDisableSetting, 0L);
    // A store set up anew reads the value as it was kept, not as the earlier object may remember
    // it.
    SettingsStore again;
    again.Setup("TALOMIR.INI");
    QCOMPARE(again.Fetch("AnyFont", "Disable"), "0");
  }

  void altAloneOpensTheGeneralMenu() {
    writeParameters("Login", "Login", "0");
    open();
    frame_->activateWindow();
    QTest::keyPress(frame_.get(), Qt::Key_Alt, Qt::AltModifier);
    QTest::keyRelease(frame_.get(), Qt::Key_Alt);
    QTRY_VERIFY(frame_->menuGeneral()->isVisible());
    // Hidden before Alt+Space is tried, otherwise the menu left open by Alt alone would satisfy
    // the second check.
    frame_->menuGeneral()->hide();
    QCoreApplication::processEvents();
    QTest::keyClick(frame_.get(), Qt::Key_Space, Qt::AltModifier);
    QTRY_VERIFY(frame_->menuGeneral()->isVisible());
    frame_->menuGeneral()->hide();
  }
};

QTEST_MAIN(PrincipalTest)
#include "Principal_test.moc"
