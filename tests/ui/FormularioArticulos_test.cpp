/*
 * Tests the article form from opening to stored row: Procedures::call opens it modally for the
 * request in t.ThreadRequest, the test works its widgets by key and mouse, and the record is read
 * back afterwards. The steps are handed to onModal before the call, since the call returns only
 * when the form has closed. For change, delete and view, fetchArticle must first load the article,
 * because the form takes its record from the thread's buffer. The result is then judged by
 * t.ThreadResponse, the fetched row and the messages gathered. Lookups open the browses registered
 * once in initTestCase.
 */
#include <QComboBox>
#include <QTabWidget>

#include "support/Written.h"
#include "BrowseFixtures.h"
#include "catalogue/FormularioArticulos.h"
#include "data/Globals.h"
#include "platform/settings/IniFile.h"
#include "platform/windows/ListBrowser.h"
#include "support/Seed.h"
#include "support/TestFolder.h"

using namespace talomir;
using namespace fx;

namespace {

// Select browse over a classification table, for the lookups whose real browse is
// not in this build.
class StandInLookup : public BrowseWindow {
 public:
  StandInLookup(Thread& t, const QString& name, const QString& table, const QString& code, const QString& desc)
      : BrowseWindow(t, name, table) {
    browser()->addColumn("Cod", code, "@n6");
    browser()->addColumn("Descripcion", desc, "@s80");
    // chooseInLookup searches the rows listed after home(), so a seeded table has to fit on this
    // page. The fullest one here has three rows.
    browser()->setPageSize(10);
    standardLayout();
  }
};

// One lookup: the name its browse is registered and opened under, the table it lists, and the
// prefixed names of the code and description fields shown as its two columns.
struct Classification {
  const char* procedure;
  const char* table;
  const char* code;
  const char* desc;
};
const Classification kClassifications[] = {
    {"ExaminarMarcas", "Marcas", "MAR:Cod_Marca", "MAR:Descripcion"},
    {"ExaminarFamilias", "Familias", "FAM:Cod_Familia", "FAM:Descripcion"},
    {"ExaminarRubros", "Rubros", "RUB:Cod_Rubro", "RUB:Descripcion"},
    {"ExaminarSubRubros", "SubRubros", "SRB:Cod_Subrubro", "SRB:Descripcion"},
    {"ExaminarCategIVA", "CategIVA", "IVA:Cod_Iva", "IVA:Descripcion"},
    {"ExaminarPresentaciones", "Presentaciones", "PRS:Cod_Presentacion", "PRS:Descripcion"},
};

// Every classification with rows 1 "<Table> uno" and 2 "<Table> dos"; VAT 5 at 21%.
void seedClassifications(Thread& t) {
  for (const Classification& c : kClassifications) {
    seed::addClassification(t, c.table, c.code, 1, QString("%1 uno").arg(c.table));
    seed::addClassification(t, c.table, c.code, 2, QString("%1 dos").arg(c.table));
  }
  // Code 5 matches the default VAT code that init() sets, which is why a new article opens showing
  // "General" and %21,00.
  seed::addClassification(t, "CategIVA", "Cod_Iva", 5, "General",
                          [](Record& r) { r.set(u"Alicuota1", Decimal::parse(u"21").value()); });
}

// Article `code` in classifications 1 and VAT 5.
void addArticle(Thread& t, int code, const QString& desc, std::function<void(Record&)> more = {}) {
  // `more` runs last, so a caller can override these defaults. The codes set here name seeded
  // rows, so seedClassifications has to run for the same folder. Brand and presentation are not
  // set.
  seed::addArticle(t, code, desc, [&](Record& r) {
    for (const char* f : {"Cod_Familia", "Cod_Rubro", "Cod_SubRubro"}) r.set(QString::fromLatin1(f), 1);
    r.set(u"Cod_Iva", 5);
    // Calling an empty std::function throws, and the default argument is an empty one.
    if (more) more(r);
  });
}

using seed::addList;
using seed::addPrice;

// Finds the article by its code through key 0 and leaves it in the thread's buffer, still readable
// after Close. The tests use that twice: to load the record before calling the form and to inspect
// it afterwards. The buffer is cleared first so that no field of an earlier record remains when
// nothing is found.
bool fetchArticle(Thread& t, int code) {
  TableManager& m = t.access(u"Articulos");
  if (m.Open() != TableResult::Ok) return false;
  m.buffer().clear();
  m.buffer().set(u"Cod_Articulo", code);
  bool found = m.TryFetch(0) == TableResult::Ok;
  m.Close();
  return found;
}

void click(QWidget* w, const char* name) { QTest::mouseClick(fx::find<QPushButton>(w, name), Qt::LeftButton); }

// Back in the form after a lookup, as a person clicking into it.
void backTo(QWidget* form) {
  // Closing a lookup doesn't make the form active at once, and a widget gets keyboard focus only
  // in the active window, so typing has to wait for this.
  form->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(form));
}

// Types `text` over the entry's text and leaves it with Tab (the form must be active).
void typeAndTab(QWidget* form, const char* name, const QString& text) {
  // QTabWidget keeps its pages in an inner stacked widget, so a page's grandparent is the tab
  // widget. The loop climbs from the entry and, wherever an ancestor turns out to be a page,
  // brings that page to the front, which also covers nested tabs.
  auto* e = fx::find<QLineEdit>(form, name);
  // The entry's tab first.
  for (QWidget* p = e->parentWidget(); p && p != form; p = p->parentWidget())
    if (auto* tabs = qobject_cast<QTabWidget*>(p->parentWidget() ? p->parentWidget()->parentWidget() : nullptr))
      if (int i = tabs->indexOf(p); i >= 0) tabs->setCurrentIndex(i);
  // Works only once the page is in front, because a widget on a hidden page can't take the focus.
  e->setFocus();
  e->selectAll();
  QTest::keyClicks(e, text);
  // Leaving the entry runs its checks and may open a modal lookup. This call then returns only
  // when the lookup has closed, so a caller expecting one must set onModalOver first.
  QTest::keyClick(e, Qt::Key_Tab);
}

// Chooses the row with `code` in a lookup browse and presses "&Seleccionar".
void chooseInLookup(QWidget* browse, int code) {
  // The cast is unchecked and holds only for windows derived from BrowseWindow, as StandInLookup
  // is.
  ListBrowser* b = static_cast<BrowseWindow*>(browse)->browser();
  QVERIFY(fx::find<QPushButton>(browse, "SELECT")->isVisible());
  // The browse may open positioned on another row, so the search starts from the top.
  b->home();
  bool found = false;
  for (int i = 0; i < b->rowCount(); ++i)
    if (b->pageRows()[i].row.primary.getInt(0) == code) {
      b->selectRow(i);
      found = true;
    }
  QVERIFY(found);
  click(browse, "SELECT");
}

QString counter() { return getIni("Articulos", "Codigo", "<none>", Globals::instance().ARCHIVO_PARAMETROS); }

}  // namespace

class FormularioArticulosTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    for (const Classification& c : kClassifications)
      if (!Procedures::exists(c.procedure))
        Procedures::addWindow(c.procedure, [c](Thread& t) -> QWidget* {
          return new StandInLookup(t, c.procedure, c.table, c.code, c.desc);
        });
  }

  // QtTest calls this before each test function, so what one test put into the Globals singleton
  // doesn't decide the next. The VAT code and the margin set here are the defaults a new article
  // shows.
  void init() {
    Globals::instance().reset();
    Globals::instance().COD_IVA_ARTICS_DEFECTO = 5;
    Globals::instance().MARGENPREDETERMINADO = "30";
  }

  // A new article through every lookup: a code naming no row opens the lookup,
  // the choice fills code and description; the lookup buttons and their keys open
  // the lookup too. Numbered from the counter past the taken codes; OK writes the
  // code back.
  void insertWithEveryLookupAndNumbering() {
    TestFolder folder;
    Globals::instance().ARCHIVO_PARAMETROS = folder.file("morvek.ini");
    // With the counter at 150 the next code would be 151, but 151 and 152 are taken below, so the
    // form proposes 153 and OK writes 153 back.
    written(putIni("Articulos", "Codigo", "150", Globals::instance().ARCHIVO_PARAMETROS));
    Thread t;
    seedClassifications(t);
    addArticle(t, 151, "Tornillo");
    addArticle(t, 152, "Tuerca");
    Messages msgs;
    onModal([&](QWidget* form) {
      QCOMPARE(form->windowTitle(), QString("Actualizando un registro de Artículos"));
      auto* code = fx::find<QLineEdit>(form, "ART:Cod_Articulo");
      QCOMPARE(code->text().trimmed(), QString("153"));
      QVERIFY(!code->isReadOnly());
      // Defaults of a new article.
      QCOMPARE(fx::find<QComboBox>(form, "ART:TipoArticulo")->currentText(), QString("Producto"));
      QVERIFY(fx::find<QCheckBox>(form, "ART:CostoManual")->isChecked());
      QCOMPARE(fx::find<QLineEdit>(form, "ART:Cod_Iva")->text().trimmed(), QString("5"));
      QCOMPARE(fx::find<QLabel>(form, "IVA:Descripcion")->text(), QString("General"));
      QCOMPARE(fx::find<QLabel>(form, "IVA:Alicuota1")->text(), QString("%21,00"));
      // The text "30" from Globals appears with the three decimals of the entry's picture. The VAT
      // rate above is a label with a picture of its own, with a comma and two decimals.
      QCOMPARE(fx::find<QLineEdit>(form, "ART:MargenPredeterminado")->text().trimmed(), QString("%30.000"));

      typeAndTab(form, "ART:Descripcion", "Arandela");
      // Unknown codes: the lookup opens and the choice replaces the code.
      struct Case {
        const char* entry;
        const char* label;
        int chosen;
        const char* shown;
      } cases[] = {{"ART:Cod_Marca", "MAR:Descripcion", 2, "Marcas dos"},
                   {"ART:Cod_Familia", "FAM:Descripcion", 1, "Familias uno"},
                   {"ART:Cod_Rubro", "RUB:Descripcion", 2, "Rubros dos"},
                   {"ART:Cod_SubRubro", "SRB:Descripcion", 2, "SubRubros dos"},
                   {"ART:Cod_Iva", "IVA:Descripcion", 1, "CategIVA uno"}};
      // The seeded codes are 1 and 2, plus 5 for VAT, so 99 matches nothing and each entry opens
      // its lookup on Tab.
      for (const Case& c : cases) {
        backTo(form);
        onModalOver(form, [&](QWidget* browse) { chooseInLookup(browse, c.chosen); });
        typeAndTab(form, c.entry, "99");
        QCOMPARE(fx::find<QLineEdit>(form, c.entry)->text().trimmed(), QString::number(c.chosen));
        QCOMPARE(fx::find<QLabel>(form, c.label)->text(), QString(c.shown));
      }
      // A lookup cancelled leaves the focus on the code, the description blank.
      backTo(form);
      onModalOver(form, [&](QWidget* browse) { click(browse, "CLOSE"); });
      typeAndTab(form, "ART:Cod_Presentacion", "77");
      QCOMPARE(form->focusWidget(), fx::find<QLineEdit>(form, "ART:Cod_Presentacion"));
      QCOMPARE(fx::find<QLabel>(form, "PRS:Descripcion")->text(), QString());
      // F7 opens the presentation lookup whatever the code.
      backTo(form);
      onModalOver(form, [&](QWidget* browse) { chooseInLookup(browse, 2); });
      // The cancelled lookup left the focus on the presentation entry, so the key goes there while
      // it still holds 77.
      QTest::keyClick(form->focusWidget(), Qt::Key_F7);
      QCOMPARE(fx::find<QLineEdit>(form, "ART:Cod_Presentacion")->text().trimmed(), QString("2"));
      QCOMPARE(fx::find<QLabel>(form, "PRS:Descripcion")->text(), QString("Presentaciones dos"));
      // The F2 button: brand 2 -> 1.
      backTo(form);
      onModalOver(form, [&](QWidget* browse) { chooseInLookup(browse, 1); });
      click(form, "CallLookup:F2");
      QCOMPARE(fx::find<QLabel>(form, "MAR:Descripcion")->text(), QString("Marcas uno"));
      click(form, "OK");
    });
    t.ThreadRequest = RequestInsert;
    QVERIFY(Procedures::call("FormularioArticulos", t));
    QCOMPARE(t.ThreadResponse, int(ResponseCompleted));
    // Neither the unknown codes nor the cancelled lookup may raise a message; the lookup itself is
    // the response.
    QVERIFY(msgs.shown.isEmpty());
    QCOMPARE(counter(), QString("153"));
    QVERIFY(fetchArticle(t, 153));
    const Record& a = t.buffer(u"Articulos");
    QCOMPARE(a.s(u"Descripcion"), QString("Arandela"));
    // Brand is 1 from the F2 step, which replaced the 2 chosen in the loop, and VAT is 1 because
    // the loop replaced the default 5.
    QCOMPARE(a.i(u"Cod_Marca"), 1);
    QCOMPARE(a.i(u"Cod_Familia"), 1);
    QCOMPARE(a.i(u"Cod_Rubro"), 2);
    QCOMPARE(a.i(u"Cod_SubRubro"), 2);
    QCOMPARE(a.i(u"Cod_Iva"), 1);
    QCOMPARE(a.i(u"Cod_Presentacion"), 2);
    QCOMPARE(a.s(u"TipoArticulo"), QString("P"));
    QCOMPARE(a.i(u"CostoManual"), 1);
    // A new article without a list-1 price keeps the configured default margin.
    QCOMPARE(a.d(u"MargenPredeterminado"), Decimal(30));
    QCOMPARE(a.d(u"PrecioVenta"), Decimal(0));
  }

  // Counter missing: the number the data layer reserved; a code typed over the
  // proposed one is what the counter keeps, and the reserved one is given back.
  void numberingWithoutCounterAndTypedCode() {
    TestFolder folder;
    Globals::instance().ARCHIVO_PARAMETROS = folder.file("morvek.ini");
    Thread t;
    seedClassifications(t);
    // Codes 1 to 39 are taken and the parameter file holds no counter, so the form proposes 40.
    for (int c = 1; c <= 39; ++c) addArticle(t, c, QString("Art %1").arg(c));
    onModal([&](QWidget* form) {
      QCOMPARE(fx::find<QLineEdit>(form, "ART:Cod_Articulo")->text().trimmed(), QString("40"));
      typeAndTab(form, "ART:Cod_Articulo", "900");
      typeAndTab(form, "ART:Descripcion", "Nueva");
      // These need a code that exists. Row 1 is seeded in each table, so Tab opens no lookup and
      // no modal handler is needed.
      for (const char* e : {"ART:Cod_Familia", "ART:Cod_Rubro", "ART:Cod_SubRubro"}) typeAndTab(form, e, "1");
      click(form, "OK");
    });
    t.ThreadRequest = RequestInsert;
    QVERIFY(Procedures::call("FormularioArticulos", t));
    QCOMPARE(t.ThreadResponse, int(ResponseCompleted));
    QCOMPARE(counter(), QString("900"));
    QVERIFY(fetchArticle(t, 900));
    // Once 900 is saved, neither the reserved 40 nor a following 41 may remain as a row.
    QVERIFY(!fetchArticle(t, 40));
    QVERIFY(!fetchArticle(t, 41));
  }

  // The list-1 price and margin become the article's own on OK; no list-1 row: 0.
  void listOnePriceCopiedIntoArticle() {
    TestFolder folder;
    Thread t;
    seedClassifications(t);
    addList(t, 1, "Lista Uno");
    addList(t, 2, "Mayorista");
    // 3 and 7 occur in no price row, so finding either afterwards would mean that the form had
    // left the old values in place.
    auto stale = [](Record& r) {
      r.set(u"PrecioVenta", Decimal(3));
      r.set(u"MargenPredeterminado", Decimal(7));
    };
    addArticle(t, 10, "Con precio", stale);
    addArticle(t, 11, "Sin lista uno", stale);
    // Article 10 gets its list-2 price first, so taking the first row stored would give 99.99 and
    // 50 instead of the 12.5 and 25 of list 1. Article 11 has only a list-2 price and must end
    // with 0 in both fields.
    addPrice(t, 2, 10, "99.99", "50");
    addPrice(t, 1, 10, "12.5", "25");
    addPrice(t, 2, 11, "8", "10");
    for (int code : {10, 11}) {
      onModal([&](QWidget* form) {
        auto* f = static_cast<FormularioArticulos*>(form);
        QCOMPARE(f->priceRows()->rowCount(), code == 10 ? 2 : 1);
        QCOMPARE(fx::find<QLineEdit>(form, "ART:MargenPredeterminado")->text().trimmed(),
                 code == 10 ? QString("%25.000") : QString("%0.000"));
        click(form, "OK");
      });
      QVERIFY(fetchArticle(t, code));
      t.ThreadRequest = RequestChange;
      QVERIFY(Procedures::call("FormularioArticulos", t));
      QCOMPARE(t.ThreadResponse, int(ResponseCompleted));
      QVERIFY(fetchArticle(t, code));
      QCOMPARE(t.buffer(u"Articulos").d(u"PrecioVenta"), code == 10 ? Decimal::parse(u"12.5").value() : Decimal(0));
      QCOMPARE(t.buffer(u"Articulos").d(u"MargenPredeterminado"), code == 10 ? Decimal(25) : Decimal(0));
    }
  }

  // A change is stored; deleting an article that has prices is refused (message 33)
  // and the article stays; one without is deleted.
  void changeAndRefusedDelete() {
    TestFolder folder;
    Thread t;
    seedClassifications(t);
    addList(t, 1, "Lista Uno");
    addArticle(t, 20, "Viejo nombre", [](Record& r) {
      r.set(u"Stock_Unidades", Decimal(10));
      r.set(u"UxB", 3);
    });
    addArticle(t, 21, "Sin precios");
    addPrice(t, 1, 20, "5", "10");
    Messages msgs;
    onModal([&](QWidget* form) {
      auto* code = fx::find<QLineEdit>(form, "ART:Cod_Articulo");
      QVERIFY(code->isReadOnly());
      // 10 units at 3 per package make 3.333..., shown with two decimals.
      QCOMPARE(fx::find<QLineEdit>(form, "StockBultos")->text().trimmed(), QString("3.33"));
      typeAndTab(form, "ART:Descripcion", "Nuevo nombre");
      click(form, "OK");
    });
    QVERIFY(fetchArticle(t, 20));
    t.ThreadRequest = RequestChange;
    QVERIFY(Procedures::call("FormularioArticulos", t));
    QVERIFY(fetchArticle(t, 20));
    QCOMPARE(t.buffer(u"Articulos").s(u"Descripcion"), QString("Nuevo nombre"));

    onModal([&](QWidget* form) {
      click(form, "OK");  // confirmed with the default answer, then refused
      QVERIFY(form->isVisible());
      // The refused delete leaves the form open, so it has to be cancelled for the call to return.
      // That is where the Cancelled response below comes from.
      click(form, "CANCEL");
    });
    QVERIFY(fetchArticle(t, 20));
    t.ThreadRequest = RequestDelete;
    QVERIFY(Procedures::call("FormularioArticulos", t));
    QCOMPARE(t.ThreadResponse, int(ResponseCancelled));
    QVERIFY(fetchArticle(t, 20));
    QVERIFY(msgs.shown.last().startsWith("Este registro esta siendo referenciado desde la tabla"));

    onModal([&](QWidget* form) { click(form, "OK"); });
    QVERIFY(fetchArticle(t, 21));
    t.ThreadRequest = RequestDelete;
    QVERIFY(Procedures::call("FormularioArticulos", t));
    QCOMPARE(t.ThreadResponse, int(ResponseCompleted));
    QVERIFY(!fetchArticle(t, 21));
  }

  // Values outside a field's range are refused with their range, on leaving the
  // entry and on OK; nothing is stored wrapped.
  void numericEntriesRefuseOutOfRange() {
    TestFolder folder;
    Thread t;
    seedClassifications(t);
    addArticle(t, 30, "Caja");
    Messages msgs;
    // Each text breaks its field's limits. Cut down to the field's size, 300 would become 44 in
    // one byte, 70000 would become 4464 in two and -1 would become 65535, all plausible values, so
    // they must be refused before they are stored.
    struct Case {
      const char* entry;
      const char* text;
      const char* message;
    } cases[] = {
        {"ART:UxB", "300", "El valor de U. x Bulto debe estar entre 0 y 255."},
        {"ART:Cod_Marca", "70000", "El valor de Marca debe estar entre 0 y 65535."},
        {"ART:Unidades_Pallet", "-1", "El valor de U. x Pallet debe estar entre 0 y 65535."},
        {"ART:Unidades_Presentacion", "12345", "El valor de U. Presentacion debe estar entre -9999.999 y 9999.999."},
        {"ART:Stock_Minimo", "abc", "El valor de Stock Minimo no es un número válido."},
    };
    onModal([&](QWidget* form) {
      for (const Case& c : cases) {
        auto* e = fx::find<QLineEdit>(form, c.entry);
        msgs.shown.clear();
        typeAndTab(form, c.entry, c.text);
        QCOMPARE(msgs.shown, QStringList{c.message});
        QCOMPARE(form->focusWidget(), e);
        // OK refuses it too, without a lookup or a save.
        msgs.shown.clear();
        click(form, "OK");
        QVERIFY(form->isVisible());
        // Exactly one message is expected: leaving the entry for the button and pressing the
        // button must not both report the same value.
        QCOMPARE(msgs.shown, QStringList{c.message});
        // 0 is valid in all five fields and opens no lookup for the brand, so each case starts
        // from a valid form and the last OK can save.
        typeAndTab(form, c.entry, "0");
      }
      click(form, "OK");
    });
    QVERIFY(fetchArticle(t, 30));
    t.ThreadRequest = RequestChange;
    QVERIFY(Procedures::call("FormularioArticulos", t));
    QCOMPARE(t.ThreadResponse, int(ResponseCompleted));
    QVERIFY(fetchArticle(t, 30));
    QCOMPARE(t.buffer(u"Articulos").i(u"UxB"), 0);
    QCOMPARE(t.buffer(u"Articulos").i(u"Cod_Marca"), 0);
  }

  // "Costo Manual" locks and unlocks the cost at once; Esc goes to OK.
  void manualCostLockAndEsc() {
    TestFolder folder;
    Thread t;
    seedClassifications(t);
    addArticle(t, 40, "Costeado", [](Record& r) { r.set(u"PrecioCosto", Decimal(100)); });
    onModal([&](QWidget* form) {
      auto* box = fx::find<QCheckBox>(form, "ART:CostoManual");
      auto* cost = fx::find<QLineEdit>(form, "ART:PrecioCosto");
      // The cost controls are on the second page, which must be in front before they can take the
      // focus.
      static_cast<FormularioArticulos*>(form)->sheet()->setCurrentIndex(1);
      QVERIFY(!box->isChecked());
      QVERIFY(cost->isReadOnly());
      box->setFocus();
      QTest::keyClick(box, Qt::Key_Tab);
      // While the cost is locked, Tab has to skip it. After the box is ticked, the same key must
      // land on it.
      QVERIFY(form->focusWidget() != cost);
      // Clicks near the left edge, on the tick box itself, because the middle of a wide check box
      // can lie beyond its label, where a click does nothing.
      QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
      QVERIFY(!cost->isReadOnly());
      box->setFocus();
      QTest::keyClick(box, Qt::Key_Tab);
      QCOMPARE(form->focusWidget(), cost);
      cost->selectAll();
      QTest::keyClicks(cost, "123.456");
      QTest::keyClick(cost, Qt::Key_Escape);
      QVERIFY(form->isVisible());
      // Esc neither closes the form nor drops the typed cost, which the OK below stores as
      // 123.456.
      QCOMPARE(form->focusWidget(), fx::find<QPushButton>(form, "OK"));
      click(form, "OK");
    });
    QVERIFY(fetchArticle(t, 40));
    t.ThreadRequest = RequestChange;
    QVERIFY(Procedures::call("FormularioArticulos", t));
    QVERIFY(fetchArticle(t, 40));
    QCOMPARE(t.buffer(u"Articulos").d(u"PrecioCosto"), Decimal::parse(u"123.456").value());
    QCOMPARE(t.buffer(u"Articulos").i(u"CostoManual"), 1);
  }

  // A number longer than the cost picture cannot be typed, and what is left of it
  // is refused with the cost's range instead of being stored as another number.
  void hugeCostIsRefusedNotWrapped() {
    TestFolder folder;
    Thread t;
    seedClassifications(t);
    addArticle(t, 41, "Costeado", [](Record& r) { r.set(u"CostoManual", 1); });
    Messages msgs;
    onModal([&](QWidget* form) {
      auto* cost = fx::find<QLineEdit>(form, "ART:PrecioCosto");
      // 36 digits are typed and the entry keeps the first 15. That is still more than the ten
      // whole digits the range allows, so leaving the entry gives the range message and keeps the
      // focus there.
      typeAndTab(form, "ART:PrecioCosto", "340282366920938463463374607431768212");
      QCOMPARE(cost->text(), QString("340282366920938"));
      QCOMPARE(msgs.shown, QStringList{"El valor de Costo debe estar entre -9999999999.999 y 9999999999.999."});
      QCOMPARE(form->focusWidget(), cost);
      typeAndTab(form, "ART:PrecioCosto", "1234567.5");
      click(form, "OK");
    });
    QVERIFY(fetchArticle(t, 41));
    t.ThreadRequest = RequestChange;
    QVERIFY(Procedures::call("FormularioArticulos", t));
    QVERIFY(fetchArticle(t, 41));
    QCOMPARE(t.buffer(u"Articulos").d(u"PrecioCosto"), Decimal::parse(u"1234567.5").value());
  }

  // Message 8 shows the other station's values; the recall key gives back what
  // the user had typed, as the message says, and OK then stores it.
  void recallKeyRestoresTypedValuesAfterMessage8() {
    TestFolder folder;
    Thread t;
    seedClassifications(t);
    addArticle(t, 60, "Original");
    Messages msgs;
    onModal([&](QWidget* form) {
      typeAndTab(form, "ART:Descripcion", "Mio");
      {
        // A second Thread has its own buffers and acts as another station. It changes the row
        // after the form has loaded it and before OK, which is what the form has to detect.
        Thread other;
        QVERIFY(fetchArticle(other, 60));
        // fetchArticle has closed the table but left article 60 in this buffer, so the table is
        // opened again and only the description differs in the update.
        TableManager& m = other.access(u"Articulos");
        QCOMPARE(m.Open(), TableResult::Ok);
        m.buffer().set(u"Descripcion", "Suyo");
        QCOMPARE(m.Update(), TableResult::Ok);
        m.Close();
      }
      click(form, "OK");
      QVERIFY(form->isVisible());
      QVERIFY(msgs.shown.last().startsWith("Este registro fue modificado por otra estación."));
      auto* desc = fx::find<QLineEdit>(form, "ART:Descripcion");
      QCOMPARE(desc->text(), QString("Suyo"));
      desc->setFocus();
      // The refused OK has replaced "Mio" with the stored "Suyo". Ctrl+apostrophe is the recall
      // key and brings the typed text back.
      QTest::keyClick(desc, Qt::Key_Apostrophe, Qt::ControlModifier);
      QCOMPARE(desc->text(), QString("Mio"));
      // This OK succeeds because the form now holds the row as the other station left it, so its
      // comparison finds no further change.
      click(form, "OK");
    });
    QVERIFY(fetchArticle(t, 60));
    t.ThreadRequest = RequestChange;
    QVERIFY(Procedures::call("FormularioArticulos", t));
    QVERIFY(fetchArticle(t, 60));
    QCOMPARE(t.buffer(u"Articulos").s(u"Descripcion"), QString("Mio"));
  }

  // View: nothing editable, lookups do not run, OK closes with Cancelled.
  void viewRequest() {
    TestFolder folder;
    Thread t;
    seedClassifications(t);
    addArticle(t, 50, "Solo mirar");
    onModal([&](QWidget* form) {
      QTest::keyClick(fx::find<QLineEdit>(form, "ART:Descripcion"), Qt::Key_F2);
      // A lookup would be modal and become the active modal widget, so finding the form itself
      // here shows that F2 opened nothing.
      QCOMPARE(QApplication::activeModalWidget(), form);
      QVERIFY(fx::find<QLineEdit>(form, "ART:Descripcion")->isReadOnly());
      QVERIFY(!fx::find<QPushButton>(form, "CallLookup:F3")->isEnabled());
      click(form, "OK");
    });
    QVERIFY(fetchArticle(t, 50));
    t.ThreadRequest = RequestView;
    QVERIFY(Procedures::call("FormularioArticulos", t));
    QCOMPARE(t.ThreadResponse, int(ResponseCancelled));
  }

  void stockInPackagesIsExact() {
    auto d = [](const char* s) { return Decimal::parse(QString::fromLatin1(s)).value(); };
    // Quotients keep two decimals: 10 / 3 gives 3.33 and 0.1 / 3 gives 0.03, while -7 / 2 is
    // exactly -3.5.
    QCOMPARE(FormularioArticulos::stockInPackages(d("10"), d("3")), d("3.33"));
    QCOMPARE(FormularioArticulos::stockInPackages(d("-7"), d("2")), d("-3.5"));
    QCOMPARE(FormularioArticulos::stockInPackages(d("0.1"), d("3")), d("0.03"));
    // With no units per package the result is 0 instead of a division by zero, as for an article
    // whose UxB is 0.
    QCOMPARE(FormularioArticulos::stockInPackages(d("25"), d("0")), d("0"));
  }
};

QTEST_MAIN(FormularioArticulosTest)
#include "FormularioArticulos_test.moc"
