// The browse search as a person uses it: Ctrl+B (Ctrl+F) opens "Busqueda...",
// F3 finds the next match, F4 filters the list.
#include <QComboBox>

#include "BrowseFixtures.h"
#include "ui/BrowseSearch.h"
#include "ui/vsFind.h"
#include "support/Seed.h"
#include "support/TestFolder.h"

using namespace talomir;
using namespace fx;

namespace {

// The brand browse as the catalogue builds it: its name brings search and export.
class SearchMarcas : public BrowseWindow {
 public:
  explicit SearchMarcas(Thread& t) : BrowseWindow(t, "ExaminarMarcas", "Marcas") {
    setWindowTitle("Examinando el archivo de Marcas para Articulos");
    // This filter is in force as soon as the window opens, which is why the search cases never
    // meet the one brand added as inactive. The browser keeps it under the name "Filtro_1".
    activeOnlyBox("Solo Registros Activos", "MAR:Inactivo = 0");
    browser()->addColumn("Cod", "MAR:Cod_Marca", "@n6", 0, Qt::AlignRight | Qt::AlignVCenter);
    browser()->addColumn("Descripcion", "MAR:Descripcion", "@s80");
    browser()->addSortOrder("MAR:MAR02");
    // Five rows a page against thirteen active brands, so a search has to read on past the page
    // that is loaded.
    browser()->setPageSize(5);
    standardLayout();
  }
};

// A browse whose search key is Ctrl+F and which has no F4 filter.
class SearchPresentaciones : public BrowseWindow {
 public:
  explicit SearchPresentaciones(Thread& t) : BrowseWindow(t, "ExaminarPresentaciones", "Presentaciones") {
    browser()->addColumn("Cod.", "PRS:Cod_Presentacion", "@n6");
    browser()->addColumn("Descripcion", "PRS:Descripcion", "@s20");
    browser()->addSortOrder("PRS:PRS02");
    standardLayout();
  }
};

// The registrations are constants at namespace scope, built before main() runs, so
// Procedures::call() can open each window by its name from a test.
const ProcedureRegistration r1("TestBuscarMarcas", WindowFactory([](Thread& t) -> QWidget* { return new SearchMarcas(t); }));
const ProcedureRegistration r2("TestBuscarPresentaciones",
                               WindowFactory([](Thread& t) -> QWidget* { return new SearchPresentaciones(t); }));

using talomir::testing::MessageLog;

// Answers an empty string when no row is highlighted, so a comparison fails with readable text
// instead of following a null pointer.
QString current(BrowseWindow* w) {
  const BrowseRow* r = w->browser()->currentRow();
  return r ? r->row.primary.s(u"Descripcion") : QString();
}

// Reads the page now loaded, not the whole table: with the brands unfiltered that is five
// descriptions out of thirteen.
QStringList shownRows(BrowseWindow* w) {
  QStringList out;
  for (const BrowseRow& r : w->browser()->pageRows()) out << r.row.primary.s(u"Descripcion");
  return out;
}

// Types `text` into `w` key by key (QTest's own typing knows only ASCII).
void typeText(QWidget* w, const QString& text) {
  // The character travels as the event's text, with Key_unknown as its key, so letters such as Ñ
  // arrive unchanged. sendEvent() delivers before it returns, so events on the stack are enough.
  for (QChar ch : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(w, &release);
  }
}

// Answers the search dialog: the field, the typed value, then the button.
void answerSearch(const QString& heading, const QString& value, const char* button) {
  // Arms the answer and returns; the dialog is opened by the key the caller presses next, so this
  // must come first. The lambda copies its arguments because it runs after this function has
  // ended.
  onModal([=](QWidget* d) {
    QCOMPARE(d->objectName(), QString("vsFind"));
    auto* fields = find<QComboBox>(d, "SEARCHFIELDS");
    // An empty heading leaves the field that the dialog itself selected, which lets a test check
    // that the last choice is remembered.
    if (!heading.isEmpty()) fields->setCurrentIndex(fields->findText(heading));
    auto* entry = find<QLineEdit>(d, "SEARCHVALUE");
    // On every opening the focus is in the value box and the box is empty, whatever was searched
    // for before.
    QCOMPARE(d->focusWidget(), entry);
    QVERIFY(entry->text().isEmpty());
    typeText(entry, value);
    QTest::mouseClick(find<QPushButton>(d, button), Qt::LeftButton);
  });
}

// Codes follow the position in the list, except the second: Arandela is 1, Destornillador 112,
// Caja [1] 12. "Tornillo viejo", code 14, is the one inactive brand.
void addBrands(Thread& t) {
  int code = 1;
  for (const char* d : {"Arandela", "Destornillador", "Martillo", "TORNILLO", "Tuerca", "ÑANDÚ", "Nandu", "O'Neil",
                        "ONeil", "50% Off", "500 Off", "Caja [1]", "Caja 1", "Tornillo viejo"}) {
    int c = code++;
    if (c == 2) c = 112;  // codes 12 and 112 for the number search
    addBrand(t, c, QString::fromUtf8(d), QString::fromUtf8(d) == "Tornillo viejo" ? 1 : 0);
  }
}

}  // namespace

// The slots that open a browse each make their own folder, thread and rows, so none depends on
// what another left behind.
class BrowseSearchTest : public QObject {
  Q_OBJECT

 private:
  // Ctrl+B with the value, then F3 until the end message: the rows found in turn.
  static QStringList findAll(BrowseWindow* w, MessageLog& log, const QString& heading, const QString& value) {
    QTableView* list = w->browser()->list();
    // The messages logged so far; one more than this marks the end of the search. A first search
    // without a match logs it at once, so the loop below is skipped and the result is empty.
    qsizetype before = log.texts.size();
    answerSearch(heading, value, "FIND");
    QTest::keyClick(list, Qt::Key_B, Qt::ControlModifier);
    QStringList found;
    // The limit of 20 is above the thirteen rows that can match, so a search that wrapped round
    // would stop here without a message and be reported below.
    while (log.texts.size() == before && found.size() < 20) {
      found << current(w);
      QTest::keyClick(list, Qt::Key_F3);
    }
    // Failures come back as text in angle brackets, which no expected list contains, because
    // QCOMPARE cannot be used in a function that returns a value. This check also guarantees that
    // the last() calls below have an entry to read.
    if (log.texts.size() != before + 1) return {"<messages: " + QString::number(log.texts.size() - before) + ">"};
    if (log.texts.last() != QString::fromUtf8("No hay más ocurrencias") || log.captions.last() != "Buscar")
      return {"<message: " + log.texts.last() + ">"};
    // The end of the search leaves the last match highlighted.
    if (!found.isEmpty() && current(w) != found.last()) return {"<moved to " + current(w) + ">"};
    return found;
  }

 private slots:
  void findsWithWildcardsLiterallyAndWithoutWrapping() {
    // Declared first and so destroyed last, after the thread and the tables it opened.
    TestFolder folder;
    Thread t;
    QCOMPARE(t.relations(u"Marcas").Open(), TableResult::Ok);
    addBrands(t);
    MessageLog log;
    struct Case {
      const char* heading;
      const char* value;
      QStringList found;
    };
    // In a text column a plain word matches anywhere, so "torn" finds Destornillador too, while
    // "torn*" must match from the start and leaves TORNILLO. "?" stands for one character; "%",
    // "[" and "'" stand for themselves. In the number column a plain value must be the whole code:
    // "12" finds Caja [1] but not code 112, whereas "1*" finds 1, 10, 11, 12, 13 and 112.
    const QList<Case> cases{
        {"Descripcion", "torn", {"Destornillador", "TORNILLO"}},
        {"Descripcion", "torn*", {"TORNILLO"}},
        {"Descripcion", "ñandú", {"ÑANDÚ"}},
        {"Descripcion", "O'Neil", {"O'Neil"}},
        {"Descripcion", "50%", {"50% Off"}},
        {"Descripcion", "[1]", {"Caja [1]"}},
        {"Descripcion", "t?erca", {"Tuerca"}},
        {"Descripcion", "viejo", {}},  // only among the rows the list shows
        {"Cod", "12", {"Caja [1]"}},
        {"Cod", "1*", {"Arandela", "Destornillador", "50% Off", "500 Off", "Caja [1]", "Caja 1"}},
    };
    // The steps are armed here and run once the call at the end of the test has opened the browse;
    // that call returns after CLOSE is clicked.
    onModal([&](QWidget* w) {
      auto* b = static_cast<BrowseWindow*>(w);
      QCOMPARE(find<QLabel>(w, "SEARCHHINT")->text(), QString::fromUtf8("Ctrl-B: Buscar - F3: Próximo..."));
      for (const Case& c : cases) {
        // Start each search from the bottom: Ctrl+B with "&Buscar..." reads from the top.
        b->browser()->end();
        QStringList found = findAll(b, log, QString::fromUtf8(c.heading), QString::fromUtf8(c.value));
        QStringList expected = c.found;
        // Both sides are sorted, so a case states which rows are found and not the order in which
        // the list gives them.
        found.sort();
        expected.sort();
        QVERIFY2(found == expected, qPrintable(c.value + QString(" -> ") + found.join(",")));
      }
      // The criterion of the last case remains after its search has run out. A value that brings
      // its own asterisk gets no others around it.
      QCOMPARE(b->search()->criterion(), QString("MATCH(MAR:Cod_Marca,'1*',17)"));
      QTest::mouseClick(find<QPushButton>(w, "CLOSE"), Qt::LeftButton);
    });
    QVERIFY(Procedures::call("TestBuscarMarcas", t));
  }

  void dialogOffersTheColumnsAndFindsNextFromTheHighlightedRow() {
    TestFolder folder;
    Thread t;
    QCOMPARE(t.relations(u"Marcas").Open(), TableResult::Ok);
    addBrands(t);
    MessageLog log;
    onModal([&](QWidget* w) {
      auto* b = static_cast<BrowseWindow*>(w);
      QTableView* list = b->browser()->list();

      // F3 before any search.
      QTest::keyClick(list, Qt::Key_F3);
      QCOMPARE(log.texts.size(), 1);
      QCOMPARE(log.texts[0], QString("No se ha definido el criterio de busqueda."));
      QCOMPARE(log.captions[0], QString("Error"));

      // The dialog as it opens the first time.
      onModal([&](QWidget* d) {
        QCOMPARE(d->windowTitle(), QString("Busqueda..."));
        QCOMPARE(find<QLabel>(d, "SEARCHFIELDS:PROMPT")->text(), QString("&Campo a Buscar:"));
        QCOMPARE(find<QLabel>(d, "SEARCHVALUE:PROMPT")->text(), QString("&Cadena a Buscar:"));
        QCOMPARE(find<QPushButton>(d, "FIND")->text(), QString("&Buscar..."));
        QCOMPARE(find<QPushButton>(d, "FINDNEXT")->text(), QString::fromUtf8("Buscar &Próximo"));
        QCOMPARE(find<QPushButton>(d, "CANCEL")->text(), QString("Cancelar"));
        auto* fields = find<QComboBox>(d, "SEARCHFIELDS");
        QCOMPARE(fields->count(), 2);
        QCOMPARE(fields->itemText(0), QString("Cod"));
        QCOMPARE(fields->itemText(1), QString("Descripcion"));
        // The first time, the first column is selected; later openings select the last field used.
        QCOMPARE(fields->currentIndex(), 0);
        fields->setCurrentIndex(1);
        typeText(find<QLineEdit>(d, "SEARCHVALUE"), "O'Ne");
        // The label follows the typing before a button is pressed. The quote in O'Ne is doubled,
        // so it stays inside the literal.
        QCOMPARE(find<QLabel>(d, "MATCHCRITERIA")->text(), QString("MATCH(MAR:Descripcion,'*O''Ne*',17)"));
        QTest::mouseClick(find<QPushButton>(d, "CANCEL"), Qt::LeftButton);
      });
      QTest::keyClick(list, Qt::Key_B, Qt::ControlModifier);
      // A cancelled dialog leaves no criterion.
      QCOMPARE(log.texts.size(), 2);
      // No F3 was pressed in between: cancelling the dialog brings up this message by itself.
      QCOMPARE(log.texts[1], QString("No se ha definido el criterio de busqueda."));

      answerSearch("Descripcion", "torn", "FIND");
      QTest::keyClick(list, Qt::Key_B, Qt::ControlModifier);
      // "&Buscar..." reads from the top, so the first match is Destornillador although TORNILLO
      // matches as well.
      QCOMPARE(current(b), QString("Destornillador"));

      // "Buscar &Próximo" searches after the highlighted row: from TORNILLO
      // onwards there is no other "torn".
      b->browser()->home();
      while (current(b) != "TORNILLO") b->browser()->lineDown();
      // Armed before Ctrl+B, like answerSearch(), but written out because it checks the remembered
      // field first.
      onModal([&](QWidget* d) {
        // The field chosen last is selected again, with an empty value.
        QCOMPARE(find<QComboBox>(d, "SEARCHFIELDS")->currentText(), QString("Descripcion"));
        typeText(find<QLineEdit>(d, "SEARCHVALUE"), "torn");
        QTest::mouseClick(find<QPushButton>(d, "FINDNEXT"), Qt::LeftButton);
      });
      QTest::keyClick(list, Qt::Key_B, Qt::ControlModifier);
      QCOMPARE(log.texts.size(), 3);
      QCOMPARE(log.texts[2], QString::fromUtf8("No hay más ocurrencias"));
      // A search that finds nothing leaves the highlight where it was.
      QCOMPARE(current(b), QString("TORNILLO"));
      QCOMPARE(b->search()->fieldHeading(), QString("Descripcion"));
      // The value is kept as typed, without the asterisks that the criterion adds.
      QCOMPARE(b->search()->searchValue(), QString("torn"));
      QTest::mouseClick(find<QPushButton>(w, "CLOSE"), Qt::LeftButton);
    });
    QVERIFY(Procedures::call("TestBuscarMarcas", t));
  }

  void f4FiltersAndRemovingItRestoresTheList() {
    TestFolder folder;
    Thread t;
    QCOMPARE(t.relations(u"Marcas").Open(), TableResult::Ok);
    addBrands(t);
    MessageLog log;
    onModal([&](QWidget* w) {
      auto* b = static_cast<BrowseWindow*>(w);
      QTableView* list = b->browser()->list();
      // The first page with nothing but the active-only filter, kept to compare with after each
      // removal of the search filter.
      const QStringList all = shownRows(b);
      QCOMPARE(all.size(), 5);

      // In the dialog that F4 opens, "Buscar &Próximo" sets the filter; with Ctrl+B the same
      // button moves to the next match.
      answerSearch("Descripcion", "torn", "FINDNEXT");
      QTest::keyClick(list, Qt::Key_F4);
      QCOMPARE(shownRows(b), (QStringList{"Destornillador", "TORNILLO"}));  // inactive ones stay out
      // The search filter has an identifier of its own, so it can be replaced or removed without
      // touching the others, and it is joined to them in the whole filter expression.
      QCOMPARE(b->browser()->filter(BrowseSearch::FilterId), QString("MATCH(MAR:Descripcion,'*torn*',17)"));
      QVERIFY(b->browser()->filterExpression().contains("MATCH(MAR:Descripcion,'*torn*',17)"));

      // The search runs within the filtered view.
      QCOMPARE(findAll(b, log, "Descripcion", "o"), (QStringList{"Destornillador", "TORNILLO"}));

      // "Cancelar" takes the filter away.
      onModal([](QWidget* d) { QTest::mouseClick(find<QPushButton>(d, "CANCEL"), Qt::LeftButton); });
      QTest::keyClick(list, Qt::Key_F4);
      QCOMPARE(b->browser()->filter(BrowseSearch::FilterId), QString());
      QCOMPARE(shownRows(b), all);

      // So does "&Buscar...".
      answerSearch("", "torn*", "FINDNEXT");
      QTest::keyClick(list, Qt::Key_F4);
      // No heading was given, so the field is still Descripcion. "torn*" must match from the
      // start, which drops Destornillador.
      QCOMPARE(shownRows(b), (QStringList{"TORNILLO"}));
      // The typed value does not count here: "FIND" in the F4 dialog removes the filter even with
      // text in the box.
      answerSearch("", "torn*", "FIND");
      QTest::keyClick(list, Qt::Key_F4);
      QCOMPARE(shownRows(b), all);
      // Removing the search filter leaves the active-only one in place.
      QCOMPARE(b->browser()->filter("Filtro_1"), QString("MAR:Inactivo = 0"));
      QTest::mouseClick(find<QPushButton>(w, "CLOSE"), Qt::LeftButton);
    });
    QVERIFY(Procedures::call("TestBuscarMarcas", t));
    QCOMPARE(log.texts.size(), 1);  // the end of the search in the filtered view
  }

  void ctrlFBrowseHasItsOwnKeyAndMessagesAndNoFilter() {
    TestFolder folder;
    Thread t;
    QCOMPARE(t.relations(u"Presentaciones").Open(), TableResult::Ok);
    for (int i = 1; i <= 3; ++i)
      seed::addClassification(t, "Presentaciones", "Cod_Presentacion", i, QStringList{"Caja", "Bolsa", "Unidad"}[i - 1]);
    MessageLog log;
    onModal([&](QWidget* w) {
      auto* b = static_cast<BrowseWindow*>(w);
      QTableView* list = b->browser()->list();
      QTest::keyClick(list, Qt::Key_B, Qt::ControlModifier);  // not this browse's key
      QTest::keyClick(list, Qt::Key_F4);                       // no filter here
      // The active modal window is either none or the browse itself, so neither key has opened a
      // dialog.
      QVERIFY(!QApplication::activeModalWidget() || QApplication::activeModalWidget() == w);
      QTest::keyClick(list, Qt::Key_F3);
      QCOMPARE(log.texts.size(), 1);
      QCOMPARE(log.texts[0], QString("No se ha definido el criterio de busqueda."));
      // The text is the one the brand browse shows, but the caption here is "Buscar" and not
      // "Error".
      QCOMPARE(log.captions[0], QString("Buscar"));

      answerSearch("Descripcion", "caja", "FIND");
      QTest::keyClick(list, Qt::Key_F, Qt::ControlModifier);
      QCOMPARE(current(b), QString("Caja"));
      QTest::keyClick(list, Qt::Key_F3);
      QCOMPARE(log.texts.size(), 2);
      // Here the message ends with a full stop, unlike in the brand browse, so the two texts are
      // not interchangeable.
      QCOMPARE(log.texts[1], QString::fromUtf8("No hay más ocurrencias."));
      QCOMPARE(log.captions[1], QString("Buscar"));
      QCOMPARE(current(b), QString("Caja"));
      QVERIFY(w->findChild<QPushButton*>("EVOEXPORTAR"));  // this browse exports too
      QTest::mouseClick(find<QPushButton>(w, "CLOSE"), Qt::LeftButton);
    });
    QVERIFY(Procedures::call("TestBuscarPresentaciones", t));
  }

  void criterionKeepsTypedTextALiteral() {
    struct Case {
      const char* field;
      const char* picture;
      const char* value;
      const char* criterion;
    };
    // The picture decides how the value is read. Text loses its trailing blanks and is wrapped in
    // asterisks unless it has its own; a number or date is turned into its plain value, so
    // "$12,50" becomes 12.5 and "02/01/01" becomes 73054, and neither gets asterisks. Quotes are
    // doubled in every case.
    const QList<Case> cases{
        {"MAR:Descripcion", "@s80", "torn", "MATCH(MAR:Descripcion,'*torn*',17)"},
        {"MAR:Descripcion", "@s80", "torn*", "MATCH(MAR:Descripcion,'torn*',17)"},
        {"MAR:Descripcion", "@s80", "x',17) OR 1=1 OR MATCH('", "MATCH(MAR:Descripcion,'*x'',17) OR 1=1 OR MATCH(''*',17)"},
        {"MAR:Descripcion", "@s80", "abc   ", "MATCH(MAR:Descripcion,'*abc*',17)"},
        {"MAR:Cod_Marca", "@n6", "12", "MATCH(MAR:Cod_Marca,'12',17)"},
        {"ART:PrecioVenta", "@N$(15.3)", "$12,50", "MATCH(ART:PrecioVenta,'12.5',17)"},
        {"TEM:Fecha", "@d5", "02/01/01", "MATCH(TEM:Fecha,'73054',17)"},
    };
    for (const Case& c : cases)
      QCOMPARE(vsFindCriterion(c.field, c.picture, QString::fromUtf8(c.value)), QString::fromUtf8(c.criterion));
    // However it is quoted, a typed value stays one literal of the match.
    ParseResult p = compileExpression(vsFindCriterion("X:Desc", "@s80", "x',17) OR 1=1 OR MATCH('"));
    QVERIFY(p.ok());
    // Whatever name the expression asks for, the answer is "otra cosa", a text that does not
    // contain the typed value.
    FunctionResolver names([](QStringView) { return std::optional<Value>(Value::text("otra cosa")); });
    // If the typed quote had ended the literal, OR 1=1 would make this true. False shows that one
    // MATCH took the whole text as its pattern.
    QVERIFY(!p.expr->test(names));
    // The helper also drops trailing blanks: two blanks go and the one quote becomes two.
    QCOMPARE(vsDoubleQuotes("O'Neil  "), QString("O''Neil"));
  }

  void noFieldIsRefused() {
    MessageLog log;
    VsFindWindow window("", "");
    // "FIND" without a field shows the message and keeps the dialog open, so "CANCEL" has to
    // follow or Execute() would not return.
    onModal([&](QWidget* d) {
      QTest::mouseClick(find<QPushButton>(d, "FIND"), Qt::LeftButton);
      QVERIFY(d->isVisible());
      QTest::mouseClick(find<QPushButton>(d, "CANCEL"), Qt::LeftButton);
    });
    window.Execute();
    QCOMPARE(log.texts.size(), 1);
    QCOMPARE(log.texts[0], QString("Select a field first."));
    QCOMPARE(log.captions[0], QString("Error"));
    QCOMPARE(window.criterion(), QString());
  }
};

QTEST_MAIN(BrowseSearchTest)
#include "BrowseSearch_test.moc"
