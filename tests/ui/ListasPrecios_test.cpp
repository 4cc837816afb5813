#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "support/Written.h"
#include "ui/BrowseWindow.h"
#include "ui/Procedures.h"
#include "catalogue/ExaminarListasPrecios.h"
#include "catalogue/FormularioListasPrecios.h"
#include "catalogue/ProcesoRecalculaPreciosListas.h"
#include "data/Globals.h"
#include "data/Thread.h"
#include "platform/runtime/Message.h"
#include "platform/runtime/StdDate.h"
#include "platform/settings/IniFile.h"
#include "platform/windows/ListBrowser.h"
#include "support/TestFolder.h"
#include "PreciosFixtures.h"
#include "UiSupport.h"
#include "support/FixedClock.h"

using namespace talomir;

namespace {

using namespace precios;
using ui::click;
using ui::find;
using ui::Messages;
using ui::onModal;

// Puts list `code` in the buffer and runs its form with `request`.
void runForm(Thread& t, int code, int request) {
  leer(t, "ListasPrecios", [&](Record& r) { r.set(u"Cod_Lista", code); }, "LIS01");
  TableManager& m = t.access(u"ListasPrecios");
  QVERIFY(m.Open() == TableResult::Ok);
  m.buffer().clear();
  m.buffer().set(u"Cod_Lista", code);
  QCOMPARE(m.TryFetch(0), TableResult::Ok);
  m.Close();
  t.ThreadRequest = request;
  Procedures::call(QStringLiteral("FormularioListasPrecios"), t);
}

void setServer(const char* value) {
  Globals::instance().ARCHIVO_PARAMETROS = QDir::current().filePath(QStringLiteral("morvek.ini"));
  IniFile ini(Globals::instance().ARCHIVO_PARAMETROS);
  if (value) written(ini.setValue(QStringLiteral("Sistema"), QStringLiteral("Server"), QString::fromLatin1(value)));
}

QStringList columnOf(ListBrowser* b, int col) {
  QStringList out;
  for (const BrowseRow& r : b->pageRows()) out << r.cells[col].text.trimmed();
  return out;
}

}  // namespace

class ListasPreciosTest : public QObject {
  Q_OBJECT

 private slots:
  // "D" shows only direct lists; the active box hides inactive ones until unticked.
  void browseDirectListsAndBase() {
    TestFolder folder;
    Thread t;
    Messages msgs;
    lista(t, 1, "Alfa", 0, "0", 1, 0, 1);
    lista(t, 2, "Beta", 1, "10");
    lista(t, 3, "Gama", 0, "0", 1, 1);
    {
      ExaminarListasPrecios w(t, QStringLiteral(" "));
      t.ThreadRequest = RequestSelect;
      onModal([&](QWidget* win) {
        ListBrowser* b = static_cast<BrowseWindow*>(win)->browser();
        QCOMPARE(columnOf(b, 2), QStringList({"Alfa", "Beta"}));
        QCOMPARE(columnOf(b, 3), QStringList({"", "Alfa"}));  // no base: empty "Basada En..."
        QCOMPARE(b->pageRows()[0].cells[1].icon, 2);
        QCOMPARE(b->pageRows()[1].cells[1].icon, 1);
        click(win, "CLOSE");
      });
      w.exec();
    }
    // As the lookups call it: by name, with its parameter.
    t.ThreadRequest = RequestSelect;
    onModal([&](QWidget* win) {
      ListBrowser* b = static_cast<BrowseWindow*>(win)->browser();
      QCOMPARE(columnOf(b, 2), QStringList({"Alfa"}));
      QTest::mouseClick(static_cast<BrowseWindow*>(win)->activeBox(), Qt::LeftButton, {},
                        QPoint(5, static_cast<BrowseWindow*>(win)->activeBox()->height() / 2));
      QCOMPARE(columnOf(b, 2), QStringList({"Alfa", "Gama"}));
      b->selectRow(1);
      click(win, "SELECT");
    });
    Procedures::call(QStringLiteral("ExaminarListasPrecios"), t, {QStringLiteral("D")});
    QCOMPARE(t.ThreadResponse, int(ResponseCompleted));
    QCOMPARE(t.buffer(u"ListasPrecios").i(u"Cod_Lista"), 3LL);
  }

  // Without "Server" the rows can only be viewed; with 1 they can be changed.
  void serverRuleAndMargins() {
    TestFolder folder;
    Thread t;
    Messages msgs;
    lista(t, 1, "Alfa", 0, "0", 1);
    articulo(t, 1, "80");
    articulo(t, 2, "0");
    precio(t, 1, 1, "100");
    precio(t, 1, 2, "50");
    for (const char* server : {(const char*)nullptr, "1"}) {
      setServer(server);
      onModal([&](QWidget* form) {
        QCOMPARE(find<QPushButton>(form, "VIEW")->isHidden() == false, server == nullptr);
        QCOMPARE(find<QPushButton>(form, "CHANGE")->isHidden() == false, server != nullptr);
        QCOMPARE(find<QPushButton>(form, "DELETE")->isHidden() == false, server != nullptr);
        auto* list = static_cast<FormularioListasPrecios*>(form)->prices();
        QCOMPARE(columnOf(list, 5), QStringList({"%25,000", "%0,000"}));  // no cost: 0, no failure
        click(form, "CANCEL");
      });
      runForm(t, 1, RequestChange);
    }
  }

  // A list cannot derive from itself, directly or through others; chains are fine;
  // the percentage is bounded.
  void baseRulesAndRanges() {
    TestFolder folder;
    Thread t;
    Messages msgs;
    setServer(nullptr);
    lista(t, 1, "Alfa", 0, "0", 1);
    lista(t, 2, "Beta", 1, "10");
    lista(t, 3, "Gama");
    struct Case { int list; const char* base; const char* pct; };
    // Itself, a cycle through list 2 (which derives from 1), and percentages out of range.
    for (const Case& c : {Case{3, "3", "0"}, Case{1, "2", "0"}, Case{3, "1", "150000"}, Case{3, "1", "-101"}}) {
      msgs.shown.clear();
      onModal([&](QWidget* form) {
        auto* base = find<QLineEdit>(form, "LIS:Cod_ListaBase");
        base->setEnabled(true);
        base->selectAll();
        QTest::keyClicks(base, c.base);
        auto* pct = find<QLineEdit>(form, "LIS:Porcentaje_ListaBase");
        pct->setEnabled(true);
        pct->selectAll();
        QTest::keyClicks(pct, c.pct);
        click(form, "OK");
        QVERIFY(form->isVisible());  // refused, the form stays
        QCOMPARE(msgs.shown.size(), 1);
        click(form, "CANCEL");
      });
      runForm(t, c.list, RequestChange);
    }
    QCOMPARE(leer(t, "ListasPrecios", [](Record& r) { r.set(u"Cod_Lista", 3); }, "LIS01").i(u"Cod_ListaBase"), 0LL);
    QCOMPARE(leer(t, "ListasPrecios", [](Record& r) { r.set(u"Cod_Lista", 1); }, "LIS01").i(u"Cod_ListaBase"), 0LL);
    // A derived list as base (1 <- 2 <- 3) with a fair percentage is taken.
    onModal([&](QWidget* form) {
      auto* base = find<QLineEdit>(form, "LIS:Cod_ListaBase");
      base->selectAll();
      QTest::keyClicks(base, "2");
      auto* pct = find<QLineEdit>(form, "LIS:Porcentaje_ListaBase");
      pct->selectAll();
      QTest::keyClicks(pct, "-15.5");
      click(form, "OK");
    });
    runForm(t, 3, RequestChange);
    Record r = leer(t, "ListasPrecios", [](Record& r) { r.set(u"Cod_Lista", 3); }, "LIS01");
    QCOMPARE(r.i(u"Cod_ListaBase"), 2LL);
    QCOMPARE(r.d(u"Porcentaje_ListaBase"), D("-15.5"));
  }

  // Ticking "Lista Base" ticks "Lista Directa"; cancelling still recalculates its derived lists.
  void closingABaseListRecalculates() {
    talomir::testing::FixedClock clock(QDateTime(QDate(2026, 3, 7), QTime(10, 30)));  // one day throughout
    TestFolder folder;
    Thread t;
    Messages msgs;
    setServer(nullptr);
    lista(t, 1, "Alfa", 0, "0", 1);
    lista(t, 2, "Beta", 1, "10");
    articulo(t, 1, "100");
    precio(t, 1, 1, "200");
    onModal([&](QWidget* form) {
      auto* base = find<QCheckBox>(form, "LIS:LISTA_BASE");
      QTest::mouseClick(base, Qt::LeftButton, {}, QPoint(5, base->height() / 2));
      QVERIFY(find<QCheckBox>(form, "LIS:LISTADIRECTA")->isChecked());
      QVERIFY(find<QCheckBox>(form, "LIS:LISTADIRECTA")->isEnabled());  // still open to a click
      QVERIFY(!find<QLineEdit>(form, "LIS:Porcentaje_ListaBase")->isEnabled());
      QVERIFY2(form->isVisible(), qPrintable(msgs.shown.join("; ")));
      auto* desc = find<QLineEdit>(form, "LIS:Descripcion");
      desc->setFocus();
      QTest::keyClick(desc, Qt::Key_Escape);
      QVERIFY(form->isVisible());  // Esc never closes
      click(form, "CANCEL");
    });
    runForm(t, 1, RequestChange);
    Record p = precioDe(t, 2, 1);
    QCOMPARE(p.d(u"PrecioVenta"), D("220"));
    QCOMPARE(p.d(u"MARGEN"), D("120"));
    QCOMPARE(p.i(u"Fecha_Ultima_Actualizacion"), (long long)todayStd());
  }

  // Changing a list-1 price keeps the old one and today's date, and the article follows.
  void articlePriceForm() {
    talomir::testing::FixedClock clock(QDateTime(QDate(2026, 3, 7), QTime(10, 30)));  // one day throughout
    TestFolder folder;
    Thread t;
    Messages msgs;
    setServer("1");
    lista(t, 1, "Alfa", 0, "0", 1);
    articulo(t, 1, "12");
    precio(t, 1, 1, "10.5");
    onModal([&](QWidget* form) {
      auto* list = static_cast<FormularioListasPrecios*>(form)->prices();
      list->selectRow(0);
      onModal([&](QWidget* row) {
        auto* margen = find<QLabel>(row, "PRE:MARGEN");
        QCOMPARE(margen->property("bgr").toInt(), 0x0000FF);  // below cost: red
        QCOMPARE(find<QLabel>(row, "LIS:Descripcion")->text(), QString("Alfa"));
        auto* pv = find<QLineEdit>(row, "PRE:PrecioVenta");
        pv->selectAll();
        QTest::keyClicks(pv, "11");
        click(row, "OK");
        QVERIFY(!row->isVisible());
      });
      click(form, "CHANGE");
      QCOMPARE(columnOf(list, 6).value(0).contains("11.000"), true);
      click(form, "CANCEL");
    });
    runForm(t, 1, RequestChange);
    Record p = precioDe(t, 1, 1);
    QCOMPARE(p.d(u"PrecioVenta"), D("11"));
    QCOMPARE(p.d(u"PRECIOVENTAANTERIOR"), D("10.5"));
    QCOMPARE(p.i(u"Fecha_Ultima_Actualizacion"), (long long)todayStd());
    QCOMPARE(leer(t, "Articulos", [](Record& r) { r.set(u"Cod_Articulo", 1); }, "ART01").d(u"PrecioVenta"), D("11"));
  }
  // One article of cost 1 and price 1000 among others: closing the base list's
  // form writes every derived price, that one's margin held at its field's limit,
  // and the run's closing notice names it. Its price row opens with the same
  // margin, by the same rule, and keeps it.
  void aMarginOutOfRangeStopsNothing() {
    TestFolder folder;
    Thread t;
    Messages msgs;
    setServer("1");
    lista(t, 1, "Alfa", 0, "0", 1, 0, /*base*/ 1);
    lista(t, 2, "Beta", 1, "10");
    for (auto [a, costo, venta] : {std::tuple{1, "100", "200"}, {2, "1", "1000"}, {3, "100", "200"}}) {
      articulo(t, a, costo);
      precio(t, 1, a, venta);
    }
    onModal([&](QWidget* form) { click(form, "CANCEL"); });
    runForm(t, 1, RequestChange);
    QCOMPARE(msgs.captions, QStringList{"Recalculo de Precios"});
    QVERIFY2(msgs.shown[0].contains("2 \"Art 2\" (lista 2)"), qPrintable(msgs.shown[0]));
    QVERIFY(!msgs.shown[0].contains("No se terminó"));
    QCOMPARE(precioDe(t, 2, 1).d(u"PrecioVenta"), D("220"));
    QCOMPARE(precioDe(t, 2, 2).d(u"PrecioVenta"), D("1100"));
    QCOMPARE(precioDe(t, 2, 2).d(u"MARGEN"), D("9999.999"));
    QCOMPARE(precioDe(t, 2, 3).d(u"PrecioVenta"), D("220"));

    msgs.shown.clear();
    msgs.captions.clear();
    onModal([&](QWidget* form) {
      auto* list = static_cast<FormularioListasPrecios*>(form)->prices();
      list->selectRow(1);
      onModal([&](QWidget* row) {
        QCOMPARE(find<QLabel>(row, "ART:Descripcion")->text(), QString("Art 2"));
        QCOMPARE(find<QLabel>(row, "PRE:MARGEN")->property("bgr").toInt(), 0xFF0000);  // above cost: blue
        QVERIFY(find<QLabel>(row, "PRE:MARGEN")->text().contains('#'));  // beyond what "@N~%~_7.2" shows
        click(row, "OK");
      });
      click(form, "CHANGE");
      click(form, "CANCEL");
    });
    runForm(t, 1, RequestChange);
    QVERIFY2(msgs.shown.isEmpty(), qPrintable(msgs.shown.join(" / ")));  // the second run: nothing to say
    QCOMPARE(precioDe(t, 1, 2).d(u"MARGEN"), D("9999.999"));
    QCOMPARE(precioDe(t, 1, 2).d(u"PrecioVenta"), D("1000"));
  }

  // "% Ut." in its own DECIMAL(9,3), not held at a margin field's limit;
  // "&Consulta" narrows the price rows.
  void priceRowsMarginAndQuery() {
    TestFolder folder;
    Thread t;
    Messages msgs;
    setServer(nullptr);
    lista(t, 1, "Alfa", 0, "0", 1);
    articulo(t, 1, "1");
    articulo(t, 2, "80");
    precio(t, 1, 1, "150");  // 14900 %: beyond a margin field, within "% Ut."
    precio(t, 1, 2, "100");
    onModal([&](QWidget* form) {
      auto* list = static_cast<FormularioListasPrecios*>(form)->prices();
      // The value searches and filters see; the column's picture shows only overflow.
      BrowseRow again(list->pageRows()[0].row);
      list->LoadRowFromRecord(again.row, again);
      QCOMPARE(list->PorcUtil, D("14900"));
      QVERIFY(again.cells[5].text.contains('#'));
      QVERIFY(find<QPushButton>(form, "QUERY")->isEnabled());
      onModal([&](QWidget* q) {
        auto* op = find<QComboBox>(q, "QBEOPERADOR1");
        op->setCurrentIndex(op->findText(">="));
        QTest::keyClicks(find<QLineEdit>(q, "QBEVALOR1"), "2");
        click(q, "QBEACEPTAR");
      });
      click(form, "QUERY");
      QCOMPARE(columnOf(list, 0), QStringList({"2"}));
      click(form, "CANCEL");
    });
    runForm(t, 1, RequestView);
  }

  // The process window given its base list runs to its end: derived rows written,
  // a list derived from the derived one left for its own run.
  void recalculationRunsToTheEnd() {
    TestFolder folder;
    Thread t;
    Messages msgs;
    lista(t, 1, "Alfa", 0, "0", 1);
    lista(t, 2, "Beta", 1, "10");
    lista(t, 3, "Gama", 2, "10");
    for (int a = 1; a <= 3; ++a) {
      articulo(t, a, "100");
      precio(t, 1, a, "200");
    }
    precio(t, 3, 1, "5");
    ProcesoRecalculaPreciosListas w(t, 1);
    QTimer::singleShot(5000, &w, [&] { w.closeWith(ResponseCancelled); });  // never hang
    QCOMPARE(w.exec(), int(ResponseCompleted));
    for (int a = 1; a <= 3; ++a) QCOMPARE(precioDe(t, 2, a).d(u"PrecioVenta"), D("220"));
    QCOMPARE(precioDe(t, 3, 1).d(u"PrecioVenta"), D("5"));
    QCOMPARE(precioDe(t, 3, 2).i(u"Cod_Articulo"), 0LL);
    // Its own run takes the new prices of list 2.
    Procedures::call(QStringLiteral("ProcesoRecalculaPreciosListas"), t, {QStringLiteral("2")});
    QCOMPARE(precioDe(t, 3, 1).d(u"PrecioVenta"), D("242"));
  }

  // One article a tick: paused, continued, then cancelled half-way; what was
  // written stays, a prefix of the articles in code order, the rest untouched.
  void recalculationPausedContinuedAndCancelled() {
    TestFolder folder;
    Thread t;
    Messages msgs;
    lista(t, 1, "Alfa", 0, "0", 1);
    lista(t, 2, "Beta", 1, "50");
    const int n = 12;
    for (int a = 1; a <= n; ++a) {
      articulo(t, a, "1");
      precio(t, 1, a, "2");
    }
    auto written = [&] {
      QList<int> out;
      for (int a = 1; a <= n; ++a)
        if (precioDe(t, 2, a).d(u"PrecioVenta") == D("3")) out << a;
      return out;
    };
    ProcesoRecalculaPreciosListas w(t);
    w.setArticulosPorLote(1);
    onModal([&](QWidget* win) {
      QVERIFY(w.paused());
      auto* pause = find<QPushButton>(win, "PAUSE");
      QCOMPARE(pause->text(), QString("Comenzar"));
      auto* code = find<QLineEdit>(win, "LOC:COD_LISTA");
      code->setFocus();
      QTest::keyClicks(code, "1");
      QTest::keyClick(code, Qt::Key_Tab);
      QCOMPARE(find<QLabel>(win, "LIS:Descripcion")->text(), QString("Alfa"));
      click(win, "PAUSE");
      QCOMPARE(pause->text(), QString("Pausa"));
      QTRY_VERIFY_WITH_TIMEOUT(written().size() >= 2, 5000);
      QTest::keyClick(win, Qt::Key_P, Qt::AltModifier);
      QVERIFY(w.paused());
      QCOMPARE(pause->text(), QString("Continuar"));
      const int held = written().size();
      QTest::qWait(300);
      QCOMPARE(written().size(), held);  // paused: nothing moves
      click(win, "PAUSE");
      QTRY_VERIFY_WITH_TIMEOUT(written().size() >= held + 2, 5000);
      QVERIFY(find<QProgressBar>(win, "PROGRESS:THERMOMETER")->value() > 0);
      click(win, "PROGRESS:CANCEL");
    });
    QCOMPARE(w.exec(), int(ResponseCancelled));
    const QList<int> done = written();
    QVERIFY2(done.size() >= 4 && done.size() < n, qPrintable(QString::number(done.size())));
    for (int i = 0; i < done.size(); ++i) QCOMPARE(done[i], i + 1);
    QCOMPARE(precioDe(t, 2, n).i(u"Cod_Articulo"), 0LL);
  }
};

QTEST_MAIN(ListasPreciosTest)
#include "ListasPrecios_test.moc"
