/*
 * Drives the stock concepts browse and its form through real clicks, then reads the table back to
 * check what was stored. Handlers for modal windows are queued with onModal before the call or
 * click that opens the window, because that call returns only once the window has closed. Each
 * test builds its own Folder, whose table starts with nine concepts, and the row counts expected
 * at the end rest on that.
 */
#include <QCheckBox>
#include <QSpinBox>

#include "StockFixtures.h"
#include "stock/ExaminarConceptosMovStock.h"

using namespace talomir;
using namespace sfx;

class ConceptosMovStockTest : public QObject {
  Q_OBJECT

 private slots:
  // A level-5 user creates a concept: an entry ("E") of the adjustments kind at
  // level 5, the level not editable; level 9 may change it.
  void nuevoConceptoYNivel() {
    for (int nivel : {5, 9}) {
      Folder f(nivel);
      Shown shown;
      onModal([&](QWidget* browse) {
        onModal([&](QWidget* form) {
          auto* spin = find<QSpinBox>(form, "CMS:NIVELACCESO");
          QCOMPARE(spin->isEnabled(), nivel == 9);
          QCOMPARE(spin->value(), 5);
          // 8 differs from the default 5, so the stored level shows that the edit was saved.
          if (nivel == 9) spin->setValue(8);
          type(form, "CMS:Descripcion", "Ajuste por Inventario");
          click(form, "OK");
        });
        click(browse, "INSERT");
        // The insert leaves the new concept highlighted, so its cells can be read without
        // searching.
        const BrowseRow* r = static_cast<BrowseWindow*>(browse)->browser()->currentRow();
        QVERIFY(r);
        QCOMPARE(r->cells[1].text.trimmed(), QString("E"));
        QCOMPARE(r->cells[2].text.trimmed(), QString("Ajuste por Inventario"));
        click(browse, "CLOSE");
      });
      QVERIFY(Procedures::call("ExaminarConceptosMovStock", *f.t));
      auto cs = rows("ConceptosMovStock");
      QCOMPARE(cs.size(), size_t(10));
      // Index 9 is the tenth row, the one just added after the nine seeded.
      QCOMPARE(cs[9].s(u"TipoConcepto"), QString("E"));
      QCOMPARE(cs[9].s(u"APLICACIONCONCEPTO"), QString("A"));
      QCOMPARE(cs[9].i(u"NIVELACCESO"), nivel == 9 ? 8 : 5);
      QVERIFY(shown.texts.isEmpty());
    }
  }

  // A concept used by a delivery note cannot be deleted; an unused one can.
  void borrarConceptoEnUso() {
    Folder f(5);
    Shown shown;
    {
      Thread v;
      seed::addNote(v, 1, 7, 7);  // "Ajuste de Stock (+)", first by description
    }
    onModal([&](QWidget* browse) {
      auto* b = static_cast<ExaminarConceptosMovStock*>(browse);
      b->browser()->home();
      // Makes sure the delete below hits the concept the note uses.
      QCOMPARE(b->browser()->currentRow()->row.primary.i(u"Cod_Concepto"), 7);
      shown.answers = {Button::Yes};
      click(browse, "DELETE");
      // Message 0 is the confirmation answered Yes; the refusal follows as message 1.
      QCOMPARE(shown.captions.value(1), QString("Error de Integridad Referencial (Borrado)"));
      QVERIFY(shown.texts.value(1).contains("RemiMStk.tps"));
      b->browser()->end();  // "Ingreso por Nota de Credito (Devolucion)": unused
      const long long code = b->browser()->currentRow()->row.primary.i(u"Cod_Concepto");
      QVERIFY(code != 7);
      shown.answers = {Button::Yes};
      click(browse, "DELETE");
      click(browse, "CLOSE");
    });
    QVERIFY(Procedures::call("ExaminarConceptosMovStock", *f.t));
    // Nine less the unused one: the refused delete removed nothing.
    QCOMPARE(rows("ConceptosMovStock").size(), size_t(8));
  }

  // An inactive concept leaves the lookup while "Solo Conceptos Activos" is
  // ticked and comes back when it is cleared.
  void soloConceptosActivos() {
    Folder f;
    {
      Thread v;
      TableManager& c = v.access(u"ConceptosMovStock");
      QCOMPARE(c.Open(), TableResult::Ok);
      c.buffer().set(u"Cod_Concepto", 1);
      // Loads the whole row first, so that Update changes only Inactivo.
      QCOMPARE(c.TryFetch(0), TableResult::Ok);
      c.buffer().set(u"Inactivo", 1);
      QCOMPARE(c.Update(), TableResult::Ok);
      c.Close();
    }
    auto codigos = [](BrowseWindow* b) {
      QList<long long> out;
      // Returning true moves on to the next row. A partial list could make the "not contained"
      // check pass wrongly, hence the abort.
      if (b->browser()->forEachRow([&](const BrowseRow& r) {
        out << r.row.primary.i(u"Cod_Concepto");
        return true;
      }) != Step::End) qFatal("the list could not be read whole");
      return out;
    };
    onModal([&](QWidget* browse) {
      auto* b = static_cast<BrowseWindow*>(browse);
      QVERIFY(find<QPushButton>(browse, "SELECT")->isVisible());
      QVERIFY(!codigos(b).contains(1));
      auto* box = find<QCheckBox>(browse, "SOLOACTIVOS");
      // Clicks near the left edge, on the box itself; the centre of a wide check box can miss its
      // clickable part.
      QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
      QVERIFY(codigos(b).contains(1));
      click(browse, "CLOSE");
    });
    f.t->ThreadRequest = RequestSelect;
    QVERIFY(Procedures::call("ExaminarConceptosMovStock", *f.t));
    // Closing without choosing a row answers the select request as cancelled.
    QCOMPARE(f.t->ThreadResponse, int(ResponseCancelled));
  }
};

QTEST_MAIN(ConceptosMovStockTest)
#include "ConceptosMovStock_test.moc"
