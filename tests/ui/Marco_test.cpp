// The program as a user meets it: the real frame at 1366x768, every window opened
// through its menu item or toolbar button, keys typed into whatever holds the
// focus when the window opens, and the frame's standard toolbar buttons acting on
// the window in front.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include "support/Written.h"
#include "PreciosFixtures.h"
#include "support/Seed.h"
#include "FrameSupport.h"
#include "UiSupport.h"
#include "ui/BrowseWindow.h"
#include "app/Principal.h"
#include "data/Globals.h"
#include "data/Thread.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/SettingsStore.h"
#include "platform/store/Store.h"
#include "platform/store/ViewIndexes.h"
#include "platform/tables/TableManager.h"
#include "platform/windows/ListBrowser.h"
#include "support/TestFolder.h"

using namespace talomir;

namespace {

// A browse of the frame and the form its "Agregar" opens.
struct Examinar {
  const char* item;  // the frame's menu item
  const char* table;
  const char16_t* code;
  const char16_t* desc;  // the field typed first, and its column's title
  const char* entry;     // the form's first entry
  bool escToOk;          // Esc moves to "&OK" (else it cancels the form)
};
const Examinar kExaminar[] = {
    {"MarcasparaArticulos", "Marcas", u"Cod_Marca", u"Descripcion", "MAR:Descripcion", true},
    {"FamiliasparaArticulos", "Familias", u"Cod_Familia", u"Descripcion", "FAM:Descripcion", true},
    {"RubrosparaArticulos", "Rubros", u"Cod_Rubro", u"Descripcion", "RUB:Descripcion", true},
    {"SubRubrosparaArticulos", "SubRubros", u"Cod_Subrubro", u"Descripcion", "SRB:Descripcion", true},
    {"PresentacionesparaArticulos", "Presentaciones", u"Cod_Presentacion", u"Descripcion", "PRS:Descripcion", false},
    {"CategoriasdeIVA", "CategIVA", u"Cod_Iva", u"Descripcion", "IVA:Descripcion", true},
    {"Provincias", "Provincias", u"Cod_Provincia", u"Provincia", "PRV:Provincia", true},
};

// A row of a classification written by another station.
void addRow(const char* table, const char16_t* code, int n, const char16_t* field, const QString& desc) {
  Thread t;
  seed::addRow(t, table, [&](Record& r) {
    r.set(code, n);
    r.set(field, desc);
  });
}

// Runs `act` on the next modal window once it is in front, as a user sees it.
void onModal(std::function<void(QWidget*)> act) {
  ui::onModal([act](QWidget* w) {
    QTRY_VERIFY(w->isActiveWindow());
    act(w);
  });
}

// Answers a message window with the button showing `text`.
void answer(QWidget* box, const char* text) {
  for (QPushButton* b : box->findChildren<QPushButton*>())
    if (b->text() == QString::fromUtf8(text)) return QTest::mouseClick(b, Qt::LeftButton);
  QFAIL(qPrintable(QStringLiteral("no button %1").arg(QString::fromUtf8(text))));
}

using ui::focused;
using ui::press;

}  // namespace

class MarcoTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TestFolder> folder_;
  ui::Marco marco_;
  std::unique_ptr<Principal>& frame_ = marco_.frame;

  BrowseWindow* browse() { return marco_.active() ? qobject_cast<BrowseWindow*>(marco_.active()->widget()) : nullptr; }
  static QStringList rows(BrowseWindow* b, int column) {
    QStringList out;
    for (const BrowseRow& r : b->browser()->pageRows()) out << r.cells[column].text.trimmed();
    return out;
  }
  // The list's column whose title starts as `title`.
  static int column(BrowseWindow* b, QStringView title = u"Descrip") {
    const QAbstractItemModel* m = b->browser()->list()->model();
    for (int c = 0; c < m->columnCount(); ++c)
      if (m->headerData(c, Qt::Horizontal).toString().startsWith(title.left(8))) return c;
    return 1;
  }

 private slots:
  void initTestCase() {
    folder_ = std::make_unique<TestFolder>();
    Globals::instance().reset();
    written(putIni("Usuario", "Usuario", "Ferretería El Tornillo", "morvek.ini"));  // no first run
    marco_.show();
  }

  void cleanupTestCase() {
    marco_.close();
    folder_.reset();
  }

  void cleanup() { marco_.closeChildren(); }

  void standardButtonsApplyOnlyToAWindowThatCanUseThem() {
    for (const char* b : {"Toolbar:Insert", "Toolbar:Down", "Toolbar:History", "Toolbar:Help"})
      QVERIFY2(!marco_.tool(b)->isEnabled(), b);
    marco_.open("MarcasparaArticulos");
    QVERIFY(marco_.tool("Toolbar:Insert")->isEnabled());
    QVERIFY(marco_.tool("Toolbar:Locate")->isEnabled());
    QVERIFY(!marco_.tool("Toolbar:Select")->isEnabled());  // only a browse called to choose
    QVERIFY(!marco_.tool("Toolbar:Help")->isEnabled());     // no window has help of its own
  }

  void browseAddsThroughTheToolbarAndMoves_data() {
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(std::size(kExaminar)); ++i) QTest::newRow(kExaminar[i].item) << i;
  }
  void browseAddsThroughTheToolbarAndMoves() {
    QFETCH(int, index);
    const Examinar& e = kExaminar[index];
    for (int n = 1; n <= 3; ++n) addRow(e.table, e.code, 20 + n, e.desc, QStringLiteral("Fila %1").arg(n));
    QVERIFY(marco_.open(e.item));
    BrowseWindow* b = browse();
    QVERIFY(b);
    QCOMPARE(focused(), static_cast<QWidget*>(b->browser()->list()));

    bool done = false;
    marco_.clickTool("Toolbar:Insert");  // the form opens once the frame passes the button on
    onModal([&](QWidget* form) {
      QWidget* first = focused();
      QVERIFY(first && form->isAncestorOf(first));
      QCOMPARE(first->objectName(), QString::fromLatin1(e.entry));
      QTest::keyClicks(first, "Zeta");
      QCOMPARE(qobject_cast<QLineEdit*>(first)->text(), "Zeta");
      press(Qt::Key_Return);
      QVERIFY(focused() != first);  // on to the next entry (OK after the last)
      if (e.escToOk) {
        press(Qt::Key_Escape);
        QCOMPARE(focused()->objectName(), "OK");
        press(Qt::Key_Return);
      } else {
        QTest::mouseClick(form->findChild<QPushButton*>("OK"), Qt::LeftButton);
      }
      done = true;
    });
    QTRY_VERIFY(done);
    QTRY_VERIFY(rows(b, column(b, e.desc)).contains("Zeta"));

    // The highlight follows the toolbar.
    marco_.clickTool("Toolbar:Top");
    QTRY_COMPARE(b->browser()->currentIndex(), 0);
    marco_.clickTool("Toolbar:Down");
    QTRY_COMPARE(b->browser()->currentIndex(), 1);
    marco_.clickTool("Toolbar:Up");
    QTRY_COMPARE(b->browser()->currentIndex(), 0);
    marco_.clickTool("Toolbar:Bottom");
    QTRY_COMPARE(b->browser()->currentIndex(), int(b->browser()->pageRows().size()) - 1);
  }

  void aBrowseShowsWhatAnotherWindowStored() {
    addRow("Marcas", u"Cod_Marca", 1, u"Descripcion", "Acme");
    QWidget* first = marco_.open("MarcasparaArticulos");
    QWidget* second = marco_.open("MarcasparaArticulos");
    QVERIFY(first && second && first != second);
    marco_.clickTool("Toolbar:Insert");  // the form opens once the frame passes the button on
    onModal([](QWidget*) {
      QTest::keyClicks(focused(), "Yacare");
      press(Qt::Key_Escape);
      press(Qt::Key_Return);
    });
    auto* older = static_cast<BrowseWindow*>(first);
    QTRY_VERIFY(rows(older, 1).contains(QStringLiteral("Yacare")));
  }

  void settingsWindowTakesEnterAsTabAndEscToOk() {
    QWidget* w = marco_.open("ConfiguraciondelSistema");
    QVERIFY(w);
    QCOMPARE(focused()->objectName(), "GLO:USUARIOSISTEMA");
    press(Qt::Key_Return);
    QCOMPARE(focused()->objectName(), "GLO:PRIMERLINEADATOSUSUARIO");
    press(Qt::Key_Escape);
    QCOMPARE(focused()->objectName(), "OK");
    QVERIFY(w->isVisible());
    // The navigation buttons have nothing to move here.
    QVERIFY(!marco_.tool("Toolbar:Down")->isEnabled());
    QVERIFY(!marco_.tool("Toolbar:Insert")->isEnabled());
    // Ctrl+F4 does what "Cancelar" does.
    press(Qt::Key_F4, Qt::ControlModifier);
    QTRY_VERIFY(frame_->mdiArea()->subWindowList().isEmpty());
  }

  void enterInTheSearchValueSearches() {
    addRow("Familias", u"Cod_Familia", 41, u"Descripcion", "Bulones");
    addRow("Familias", u"Cod_Familia", 42, u"Descripcion", "Clavos");
    QVERIFY(marco_.open("FamiliasparaArticulos"));
    BrowseWindow* b = browse();
    bool searched = false;
    onModal([&](QWidget* find) {
      QCOMPARE(find->objectName(), "vsFind");
      QCOMPARE(focused()->objectName(), "SEARCHVALUE");
      QTest::keyClicks(focused(), "42");  // the code, the field offered first
      press(Qt::Key_Return);
      QTRY_VERIFY(!find->isVisible());
      searched = true;
    });
    press(Qt::Key_B, Qt::ControlModifier);
    QTRY_VERIFY(searched);
    const BrowseRow* row = b->browser()->currentRow();
    QVERIFY(row);
    QCOMPARE(row->cells[column(b)].text.trimmed(), "Clavos");
  }

  void closeBoxAndCtrlF4ActAsCancel() {
    QVERIFY(marco_.open("MarcasparaArticulos"));
    press(Qt::Key_F4, Qt::ControlModifier);
    QTRY_VERIFY(frame_->mdiArea()->subWindowList().isEmpty());

    // In a form: as "&Cancelar", which asks before dropping what was typed.
    QVERIFY(marco_.open("FamiliasparaArticulos"));
    QString asked;
    bool closed = false;
    marco_.clickTool("Toolbar:Insert");  // the form opens once the frame passes the button on
    onModal([&](QWidget* form) {
      QTest::keyClicks(focused(), "Tachas");
      onModal([&](QWidget* box) {
        asked = box->findChild<QLabel*>("Texto")->text();
        answer(box, "Cancelar");
      });
      press(Qt::Key_F4, Qt::ControlModifier);
      QCOMPARE(asked, QStringLiteral("¿ Desea guardar los cambios?"));
      QVERIFY(form->isVisible());  // answered "Cancelar": the form stays, in front
      QTRY_VERIFY(form->isActiveWindow());
      QCOMPARE(focused()->objectName(), "FAM:Descripcion");
      onModal([&](QWidget* box) { answer(box, "&No"); });
      press(Qt::Key_F4, Qt::ControlModifier);
      QTRY_VERIFY(!form->isVisible());  // answered "No": closed without storing
      closed = true;
    });
    QTRY_VERIFY(closed);
    QVERIFY(!rows(browse(), column(browse())).contains("Tachas"));
  }

  void theQuickPriceEditorKeepsTheFrontAfterItsQuestion() {
    {
      Thread t;  // list 1 is the one the first start creates
      precios::articulo(t, 1, "100");
      precios::precio(t, 1, 1, "125", "25");
    }
    QVERIFY(marco_.open("MarcasparaArticulos"));
    QWidget* editor = marco_.open("EdicionRapidadeListasdePrecios");
    QVERIFY(editor);
    QTest::mouseClick(editor->findChild<QPushButton*>("EDITAR"), Qt::LeftButton);
    auto* grabar = editor->findChild<QPushButton*>("GRABAR");
    QTRY_VERIFY(grabar->isVisible() && grabar->isEnabled());
    bool answered = false;
    onModal([&](QWidget* box) {
      QCOMPARE(box->objectName(), "Evo_Message");
      answer(box, "&Si");
      answered = true;
    });
    QTest::mouseClick(grabar, Qt::LeftButton);
    QTRY_VERIFY(answered);
    QTest::qWait(100);
    QCOMPARE(marco_.active()->widget(), editor);
    QVERIFY(focused() && editor->isAncestorOf(focused()));
  }

  // A form meets a row another station changed since it was read: the message,
  // then the form and the browse behind it both show the row as stored now.
  void aBrowseBehindAFormShowsAnotherStationsChange() {
    addRow("Marcas", u"Cod_Marca", 77, u"Descripcion", "AAA Primera");  // the first row by description
    QVERIFY(marco_.open("MarcasparaArticulos"));
    BrowseWindow* b = browse();
    QVERIFY(b);
    QCOMPARE(rows(b, column(b)).value(0), "AAA Primera");
    bool checked = false;
    marco_.clickTool("Toolbar:Change");
    onModal([&](QWidget* form) {
      QTest::keyClick(focused(), Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(focused(), "AAA Nueva");
      seed::changeElsewhere("Marcas", "MAR01", [](Record& r) { r.set(u"Cod_Marca", 77); },
                            [](Record& r) { r.set(u"Descripcion", QStringLiteral("AAA de la otra")); });
      onModal([](QWidget* box) {
        QCOMPARE(box->objectName(), "Evo_Message");
        QTRY_VERIFY(focused() && box->isAncestorOf(focused()));
        press(Qt::Key_Return);
      });
      QTest::mouseClick(form->findChild<QPushButton*>("OK"), Qt::LeftButton);
      QTRY_COMPARE(QApplication::activeModalWidget(), form);
      QCOMPARE(form->findChild<QLineEdit*>("MAR:Descripcion")->text().trimmed(), "AAA de la otra");
      QCOMPARE(rows(b, column(b)).value(0), "AAA de la otra");
      checked = true;
      QTRY_VERIFY(focused() && form->isAncestorOf(focused()));
      press(Qt::Key_Escape);  // to OK, and Enter stores the row as it stands now
      press(Qt::Key_Return);
    });
    QTRY_VERIFY(checked);
    QTRY_VERIFY(!QApplication::activeModalWidget());
  }
  // A file made by the previous version (a unique key's second index beside its
  // own) gets its present indexes when a window opens it; meanwhile the status bar
  // says so, and then shows again what it showed.
  void anOlderFileOpenedShowsTheIndexUpdateInTheStatusBar() {
    if (talomir::test::serverRun()) QSKIP("trata de los archivos SQLite: los índices de un archivo de la versión anterior");
    addRow("Familias", u"Cod_Familia", 900, u"Descripcion", QStringLiteral("Bulonería"));
    {
      std::unique_ptr<store::Connection> c;
      QCOMPARE(store::openConnection(folder_->file("Famil.Tps"), false, false, c, nullptr), store::Err::Ok);
      for (const char* sql : {"DROP TRIGGER \"Familias_FAM01_u_alta\"", "DROP TRIGGER \"Familias_FAM01_u_cambio\"",
                              "CREATE UNIQUE INDEX \"Familias_FAM01_u\" ON \"Familias\"(\"Cod_Familia\") "
                              "WHERE \"Cod_Familia\" <> 0"})
        QCOMPARE(c->exec(QString::fromLatin1(sql)), 0);
    }
    const QString antes = frame_->zona2();
    QStringList vistos;
    const store::IndexProgress delMarco = store::indexProgress();
    QVERIFY(delMarco);
    store::setIndexProgress([&](long long hecho, long long total) {
      delMarco(hecho, total);
      vistos << frame_->zona2();
    });
    QWidget* w = marco_.open("FamiliasparaArticulos");
    store::setIndexProgress(delMarco);
    QVERIFY(w);
    QCOMPARE(vistos, (QStringList{QStringLiteral("Actualizando los índices del archivo (1 de 1)..."), antes}));
    QCOMPARE(frame_->zona2(), antes);
    QVERIFY(!QApplication::overrideCursor());
  }
};

QTEST_MAIN(MarcoTest)
#include "Marco_test.moc"
