/*
 * Drives real windows with simulated keys and clicks to pin down how Enter, Esc, the close box,
 * the caption and the history key behave. Most of the tests build a Form and hand their steps to
 * run, which plays them inside the form's modal loop and returns the answer that Execute gave.
 * Results needed afterwards are copied into locals during the steps, because the form is closed by
 * the time run returns. The last test applies the same key and closing rules to a plain QDialog.
 */
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include "platform/windows/WindowBehaviour.h"
#include "platform/windows/WindowController.h"

using namespace talomir;

namespace {

// A small update form: entries, a read-only entry, notes, a list, OK and Cancel.
class Form : public WindowController {
 public:
  // Without okIsDefault the form has no default button set, which is what the tests of Enter on
  // the list tell apart.
  explicit Form(bool okIsDefault = false) {
    setObjectName(QStringLiteral("FormularioPrueba"));
    setWindowTitle(QStringLiteral("Diseño"));
    auto* l = new QVBoxLayout(this);
    // Adding a widget to the layout makes the form its parent and owner. The order of these calls
    // also sets the default tab order, which the Enter test follows from ART:Nombre to ART:Notas.
    auto add = [&](QWidget* w, const char* name) {
      w->setObjectName(QString::fromLatin1(name));
      l->addWidget(w);
      return w;
    };
    nombre = static_cast<QLineEdit*>(add(new QLineEdit, "ART:Nombre"));
    codigo = static_cast<QLineEdit*>(add(new QLineEdit, "ART:Codigo"));
    codigo->setReadOnly(true);
    descripcion = static_cast<QLineEdit*>(add(new QLineEdit, "ART:Descripcion"));
    notas = static_cast<QPlainTextEdit*>(add(new QPlainTextEdit, "ART:Notas"));
    lista = static_cast<QListWidget*>(add(new QListWidget, "List"));
    lista->addItems({QStringLiteral("uno"), QStringLiteral("dos")});
    ok = static_cast<QPushButton*>(add(new QPushButton(QStringLiteral("&OK")), "OK"));
    cancel = static_cast<QPushButton*>(add(new QPushButton(QStringLiteral("&Cancelar")), "Cancel"));
    ok->setDefault(okIsDefault);
    AddCloseButton(cancel, ResponseCancelled);
  }

  // The base class goes first, and a control it has handled is not processed again here. OK is
  // left to the form and ends it through HandleCompleted, giving ResponseCompleted.
  WindowResult HandleAccepted(QWidget* control) override {
    if (WindowController::HandleAccepted(control) == WindowResult::Handled) return WindowResult::Handled;
    if (control == ok) return HandleCompleted();
    return WindowResult::Ok;
  }

  QLineEdit *nombre, *codigo, *descripcion;
  QPlainTextEdit* notas;
  QListWidget* lista;
  QPushButton *ok, *cancel;
};

// Runs `act` inside the form's event loop and returns Execute's answer; a form
// still open afterwards is closed, so a failed step cannot hang the test.
int run(Form& f, std::function<void()> act) {
  // The zero timer fires only once Execute's event loop is running, so the steps see a live
  // window. A failed QCOMPARE inside act returns from act alone, so the closing line below is
  // still reached. When a step has already closed the form, closeWith is skipped and the step's
  // own answer stands.
  QTimer::singleShot(0, &f, [&f, act] {
    if (!QTest::qWaitForWindowActive(&f)) qWarning("form not active");
    act();
    if (f.isVisible()) f.closeWith(0);
  });
  return f.Execute();
}

}  // namespace

class WindowBehaviourTest : public QObject {
  Q_OBJECT

 private slots:
  void enterMovesToNextEntrySkippingReadOnly() {
    Form f;
    bool stayed = false;
    run(f, [&] {
      QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.nombre));  // first field
      // The next widget in tab order is ART:Codigo, but it is read-only, so focus must land on
      // ART:Descripcion. The keypad Enter below is a different key code and has to move focus the
      // same way.
      QTest::keyClick(f.nombre, Qt::Key_Return);
      QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.descripcion));
      QTest::keyClick(f.descripcion, Qt::Key_Enter, Qt::KeypadModifier);
      QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.notas));
      stayed = f.isVisible();
    });
    QVERIFY(stayed);
  }

  void enterInNotesInsertsLineBreak() {
    Form f;
    run(f, [&] {
      // Notes are the exception to Enter moving on: the key has to reach the editor, and focus
      // must not leave it.
      f.notas->setFocus();
      QTest::keyClicks(f.notas, QStringLiteral("uno"));
      QTest::keyClick(f.notas, Qt::Key_Return);
      QTest::keyClicks(f.notas, QStringLiteral("dos"));
      QCOMPARE(f.notas->toPlainText(), QStringLiteral("uno\ndos"));
      QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.notas));
    });
  }

  void enterPressesFocusedButton() {
    Form f(/*okIsDefault=*/true);
    int answer = run(f, [&] {
      f.cancel->setFocus();
      QTest::keyClick(f.cancel, Qt::Key_Return);  // Cancel, not the default OK
    });
    QCOMPARE(answer, int(WindowController::ResponseCancelled));
  }

  void enterOnListPressesDefaultButton() {
    Form f(/*okIsDefault=*/true);
    int answer = run(f, [&] {
      f.lista->setFocus();
      // A list has no press action of its own, so Enter goes to the default button; OK then
      // completes the form.
      QTest::keyClick(f.lista, Qt::Key_Return);
    });
    QCOMPARE(answer, int(WindowController::ResponseCompleted));
  }

  void enterOnListWithoutDefaultDoesNothing() {
    Form f;
    bool stayed = false;
    int clicks = 0;
    // Both buttons are counted, since a press of either would be wrong here, even one that left
    // the form open.
    connect(f.ok, &QPushButton::clicked, [&] { ++clicks; });
    connect(f.cancel, &QPushButton::clicked, [&] { ++clicks; });
    run(f, [&] {
      f.lista->setFocus();
      QTest::keyClick(f.lista, Qt::Key_Return);
      stayed = f.isVisible() && QApplication::focusWidget() == f.lista;
    });
    QVERIFY(stayed);
    QCOMPARE(clicks, 0);
  }

  void escMovesToOkAndDoesNotClose() {
    Form f;
    // Esc now only moves focus to OK. With DeshabilitarCerrar also on, closing the window goes
    // through the Cancel button, hence exactly one click and the cancelled answer below.
    f.setEscToOk(true);
    f.DeshabilitarCerrar();
    bool stayed = false;
    int cancels = 0;
    connect(f.cancel, &QPushButton::clicked, [&] { ++cancels; });
    int answer = run(f, [&] {
      f.descripcion->setFocus();
      QTest::keyClick(f.descripcion, Qt::Key_Escape);
      QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.ok));
      stayed = f.isVisible();
      f.close();  // the close box: what "&Cancelar" does
    });
    QVERIFY(stayed);
    QCOMPARE(cancels, 1);
    QCOMPARE(answer, int(WindowController::ResponseCancelled));
  }

  void escClosesOtherWindows() {
    Form f;
    // With setEscToOk left off, Esc cancels the form even from an entry field.
    int answer = run(f, [&] { QTest::keyClick(f.nombre, Qt::Key_Escape); });
    QCOMPARE(answer, int(WindowController::ResponseCancelled));
  }

  void captionByRequest_data() {
    QTest::addColumn<int>("request");
    QTest::addColumn<QString>("caption");
    QTest::newRow("view") << int(WindowController::RequestView) << "Ver Registro";
    QTest::newRow("insert") << int(WindowController::RequestInsert) << "Agregando Registro";
    QTest::newRow("change") << int(WindowController::RequestChange) << "Modificando Registro";
    // A delete request has no caption of its own, so the title set in Form's constructor stays.
    QTest::newRow("delete keeps design") << int(WindowController::RequestDelete) << "Diseño";
  }
  void captionByRequest() {
    QFETCH(int, request);
    QFETCH(QString, caption);
    Form f;
    f.REQUEST = request;
    f.setCaptionByRequest(true);
    QString shown;
    // The title is read while the form runs, after Execute has had the chance to replace the
    // design title.
    run(f, [&] { shown = f.windowTitle(); });
    QCOMPARE(shown, caption);
  }

  void historyKeyRecallsLastCompletedValue() {
    {
      // This form is destroyed before the second one is built, so the recalled value has to be
      // kept outside the form. Both forms share the same HISTORYKEY and field name.
      Form f;
      f.HISTORYKEY = HistoryKeyCode;
      f.AddHistoryField(f.nombre);
      int answer = run(f, [&] {
        QTest::keyClicks(f.nombre, QStringLiteral("Tornillo"));
        QTest::mouseClick(f.ok, Qt::LeftButton);
      });
      QCOMPARE(answer, int(WindowController::ResponseCompleted));
    }
    Form g;
    g.HISTORYKEY = HistoryKeyCode;
    g.AddHistoryField(g.nombre);
    QString recalled, other;
    run(g, [&] {
      QTest::keyClick(g.nombre, Qt::Key_Apostrophe, Qt::ControlModifier);
      recalled = g.nombre->text();
      g.descripcion->setFocus();
      // The same key in a field that was never passed to AddHistoryField must leave it empty.
      QTest::keyClick(g.descripcion, Qt::Key_Apostrophe, Qt::ControlModifier);
      other = g.descripcion->text();
    });
    QCOMPARE(recalled, QStringLiteral("Tornillo"));
    QCOMPARE(other, QString());  // not a history field
  }

  void failedSetupShowsNoWindow() {
    struct Refusing : Form {
      WindowResult Setup() override { return WindowResult::Handled; }
    } f;
    bool shown = false;
    // Would record a window that became visible if Execute ran an event loop. When Execute returns
    // at once, the timer is still pending, so processEvents below delivers it before shown is
    // checked.
    QTimer::singleShot(0, &f, [&] { shown = f.isVisible(); });
    QCOMPARE(f.Execute(), int(WindowController::ResponseCancelled));
    QVERIFY(!f.isVisible());
    QCoreApplication::processEvents();
    QVERIFY(!shown);
  }

  // The installers also serve windows that are not controllers.
  void installersOnPlainDialog() {
    QDialog d;
    auto* l = new QVBoxLayout(&d);
    auto* a = new QLineEdit(&d);
    auto* b = new QLineEdit(&d);
    auto* ok = new QPushButton(QStringLiteral("&OK"), &d);
    l->addWidget(a);
    l->addWidget(b);
    l->addWidget(ok);
    // Each rule is installed separately: Enter moves from a to b, Esc moves from b to OK without
    // closing, and closing by the user is blocked.
    installEnterComoTab(&d);
    installEscToOk(&d);
    DeshabilitarCerrar(&d);
    int clicks = 0;
    QObject::connect(ok, &QPushButton::clicked, [&] { ++clicks; });
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    a->setFocus();
    QTest::keyClick(a, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(b));
    QTest::keyClick(b, Qt::Key_Escape);
    QVERIFY(d.isVisible());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(ok));
    QTest::keyClick(ok, Qt::Key_Return);
    QCOMPARE(clicks, 1);
    // This dialog has no Cancel button to press, so close() is simply refused and the window
    // stays. Only closeByCode gets past the block.
    QVERIFY(!d.close());
    QVERIFY(d.isVisible());
    QVERIFY(closeByCode(&d));
  }
};

QTEST_MAIN(WindowBehaviourTest)
#include "WindowBehaviour_test.moc"
