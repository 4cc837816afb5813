/*
 * Drives the browse and form windows of five classifications through clicks and keys, and checks
 * the result in the list, in the thread's buffer and in the tables. kClases holds what differs
 * between the five, so one script for editing and one for lookups run over them all; the other
 * tests cover the price list order of rubros and subrubros and the keys of presentations. Steps
 * for a window are armed with onModal() before the call or click that opens it, and forms nest
 * inside their browse. Procedures::call() returns after the last window closes, so checks on the
 * response come after it.
 */
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>

#include "ClasificacionesSupport.h"
#include "support/TestFolder.h"

using namespace talomir;
using namespace cls;

namespace {

// The five classifications as their windows show them.
struct Clase {
  // The procedure's name, as passed to Procedures::call().
  const char* browse;
  const char* form;
  const char* table;
  // Field names are UTF-16 because Record and the buffers take them so; the table and control
  // names are plain char.
  const char16_t* code;
  const char16_t* inactive;  // null: no such flag
  int descColumn;            // of the list
  const char* descEntry;     // of the form
  const char* codeEntry;
  bool escToOk;              // Esc moves to "&OK" (otherwise it cancels)
  // The field of Articulos that holds this code. It is kept apart from `code` because the spelling
  // can differ, as in Cod_SubRubro against Cod_Subrubro.
  const char16_t* articleField;
};
// Presentaciones is the odd one out: it has no inactive flag, and Esc cancels its form. The values
// are matched to the fields by position, so both must keep the same order.
const Clase kClases[] = {
    {"ExaminarFamilias", "FormularioFamilias", "Familias", u"Cod_Familia", u"Inactiva", 1, "FAM:Descripcion",
     "FAM:Cod_Familia", true, u"Cod_Familia"},
    {"ExaminarRubros", "FormularioRubros", "Rubros", u"Cod_Rubro", u"Inactivo", 3, "RUB:Descripcion",
     "RUB:Cod_Rubro", true, u"Cod_Rubro"},
    {"ExaminarSubRubros", "FormularioSubRubros", "SubRubros", u"Cod_Subrubro", u"Inactivo", 3, "SRB:Descripcion",
     "SRB:Cod_Subrubro", true, u"Cod_SubRubro"},
    {"ExaminarMarcas", "FormularioMarcas", "Marcas", u"Cod_Marca", u"Inactivo", 1, "MAR:Descripcion",
     "MAR:Cod_Marca", true, u"Cod_Marca"},
    {"ExaminarPresentaciones", "FormularioPresentaciones", "Presentaciones", u"Cod_Presentacion", nullptr, 1,
     "PRS:Descripcion", "PRS:Cod_Presentacion", false, u"Cod_Presentacion"},
};

// `inactive` has no effect for a classification without the flag, so callers need not tell them
// apart.
void addClase(Thread& t, const Clase& c, int code, const QString& desc, int inactive = 0) {
  seed::addClassification(t, c.table, QString::fromUtf16(c.code), code, desc, [&](Record& r) {
    if (c.inactive) r.set(c.inactive, inactive);
  });
}

// Serves both tables, which share every field used here but the code. The description is made from
// the code, R3 for 3, so single-digit codes sort alike by either.
void addRubro(Thread& t, const QString& table, int code, int orden, int inactive = 0, int omite = 0) {
  const char16_t* codeField = table == u"Rubros" ? u"Cod_Rubro" : u"Cod_Subrubro";
  addRow(t, table, [&](Record& r) {
    r.set(codeField, code);
    r.set(u"Descripcion", QStringLiteral("R%1").arg(code));
    r.set(u"OrdenListaPrecios", orden);
    r.set(u"Inactivo", inactive);
    r.set(u"OmiteListaPrecios", omite);
  });
}

// Clicks the tab as a person would instead of setting the index, and checks that the page has
// really changed.
void selectTab(QWidget* browse, int index) {
  auto* tabs = find<QTabWidget>(browse, "CurrentTab");
  QTabBar* bar = tabs->tabBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
  QCOMPARE(tabs->currentIndex(), index);
}

// Code to order number, read from the table and not from the list, so rows that the browse hides
// are included. A map makes the comparison independent of the reading order.
QMap<int, int> numbers(Thread& t, const QString& table) {
  QMap<int, int> out;
  for (const Record& r : readback::rows(t, table)) out[int(r.getInt(0))] = int(r.i(u"OrdenListaPrecios"));
  return out;
}

}  // namespace

// Tests that run over several tables make a new folder and thread in each round, so codes start
// again at 1 and no row is carried over.
class ClasificacionesTest : public QObject {
  Q_OBJECT

 private slots:
  // From the menu: add (Esc first), change, a delete refused while an article uses
  // the row, a delete allowed; Close answers Completed.
  void addChangeDelete() {
    for (const Clase& c : kClases) {
      // A failed comparison reports its line but not the round of the loop, so the name is printed
      // first.
      qInfo() << c.browse;
      TestFolder folder;
      Thread t;
      Messages msgs;
      onModal([&](QWidget* browse) {
        // SELECT belongs to lookups; here the browse is called without a request.
        QVERIFY(!find<QPushButton>(browse, "SELECT")->isVisible());
        // Esc in a new, untouched record.
        onModal([&](QWidget* form) {
          auto* code = find<QLineEdit>(form, c.codeEntry);
          QCOMPARE(code->text(), QString("1"));
          QVERIFY(code->isReadOnly());
          auto* desc = find<QLineEdit>(form, c.descEntry);
          desc->setFocus();
          QTest::keyClick(desc, Qt::Key_Escape);
          // Where Esc moves to "&OK" the form is still open and needs CANCEL; in the other case
          // Esc has already closed it.
          if (c.escToOk) {
            QVERIFY(form->isVisible());
            QCOMPARE(form->focusWidget(), find<QPushButton>(form, "OK"));
            click(form, "CANCEL");
          } else {
            QVERIFY(!form->isVisible());
          }
        });
        click(browse, "INSERT");
        // Neither way of leaving the untouched form stored a row.
        QCOMPARE(browserOf(browse)->rowCount(), 0);
        // Added against the alphabet, so the list must sort them itself: Zeta gets code 1 and Alfa
        // code 2.
        for (const char* name : {"Zeta", "Alfa"}) {
          onModal([&](QWidget* form) {
            QTest::keyClicks(find<QLineEdit>(form, c.descEntry), name);
            click(form, "OK");
          });
          click(browse, "INSERT");
          // The browse highlights the row just added, which is why CHANGE below opens Alfa without
          // any move.
          QCOMPARE(current(browse, c.descColumn), QString(name));
        }
        onModal([&](QWidget* form) {
          auto* desc = find<QLineEdit>(form, c.descEntry);
          QCOMPARE(desc->text(), QString("Alfa"));
          desc->selectAll();
          QTest::keyClicks(desc, "Beta");
          click(form, "OK");
        });
        click(browse, "CHANGE");
        QCOMPARE(column(browse, c.descColumn), QStringList({"Beta", "Zeta"}));
        // Zeta (code 1) is used by an article: message 33, the form stays until cancelled.
        addRow(t, "Articulos", [&](Record& r) {
          r.set(u"Cod_Articulo", 1);
          r.set(u"Descripcion", "Uno");
          r.set(c.articleField, 1);
        });
        // Sorted by description, Zeta is last, so End reaches the row in use.
        QTest::keyClick(browserOf(browse)->list(), Qt::Key_End);
        QCOMPARE(current(browse, c.descColumn), QString("Zeta"));
        onModal([&](QWidget* form) {
          click(form, "OK");
          QVERIFY(form->isVisible());
          QCOMPARE(msgs.captions.last(), QString("Error de Integridad Referencial (Borrado)"));
          click(form, "CANCEL");
        });
        click(browse, "DELETE");
        QCOMPARE(column(browse, c.descColumn), QStringList({"Beta", "Zeta"}));
        // Home goes to Beta, code 2, which no article uses; its deletion goes through and leaves
        // one row.
        QTest::keyClick(browserOf(browse)->list(), Qt::Key_Home);
        onModal([&](QWidget* form) { click(form, "OK"); });
        click(browse, "DELETE");
        QCOMPARE(column(browse, c.descColumn), QStringList({"Zeta"}));
        click(browse, "CLOSE");
      });
      // Zero is no request, as from the menu. It is set after the steps are armed but before they
      // run, since they start within the call.
      t.ThreadRequest = 0;
      QVERIFY(Procedures::call(c.browse, t));
      QCOMPARE(t.ThreadResponse, int(ResponseCompleted));
      QCOMPARE(rowCount(t, c.table), 1);
    }
  }

  // A lookup: Select answers Completed with the row in the buffer; Close answers
  // Cancelled and the caller's buffer keeps its value.
  void selectRoundTrip() {
    for (const Clase& c : kClases) {
      qInfo() << c.browse;
      TestFolder folder;
      Thread t;
      addClase(t, c, 1, "Alfa");
      addClase(t, c, 2, "Beta");
      onModal([&](QWidget* browse) {
        QVERIFY(find<QPushButton>(browse, "SELECT")->isVisible());
        // From Alfa, the first row, down to Beta, whose code 2 is expected in the buffer.
        QTest::keyClick(browserOf(browse)->list(), Qt::Key_Down);
        click(browse, "SELECT");
      });
      t.ThreadRequest = RequestSelect;
      QVERIFY(Procedures::call(c.browse, t));
      QCOMPARE(t.ThreadResponse, int(ResponseCompleted));
      QCOMPARE(t.buffer(QString::fromLatin1(c.table)).i(c.code), 2);

      // The buffer still holds 2 from the first lookup. Home moves to Alfa, code 1, so a browse
      // that left its own row behind on closing would turn the 2 into 1.
      onModal([&](QWidget* browse) {
        QTest::keyClick(browserOf(browse)->list(), Qt::Key_Home);
        click(browse, "CLOSE");
      });
      // Set again for the second call instead of relying on what the first one left.
      t.ThreadRequest = RequestSelect;
      QVERIFY(Procedures::call(c.browse, t));
      QCOMPARE(t.ThreadResponse, int(ResponseCancelled));
      QCOMPARE(t.buffer(QString::fromLatin1(c.table)).i(c.code), 2);
    }
  }

  // Only active rubros, by description; the box shows the others; "O" ticked exactly
  // for the omitted; the second tab orders by number and hides the editing buttons.
  void rubrosActiveIconsAndTabs() {
    TestFolder folder;
    Thread t;
    // The three rubros sort differently on the two tabs: by description Almacen, Bebidas, Carnes;
    // by number Bebidas 1, Carnes 2, Almacen 3.
    addRow(t, "Rubros", [](Record& r) {
      r.set(u"Cod_Rubro", 1), r.set(u"Descripcion", "Carnes"), r.set(u"OrdenListaPrecios", 2);
    });
    addRow(t, "Rubros", [](Record& r) {
      r.set(u"Cod_Rubro", 2), r.set(u"Descripcion", "Bebidas"), r.set(u"OrdenListaPrecios", 1);
      r.set(u"OmiteListaPrecios", 1);
    });
    addRow(t, "Rubros", [](Record& r) {
      r.set(u"Cod_Rubro", 3), r.set(u"Descripcion", "Almacen"), r.set(u"OrdenListaPrecios", 3);
      r.set(u"Inactivo", 1);
    });
    onModal([&](QWidget* browse) {
      QCOMPARE(browse->windowTitle(), QString("Examinando el archivo de Rubros"));
      // Almacen is inactive and so hidden until the box is cleared.
      QCOMPARE(column(browse, 3), QStringList({"Bebidas", "Carnes"}));
      const auto& rows = browserOf(browse)->pageRows();
      // Bebidas is the omitted one and has the ticked icon, 2; Carnes has the empty one, 1.
      QCOMPARE(rows[0].cells[2].icon, 2);
      QCOMPARE(rows[1].cells[2].icon, 1);
      // The locator echoes what is typed.
      QTest::keyClicks(browserOf(browse)->list(), "ca");
      QCOMPARE(find<QLabel>(browse, "LOCATOR")->text(), QString("ca"));
      QCOMPARE(current(browse, 3), QString("Carnes"));
      auto* box = find<QCheckBox>(browse, "SOLOACTIVOS");
      QCOMPARE(box->text(), QString("Solo Rubros Activos"));
      // Near the left edge, where the box is drawn, so the click counts whatever the control's
      // width.
      QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
      QCOMPARE(column(browse, 3), QStringList({"Almacen", "Bebidas", "Carnes"}));
      selectTab(browse, 1);
      QCOMPARE(column(browse, 3), QStringList({"Bebidas", "Carnes", "Almacen"}));
      for (const char* name : {"INSERT", "CHANGE", "DELETE", "QUERY"})
        QVERIFY(!find<QPushButton>(browse, name)->isVisible());
      QVERIFY(find<QPushButton>(browse, "SubirOrdenLista")->isVisible());
      selectTab(browse, 0);
      // Back on the first tab the order is by description again, and the choice to show inactive
      // rows has survived both changes.
      QCOMPARE(column(browse, 3), QStringList({"Almacen", "Bebidas", "Carnes"}));
      click(browse, "CLOSE");
    });
    QVERIFY(Procedures::call("ExaminarRubros", t));
  }

  // Renumbering by code over every row, also the hidden inactive ones; moves that
  // swap with a hidden neighbour; a move into a gap writes nothing.
  void renumberAndMove() {
    for (QString table : {"Rubros", "SubRubros"}) {
      qInfo() << table;
      TestFolder folder;
      Thread t;
      // The old numbers 9, 0 and 4 would put the codes in the order 7, 9, 3. Renumbering must
      // ignore them and follow the codes, giving 3, 7, 9 the numbers 1, 2, 3.
      addRubro(t, table, 3, 9);
      addRubro(t, table, 7, 0, /*inactive=*/1);
      addRubro(t, table, 9, 4);
      const int codeCol = 0;
      onModal([&](QWidget* browse) {
        selectTab(browse, 1);
        click(browse, "InicializarOrdenLista");
        QCOMPARE(numbers(t, table), (QMap<int, int>{{3, 1}, {7, 2}, {9, 3}}));
        // The inactive 7 received a number but is still not shown.
        QCOMPARE(column(browse, codeCol), QStringList({"3", "9"}));
        // Up from 3: the hidden neighbour numbered 2 takes the 3.
        QTest::keyClick(browserOf(browse)->list(), Qt::Key_End);
        click(browse, "SubirOrdenLista");
        // Code 9 went from 3 to 2 and the hidden 7 from 2 to 3. The visible order 3, 9 is the same
        // as before, so this move can be seen only in the table.
        QCOMPARE(numbers(t, table), (QMap<int, int>{{3, 1}, {7, 3}, {9, 2}}));
        QCOMPARE(current(browse, codeCol), QString("9"));
        auto* box = find<QCheckBox>(browse, "SOLOACTIVOS");
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
        QCOMPARE(column(browse, codeCol), QStringList({"3", "9", "7"}));
        // Showing the inactive rows reloads the list, but the highlight stays on 9, and the next
        // move depends on that.
        QCOMPARE(current(browse, codeCol), QString("9"));
        click(browse, "SubirOrdenLista");
        // Now the neighbour is visible: 9 takes number 1 and 3 takes number 2, with the highlight
        // following the row that moved.
        QCOMPARE(numbers(t, table), (QMap<int, int>{{3, 2}, {7, 3}, {9, 1}}));
        QCOMPARE(column(browse, codeCol), QStringList({"9", "3", "7"}));
        QCOMPARE(current(browse, codeCol), QString("9"));
        // The first row up: nothing to swap with.
        click(browse, "SubirOrdenLista");
        QCOMPARE(numbers(t, table), (QMap<int, int>{{3, 2}, {7, 3}, {9, 1}}));
        QCOMPARE(current(browse, codeCol), QString("9"));
        click(browse, "CLOSE");
      });
      QVERIFY(Procedures::call(table == "Rubros" ? "ExaminarRubros" : "ExaminarSubRubros", t));
    }
  }

  void gapAndNoRow() {
    TestFolder folder;
    Thread t;
    addRubro(t, "Rubros", 1, 1);
    addRubro(t, "Rubros", 2, 2);
    // Number 5 after 2 leaves the gap that the move below runs into.
    addRubro(t, "Rubros", 3, 5);
    onModal([&](QWidget* browse) {
      selectTab(browse, 1);
      QTest::keyClick(browserOf(browse)->list(), Qt::Key_Down);
      QCOMPARE(current(browse, 0), QString("2"));
      click(browse, "BajarOrdenLista");
      // Moving rubro 2 down would give it number 3, which no row holds, so the numbers stay as
      // they were.
      QCOMPARE(numbers(t, "Rubros"), (QMap<int, int>{{1, 1}, {2, 2}, {3, 5}}));
      // Although nothing was written, the highlight has gone on to the next row.
      QCOMPARE(current(browse, 0), QString("3"));
      click(browse, "CLOSE");
    });
    QVERIFY(Procedures::call("ExaminarRubros", t));

    // Every row inactive: the list is empty, and the arrows leave alone whatever
    // row the buffer still holds.
    addRubro(t, "Rubros", 4, 6, /*inactive=*/1);
    for (int code : {1, 2, 3}) {
      TableManager& m = t.access(u"Rubros");
      QCOMPARE(m.Open(), TableResult::Ok);
      // The buffer is emptied and given the key alone; the fetch then loads the whole record, so
      // Update() changes just the flag and keeps the order number that is checked at the end.
      m.buffer().clear();
      m.buffer().set(u"Cod_Rubro", code);
      QCOMPARE(m.TryFetch(0), TableResult::Ok);
      m.buffer().set(u"Inactivo", 1);
      QCOMPARE(m.Update(), TableResult::Ok);
      m.Close();
    }
    // A tempting leftover: rubro 2 with its real number 2. If an arrow worked from the buffer
    // instead of a highlighted row, it would have a neighbour to swap with, and the numbers would
    // change.
    t.buffer(u"Rubros").set(u"Cod_Rubro", 2);
    t.buffer(u"Rubros").set(u"OrdenListaPrecios", 2);
    onModal([&](QWidget* browse) {
      selectTab(browse, 1);
      QCOMPARE(browserOf(browse)->rowCount(), 0);
      click(browse, "SubirOrdenLista");
      click(browse, "BajarOrdenLista");
      click(browse, "CLOSE");
    });
    QVERIFY(Procedures::call("ExaminarRubros", t));
    // The numbers of the first part are unchanged, along with the 6 of the row added since.
    QCOMPARE(numbers(t, "Rubros"), (QMap<int, int>{{1, 1}, {2, 2}, {3, 5}, {4, 6}}));
  }

  // The order spin box: 0 for a new rubro; a number past 65535 is refused with the
  // range message, the arrows stop at the ends.
  void orderOutOfRangeRefused() {
    TestFolder folder;
    Thread t;
    Messages msgs;
    onModal([&](QWidget* form) {
      QCOMPARE(form->windowTitle(), QString("Actualizando un registro de Rubros"));
      QCOMPARE(find<QPushButton>(form, "OK")->text(), QString("&Ok"));
      auto* spin = find<QSpinBox>(form, "RUB:OrdenListaPrecios");
      QCOMPARE(spin->value(), 0);
      // At the lower end the arrow does nothing and gives no message; the message is for typed
      // numbers.
      QTest::keyClick(spin, Qt::Key_Down);
      QCOMPARE(spin->value(), 0);
      QTest::keyClicks(find<QLineEdit>(form, "RUB:Descripcion"), "Lacteos");
      spin->setFocus();
      spin->selectAll();
      // The box lets the number be typed in full and refuses it when the focus leaves, bringing
      // the focus back.
      QTest::keyClicks(spin, "70000");
      QTest::keyClick(spin, Qt::Key_Tab);
      QCOMPARE(msgs.shown.size(), 1);
      QCOMPARE(msgs.shown.last(), QString("El valor de Orden en la Lista de Precios debe ser entre 0 y 65535."));
      QCOMPARE(form->focusWidget(), spin);
      // OK pressed with the focus still in the box (its mnemonic): refused the same way.
      spin->selectAll();
      QTest::keyClicks(spin, "70001");
      // click() presses the button without moving the focus, so the check made on leaving the box
      // does not run and OK has to refuse the number itself. A mouse click would not test this.
      find<QPushButton>(form, "OK")->click();
      QVERIFY(form->isVisible());
      QCOMPARE(msgs.shown.size(), 2);
      spin->selectAll();
      QTest::keyClicks(spin, "65535");
      // 65535 is the largest number accepted, and the arrow stops there instead of going round to
      // 0.
      QTest::keyClick(spin, Qt::Key_Up);
      QCOMPARE(spin->value(), 65535);
      find<QPushButton>(form, "OK")->click();
    });
    // The form is called directly, without a browse, so the test has to state the request to add a
    // record.
    t.ThreadRequest = RequestInsert;
    QVERIFY(Procedures::call("FormularioRubros", t));
    QCOMPARE(t.ThreadResponse, int(ResponseCompleted));
    // Still the two refusals: neither the arrows at the ends nor the final OK added a message.
    QCOMPARE(msgs.shown.size(), 2);
    QCOMPARE(valueOf(t, "Rubros", 1, u"OrdenListaPrecios"), 65535);
  }

  // Presentations are edited from the list's keys too, and the form's caption
  // follows the request.
  void presentacionesKeysAndCaption() {
    TestFolder folder;
    Thread t;
    onModal([&](QWidget* browse) {
      QCOMPARE(browse->windowTitle(), QString("Examinando el archivo de  Unidades Comerciales"));
      onModal([&](QWidget* form) {
        QCOMPARE(form->windowTitle(), QString("Agregando Registro"));
        QTest::keyClicks(find<QLineEdit>(form, "PRS:Descripcion"), "Caja x 12");
        click(form, "OK");
      });
      // The Insert key opens the same form as the button would, so its answer is armed above.
      QTest::keyClick(browserOf(browse)->list(), Qt::Key_Insert);
      QCOMPARE(column(browse, 1), QStringList({"Caja x 12"}));
      onModal([&](QWidget* form) {
        QCOMPARE(form->windowTitle(), QString("Modificando Registro"));
        click(form, "CANCEL");
      });
      // Ctrl+Enter opens the highlighted row for changing. The row just added is the only one, so
      // no move is needed, and the form is cancelled because only its caption matters here.
      QTest::keyClick(browserOf(browse)->list(), Qt::Key_Return, Qt::ControlModifier);
      click(browse, "CLOSE");
    });
    QVERIFY(Procedures::call("ExaminarPresentaciones", t));
  }
};

// Supplies main() with the application object that widgets need. The generated .moc is included
// after it because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(ClasificacionesTest)
#include "Clasificaciones_test.moc"
