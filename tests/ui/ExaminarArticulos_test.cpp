/*
 * Opens the article list as a user would and checks filters, orders, colours, layout, selection,
 * copying and the call to the listing. A test seeds a small catalogue, hands onModal the steps to
 * take, and then makes the blocking Procedures::call, during which those steps run on the open
 * window. The steps must therefore be set before the call and must end by closing the window, or
 * the call would not return. Results are read from the window inside the steps, and from the
 * thread's response, buffers and tables after it.
 */
#include <QAction>
#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QTabBar>

#include "BrowseFixtures.h"
#include "catalogue/ExaminarArticulos.h"
#include "catalogue/FormularioArticulos.h"
#include "data/Globals.h"
#include "support/Seed.h"
#include "support/TestFolder.h"

using namespace talomir;
using namespace fx;

namespace {

// One row of test data. The texts are borrowed pointers, so they must live until addArticle has
// used them. An iva of 0 means no VAT category, and stock is text that is turned into a decimal.
struct Art {
  int code;
  const char* desc;
  const char* type;
  int inactive;
  int iva;
  const char* stock;
};

// Sets the four classification codes to 1, matching the records seeded below. The returns stock of
// 2 is there so that the copy test can see it go back to 0.
void addArticle(Thread& t, const Art& a) {
  seed::addArticle(t, a.code, a.desc, [&](Record& r) {
    r.set(u"TipoArticulo", a.type);
    r.set(u"Inactivo", a.inactive);
    r.set(u"Cod_Iva", a.iva);
    r.set(u"Stock_Unidades", seed::dec(a.stock));
    r.set(u"Stock_Devolucion", Decimal(2));
    for (const char* f : {"Cod_Familia", "Cod_Rubro", "Cod_SubRubro", "Cod_Marca"}) r.set(QString::fromLatin1(f), 1);
  });
}

// Classifications 1 and VAT 5; articles of several types, one inactive.
void seedCatalogue(Thread& t) {
  seed::addClassification(t, "Rubros", "RUB:Cod_Rubro", 1, "Ferretería");
  seed::addClassification(t, "SubRubros", "SRB:Cod_Subrubro", 1, "Tornillería");
  seed::addClassification(t, "Familias", "FAM:Cod_Familia", 1, "Metales");
  seed::addClassification(t, "Marcas", "MAR:Cod_Marca", 1, "Acme");
  seed::addClassification(t, "CategIVA", "IVA:Cod_Iva", 5, "General");
  // The mix gives each test its case: 2 has no VAT category and negative stock, 3 has zero stock,
  // 4 is inactive, and 1 is an ordinary product.
  for (const Art& a : {Art{1, "Tornillo", "P", 0, 5, "5"}, Art{2, "Arandela", "R", 0, 0, "-3"},
                       Art{3, "Clavo", "O", 0, 5, "0"}, Art{4, "Bisagra", "P", 1, 5, "7"},
                       Art{5, "Exhibidor de mostrador", "E", 0, 5, "1"}})
    addArticle(t, a);
}

// Collects the codes of the whole list in its current order and filter, not just of the visible
// page. A read that stops before the end aborts the program, because a partial list could be taken
// for a filter result.
QList<long long> codes(ListBrowser* b) {
  QList<long long> out;
  if (b->forEachRow([&](const BrowseRow& r) {
    out << r.row.primary.i(u"Cod_Articulo");
    return true;
  }) != Step::End) qFatal("the list could not be read whole");
  return out;
}

void click(QWidget* w, const char* name) { QTest::mouseClick(fx::find<QPushButton>(w, name), Qt::LeftButton); }

// Searches page by page from the top, as row numbers count within the loaded page. It gives up
// after 20 pages, so an article further down is reported as not found.
bool selectCode(ListBrowser* b, long long code) {
  b->home();
  for (int page = 0; page < 20; ++page) {
    for (int i = 0; i < b->rowCount(); ++i)
      if (b->pageRows()[i].row.primary.i(u"Cod_Articulo") == code) {
        b->selectRow(i);
        return true;
      }
    b->pageDown();
  }
  return false;
}

}  // namespace

class ExaminarArticulosTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    Globals::instance().reset();
    // Matches the seeded VAT category. The copy test relies on it: an article with VAT 0 is copied
    // with 5.
    Globals::instance().COD_IVA_ARTICS_DEFECTO = 5;
  }

  // V and X each join two types. A, a blank and an unknown letter give an empty filter, which
  // leaves the type open.
  void typeFilters_data() {
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("filter");
    QTest::newRow("P") << "P" << "ART:TipoArticulo = 'P'";
    QTest::newRow("O") << "O" << "ART:TipoArticulo = 'O'";
    QTest::newRow("T") << "T" << "ART:TipoArticulo = 'T'";
    QTest::newRow("V") << "V" << "ART:TipoArticulo = 'P' OR ART:TipoArticulo = 'R'";
    QTest::newRow("X") << "X" << "ART:TipoArticulo = 'E' OR ART:TipoArticulo = 'T'";
    QTest::newRow("A") << "A" << "";
    QTest::newRow("blank") << " " << "";
    QTest::newRow("other") << "Z" << "";
  }
  void typeFilters() {
    QFETCH(QString, letter);
    QFETCH(QString, filter);
    QCOMPARE(ExaminarArticulos::typeFilter(letter), filter);
  }

  // " " lists every type, active only; "Otro" only type O; "Todos" all again; the
  // box off shows the inactive one too.
  void filtersByTypeAndActivity() {
    // Declared before the thread, so it is destroyed after it.
    TestFolder folder;
    Thread t;
    seedCatalogue(t);
    onModal([&](QWidget* w) {
      auto* browse = static_cast<ExaminarArticulos*>(w);
      ListBrowser* b = browse->browser();
      auto* type = fx::find<QComboBox>(w, "Tipo_Producto");
      QCOMPARE(type->currentText(), QString("Todos"));
      // Article 4 is missing because it is inactive and the box starts ticked.
      QCOMPARE(codes(b), (QList<long long>{1, 2, 3, 5}));
      type->setFocus();
      QTest::keyClick(type, Qt::Key_End);  // "Otro"
      QCOMPARE(type->currentText(), QString("Otro"));
      QCOMPARE(codes(b), (QList<long long>{3}));
      QTest::keyClick(type, Qt::Key_Home);  // "Todos"
      QCOMPARE(codes(b), (QList<long long>{1, 2, 3, 5}));
      QTest::keyClick(type, Qt::Key_Down);  // "Producto"
      auto* box = fx::find<QCheckBox>(w, "SOLOACTIVOS");
      QCOMPARE(box->text(), QString("Solo Artículos Activos"));
      QCOMPARE(codes(b), (QList<long long>{1}));
      // Clicks 6 pixels from the left edge, where the tick mark sits. The middle of a wide check
      // box may lie outside the area that reacts.
      QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
      // Type P holds 1 and the inactive 4. The type filter stays in force while the activity
      // filter goes.
      QCOMPARE(codes(b), (QList<long long>{1, 4}));
      QCOMPARE(b->filterExpression(), QString("ART:TipoArticulo = 'P'"));
      click(w, "CLOSE");
    });
    QVERIFY(Procedures::call("ExaminarArticulos", t));
    // Closing a plain browse counts as completed. In select mode the same button answers
    // cancelled.
    QCOMPARE(t.ThreadResponse, int(ResponseCompleted));
  }

  // With a saved font of another size, the type box's list opens in the box's own
  // font, as the box shows it.
  void theTypeListOpensInTheBoxFont() {
    TestFolder folder;
    Thread t;
    seedCatalogue(t);
    // Set before the window opens, so that the window is built with this size.
    Globals::instance().FontSizeSetting = 14;
    onModal([&](QWidget* w) {
      auto* type = fx::find<QComboBox>(w, "Tipo_Producto");
      QCOMPARE(type->font().pointSize(), 14);
      QTest::mouseClick(type, Qt::LeftButton);
      QAbstractItemView* list = type->view();
      // The list pops up through the event loop, so the check waits for it instead of looking
      // once.
      QTRY_VERIFY(list->isVisible());
      QCOMPARE(list->font().family(), type->font().family());
      QCOMPARE(list->font().pointSize(), 14);
      // Closes the open list first, since a popup would catch the click meant for the close
      // button.
      QTest::keyClick(list, Qt::Key_Escape);
      QTRY_VERIFY(!list->isVisible());
      click(w, "CLOSE");
    });
    QVERIFY(Procedures::call("ExaminarArticulos", t));
  }

  // The tabs choose code or description order; typing locates in the order shown.
  void ordersAndLocators() {
    TestFolder folder;
    Thread t;
    seedCatalogue(t);
    onModal([&](QWidget* w) {
      ListBrowser* b = static_cast<BrowseWindow*>(w)->browser();
      QCOMPARE(codes(b), (QList<long long>{1, 2, 3, 5}));
      // Typed into the list itself; the locator field shows what was typed.
      QTest::keyClicks(b->list(), "3");
      QCOMPARE(b->currentRow()->row.primary.i(u"Cod_Articulo"), 3);
      QCOMPARE(fx::find<QLineEdit>(w, "Locator:Codigo")->text(), QString("3"));
      auto* tabs = fx::find<QTabBar>(w, "CurrentTab");
      // A tab is not a widget of its own, so the click goes to the middle of its rectangle in the
      // bar.
      QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
      // By description: Arandela, Clavo, Exhibidor, Tornillo. Article 4 stays hidden in this order
      // too.
      QCOMPARE(codes(b), (QList<long long>{2, 3, 5, 1}));
      // Lower case "ex" finds "Exhibidor", so the search ignores case.
      QTest::keyClicks(b->list(), "ex");
      QCOMPARE(b->currentRow()->row.primary.s(u"Descripcion"), QString("Exhibidor de mostrador"));
      QCOMPARE(fx::find<QLineEdit>(w, "Locator:Descripcion")->text(), QString("ex"));
      click(w, "CLOSE");
    });
    QVERIFY(Procedures::call("ExaminarArticulos", t));
  }

  // Another station renames the brand and the rubro every article shows: the next
  // page shows the new names, and so does the first page read again.
  void namesChangedElsewhereShowOnTheNextPage() {
    TestFolder folder;
    Thread t;
    seedCatalogue(t);
    // Adds 60 articles to the 4 active ones, so that 64 rows spread over several pages.
    for (int i = 10; i < 70; ++i) {
      // Keeps the text alive in a named variable, because Art stores only a pointer to it.
      const QByteArray desc = QStringLiteral("Artículo %1").arg(i).toUtf8();
      addArticle(t, Art{i, desc.constData(), "P", 0, 5, "1"});
    }
    onModal([&](QWidget* w) {
      ListBrowser* b = static_cast<BrowseWindow*>(w)->browser();
      // Gives the distinct texts of one column on the current page. A result with a single name
      // proves that every row on the page shows it.
      auto shown = [&](const QString& title) {
        QStringList out;
        for (size_t c = 0; c < b->columns().size(); ++c)
          if (b->columns()[c].title == title)
            for (const BrowseRow& r : b->pageRows()) out << r.cells[c].text.trimmed();
        out.removeDuplicates();
        return out;
      };
      // With fewer than 30 of 64 rows on a page, the next page must bring in rows not yet read.
      QVERIFY(b->rowCount() > 1 && b->rowCount() < 30);
      QCOMPARE(shown("Marca"), QStringList{"Acme"});
      QCOMPARE(shown("Rubro"), QStringList{"Ferretería"});
      // Both names change while the window is open and its first page is already loaded with the
      // old ones.
      seed::changeElsewhere("Marcas", "MAR01", [](Record& r) { r.set(u"Cod_Marca", 1); },
                            [](Record& r) { r.set(u"Descripcion", "Bronce"); });
      seed::changeElsewhere("Rubros", "RUB01", [](Record& r) { r.set(u"Cod_Rubro", 1); },
                            [](Record& r) { r.set(u"Descripcion", "Pinturería"); });
      QTest::keyClick(b->list(), Qt::Key_PageDown);
      QCOMPARE(shown("Marca"), QStringList{"Bronce"});
      QCOMPARE(shown("Rubro"), QStringList{"Pinturería"});
      // The classification left alone keeps its name.
      QCOMPARE(shown("Sub Rubro"), QStringList{"Tornillería"});
      QTest::keyClick(b->list(), Qt::Key_Home);
      QCOMPARE(b->pageRows().front().row.primary.i(u"Cod_Articulo"), 1);
      QCOMPARE(shown("Marca"), QStringList{"Bronce"});
      click(w, "CLOSE");
    });
    QVERIFY(Procedures::call("ExaminarArticulos", t));
  }

  // An article without a brand or rubro is listed once, those columns blank.
  void anArticleWithoutBrandIsListedWithItsColumnsBlank() {
    TestFolder folder;
    Thread t;
    seedCatalogue(t);
    // Only the family is set. The article must still appear exactly once, neither dropped nor
    // repeated for want of matching records.
    seed::addArticle(t, 6, "Cable", [](Record& r) { r.set(u"Cod_Familia", 1); });
    onModal([&](QWidget* w) {
      ListBrowser* b = static_cast<BrowseWindow*>(w)->browser();
      QCOMPARE(codes(b), (QList<long long>{1, 2, 3, 5, 6}));
      auto cell = [&](const BrowseRow& r, const char* title) {
        for (size_t c = 0; c < b->columns().size(); ++c)
          if (b->columns()[c].title == QString::fromUtf8(title)) return r.cells.at(c).text.trimmed();
        // A title that is not found gives "?", so a missing column cannot pass for a blank one.
        return QStringLiteral("?");
      };
      // Article 6 has the highest code, and the five rows are expected on one page, so it is the
      // last row.
      const BrowseRow& cable = b->pageRows().back();
      QCOMPARE(cell(cable, "Marca"), QString());
      QCOMPARE(cell(cable, "Rubro"), QString());
      QCOMPARE(cell(cable, "Familia"), QString("Metales"));
      QCOMPARE(cell(b->pageRows().front(), "Marca"), QString("Acme"));
      click(w, "CLOSE");
    });
    QVERIFY(Procedures::call("ExaminarArticulos", t));
  }

  // Description red without VAT category; stock red, blue, green by its sign.
  void coloursByVatAndStock() {
    TestFolder folder;
    Thread t;
    seedCatalogue(t);
    onModal([&](QWidget* w) {
      ListBrowser* b = static_cast<BrowseWindow*>(w)->browser();
      // Keyed by article code, so the checks below do not depend on order or paging.
      std::map<long long, std::vector<BrowseCell>> rows;
      if (b->forEachRow([&](const BrowseRow& r) {
        rows[r.row.primary.i(u"Cod_Articulo")] = r.cells;
        return true;
      }) != Step::End) qFatal("the list could not be read whole");
      using C = std::array<long, 4>;
      // Red is the low byte: 0x0000FF is red and 0xFF0000 blue. -1 marks a colour that is not set.
      // Article 2 has VAT 0 and is coloured, article 1 has VAT 5 and is not.
      QCOMPARE(rows.at(2)[1].colours, (C{0x0000FF, -1, 0x00FFFF, -1}));
      QCOMPARE(rows.at(1)[1].colours, (C{-1, -1, -1, -1}));
      QCOMPARE(rows.at(2)[8].colours, (C{0x0000FF, -1, 0x00FFFF, -1}));  // -3
      QCOMPARE(rows.at(3)[8].colours, (C{0xFF0000, -1, 0xFFFF00, -1}));  // 0
      QCOMPARE(rows.at(1)[8].colours, (C{0x008000, -1, 0x00FF00, -1}));  // 5
      // Whole units show without decimals.
      QCOMPARE(rows.at(2)[8].text.trimmed(), QString("-3"));
      QCOMPARE(rows.at(1)[4].text, QString("Ferretería"));
      QCOMPARE(rows.at(1)[7].text, QString("Acme"));
      click(w, "CLOSE");
    });
    QVERIFY(Procedures::call("ExaminarArticulos", t));
  }

  // The titles lie over their columns as the window opens: the header as high as
  // it asks, right above the rows and as wide as them, the scroll bar reaching the
  // last column, the first row right under the titles.
  void titlesLieOverTheirColumns() {
    TestFolder folder;
    Thread t;
    seedCatalogue(t);
    onModal([&](QWidget* w) {
      ListBrowser* b = static_cast<BrowseWindow*>(w)->browser();
      QTableView* list = b->list();
      QHeaderView* h = list->horizontalHeader();
      QCOMPARE(h->count(), 9);
      QVERIFY(h->isVisible());
      QVERIFY(h->height() > 0);
      QCOMPARE(h->height(), h->sizeHint().height());
      // bottom() is the last pixel row inside the rectangle, so one more is where the rows must
      // begin.
      QCOMPARE(h->geometry().bottom() + 1, list->viewport()->geometry().top());
      QCOMPARE(h->width(), list->viewport()->width());
      // Scrolled to the right end, the last column shows whole, one step short it does not.
      QScrollBar* across = list->horizontalScrollBar();
      // Right edge of the last column, measured from the left of the visible area, so it moves as
      // the list scrolls.
      auto lastEnd = [&] { return list->columnViewportPosition(8) + list->columnWidth(8); };
      across->setValue(across->maximum());
      QVERIFY(lastEnd() <= list->viewport()->width());
      // A maximum of 0 means that all columns fit and there is no shorter position to try.
      // Otherwise one step less must cut the last column, which shows that the bar does not scroll
      // further than needed.
      if (across->maximum() > 0) {
        across->setValue(across->maximum() - 1);
        QVERIFY(lastEnd() > list->viewport()->width());
        across->setValue(0);
      }
      // Titles and cells must share the same left edges, column by column.
      for (int i = 0; i < h->count(); ++i)
        QCOMPARE(list->columnViewportPosition(i), h->sectionViewportPosition(i));
      QCOMPARE(list->visualRect(list->model()->index(0, 0)).top(), 0);
      QCOMPARE(list->model()->headerData(1, Qt::Horizontal).toString(), QString("Descripción"));
      click(w, "CLOSE");
    });
    QVERIFY(Procedures::call("ExaminarArticulos", t));
  }

  // Select mode: "&Seleccionar" leaves the article in the buffer; "&Cerrar" answers
  // Cancelled and leaves the caller's article as it was.
  void selectModeRoundTrip() {
    TestFolder folder;
    Thread t;
    seedCatalogue(t);
    onModal([&](QWidget* w) {
      QVERIFY(fx::find<QPushButton>(w, "SELECT")->isVisible());
      QVERIFY(selectCode(static_cast<BrowseWindow*>(w)->browser(), 3));
      click(w, "SELECT");
    });
    // The request goes on the thread before the call, and is set again for the second round.
    t.ThreadRequest = RequestSelect;
    QVERIFY(Procedures::call("ExaminarArticulos", t));
    QCOMPARE(t.ThreadResponse, int(ResponseCompleted));
    // The chosen record reaches the caller through the thread's own buffer.
    QCOMPARE(t.buffer(u"Articulos").s(u"Descripcion"), QString("Clavo"));

    onModal([&](QWidget* w) {
      // Moves to another article before closing. If the browse left its current row in the buffer,
      // "Tornillo" would show up below instead of "Clavo".
      QVERIFY(selectCode(static_cast<BrowseWindow*>(w)->browser(), 1));
      click(w, "CLOSE");
    });
    t.ThreadRequest = RequestSelect;
    QVERIFY(Procedures::call("ExaminarArticulos", t));
    QCOMPARE(t.ThreadResponse, int(ResponseCancelled));
    QCOMPARE(t.buffer(u"Articulos").s(u"Descripcion"), QString("Clavo"));
  }

  // "Cop&iar": disabled on an empty list; on an article, the form opens with its
  // values, a new code, the new-article defaults and no stock.
  void copyArticle() {
    TestFolder folder;
    Globals::instance().ARCHIVO_PARAMETROS = folder.file("morvek.ini");
    Thread t;
    // The first opening comes before any seeding, so the list is empty. The same thread then opens
    // it again with data.
    onModal([&](QWidget* w) {
      QVERIFY(!fx::find<QPushButton>(w, "COPIAR")->isEnabled());
      click(w, "CLOSE");
    });
    QVERIFY(Procedures::call("ExaminarArticulos", t));

    seedCatalogue(t);
    onModal([&](QWidget* w) {
      auto* copy = fx::find<QPushButton>(w, "COPIAR");
      QCOMPARE(copy->text(), QString("Cop&iar"));
      // Article 2 differs from each default checked in the form, so a value copied by mistake
      // would show: type R against product, VAT 0 against 5, stock -3 against 0.
      QVERIFY(selectCode(static_cast<BrowseWindow*>(w)->browser(), 2));  // "R", VAT 0, stock -3
      // Set before the copy button is pressed, because that click returns only after the form has
      // closed.
      onModalOver(w, [&](QWidget* form) {
        // No counter yet: the number the data layer reserved (6).
        QCOMPARE(fx::find<QLineEdit>(form, "ART:Cod_Articulo")->text().trimmed(), QString("6"));
        QCOMPARE(fx::find<QLineEdit>(form, "ART:Descripcion")->text(), QString("Arandela"));
        QCOMPARE(fx::find<QComboBox>(form, "ART:TipoArticulo")->currentText(), QString("Producto"));
        QCOMPARE(fx::find<QLineEdit>(form, "ART:Cod_Iva")->text().trimmed(), QString("5"));
        QVERIFY(fx::find<QCheckBox>(form, "ART:CostoManual")->isChecked());
        QCOMPARE(fx::find<QLineEdit>(form, "ART:Stock_Unidades")->text().trimmed(), QString("0.00"));
        click(form, "OK");
      });
      click(w, "COPIAR");
      ListBrowser* b = static_cast<BrowseWindow*>(w)->browser();
      // After saving, the list stands on the new article and not on the one copied.
      QCOMPARE(b->currentRow()->row.primary.i(u"Cod_Articulo"), 6);
      click(w, "CLOSE");
    });
    QVERIFY(Procedures::call("ExaminarArticulos", t));
    TableManager& m = t.access(u"Articulos");
    QCOMPARE(m.Open(), TableResult::Ok);
    // Reads the saved record back by its code, to check what was stored and not just what the form
    // showed.
    m.buffer().set(u"Cod_Articulo", 6);
    QCOMPARE(m.TryFetch(0), TableResult::Ok);
    QCOMPARE(m.buffer().s(u"Descripcion"), QString("Arandela"));
    // Classifications are carried over, while both stocks start at 0, including the returns stock
    // that was seeded as 2.
    QCOMPARE(m.buffer().i(u"Cod_Rubro"), 1);
    QCOMPARE(m.buffer().d(u"Stock_Unidades"), Decimal(0));
    QCOMPARE(m.buffer().d(u"Stock_Devolucion"), Decimal(0));
    m.Close();
  }

  // The listing is offered once it exists, and receives the whole filter.
  void listingGetsTheWholeFilter() {
    TestFolder folder;
    Thread t;
    seedCatalogue(t);
    QVERIFY(Procedures::exists("ListadoArticulos_Matriz"));

    QStringList started;
    QString handed;
    // An empty procedure stands in for the listing, and the starter below only records the
    // request.
    Procedures::addProcess("ListadoArticulos_Matriz", [](Thread&) {});
    // Notes the name and first parameter of what would be started, and answers true as if the
    // start had worked.
    Procedures::setStarter([&](const QString& name, const QStringList& params) {
      started << name;
      handed = Procedures::param(params, 0);
      return true;
    });
    // 20 + 300 + 1 characters make 321, so a filter cut at 255 would lose its end and fail the
    // checks below.
    QString longFilter = "ART:Descripcion <> '" + QString(300, u'x') + "'";
    onModal([&](QWidget* w) {
      auto* browse = static_cast<ExaminarArticulos*>(w);
      QVERIFY(browse->listingAction()->isEnabled());
      QTest::keyClick(fx::find<QComboBox>(w, "Tipo_Producto"), Qt::Key_Down);  // "Producto"
      // Adds a third condition under its own name, beside those for type and activity.
      QVERIFY(browse->browser()->setFilter("5 vsFind", longFilter));
      browse->listingAction()->trigger();
      click(w, "CLOSE");
    });
    QVERIFY(Procedures::call("ExaminarArticulos", t));
    // The starter refers to local variables of this test, so it is removed before they go out of
    // scope.
    Procedures::setStarter({});
    QCOMPARE(started, QStringList{"ListadoArticulos_Matriz"});
    QVERIFY(handed.size() > 255);
    // All three conditions must arrive together: active only, the chosen type and the long one.
    QVERIFY(handed.contains("ART:Inactivo = 0"));
    QVERIFY(handed.contains("ART:TipoArticulo = 'P'"));
    QVERIFY(handed.contains(longFilter));
  }
};

QTEST_MAIN(ExaminarArticulosTest)
#include "ExaminarArticulos_test.moc"
