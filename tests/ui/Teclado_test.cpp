// The keyboard as a shop owner uses it, through the real frame: every window opened
// from its menu item or toolbar button and typed into from the focus it opens with.
// Enter walks each form to its OK without flipping a check box or stopping on a
// lookup button; Alt with a letter never opens the "General" menu and types
// nothing when it matches nothing; a message window answers to its letters; typing
// into a freshly opened entry replaces what it holds.
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>

#include "support/Written.h"
#include "PreciosFixtures.h"
#include "UiSupport.h"
#include "app/Principal.h"
#include "ui/Evo_Message.h"
#include "data/Globals.h"
#include "data/Thread.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/SettingsStore.h"
#include "platform/windows/WindowBehaviour.h"
#include "support/ReadBack.h"
#include "support/Seed.h"
#include "support/TestFolder.h"
#include "FrameSupport.h"

using namespace talomir;

namespace {

using ui::focused;
using ui::press;

// Runs `act` on the next modal window once it is in front.
void onModal(std::function<void(QWidget*)> act) {
  ui::onModal([act](QWidget* w) {
    QTRY_VERIFY(w->isActiveWindow());
    act(w);
  });
}

QString nameOf(const QWidget* w) {
  return w ? QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName())
           : QStringLiteral("nothing");
}

// Every check box and option button of a window with its state.
QMap<QString, bool> choices(QWidget* window) {
  QMap<QString, bool> out;
  for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
    if (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b))
      out.insert(b->objectName() + u'/' + b->text(), b->isChecked());
  return out;
}

// A form the frame opens: a browse's "Agregar" (toolbar), or a window of its own.
struct Form {
  const char* item;     // the frame's menu item
  bool viaInsert;       // the form is the browse's "Agregar"
  const char* typed;    // "entry=text;...": what a person types where a code is required
  const char* endsAt;   // the push button the walk ends on, when not "&OK" (Enter presses it)
};
const Form kForms[] = {
    {"MarcasparaArticulos", true, "", nullptr},
    {"FamiliasparaArticulos", true, "", nullptr},
    {"RubrosparaArticulos", true, "", nullptr},
    {"SubRubrosparaArticulos", true, "", nullptr},
    {"PresentacionesparaArticulos", true, "", nullptr},
    {"ConceptosparaMovimientosdeStock", true, "", nullptr},
    {"CategoriasdeIVA", true, "", nullptr},
    {"Localidades", true, "LOC:COD_PROVINCIA=1", nullptr},
    {"Provincias", true, "", nullptr},
    {"Usuarios", true, "", nullptr},
    {"Articulos", true, "ART:Cod_Familia=1;ART:Cod_Rubro=1;ART:Cod_SubRubro=1", nullptr},
    {"ListasdePrecios", true, "", nullptr},
    {"RemitosdeMovimientosdeStock", true, "", "ImprimirRemito"},
    {"Temas", true, "", nullptr},
    {"Agenda", true, "", nullptr},
    {"ConfiguraciondelSistema", false, "", nullptr},
};

}  // namespace

class TecladoTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TestFolder> folder_;
  ui::Marco marco_;
  std::unique_ptr<Principal>& frame_ = marco_.frame;

  bool menuOpen() const {
    return QApplication::activePopupWidget() != nullptr || frame_->menuBar()->activeAction() != nullptr;
  }

  // Enter from the focus the form opened with, a person typing the codes `typed`
  // names: the walk reaches "&OK" (or the form's own button before it), never rests on a lookup or
  // calendar button and leaves every check box and option button as it was.
  void walkWithEnter(QWidget* form, const Form& f) {
    QMap<QString, QString> typed;
    for (const QString& pair : QString::fromLatin1(f.typed).split(u';', Qt::SkipEmptyParts))
      typed.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
    const QMap<QString, bool> before = choices(form);
    QStringList path;
    for (int step = 0; step < 80; ++step) {
      QWidget* at = focused();
      QVERIFY2(at && form->isAncestorOf(at), qPrintable(QStringLiteral("focus left the form after %1").arg(path.join(u','))));
      path << at->objectName();
      if (auto* b = qobject_cast<QAbstractButton*>(at)) {
        QVERIFY2(!isFieldButton(b), qPrintable(QStringLiteral("Enter stopped on %1").arg(nameOf(b))));
        if (qobject_cast<QPushButton*>(b)) {
          if (f.endsAt) QCOMPARE(b->objectName(), QString::fromLatin1(f.endsAt));
          else QCOMPARE(QString(b->text()).remove(u'&').toUpper(), "OK");
          break;
        }
      }
      QVERIFY2(!qobject_cast<QAbstractItemView*>(at), qPrintable(QStringLiteral("Enter stopped on the list %1").arg(nameOf(at))));
      if (typed.contains(at->objectName())) QTest::keyClicks(at, typed.take(at->objectName()));
      // Enter in a notes box is a new line: a person leaves it with Tab.
      press(qobject_cast<QPlainTextEdit*>(at) || qobject_cast<QTextEdit*>(at) ? Qt::Key_Tab : Qt::Key_Return);
      QVERIFY2(step < 79, qPrintable(QStringLiteral("Enter never reached OK: %1").arg(path.join(u','))));
    }
    QCOMPARE(choices(form), before);
  }

 private slots:
  void initTestCase() {
    folder_ = std::make_unique<TestFolder>();
    Globals::instance().reset();
    written(putIni("Usuario", "Usuario", "Ferretería El Tornillo", "morvek.ini"));  // no first run
    seed::seedConcepts();
    {
      Thread t;
      seed::addRow(t, "Provincias", [](Record& r) {
        r.set(u"Cod_Provincia", QStringLiteral("1"));
        r.set(u"Provincia", QStringLiteral("Buenos Aires"));
      });
      seed::addClassification(t, "Familias", "Cod_Familia", 1, "Tornillería");
      seed::addClassification(t, "Rubros", "Cod_Rubro", 1, "Bulones");
      seed::addClassification(t, "SubRubros", "Cod_Subrubro", 1, "Hexagonales");
      precios::articulo(t, 1, "100");
      precios::precio(t, 1, 1, "125", "25");
    }
    marco_.show();
  }

  void cleanupTestCase() {
    marco_.close();
    folder_.reset();
  }

  // A test's message log replaces the message window while it lives.
  void init() { installEvoMessage(); }

  void cleanup() {
    if (QWidget* p = QApplication::activePopupWidget()) p->close();
    frame_->menuBar()->setActiveAction(nullptr);
    QTRY_VERIFY(frame_->isActiveWindow());
    for (QMdiSubWindow* s : frame_->mdiArea()->subWindowList()) {
      frame_->mdiArea()->setActiveSubWindow(s);
      ui::Messages drop;  // closing drops what a test typed
      drop.answers = {Button::No};
      QTest::keyClick(focused() ? focused() : s->widget(), Qt::Key_F4, Qt::ControlModifier);
    }
    QTRY_VERIFY(frame_->mdiArea()->subWindowList().isEmpty());
  }

  void enterWalksEveryFormToOk_data() {
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(std::size(kForms)); ++i) QTest::newRow(kForms[i].item) << i;
  }
  void enterWalksEveryFormToOk() {
    QFETCH(int, index);
    const Form& f = kForms[index];
    QWidget* window = marco_.open(f.item);
    QVERIFY(window);
    if (!f.viaInsert) {
      walkWithEnter(window, f);
      return;
    }
    bool walked = false;
    marco_.clickTool("Toolbar:Insert");
    onModal([&](QWidget* form) {
      walkWithEnter(form, f);
      ui::Messages drop;  // leave without storing
      drop.answers = {Button::No};
      QTest::mouseClick(form->findChild<QPushButton*>("CANCEL"), Qt::LeftButton);
      walked = true;
    });
    QTRY_VERIFY(walked);
  }

  void altWithALetterNeverOpensTheGeneralMenu() {
    QWidget* editor = marco_.open("EdicionRapidadeListasdePrecios");
    QVERIFY(editor);
    ui::click(editor, "EDITAR");
    QTRY_VERIFY(ui::find<QPushButton>(editor, "GRABAR")->isVisible());
    ui::click(editor, "MODIFMARGEN");
    auto* aplicar = ui::find<QPushButton>(editor, "APLICAR");
    QTRY_VERIFY(aplicar->isVisible());
    QTest::keyClicks(focused(), "30");
    press(Qt::Key_A, Qt::AltModifier);  // Alt down, A, A up, Alt up: "&Aplicar..."
    QTRY_VERIFY(!aplicar->isVisible());  // applied
    QTest::qWait(50);
    QVERIFY2(!menuOpen(), "the General menu opened after Alt+A");
    QVERIFY(focused() && editor->isAncestorOf(focused()));
  }

  void altWithALetterThatMatchesNothingTypesNothing_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("letter");
    QTest::newRow("support mail, Alt+C") << "support" << int(Qt::Key_C);
    QTest::newRow("export, Alt+E") << "export" << int(Qt::Key_E);
  }
  void altWithALetterThatMatchesNothingTypesNothing() {
    QFETCH(QString, window);
    QFETCH(int, letter);
    auto tryLetter = [letter](QWidget* w) {
      for (int i = 0; i < 12 && !qobject_cast<QLineEdit*>(focused()); ++i) press(Qt::Key_Tab);  // on to an entry
      QWidget* at = focused();
      QVERIFY(at && w->isAncestorOf(at));
      auto* entry = qobject_cast<QLineEdit*>(at);
      QVERIFY2(entry, qPrintable(nameOf(at)));
      QTest::keyClicks(entry, "ab");
      const QString before = entry->text();
      press(Qt::Key(letter), Qt::AltModifier);
      QCOMPARE(entry->text(), before);
      QVERIFY(w->isVisible());
    };
    if (window == u"support") {
      ui::Messages shown;
      marco_.clickTool("Toolbar3019");
      QTRY_VERIFY(marco_.active() && marco_.active()->widget()->objectName() == u"QVSoporte");
      tryLetter(marco_.active()->widget());
      return;
    }
    QWidget* browse = marco_.open("MarcasparaArticulos");
    QVERIFY(browse);
    bool done = false;
    onModal([&](QWidget* w) {
      tryLetter(w);
      done = true;
    });
    ui::click(browse, "EVOEXPORTAR");
    QTRY_VERIFY(done);
    frame_->activateWindow();  // the export window gives the front back to no one
  }

  void aMessageAnswersToTheLetterOfItsButton_data() {
    QTest::addColumn<int>("letter");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("formStays");
    QTest::newRow("S: &Si") << int(Qt::Key_S) << true << false;
    QTest::newRow("N: &No") << int(Qt::Key_N) << false << false;
    QTest::newRow("C: Cancelar") << int(Qt::Key_C) << false << true;
  }
  void aMessageAnswersToTheLetterOfItsButton() {
    QFETCH(int, letter);
    QFETCH(bool, stored);
    QFETCH(bool, formStays);
    const QString name = QStringLiteral("Tachas %1").arg(QChar(letter));
    QVERIFY(marco_.open("FamiliasparaArticulos"));
    bool done = false;
    marco_.clickTool("Toolbar:Insert");
    onModal([&](QWidget* form) {
      QTest::keyClicks(focused(), name);
      QString asked;
      onModal([&](QWidget* box) {
        QCOMPARE(box->objectName(), "Evo_Message");
        asked = box->windowTitle();
        press(Qt::Key(letter));
        QTRY_VERIFY(!box->isVisible());
      });
      QTest::mouseClick(ui::find<QPushButton>(form, "CANCEL"), Qt::LeftButton);
      QCOMPARE(asked, "Guardar Registro");
      QTRY_COMPARE(form->isVisible(), formStays);
      if (formStays) {
        ui::Messages drop;
        drop.answers = {Button::No};
        QTest::mouseClick(ui::find<QPushButton>(form, "CANCEL"), Qt::LeftButton);
      }
      done = true;
    });
    QTRY_VERIFY(done);
    Thread t;
    bool found = false;
    for (const Record& r : readback::rows(t, "Familias")) found = found || r.s(u"Descripcion").trimmed() == name;
    QCOMPARE(found, stored);
  }

  void typingIntoAFreshlyOpenedEntryReplacesItsValue_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("typed");
    QTest::newRow("settings: company") << "ConfiguraciondelSistema" << "GLO:USUARIOSISTEMA" << "Bazar Norte";
    QTest::newRow("quick editor: list code") << "EdicionRapidadeListasdePrecios" << "LOC:COD_LISTA" << "1";
  }
  void typingIntoAFreshlyOpenedEntryReplacesItsValue() {
    QFETCH(QString, item);
    QFETCH(QString, entry);
    QFETCH(QString, typed);
    QWidget* w = marco_.open(item.toLatin1().constData());
    QVERIFY(w);
    auto* e = qobject_cast<QLineEdit*>(focused());
    QVERIFY2(e && w->isAncestorOf(e), qPrintable(nameOf(focused())));
    QCOMPARE(e->objectName(), entry);
    QVERIFY2(!e->text().isEmpty(), "the entry opens empty");
    QTest::keyClicks(e, typed);
    QCOMPARE(e->text(), typed);
  }
};

QTEST_MAIN(TecladoTest)
#include "Teclado_test.moc"
