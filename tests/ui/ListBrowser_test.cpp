/*
 * Drives browse windows over a table of brands with key presses and mouse clicks, and checks which
 * rows they show, which one is current and what they answer to the caller. Each test seeds brands
 * in a fresh folder, registers with onModal what to do in the window, and then opens it through
 * Procedures::call. That call blocks while the window is open, so the callback has to end by
 * clicking CLOSE or SELECT. Inside it the tests look at the browser's page; after it they look at
 * the Thread's response and buffer, which carry the result out.
 */
#include <QScrollBar>

#include "BrowseFixtures.h"
#include "support/TestFolder.h"

using namespace talomir;
using namespace fx;

namespace {
// Gives only the rows of the page now loaded, in display order. A longer list has more rows than
// appear here, so tests of the whole view use forEachRow instead.
QStringList descriptions(const ListBrowser* b) {
  QStringList out;
  for (const BrowseRow& r : b->pageRows()) out << r.row.primary.s(u"Descripcion");
  return out;
}
// With no current row the answer is an empty string, so a comparison fails cleanly instead of
// following a null pointer.
QString current(const ListBrowser* b) { return b->currentRow() ? b->currentRow()->row.primary.s(u"Descripcion") : QString(); }
}  // namespace

class ListBrowserTest : public QObject {
  Q_OBJECT

 private slots:
  // A browse sized by its layout shows a full page at once, not one row until resized.
  void aBrowseOpensWithAFullPage() {
    TestFolder folder;
    Thread t;
    QCOMPARE(t.relations(u"Marcas").Open(), TableResult::Ok);
    for (int i = 1; i <= 40; ++i) addBrand(t, i, QStringLiteral("Marca %1").arg(i, 2, 10, QChar(u'0')));
    // Filled from the callback and checked after the call. Starting at 0, it also fails the test
    // if the callback never ran.
    int rows = 0;
    onModal([&](QWidget* w) {
      rows = static_cast<BrowseWindow*>(w)->browser()->rowCount();
      QTest::mouseClick(find<QPushButton>(w, "CLOSE"), Qt::LeftButton);
    });
    QVERIFY(Procedures::call("ExaminarMarcas", t));
    // The exact number depends on the layout, so only a lower bound is asked; the count is printed
    // on failure.
    QVERIFY2(rows > 5, qPrintable(QString::number(rows)));
  }

  void viewModeHasNoEditingAndOpensNoForm() {
    TestFolder folder;
    Thread t;
    QCOMPARE(t.relations(u"Marcas").Open(), TableResult::Ok);
    addBrand(t, 1, "Alfa");
    // The counter is shared between tests, so it starts again from zero here.
    formCalls = 0;
    int answer = -1;
    onModal([&](QWidget* w) {
      auto* b = static_cast<BrowseWindow*>(w);
      QVERIFY(!find<QPushButton>(w, "INSERT")->isEnabled());
      QVERIFY(!find<QPushButton>(w, "CHANGE")->isEnabled());
      QVERIFY(!find<QPushButton>(w, "DELETE")->isEnabled());
      QVERIFY(!find<QPushButton>(w, "SELECT")->isVisible());
      QCOMPARE(find<QPushButton>(w, "CLOSE")->text(), QString("&Cerrar"));
      // Called directly, past the disabled buttons: view mode itself has to refuse the change and
      // answer cancelled. The toolbar command on the next line takes the other way in, and
      // formCalls shows that neither opened a form.
      answer = b->RunUpdateProcedure(RequestChange);
      b->handleToolbar(3001);
      QTest::mouseClick(find<QPushButton>(w, "CLOSE"), Qt::LeftButton);
    });
    t.ThreadRequest = RequestView;
    QVERIFY(Procedures::call("TestExaminarMarcas", t));
    QCOMPARE(answer, int(ResponseCancelled));
    QCOMPARE(formCalls, 0);
    QCOMPARE(t.ThreadResponse, int(ResponseCompleted));
  }

  void activeOnlyBoxKeepsOrderAndRow() {
    TestFolder folder;
    Thread t;
    QCOMPARE(t.relations(u"Marcas").Open(), TableResult::Ok);
    addBrand(t, 1, "Delta");
    addBrand(t, 2, "alfa");
    // The trailing 1 marks the brand inactive, so Beta and Ñandú are the two that the checked box
    // hides.
    addBrand(t, 3, "Beta", 1);
    addBrand(t, 4, "Carlos");
    addBrand(t, 5, "Ñandú", 1);
    addBrand(t, 6, "Nube");
    onModal([&](QWidget* w) {
      ListBrowser* b = static_cast<BrowseWindow*>(w)->browser();
      auto* box = find<QCheckBox>(w, "SOLOACTIVOS");
      QVERIFY(box->isChecked());
      QCOMPARE(box->text(), QString("Solo Registros Activos"));
      // The order ignores case, with "alfa" ahead of "Carlos"; further down, "Ñandú" comes after
      // "Nube", so Ñ follows N as a letter of its own.
      QCOMPARE(descriptions(b), (QStringList{"alfa", "Carlos", "Delta", "Nube"}));
      // Rows count from 0, so this is Delta. Without the filter Delta moves to index 3, and the
      // checks below show that the selection follows the record, not the position.
      b->selectRow(2);
      // The click goes near the left edge, on the box itself: a wide check box does not react to a
      // click beyond its indicator and label, where the centre may fall.
      QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
      QCOMPARE(descriptions(b), (QStringList{"alfa", "Beta", "Carlos", "Delta", "Nube", "Ñandú"}));
      QCOMPARE(current(b), QString("Delta"));
      QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
      QCOMPARE(descriptions(b), (QStringList{"alfa", "Carlos", "Delta", "Nube"}));
      QCOMPARE(current(b), QString("Delta"));
      QCOMPARE(b->filterExpression(), QString("MAR:Inactivo = 0"));
      QTest::mouseClick(find<QPushButton>(w, "CLOSE"), Qt::LeftButton);
    });
    QVERIFY(Procedures::call("TestExaminarMarcas", t));
  }

  void selectModeLeavesRowInBuffer() {
    TestFolder folder;
    Thread t;
    QCOMPARE(t.relations(u"Marcas").Open(), TableResult::Ok);
    addBrand(t, 1, "Alfa");
    addBrand(t, 2, "Beta");
    onModal([&](QWidget* w) {
      QVERIFY(find<QPushButton>(w, "SELECT")->isVisible());
      QCOMPARE(find<QPushButton>(w, "SELECT")->text(), QString("&Seleccionar"));
      QTest::keyClick(static_cast<BrowseWindow*>(w)->browser()->list(), Qt::Key_Down);
      QTest::mouseClick(find<QPushButton>(w, "SELECT"), Qt::LeftButton);
    });
    // addBrand may leave the last brand, code 2, in the buffer, and that is the very code expected
    // below. Clearing it first proves that the value comes from the selection.
    t.access(u"Marcas").buffer().clear();
    t.ThreadRequest = RequestSelect;
    QVERIFY(Procedures::call("TestExaminarMarcas", t));
    QCOMPARE(t.ThreadResponse, int(ResponseCompleted));
    QCOMPARE(t.buffer(u"Marcas").i(u"Cod_Marca"), 2);

    // Leaving the same mode through CLOSE picks nothing, and the caller learns so from the
    // cancelled response.
    onModal([&](QWidget* w) { QTest::mouseClick(find<QPushButton>(w, "CLOSE"), Qt::LeftButton); });
    t.ThreadRequest = RequestSelect;
    QVERIFY(Procedures::call("TestExaminarMarcas", t));
    QCOMPARE(t.ThreadResponse, int(ResponseCancelled));
  }

  // The thumb beside the list tells where the page lies: top at the start, bottom
  // at the end, between them in the middle, whatever key brought the page.
  void thumbFollowsThePlaceInTheList() {
    TestFolder folder;
    Thread t;
    QCOMPARE(t.relations(u"Marcas").Open(), TableResult::Ok);
    for (int i = 0; i < 25; ++i) addBrand(t, i + 1, QString("M%1").arg(i, 3, 10, QChar('0')));
    onModal([&](QWidget* w) {
      ListBrowser* b = static_cast<BrowseWindow*>(w)->browser();
      QWidget* list = b->list();
      // Only direct children are searched, which passes over any scroll bar that the list widget
      // has inside it.
      auto* thumb = b->findChild<QScrollBar*>(QString(), Qt::FindDirectChildrenOnly);
      QVERIFY(thumb);
      const int top = thumb->minimum(), bottom = thumb->maximum();
      auto place = [&] { return thumb->value() == top ? "arriba" : thumb->value() == bottom ? "abajo" : "medio"; };
      QCOMPARE(b->rowCount(), 10);
      QCOMPARE(place(), "arriba");
      // With 25 rows and pages of 10, the last full page starts at M015. The second PageDown
      // therefore stops there and not at M020, and going back up gives M005 and then M000.
      const struct {
        Qt::Key key;
        const char* first;
        const char* where;
      } steps[] = {
          {Qt::Key_PageDown, "M010", "medio"}, {Qt::Key_PageDown, "M015", "abajo"}, {Qt::Key_PageUp, "M005", "medio"},
          {Qt::Key_PageUp, "M000", "arriba"},  {Qt::Key_End, "M015", "abajo"},      {Qt::Key_Home, "M000", "arriba"},
      };
      for (const auto& s : steps) {
        QTest::keyClick(list, s.key);
        QCOMPARE(descriptions(b).first(), QString(s.first));
        QCOMPARE(place(), s.where);
      }
      // Ten steps from M000 reach M010, one beyond the page, so the page moves by a single row and
      // starts at M001.
      for (int i = 0; i < 10; ++i) QTest::keyClick(list, Qt::Key_Down);  // one row past the page
      QCOMPARE(descriptions(b).first(), QString("M001"));
      QCOMPARE(place(), "medio");
      QTest::keyClick(list, Qt::Key_End);
      // End leaves M024 current on a page starting at M015. Ten steps up reach M014, just above
      // that page, which becomes its first row.
      for (int i = 0; i < 10; ++i) QTest::keyClick(list, Qt::Key_Up);
      QCOMPARE(descriptions(b).first(), QString("M014"));
      QCOMPARE(place(), "medio");
      for (int i = 0; i < 14; ++i) QTest::keyClick(list, Qt::Key_Up);
      QCOMPARE(descriptions(b).first(), QString("M000"));
      QCOMPARE(place(), "arriba");
      QTest::mouseClick(find<QPushButton>(w, "CLOSE"), Qt::LeftButton);
    });
    QVERIFY(Procedures::call("TestExaminarMarcas", t));
  }

  void pagingAndLocatorOnSeveralHundredRows() {
    TestFolder folder;
    Thread t;
    QCOMPARE(t.relations(u"Marcas").Open(), TableResult::Ok);
    // Stored backwards: code 1 is M299 and code 300 is M000. A browse that followed the order of
    // entry or of the codes would fail the first check.
    for (int i = 0; i < 300; ++i) addBrand(t, i + 1, QString("M%1").arg(299 - i, 3, 10, QChar('0')));
    onModal([&](QWidget* w) {
      auto* bw = static_cast<BrowseWindow*>(w);
      ListBrowser* b = bw->browser();
      QWidget* list = b->list();
      QCOMPARE(b->rowCount(), 10);
      QCOMPARE(current(b), QString("M000"));
      QTest::keyClick(list, Qt::Key_PageDown);
      QCOMPARE(descriptions(b).first(), QString("M010"));
      QCOMPARE(current(b), QString("M010"));
      QTest::keyClick(list, Qt::Key_End);
      QCOMPARE(current(b), QString("M299"));
      QCOMPARE(descriptions(b).first(), QString("M290"));
      QTest::keyClick(list, Qt::Key_PageUp);
      QCOMPARE(descriptions(b).first(), QString("M280"));
      QTest::keyClick(list, Qt::Key_Home);
      QCOMPARE(current(b), QString("M000"));
      // Twelve steps from M000 make M012 current at the bottom of the page, whose ten rows then
      // start at M003.
      for (int i = 0; i < 12; ++i) QTest::keyClick(list, Qt::Key_Down);
      QCOMPARE(current(b), QString("M012"));
      QCOMPARE(descriptions(b).first(), QString("M003"));
      QTest::keyClick(list, Qt::Key_Up);
      QCOMPARE(current(b), QString("M011"));
      // Type-ahead on the description order, echoed beside the list.
      QTest::keyClicks(list, "m15");
      QCOMPARE(current(b), QString("M150"));
      QCOMPARE(fx::find<QLineEdit>(w, "LOCATOR")->text(), QString("m15"));
      // The digit is added to what was typed, giving "m157". Backspace then shortens it to "m15"
      // and the search returns to the first match, M150.
      QTest::keyClick(list, Qt::Key_7);
      QCOMPARE(current(b), QString("M157"));
      QTest::keyClick(list, Qt::Key_Backspace);
      QCOMPARE(current(b), QString("M150"));
      // Toolbar seam.
      QVERIFY(bw->handleToolbar(3009));
      QCOMPARE(current(b), QString("M151"));
      QVERIFY(bw->handleToolbar(3006));
      QCOMPARE(current(b), QString("M000"));
      // A filter of the search: whole view in order, filtered.
      QVERIFY(b->setFilter("5 vsFind", "MATCH(MAR:Descripcion,'M2*',17)"));
      b->ApplyFilter();
      QCOMPARE(current(b), QString("M200"));
      int n = 0;
      QString last;
      // Walks the whole filtered view, not just the ten rows on the page, which is why 100 are
      // counted. The callback returns true to go on, and only Step::End means that every row was
      // read.
      if (b->forEachRow([&](const BrowseRow& r) {
        ++n;
        last = r.cells[1].text;
        return true;
      }) != Step::End) qFatal("the list could not be read whole");
      QCOMPARE(n, 100);
      QCOMPARE(last, QString("M299"));
      // Three parts per column: heading, picture and field. Descripcion is the second column,
      // which is why the walk above takes its text from cells[1].
      QCOMPARE(b->columnList(), QString("Cod|@n6|MAR:Cod_Marca|Descripcion|@s80|MAR:Descripcion|"));
      QTest::mouseClick(find<QPushButton>(w, "CLOSE"), Qt::LeftButton);
    });
    QVERIFY(Procedures::call("TestExaminarMarcas", t));
  }
};

QTEST_MAIN(ListBrowserTest)
#include "ListBrowser_test.moc"
