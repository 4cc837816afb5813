/*
 * Drives the VAT category browse and its form with clicks and keys, then checks both the cells
 * shown and the values stored. Each test seeds the categories with AltaCategoriasIVA(), arms
 * onModal() with the steps for the window and then calls the procedure, which returns once the
 * window is closed. Forms opened from the browse are answered by nested onModal() calls, which
 * must likewise come before the click that opens them. filas() takes a picture of the list by
 * description, and valueOf() and rowCount() read the table afterwards.
 */
#include "ClasificacionesSupport.h"
#include "app/InicializaVariablesGlobales.h"
#include "catalogue/ExaminarCategIVA.h"
#include "support/TestFolder.h"

using namespace talomir;
using namespace cls;

namespace {

// Positions in BrowseRow::cells, so they must follow the order of the browse's columns.
enum { ColCodigo = 0, ColDescripcion = 1, ColD = 2, ColA = 3, ColAlicuota = 4 };

// The list row of a category: its cells as the browse shows them.
struct Fila {
  int d = 0, a = 0;
  long colour = 0;
  QString alicuota;
};

// Reads every row, not just the loaded page. The description is the key, so two rows with the same
// one would count once. Any end other than Step::End would leave a partial map, hence the abort.
QMap<QString, Fila> filas(QWidget* browse) {
  QMap<QString, Fila> out;
  if (browserOf(browse)->forEachRow([&](const BrowseRow& r) {
    out[r.cells[ColDescripcion].text] =
        Fila{r.cells[ColD].icon, r.cells[ColA].icon, r.cells[ColDescripcion].colours[TextColour],
             r.cells[ColAlicuota].text.trimmed()};
    return true;
  }) != Step::End) qFatal("the list could not be read whole");
  return out;
}

// Typing in the list moves the highlight to the row that begins with the text; the comparison
// makes sure that it is exactly the row wanted.
void locate(QWidget* browse, const QString& text) {
  QTest::keyClicks(browserOf(browse)->list(), text);
  QCOMPARE(current(browse, ColDescripcion), text);
}

}  // namespace

class CategIVATest : public QObject {
  Q_OBJECT

 private slots:
  // The seeded rows: article rates ticked in "A" and in their colour, customer
  // categories in the other; "D" for the two that show VAT apart.
  void seededRows() {
    TestFolder folder;
    QVERIFY(AltaCategoriasIVA());
    Thread t;
    onModal([&](QWidget* browse) {
      QCOMPARE(browse->windowTitle(), QString("Examinando el archivo de Cat. de I.V.A."));
      QMap<QString, Fila> f = filas(browse);
      // Three article rates and five customer categories.
      QCOMPARE(f.size(), 8);
      for (const char* rate : {"21%", "10.5%", "27%"}) {
        // In the tick columns icon 2 is ticked and icon 1 is not.
        QCOMPARE(f[rate].a, 2);
        QCOMPARE(f[rate].colour, ExaminarCategIVA::ColourArticulo);
      }
      for (const char* cat : {"Consumidor Final", "Responsable Inscripto", "Responsable No Inscripto",
                              "Responsable Monotributo", "Responsable Exento"}) {
        QCOMPARE(f[cat].a, 1);
        QCOMPARE(f[cat].colour, ExaminarCategIVA::ColourCliente);
        // True for "Responsable Inscripto" and "Responsable No Inscripto"; Monotributo and Exento
        // lack the second word, Consumidor Final the first.
        bool discrimina = QString(cat).startsWith("Responsable") && QString(cat).contains("Inscripto");
        QCOMPARE(f[cat].d, discrimina ? 2 : 1);
      }
      QCOMPARE(f["10.5%"].alicuota, QString("10.50"));
      click(browse, "CLOSE");
    });
    QVERIFY(Procedures::call("ExaminarCategIVA", t));
  }

  // Categories holding 0 in one or both rates stay editable: OK stores the change.
  void zeroRatesEditable() {
    TestFolder folder;
    QVERIFY(AltaCategoriasIVA());
    Thread t;
    Messages msgs;
    onModal([&](QWidget* browse) {
      for (const char* cat : {"Responsable Exento", "Consumidor Final"}) {
        locate(browse, cat);
        onModal([&](QWidget* form) {
          QCOMPARE(form->windowTitle(), QString("Actualizando un registro de Categoría de IVA"));
          QCOMPARE(find<QLineEdit>(form, "IVA:ALICUOTA2")->text(), QString("%0.00"));
          // The click goes near the left edge, on the box itself, since the centre of a wide check
          // box can lie beyond its text.
          QTest::mouseClick(find<QCheckBox>(form, "IVA:DiscriminaIVA"), Qt::LeftButton, {}, QPoint(5, 5));
          click(form, "OK");
        });
        click(browse, "CHANGE");
        // Both categories start without the tick, so a 2 proves that OK stored the change.
        QCOMPARE(filas(browse)[cat].d, 2);
        QTest::keyClick(browserOf(browse)->list(), Qt::Key_Home);
      }
      click(browse, "CLOSE");
    });
    QVERIFY(Procedures::call("ExaminarCategIVA", t));
    QVERIFY2(msgs.shown.isEmpty(), qPrintable(msgs.shown.join('\n')));
  }

  // A new category is an article rate; its description is required, its rates lie
  // between 0 and 99.99 (0 accepted), and Esc only moves to "&OK".
  void insertChecksRates() {
    TestFolder folder;
    QVERIFY(AltaCategoriasIVA());
    Thread t;
    Messages msgs;
    onModal([&](QWidget* browse) {
      onModal([&](QWidget* form) {
        // The code after the eight seeded ones, filled in by the form.
        QCOMPARE(find<QLineEdit>(form, "IVA:Cod_Iva")->text(), QString("9"));
        auto* desc = find<QLineEdit>(form, "IVA:Descripcion");
        desc->setFocus();
        QTest::keyClick(desc, Qt::Key_Escape);
        QVERIFY(form->isVisible());
        QCOMPARE(form->focusWidget(), find<QPushButton>(form, "OK"));
        // The description is still empty: OK is refused with one message and the focus goes back
        // to the field.
        click(form, "OK");
        QCOMPARE(msgs.shown.size(), 1);
        QCOMPARE(form->focusWidget(), desc);
        QTest::keyClicks(desc, "5%");
        auto* rate = find<QLineEdit>(form, "IVA:Alicuota1");
        // One value above the range and one below. Leaving the field with Tab runs the check,
        // which returns the focus, so the count reaches three with the earlier message.
        for (const char* bad : {"150", "-1"}) {
          rate->setFocus();
          rate->selectAll();
          QTest::keyClicks(rate, bad);
          QTest::keyClick(rate, Qt::Key_Tab);
          QCOMPARE(msgs.shown.last(), QString("El valor de Alícuota debe ser entre 0.00 y 99.99."));
          QCOMPARE(form->focusWidget(), rate);
        }
        QCOMPARE(msgs.shown.size(), 3);
        rate->selectAll();
        QTest::keyClicks(rate, "5");
        auto* second = find<QLineEdit>(form, "IVA:ALICUOTA2");
        second->setFocus();
        second->selectAll();
        QTest::keyClicks(second, "0");
        click(form, "OK");
      });
      click(browse, "INSERT");
      Fila f = filas(browse)["5%"];
      QCOMPARE(f.a, 2);
      QCOMPARE(f.alicuota, QString("5.00"));
      click(browse, "CLOSE");
    });
    QVERIFY(Procedures::call("ExaminarCategIVA", t));
    // Still three: the rates 5 and 0 were accepted without a message.
    QCOMPARE(msgs.shown.size(), 3);
    // The test never ticked this; a new category gets it from the form.
    QCOMPARE(valueOf(t, "CategIVA", 9, u"SoloArticulos"), 1);
    QCOMPARE(valueOf(t, "CategIVA", 9, u"ALICUOTA2"), 0);
  }

  // A category that an article uses is not deleted; a lookup closed keeps the caller's row.
  void deleteRefusedAndLookupClosed() {
    TestFolder folder;
    QVERIFY(AltaCategoriasIVA());
    Thread t;
    Messages msgs;
    addRow(t, "Articulos", [](Record& r) {
      r.set(u"Cod_Articulo", 1);
      r.set(u"Descripcion", "Uno");
      r.set(u"Cod_Iva", 6);  // "21%"
    });
    onModal([&](QWidget* browse) {
      locate(browse, "21%");
      onModal([&](QWidget* form) {
        // In a delete form OK attempts the deletion. It is refused and the form stays open, so it
        // has to be cancelled before the browse can go on.
        click(form, "OK");
        QCOMPARE(msgs.captions.last(), QString("Error de Integridad Referencial (Borrado)"));
        click(form, "CANCEL");
      });
      click(browse, "DELETE");
      click(browse, "CLOSE");
    });
    QVERIFY(Procedures::call("ExaminarCategIVA", t));
    QCOMPARE(rowCount(t, "CategIVA"), 8);

    // The caller's row. The End key then moves the highlight to another one, so finding 3
    // afterwards shows that closing the lookup did not leave the browsed row in the buffer.
    t.buffer(u"CategIVA").set(u"Cod_Iva", 3);
    onModal([&](QWidget* browse) {
      QVERIFY(find<QPushButton>(browse, "SELECT")->isVisible());
      QTest::keyClick(browserOf(browse)->list(), Qt::Key_End);
      click(browse, "CLOSE");
    });
    // Set before the call, because the request is what makes the browse show its SELECT button.
    t.ThreadRequest = RequestSelect;
    QVERIFY(Procedures::call("ExaminarCategIVA", t));
    QCOMPARE(t.ThreadResponse, int(ResponseCancelled));
    QCOMPARE(t.buffer(u"CategIVA").i(u"Cod_Iva"), 3);
  }
};

QTEST_MAIN(CategIVATest)
#include "CategIVA_test.moc"
