/*
 * Works the stock note browse and form through clicks and keystrokes, then reads the stored tables
 * back to check that notes, lines, movements and article stock agree. Handlers for modal windows
 * are registered before the action that opens them and nest as the windows do, so their code runs
 * while the outer call is still waiting. Values needed afterwards are copied into locals of the
 * test. In the figures below concept 2 adds to stock and concept 3 takes from it.
 */
#include <QGroupBox>
#include <QLabel>
#include <QTableWidget>

#include "StockFixtures.h"
#include "app/Principal.h"
#include "platform/runtime/StdDate.h"
#include "stock/ExaminarRemitosMovStock.h"
#include "stock/FormularioRemitoMovStock.h"
#include "support/FixedClock.h"

using namespace talomir;
using namespace sfx;

namespace {

// Columns the tests rely on: 0 holds the article code, 1 its description, 2 the quantity.
QTableWidget* lineas(QWidget* nota) { return find<QTableWidget>(nota, "BrowseDetalle"); }

// Highlights the line of `articulo` in the note form's list.
void elegirLinea(QWidget* nota, int articulo) {
  QTableWidget* l = lineas(nota);
  // The first match wins, so with several lines of one article only the topmost can be picked
  // here.
  for (int i = 0; i < l->rowCount(); ++i)
    if (l->item(i, 0)->text().trimmed() == QString::number(articulo)) {
      // The click goes to the viewport because visualItemRect answers in viewport coordinates;
      // sent to the table itself it would be off by the headers and frame.
      QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(l->item(i, 1)).center());
      return;
    }
  QFAIL("line not in the list");
}

// Gives null unless there is exactly one record. The pointer leads into the caller's vector, so
// that vector has to stay alive and unchanged while it is used.
const Record* unico(const std::vector<Record>& rs) { return rs.size() == 1 ? &rs[0] : nullptr; }

}  // namespace

// QtTest runs each private slot as a separate test. The class has no data members, so every slot
// builds its own tables and windows and can be run alone.
class RemitoMovStockTest : public QObject {
  Q_OBJECT

 private slots:

  // The road of a line, from the browse: a note of concept 2 with 10 units of an
  // article costing 2.500; a note of concept 3 with 4 units; that line changed to
  // 3 units after the cost went to 3.000; then deleted.
  void caminoDeUnaLinea() {
    talomir::testing::FixedClock clock(QDateTime(QDate(2026, 3, 7), QTime(10, 30)));  // one day throughout
    Folder f;
    // Gathers the captions and texts of the message boxes and supplies their answers; texts still
    // empty at the end means that no box appeared.
    Shown shown;
    // Copied out of the form while it is open, since they are compared with the stored rows after
    // its window has closed.
    long long remito1 = 0, fecha = 0, hora = 0;
    onModal([&](QWidget* browse) {
      onModal([&](QWidget* nota) {
        QCOMPARE(find<QLineEdit>(nota, "RMS:Cod_RemitoMovStk")->text().trimmed(), QString("1"));
        QCOMPARE(find<QLabel>(nota, "USU:Nombre_Usuario")->text(), QString("Ana Perez"));
        QVERIFY(!find<QGroupBox>(nota, "Detalle")->isEnabled());  // no concept yet
        type(nota, "RMS:COD_CONCEPTO", "2");
        QCOMPARE(find<QLabel>(nota, "CMS:Descripcion")->text(), QString("Ingreso por Compras"));
        QCOMPARE(find<QLabel>(nota, "CMS:TipoConcepto")->text(), QString("E"));
        QVERIFY(find<QGroupBox>(nota, "Detalle")->isEnabled());
        // Choosing a concept opens the lines but does not yet close the header; it takes the first
        // line to do that.
        QVERIFY(find<QGroupBox>(nota, "Encabezado")->isEnabled());
        agregarLinea(nota, 1, "10");
        QCOMPARE(lineas(nota)->rowCount(), 1);
        QCOMPARE(lineas(nota)->item(0, 1)->text(), QString("Tornillo"));
        QVERIFY(!find<QGroupBox>(nota, "Encabezado")->isEnabled());  // frozen by its line
        const Record& rms = static_cast<FormularioRemitoMovStock*>(nota)->record();
        remito1 = rms.i(u"Cod_RemitoMovStk");
        fecha = rms.i(u"Fecha");
        hora = rms.i(u"Hora");
        click(nota, "OK");
      });
      click(browse, "INSERT");
      onModal([&](QWidget* nota) {
        type(nota, "RMS:COD_CONCEPTO", "3");
        agregarLinea(nota, 1, "4");
        click(nota, "OK");
      });
      click(browse, "INSERT");
      QCOMPARE(rows("RemitosMovStock").size(), size_t(2));
      click(browse, "CLOSE");
    });
    QVERIFY(Procedures::call("ExaminarRemitosMovStock", *f.t));
    QVERIFY(shown.texts.isEmpty());

    QCOMPARE(remito1, 1);
    QCOMPARE(fecha, (long long)todayStd());
    auto notas = rows("RemitosMovStock");
    QCOMPARE(notas.size(), size_t(2));
    QCOMPARE(notas[0].i(u"EncabezadoCerrado"), 1);
    QCOMPARE(notas[0].i(u"COD_USUARIO"), 7);
    auto lineasGuardadas = rows("DetalleRemitoMovStock");
    auto movs = rows("MovimientosStock");
    QCOMPARE(lineasGuardadas.size(), size_t(2));
    QCOMPARE(movs.size(), size_t(2));
    const Record& l1 = lineasGuardadas[0];
    const Record& m1 = movs[0];
    QCOMPARE(l1.d(u"PRECIOCOSTO"), dec("2.500"));
    // 10 units at 2.500 make 25.00.
    QCOMPARE(l1.d(u"COSTOTOTAL"), dec("25.00"));
    // This code ties a line to its movement. The later steps depend on it: a change keeps the same
    // movement, a delete removes it.
    QCOMPARE(l1.i(u"COD_MOVSTOCK"), m1.i(u"COD_MOVSTOCK"));
    QCOMPARE(m1.d(u"CANTIDAD_UN"), dec("10"));
    QCOMPARE(m1.i(u"FECHA"), fecha);
    QCOMPARE(m1.i(u"HORA"), hora);
    QCOMPARE(m1.i(u"COD_CONCEPTO"), 2);
    QCOMPARE(m1.i(u"COD_USUARIO"), 7);
    QCOMPARE(m1.i(u"COD_REMITOMOVSTK"), remito1);
    QCOMPARE(m1.i(u"DISABLE"), 1);
    QCOMPARE(m1.d(u"PRECIOCOSTO"), dec("2.500"));
    QCOMPARE(m1.i(u"COD_ARTICULO"), 1);
    QCOMPARE(movs[1].i(u"COD_REMITOMOVSTK"), 2);
    // 10 units in under concept 2, less 4 out under concept 3, leave 6.
    QCOMPARE(stock(1), dec("6.00"));
    // Kept to prove that the change below edits this movement in place instead of replacing it
    // with another one.
    const long long mov2 = movs[1].i(u"COD_MOVSTOCK");

    // The cost changes; the line of note 2 goes to 3 units.
    f.costo(1, "3.000");
    onModal([&](QWidget* browse) {
      // The browse is sent to its last row, note 2, whose line is the one to change.
      static_cast<BrowseWindow*>(browse)->browser()->end();
      onModal([&](QWidget* nota) {
        // The freeze survives closing the form: a stored note with a line reopens with its header
        // still disabled.
        QVERIFY(!find<QGroupBox>(nota, "Encabezado")->isEnabled());
        elegirLinea(nota, 1);
        onModal([&](QWidget* linea) {
          type(linea, "DRM:CANTIDAD_UN", "3");
          click(linea, "OK");
        });
        click(nota, "CHANGE");
        QCOMPARE(lineas(nota)->item(0, 2)->text().trimmed(), QString("3.00"));
        click(nota, "OK");
      });
      click(browse, "CHANGE");
      click(browse, "CLOSE");
    });
    QVERIFY(Procedures::call("ExaminarRemitosMovStock", *f.t));
    movs = rows("MovimientosStock");
    QCOMPARE(movs.size(), size_t(2));
    QCOMPARE(movs[1].i(u"COD_MOVSTOCK"), mov2);
    QCOMPARE(movs[1].d(u"CANTIDAD_UN"), dec("3"));
    // The two costs part here on purpose of the check: the movement keeps the 2.500 it was made
    // with, while its line is revalued at the current 3.000, so 3 units total 9.00.
    QCOMPARE(movs[1].d(u"PRECIOCOSTO"), dec("2.500"));
    lineasGuardadas = rows("DetalleRemitoMovStock");
    QCOMPARE(lineasGuardadas[1].d(u"PRECIOCOSTO"), dec("3.000"));
    QCOMPARE(lineasGuardadas[1].d(u"COSTOTOTAL"), dec("9.00"));
    // The changed movement replaces the old quantity and is not added to it: 10 - 3 = 7, not 10 -
    // 4 - 3 = 3.
    QCOMPARE(stock(1), dec("7.00"));

    // Deleting that line deletes its movement; the header opens again.
    onModal([&](QWidget* browse) {
      static_cast<BrowseWindow*>(browse)->browser()->end();
      onModal([&](QWidget* nota) {
        elegirLinea(nota, 1);
        onModal([&](QWidget* linea) {
          // Opened for a delete, the line form shows its notice and locks the quantity; OK is then
          // the confirmation.
          QVERIFY(find<QLabel>(linea, "AvisoBorrado")->isVisible());
          QVERIFY(!find<QLineEdit>(linea, "DRM:CANTIDAD_UN")->isEnabled());
          click(linea, "OK");
        });
        click(nota, "DELETE");
        QCOMPARE(lineas(nota)->rowCount(), 0);
        QVERIFY(find<QGroupBox>(nota, "Encabezado")->isEnabled());
        click(nota, "OK");
      });
      click(browse, "CHANGE");
      click(browse, "CLOSE");
    });
    QVERIFY(Procedures::call("ExaminarRemitosMovStock", *f.t));
    movs = rows("MovimientosStock");
    QCOMPARE(movs.size(), size_t(1));
    // The movement left is the one of note 1, which is why the stock returns to its full 10 units.
    QVERIFY(unico(movs)->i(u"COD_MOVSTOCK") != mov2);
    QCOMPARE(rows("DetalleRemitoMovStock").size(), size_t(1));
    QCOMPARE(stock(1), dec("10.00"));
    QCOMPARE(rows("RemitosMovStock")[1].i(u"EncabezadoCerrado"), 0);
    QVERIFY(shown.texts.isEmpty());
  }

  // A line moved from one article to another (chosen in the article lookup): the
  // movement follows it and both articles' stock is recomputed.
  void lineaDeUnArticuloAOtro() {
    Folder f;
    Shown shown;
    onModal([&](QWidget* nota) {
      type(nota, "RMS:COD_CONCEPTO", "2");
      agregarLinea(nota, 1, "5");
      // The stock has moved while the note is still open, so the movement is written when the line
      // is accepted and does not wait for the note's OK.
      QCOMPARE(stock(1), dec("5.00"));
      elegirLinea(nota, 1);
      onModal([&](QWidget* linea) {
        onModal([&](QWidget* articulos) {  // 99 names no article: the lookup opens
          // The last row of the lookup is article 2, the code expected back in the entry.
          static_cast<BrowseWindow*>(articulos)->browser()->end();
          click(articulos, "SELECT");
        });
        type(linea, "DRM:COD_ARTICULO", "99");
        QCOMPARE(find<QLineEdit>(linea, "DRM:COD_ARTICULO")->text().trimmed(), QString("2"));
        QCOMPARE(find<QLabel>(linea, "ART:Descripcion")->text(), QString("Arandela"));
        click(linea, "OK");
      });
      click(nota, "CHANGE");
      QCOMPARE(lineas(nota)->item(0, 1)->text(), QString("Arandela"));
      click(nota, "OK");
    });
    // Called without the browse, the form learns what to do from ThreadRequest and leaves its
    // outcome in ThreadResponse. The request has to be set before the call.
    f.t->ThreadRequest = RequestInsert;
    QVERIFY(Procedures::call("FormularioRemitoMovStock", *f.t));
    QCOMPARE(f.t->ThreadResponse, int(ResponseCompleted));
    auto movs = rows("MovimientosStock");
    QCOMPARE(movs.size(), size_t(1));
    QCOMPARE(movs[0].i(u"COD_ARTICULO"), 2);
    QCOMPARE(movs[0].d(u"PRECIOCOSTO"), dec("1.000"));  // valued at the new article's cost
    // The 5 units leave article 1 (5 - 5 = 0) and count for article 2 (0 + 5 = 5). Recomputing
    // only the new article would leave 5 units on the old one.
    QCOMPARE(stock(1), dec("0.00"));
    QCOMPARE(stock(2), dec("5.00"));
  }

  // A note holds 231 lines: the 231st hides "&Agregar", a delete brings it back.
  void limiteDeLineas() {
    talomir::testing::FixedClock clock(QDateTime(QDate(2026, 3, 7), QTime(10, 30)));  // one day throughout
    Folder f;
    Shown shown;
    {
      // Note 1 with 230 lines already stored.
      Thread v;
      seed::addNote(v, 1, 7, 7, [](Record& r) {
        r.set(u"Fecha", (long long)todayStd());
        r.set(u"EncabezadoCerrado", 1);
      });
      TableManager& d = v.access(u"DetalleRemitoMovStock");
      QCOMPARE(d.Open(), TableResult::Ok);  // once for all the lines
      // The stored lines are of article 2 and the one typed later is of article 1, so
      // elegirLinea(nota, 1) can only find the new line.
      for (int i = 0; i < 230; ++i)
        seed::addRow(v, "DetalleRemitoMovStock", [](Record& r) {
          r.set(u"Cod_RemitoMovStk", 1);
          r.set(u"COD_ARTICULO", 2);
          r.set(u"COD_CONCEPTO", 7);
          r.set(u"CANTIDAD_UN", dec("1"));
        });
      d.Close();
    }
    TableManager& r = f.t->access(u"RemitosMovStock");
    QCOMPARE(r.Open(), TableResult::Ok);
    // With no browse to choose the note, the test brings it into the buffer itself: the key field
    // is set first, then the record is fetched through key 0. The form is then called on the same
    // thread with RequestChange.
    r.buffer().set(u"Cod_RemitoMovStk", 1);
    QCOMPARE(r.TryFetch(0), TableResult::Ok);
    onModal([&](QWidget* nota) {
      auto* form = static_cast<FormularioRemitoMovStock*>(nota);
      QCOMPARE(form->lineasRemito(), 230);
      QVERIFY(find<QPushButton>(nota, "INSERT")->isVisible());
      agregarLinea(nota, 1, "1");
      QCOMPARE(form->lineasRemito(), 231);
      QVERIFY(!find<QPushButton>(nota, "INSERT")->isVisible());
      QVERIFY(!find<QPushButton>(nota, "INSERT")->isEnabled());
      // At the limit only adding is closed; existing lines can still be changed.
      QVERIFY(find<QPushButton>(nota, "CHANGE")->isEnabled());
      elegirLinea(nota, 1);
      onModal([&](QWidget* linea) { click(linea, "OK"); });
      click(nota, "DELETE");
      QCOMPARE(form->lineasRemito(), 230);
      QVERIFY(find<QPushButton>(nota, "INSERT")->isVisible());
      QVERIFY(find<QPushButton>(nota, "INSERT")->isEnabled());
      click(nota, "OK");
    });
    f.t->ThreadRequest = RequestChange;
    QVERIFY(Procedures::call("FormularioRemitoMovStock", *f.t));
    r.Close();
    // The line of article 1 was added and deleted again, so its unit no longer counts.
    QCOMPARE(stock(1), dec("0.00"));
    QVERIFY(shown.texts.isEmpty());
  }

  // A new note whose line is stored cannot be cancelled away: message 33 naming
  // the lines file, the form stays with the focus on its first field (the
  // header is frozen). Once the line is deleted, the note goes.
  void cancelarRemitoConLineas() {
    Folder f;
    Shown shown;
    bool abierta = false;
    onModal([&](QWidget* nota) {
      type(nota, "RMS:COD_CONCEPTO", "2");
      agregarLinea(nota, 1, "10");
      // The answer has to be ready before the click, because the question appears while the click
      // is being handled. No to "Guardar Registro" asks to drop the note, and the stored line then
      // makes that fail with the second box.
      shown.answers = {Button::No};
      click(nota, "CANCEL");
      QCOMPARE(shown.captions.value(0), QString("Guardar Registro"));
      QCOMPARE(shown.captions.value(1), QString("Error de Integridad Referencial (Borrado)"));
      // The message gives the name of the file on disk, not the table name used by rows().
      QVERIFY(shown.texts.value(1).contains("DetRMstk.tps"));
      abierta = nota->isVisible();
      QVERIFY(nota->focusWidget());
      QCOMPARE(nota->focusWidget()->objectName(), QString("BrowseDetalle"));  // the date is frozen
      // The refused cancel has undone nothing: the line is still stored and its 10 units still
      // count.
      QCOMPARE(rows("DetalleRemitoMovStock").size(), size_t(1));
      QCOMPARE(stock(1), dec("10.00"));
      elegirLinea(nota, 1);
      onModal([&](QWidget* linea) { click(linea, "OK"); });
      click(nota, "DELETE");
      // A fresh answer for the second attempt. With the line gone nothing refers to the note any
      // more, so the same No now closes the form.
      shown.answers = {Button::No};
      click(nota, "CANCEL");
    });
    f.t->ThreadRequest = RequestInsert;
    QVERIFY(Procedures::call("FormularioRemitoMovStock", *f.t));
    QVERIFY(abierta);
    QCOMPARE(f.t->ThreadResponse, int(ResponseCancelled));
    // The cancelled insert leaves neither note nor movement behind, and the stock is back to 10 -
    // 10 = 0.
    QCOMPARE(rows("RemitosMovStock").size(), size_t(0));
    QCOMPARE(rows("MovimientosStock").size(), size_t(0));
    QCOMPARE(stock(1), dec("0.00"));
  }

  // A new note dated otherwise than today warns when the date is accepted and at
  // OK, and is stored with that date.
  void fechaDistintaDeHoy() {
    talomir::testing::FixedClock clock(QDateTime(QDate(2026, 3, 7), QTime(10, 30)));
    Folder f;
    Shown shown;
    const long long ayer = toStdDate(QDate(2026, 3, 6));
    onModal([&](QWidget* nota) {
      type(nota, "RMS:Fecha", "06/03/26");
      QCOMPARE(shown.captions.value(0), QString("Control de Fecha del Remito"));
      // The tolerance in the text is 0 days, so a single day is enough to warn: 6 March against
      // the clock's 7 March.
      QCOMPARE(shown.texts.value(0),
               QString("La Fecha del Remito difiere en mas de|0 dias de la fecha actual.||Verifiquela!!"));
      // A concept is enough to accept the note; it is stored here without any line.
      type(nota, "RMS:COD_CONCEPTO", "7");
      click(nota, "OK");
    });
    f.t->ThreadRequest = RequestInsert;
    QVERIFY(Procedures::call("FormularioRemitoMovStock", *f.t));
    QCOMPARE(shown.captions.count("Control de Fecha del Remito"), 2);
    auto notas = rows("RemitosMovStock");
    QCOMPARE(notas.size(), size_t(1));
    // The warning does not correct the date: what was typed is kept, not the clock's day.
    QCOMPARE(notas[0].i(u"Fecha"), ayer);
  }

  // A clerk of level 1 works a note from the frame under a concept of level 5 (as
  // every seeded one is): the concept is taken, lines are added, changed and
  // deleted, and the stock follows. The concept's level restricts nobody.
  void nivelDelConceptoNoRestringe() {
    Folder f(1);
    Marco m;
    Shown shown;
    m.entrar();
    // Confirms that entering through the frame gave the low level; the rest of the test means
    // nothing if the user ranks above the concept.
    QCOMPARE(Globals::instance().NIVEL_ACCESO_USUARIO, 1);
    // The other half of the premise: every concept must stand above level 1, or acceptance would
    // prove nothing.
    for (auto& c : rows("ConceptosMovStock")) QCOMPARE(c.i(u"NIVELACCESO"), 5);
    // Opened from the frame, the browse is not run inside a Procedures::call, so its pointer comes
    // back at once and INSERT is clicked from the test body.
    QWidget* browse = m.abrir("RemitosdeMovimientosdeStock", "ExaminarRemitosMovStock");
    QVERIFY(browse);
    onModal([&](QWidget* nota) {
      type(nota, "RMS:COD_CONCEPTO", "2");
      QCOMPARE(find<QLineEdit>(nota, "RMS:COD_CONCEPTO")->text().trimmed(), QString("2"));
      QCOMPARE(find<QLabel>(nota, "CMS:Descripcion")->text(), QString("Ingreso por Compras"));
      QVERIFY(find<QGroupBox>(nota, "Detalle")->isEnabled());
      agregarLinea(nota, 1, "10");
      agregarLinea(nota, 2, "3");
      QCOMPARE(lineas(nota)->rowCount(), 2);
      elegirLinea(nota, 1);
      onModal([&](QWidget* linea) {
        type(linea, "DRM:CANTIDAD_UN", "4");
        click(linea, "OK");
      });
      click(nota, "CHANGE");
      elegirLinea(nota, 2);
      onModal([&](QWidget* linea) { click(linea, "OK"); });
      click(nota, "DELETE");
      QCOMPARE(lineas(nota)->rowCount(), 1);
      click(nota, "OK");
    });
    click(browse, "INSERT");
    QVERIFY2(shown.texts.isEmpty(), qPrintable(shown.texts.join(" / ")));
    auto notas = rows("RemitosMovStock");
    QCOMPARE(notas.size(), size_t(1));
    QCOMPARE(notas[0].i(u"COD_CONCEPTO"), 2);
    QCOMPARE(notas[0].i(u"COD_USUARIO"), 7);
    auto movs = rows("MovimientosStock");
    QCOMPARE(movs.size(), size_t(1));
    QCOMPARE(movs[0].i(u"COD_CONCEPTO"), 2);
    QCOMPARE(movs[0].d(u"CANTIDAD_UN"), dec("4"));
    // Article 1 went in with 10 and was changed to 4, so 4 remain. Article 2 got 3 units and lost
    // them with its line, so it ends at 0.
    QCOMPARE(stock(1), dec("4.00"));
    QCOMPARE(stock(2), dec("0.00"));
  }

  // A typed code that names no concept opens the lookup; its cancel keeps the
  // focus in the entry and no line can be entered.
  void conceptoInexistenteAbreLaBusqueda() {
    Folder f;
    Shown shown;
    onModal([&](QWidget* nota) {
      // The lookup's handler is registered before the code is typed, since accepting the code
      // opens it. CLOSE leaves without choosing a concept.
      onModal([&](QWidget* conceptos) { click(conceptos, "CLOSE"); });
      type(nota, "RMS:COD_CONCEPTO", "55");
      QCOMPARE(nota->focusWidget(), find<QLineEdit>(nota, "RMS:COD_CONCEPTO"));
      QVERIFY(!find<QGroupBox>(nota, "Detalle")->isEnabled());
      // With no line stored, No to saving drops the note without a refusal.
      shown.answers = {Button::No};
      click(nota, "CANCEL");
    });
    f.t->ThreadRequest = RequestInsert;
    QVERIFY(Procedures::call("FormularioRemitoMovStock", *f.t));
    QCOMPARE(rows("RemitosMovStock").size(), size_t(0));
  }

  // Deleting a note: level 9 and no lines; below 9 "&Borrar" stays disabled and
  // the delete path itself refuses.
  void borrarRemitoSoloNivel9() {
    talomir::testing::FixedClock clock(QDateTime(QDate(2026, 3, 7), QTime(10, 30)));  // one day throughout
    Folder f(5);
    Shown shown;
    {
      Thread v;
      for (int i = 1; i <= 2; ++i)
        seed::addNote(v, i, 2, 7, [&](Record& r) {
          r.set(u"Fecha", (long long)todayStd());
          // No line rows are seeded for either note. The flag alone marks note 2 as having lines,
          // so this is what the browse's delete rule is tested against.
          r.set(u"EncabezadoCerrado", i == 2 ? 1 : 0);
        });
    }
    onModal([&](QWidget* browse) {
      auto* b = static_cast<ExaminarRemitosMovStock*>(browse);
      QVERIFY(!find<QPushButton>(browse, "DELETE")->isEnabled());
      QVERIFY(find<QPushButton>(browse, "CHANGE")->isEnabled());
      // A disabled button ignores clicks, so the procedure behind it is called directly to reach
      // its own level check.
      QCOMPARE(b->RunUpdateProcedure(RequestDelete), int(ResponseCancelled));
      QCOMPARE(shown.texts.value(0), QString("Solo un usuario de nivel 9 puede borrar remitos."));
      click(browse, "CLOSE");
    });
    QVERIFY(Procedures::call("ExaminarRemitosMovStock", *f.t));
    QCOMPARE(rows("RemitosMovStock").size(), size_t(2));

    // The level changes between two runs of the browse, so the second one opens with it already at
    // 9.
    Globals::instance().NIVEL_ACCESO_USUARIO = 9;
    onModal([&](QWidget* browse) {
      auto* b = static_cast<ExaminarRemitosMovStock*>(browse);
      b->browser()->end();  // note 2 has lines
      QVERIFY(!find<QPushButton>(browse, "DELETE")->isEnabled());
      // The button follows the highlighted row: disabled on note 2 at the end, enabled on note 1
      // at the top. Both moves are needed to see it switch.
      b->browser()->home();
      QVERIFY(find<QPushButton>(browse, "DELETE")->isEnabled());
      shown.answers = {Button::Yes};
      click(browse, "DELETE");
      // The row leaves the open list as well as the table, which is checked after the browse
      // closes.
      QCOMPARE(b->browser()->rowCount(), 1);
      click(browse, "CLOSE");
    });
    QVERIFY(Procedures::call("ExaminarRemitosMovStock", *f.t));
    auto notas = rows("RemitosMovStock");
    QCOMPARE(notas.size(), size_t(1));
    QCOMPARE(notas[0].i(u"Cod_RemitoMovStk"), 2);
  }

  // "Reproceso de Stock" from the frame: the stock of every article from its
  // movements, "Aguarde... Procesando..." in zone 2 meanwhile, the text back after.
  void reprocesoDesdeElMenu() {
    TestFolder folder;
    Globals::instance().reset();
    Principal frame;
    QCOMPARE(frame.Setup(), 0);
    Shown shown;  // in place of the frame's message window
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    // The frame's pointer is waited for, since it may be set only once the event loop has run
    // after show().
    QTRY_VERIFY(Globals::instance().VENTANA_PRINCIPAL == &frame);
    {
      Thread v;
      // The wrong 99 shows whether the stock is rebuilt from the movements or merely adjusted: a
      // rebuild gives 10 - 3 = 7 whatever stood there before.
      seed::addArticle(v, 1, "Tornillo", [](Record& r) { r.set(u"Stock_Unidades", dec("99")); });  // stale
      seed::addMovement(v, 1, 2, "10");
      seed::addMovement(v, 1, 3, "3");
    }
    auto* zona = frame.findChild<QLabel*>("Zona2");
    QVERIFY(zona);
    // A known text is put in the zone first, so that its return after the process can be
    // recognised.
    frame.setZona2("Tiempo Sin Uso: 00:01");
    // The waiting text may stand for only a moment, too short to poll for. This filter notes the
    // label's text at each paint event and returns false, so the label still paints itself. Its
    // cast to QLabel holds because it is installed on the zone's label alone.
    struct Pintado : QObject {
      QStringList vistos;
      bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint) vistos << static_cast<QLabel*>(o)->text();
        return false;
      }
    } pintado;
    zona->installEventFilter(&pintado);
    QAction* item = frame.findChild<QAction*>("ReprocesodeStock");
    QVERIFY(item);
    QVERIFY(item->isEnabled());
    item->trigger();
    // Polled, as are the zone's text and the stock together, so the test does not depend on the
    // process being finished when trigger() returns.
    QTRY_COMPARE(stock(1), dec("7.00"));
    QTRY_COMPARE(frame.zona2(), QString("Tiempo Sin Uso: 00:01"));
    QVERIFY(pintado.vistos.contains("Aguarde... Procesando..."));
    zona->removeEventFilter(&pintado);
    Globals::instance().VENTANA_PRINCIPAL = nullptr;
  }
};

QTEST_MAIN(RemitoMovStockTest)
#include "RemitoMovStock_test.moc"
