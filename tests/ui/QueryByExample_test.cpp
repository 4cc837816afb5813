/*
 * Drives the brand browse through its query window and checks both the filtered rows and the
 * remembered window position. The handlers nest as the windows do: each onModal is registered
 * before the click or call that opens its window, and what the handlers see is kept in locals that
 * are compared once the browse has closed.
 */
#include "BrowseFixtures.h"
#include <QComboBox>

#include "data/Globals.h"
#include "platform/settings/SettingsStore.h"
#include "support/TestFolder.h"

using namespace talomir;
using namespace fx;

class QueryByExampleTest : public QObject {
  Q_OBJECT

 private slots:
  // The query filters the list, and its window comes back where the user left it.
  void filtersAndKeepsItsPlacement() {
    TestFolder folder;
    SettingsStore settings;
    settings.Setup("TALOMIR.INI");
    Globals::instance().settings = &settings;
    Thread t;
    QCOMPARE(t.relations(u"Marcas").Open(), TableResult::Ok);
    addBrand(t, 1, "Alfa");
    addBrand(t, 2, "Beta");
    addBrand(t, 3, "Alfajor");
    QStringList shown;
    QPoint placedAgain;
    onModal([&](QWidget* w) {
      auto* b = static_cast<BrowseWindow*>(w);
      onModal([&](QWidget* q) {
        auto* op = find<QComboBox>(q, "QBEOPERADOR2");
        op->setCurrentIndex(op->findText("Contiene"));
        // Typed in lower case: "alf" has to match "Alfa" and "Alfajor" and leave out "Beta".
        QTest::keyClicks(find<QLineEdit>(q, "QBEVALOR2"), "alf");
        q->move(123, 77);
        QTest::mouseClick(find<QPushButton>(q, "QBEACEPTAR"), Qt::LeftButton);
      });
      QTest::mouseClick(find<QPushButton>(w, "QUERY"), Qt::LeftButton);
      for (const BrowseRow& r : b->browser()->pageRows()) shown << r.row.primary.s(u"Descripcion");
      // The second opening is cancelled: it only reads the position, after the filtered rows are
      // already in shown.
      onModal([&](QWidget* q) {
        placedAgain = q->pos();
        QTest::mouseClick(find<QPushButton>(q, "QBECANCELAR"), Qt::LeftButton);
      });
      QTest::mouseClick(find<QPushButton>(w, "QUERY"), Qt::LeftButton);
      QTest::mouseClick(find<QPushButton>(w, "CLOSE"), Qt::LeftButton);
    });
    QVERIFY(Procedures::call("TestExaminarMarcas", t));
    QCOMPARE(shown, QStringList({"Alfa", "Alfajor"}));
    QCOMPARE(placedAgain, QPoint(123, 77));
    QCOMPARE(settings.Fetch("QBE-TestExaminarMarcas", "X"), "123");
    Globals::instance().settings = nullptr;
  }
};

QTEST_MAIN(QueryByExampleTest)
#include "QueryByExample_test.moc"
