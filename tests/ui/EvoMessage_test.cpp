/*
 * Checks the message box in two ways: dialogs built directly, to inspect buttons, texts and
 * geometry, and the blocking Message call, to see what it answers to a real click or key. Both
 * read a button argument that is either a number whose bits choose standard buttons or a list of
 * labels split by "|". With bits the answer is the bit of the pressed button, with labels its
 * position from 1. Calls go through runMessage, which queues the user's action before the call
 * blocks.
 */
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "ui/Evo_Message.h"
#include "data/Globals.h"
#include "platform/runtime/Message.h"

using namespace talomir;

namespace {

// Captions keep their "&" shortcut mark, since text() returns it.
QStringList captions(const EvoMessageDialog& d) {
  QStringList out;
  for (QPushButton* b : d.buttons()) out << b->text();
  return out;
}

// Runs `act` once the modal message is up, then returns what the call answered.
long runMessage(const QString& text, const QString& caption, const QString& icon,
                const QString& buttons, long def, std::function<void(QWidget*)> act) {
  // Queued before Message blocks, so it fires inside the event loop that the modal call runs.
  // Started after the call, it would come too late.
  QTimer::singleShot(0, [act] {
    auto* box = qobject_cast<EvoMessageDialog*>(QApplication::activeModalWidget());
    QVERIFY(box);
    QVERIFY(QTest::qWaitForWindowActive(box));
    act(box);
    if (box->isVisible()) static_cast<QDialog*>(box)->reject();  // a failed step must not leave the call waiting
  });
  return Message(text, caption, icon, buttons, def);
}

}  // namespace

class EvoMessageTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    // Message answers through an installed handler, so it is put in place before each test and
    // data row, and cleanup() removes it again.
    installEvoMessage();
    setSupportMailHook({});
    Globals::instance().reset();
  }
  void cleanup() { setMessageHandler({}); }

  // The default is given in the same terms as the answer: a bit value for standard buttons, a
  // position for labels.
  void buttons_data() {
    QTest::addColumn<QString>("buttons");
    QTest::addColumn<long>("def");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QString>("defaultCaption");
    QTest::addColumn<QList<long>>("answers");  // per button, in order
    QTest::addColumn<long>("escAnswer");

    QTest::newRow("none") << QString() << 0L << QStringList{"Aceptar"} << "Aceptar"
                          << QList<long>{1} << 1L;
    // 6 is 2 + 4, so yes and no are shown, and Esc answers no.
    QTest::newRow("yes/no default no") << "6" << 4L << QStringList{"&Si", "&No"} << "&No"
                                       << QList<long>{2, 4} << 4L;
    // Default 0 names no button and falls to the first one, yet Esc still answers no.
    QTest::newRow("yes/no default 0") << "6" << 0L << QStringList{"&Si", "&No"} << "&Si"
                                      << QList<long>{2, 4} << 4L;
    // Buttons run from the lowest bit to the highest. Esc answers cancel (64) even though the
    // default is 16.
    QTest::newRow("all bits, table order")
        << "255" << 16L
        << QStringList{"Aceptar", "&Si", "&No", "&Abortar", "&Reitentar", "&Ignorar", "Cancelar", "&Ayuda"}
        << "&Reitentar" << QList<long>{1, 2, 4, 8, 16, 32, 64, 128} << 64L;
    // 65 is 1 + 64. Default 4 is not among them, so the last button becomes the default.
    QTest::newRow("ok/cancel, default not shown -> last")
        << "65" << 4L << QStringList{"Aceptar", "Cancelar"} << "Cancelar" << QList<long>{1, 64} << 64L;
    // 48 is 16 + 32, with neither no nor cancel to fall back on, so Esc answers the first button.
    QTest::newRow("retry/ignore esc -> first") << "48" << 0L << QStringList{"&Reitentar", "&Ignorar"}
                                               << "&Reitentar" << QList<long>{16, 32} << 16L;
    // With labels and default 0, Enter takes the first but Esc answers the last, 3.
    QTest::newRow("list") << "Guardar|Descartar|Volver" << 0L
                          << QStringList{"Guardar", "Descartar", "Volver"} << "Guardar"
                          << QList<long>{1, 2, 3} << 3L;
    QTest::newRow("list default 3") << "Guardar|Descartar|Volver" << 3L
                                    << QStringList{"Guardar", "Descartar", "Volver"} << "Volver"
                                    << QList<long>{1, 2, 3} << 3L;
    QTest::newRow("list: esc answers the default (report cancel question)")
        << "&Yes|&No|&Ignore" << 2L << QStringList{"&Yes", "&No", "&Ignore"} << "&No"
        << QList<long>{1, 2, 3} << 2L;
    // The cut counts spaces: 3 + 1 + 8 + 1 + 7 letters make 20. Default 9 lies past the end and
    // becomes the last label.
    QTest::newRow("list label cut to 20")
        << "Una etiqueta demasiado larga|B" << 9L
        << QStringList{"Una etiqueta demasia", "B"} << "B" << QList<long>{1, 2} << 2L;
    // 256 lies above the eight button bits: no button is shown, and Esc, the only way out tried
    // here, answers 0.
    QTest::newRow("no known bit") << "256" << 0L << QStringList{} << QString() << QList<long>{} << 0L;
  }

  void buttons() {
    QFETCH(QString, buttons);
    QFETCH(long, def);
    QFETCH(QStringList, captions);
    QFETCH(QString, defaultCaption);
    QFETCH(QList<long>, answers);
    QFETCH(long, escAnswer);

    {
      // The inner scope destroys this dialog before the modal calls below begin.
      EvoMessageDialog d(QStringLiteral("Texto"), {}, {}, buttons, def);
      // The fetched variable hides the helper of the same name, hence the "::".
      QCOMPARE(::captions(d), captions);
      for (int i = 0; i < d.buttons().size(); ++i) {
        // Object names count from 1, the loop from 0.
        QPushButton* b = d.findChild<QPushButton*>(QStringLiteral("Button%1").arg(i + 1));
        QVERIFY(b);
        QCOMPARE(b->isDefault(), b->text() == defaultCaption);
      }
      QCOMPARE(d.closeAnswer(), escAnswer);
    }
    // Each button answers its value through the real modal call.
    for (int i = 0; i < answers.size(); ++i) {
      // A click ends the call, so each button needs a box of its own.
      long got = runMessage(QStringLiteral("Texto"), {}, {}, buttons, def, [i](QWidget* box) {
        QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("Button%1").arg(i + 1)),
                          Qt::LeftButton);
      });
      QCOMPARE(got, answers[i]);
    }
    // Esc closes with the non-affirmative answer.
    long esc = runMessage(QStringLiteral("Texto"), {}, {}, buttons, def,
                          [](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); });
    QCOMPARE(esc, escAnswer);
  }

  void enterPressesDefaultWithFirstButtonFocused() {
    long got = runMessage(QStringLiteral("¿Seguro?"), QStringLiteral("Pregunta"), Icon::Question,
                          QStringLiteral("6"), 4, [](QWidget* box) {
                            auto* first = box->findChild<QPushButton*>(QStringLiteral("Button1"));
                            QCOMPARE(QApplication::focusWidget(), first);
                            // The key goes to the focused first button (2), so answer 4 shows that
                            // Enter follows the default and not the focus.
                            QTest::keyClick(first, Qt::Key_Return);
                          });
    QCOMPARE(got, 4L);
  }

  void closeBoxGivesCancel() {
    // 67 is 1 + 2 + 64: closing the window picks cancel although the default is the first button.
    long got = runMessage(QStringLiteral("x"), {}, {}, QStringLiteral("67"), 0,
                          [](QWidget* box) { box->close(); });
    QCOMPARE(got, 64L);
  }

  void tenLabelsShowEightInTwoRows() {
    QStringList ten;
    for (int i = 1; i <= 10; ++i) ten << QStringLiteral("B%1").arg(i);
    EvoMessageDialog d(QStringLiteral("x"), {}, {}, ten.join(u'|'), 0);
    // Positions and sizes are settled only once the dialog is shown.
    d.show();
    QCOMPARE(d.buttons().size(), 8);
    QVERIFY(!d.findChild<QPushButton*>(QStringLiteral("Button9")));
    auto y = [&](int n) { return d.findChild<QPushButton*>(QStringLiteral("Button%1").arg(n))->y(); };
    auto x = [&](int n) { return d.findChild<QPushButton*>(QStringLiteral("Button%1").arg(n))->x(); };
    // Four buttons to a row: 1 to 4 above, 5 to 8 below, with 5 starting under 1.
    QCOMPARE(y(1), y(4));
    QVERIFY(y(5) > y(4));
    QCOMPARE(y(5), y(8));
    QCOMPARE(x(1), x(5));
    QVERIFY(x(1) < x(2) && x(2) < x(3) && x(3) < x(4));
    for (QPushButton* b : d.buttons()) QCOMPARE(b->size(), d.buttons().first()->size());
  }

  void textCaptionAndIcon() {
    EvoMessageDialog d(QStringLiteral("  Uno|Dos|Tres  "), QStringLiteral("  Aviso  "), Icon::Exclamation,
                       {}, 0);
    d.show();
    auto* text = d.findChild<QLabel*>(QStringLiteral("Texto"));
    // Outer blanks are trimmed and each "|" becomes a line break.
    QCOMPARE(text->text(), QStringLiteral("Uno\nDos\nTres"));
    QCOMPARE(d.windowTitle(), QStringLiteral("Aviso"));
    auto* image = d.findChild<QLabel*>(QStringLiteral("Icono"));
    QVERIFY(image->isVisible());
    QVERIFY2(text->x() >= image->x() + image->width(), "the text must not lie under the icon");
    QCOMPARE(d.findChild<QLabel*>(QStringLiteral("AyudaF12"))->text(),
             QStringLiteral("F12: Enviar Mail de Soporte a Brelmont"));

    // One word still makes a text area 160 units wide, centred without an icon.
    EvoMessageDialog plain(QStringLiteral("Hola"), {}, {}, {}, 0);
    plain.show();
    auto* word = plain.findChild<QLabel*>(QStringLiteral("Texto"));
    QVERIFY(!plain.findChild<QLabel*>(QStringLiteral("Icono"))->isVisible());
    // Measured against the word's own width, so the check holds for whatever font is in use.
    QVERIFY(word->width() > word->fontMetrics().horizontalAdvance(QStringLiteral("Hola")) * 4);
    // The gaps on both sides may differ by less than a tenth of the window's width.
    int left = word->x(), right = plain.width() - (word->x() + word->width());
    QVERIFY2(qAbs(left - right) < plain.width() / 10, qPrintable(QStringLiteral("%1 %2").arg(left).arg(right)));

    // An icon file that cannot be read shows no image.
    EvoMessageDialog missing(QStringLiteral("x"), {}, QStringLiteral("noexiste.ico"), {}, 0);
    missing.show();
    QVERIFY(!missing.findChild<QLabel*>(QStringLiteral("Icono"))->isVisible());
  }

  void f12CallsSupportMailAndKeepsWaiting() {
    int calls = 0;
    bool boxStillOpen = false;
    setSupportMailHook([&] {
      ++calls;
      // Looked up while the hook runs, to show that F12 did not close the box first.
      boxStillOpen = qobject_cast<EvoMessageDialog*>(QApplication::activeModalWidget()) != nullptr;
    });
    long got = runMessage(QStringLiteral("Error"), {}, Icon::Hand, QStringLiteral("Reintentar|Salir"), 0,
                          [](QWidget* box) {
                            QTest::keyClick(box, Qt::Key_F12);
                            QVERIFY(box->isVisible());
                            QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("Button2")),
                                              Qt::LeftButton);
                          });
    QCOMPARE(calls, 1);
    QVERIFY(boxStillOpen);
    QCOMPARE(got, 2L);
  }

  void longArgumentsAreCut() {
    // Neither text has blanks or "|", so the lengths change only through the cut.
    EvoMessageDialog d(QString(6000, u'a'), QString(300, u'c'), {}, {}, 0);
    QCOMPARE(d.findChild<QLabel*>(QStringLiteral("Texto"))->text().size(), 5000);
    QCOMPARE(d.windowTitle().size(), 255);
  }
};

QTEST_MAIN(EvoMessageTest)
#include "EvoMessage_test.moc"
