// Dated topics and free texts, driven as a person would, and their printouts.
#include <QFontInfo>
#include <QClipboard>
#include <QDesktopServices>
#include <QPlainTextEdit>
#include <QFileDialog>
#include <QGroupBox>
#include <QTableView>

#include "ClasificacionesSupport.h"
#include "ReportSupport.h"
#include "platform/runtime/Picture.h"
#include "platform/runtime/StdDate.h"
#include "support/TestFolder.h"
#include "tools/ReporteTemasFiltrado.h"
#include "support/FixedClock.h"

using namespace talomir;
using namespace cls;
using rsx::Previewed;

namespace {

void tema(Thread& t, int fecha, int hora, const char* asunto, const QString& notas, int inactive = 0) {
  addRow(t, "Temas", [&](Record& r) {
    r.set(u"Fecha", fecha);
    r.set(u"Hora", hora);
    r.set(u"Asunto", asunto);
    r.set(u"Inactivo", inactive);
    r.setMemo(notas);
  });
}

void texto(Thread& t, const char* descripcion, const QString& nota) {
  addRow(t, "Notas", [&](Record& r) {
    r.set(u"DESCRIPCION", descripcion);
    r.setMemo(nota);
  });
}

// The stored text of a free text, by description.
QString notaDe(Thread& t, const char* descripcion) {
  QString out;
  for (const Record& r : readback::rows(t, "Notas"))
    if (r.s(u"DESCRIPCION") == QString::fromUtf8(descripcion)) out = r.memo();
  return out;
}

QString fecha(int day) { return formatPicture(u"@d17", (long long)day).trimmed(); }

class Desktop : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> opened;
  Desktop() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
  ~Desktop() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
 public slots:
  void open(const QUrl& url) { opened << url; }
};

}  // namespace

class TemasNotasTest : public QObject {
  Q_OBJECT

 private slots:
  // Two new topics in a row: today's date and the time, each its own number;
  // the highlighted topic's text under the list; striped rows.
  void temasNuevos() {
    talomir::testing::FixedClock clock(QDateTime(QDate(2026, 3, 7), QTime(10, 30)));  // one day throughout
    TestFolder folder;
    Thread t;
    Messages msgs;
    tema(t, 80000, 100, "Anterior", "viejo");
    onModal([&](QWidget* browse) {
      QCOMPARE(browse->windowTitle(), QString("Examinando el archivo de Notas"));
      QVERIFY(!find<QPushButton>(browse, "SELECT")->isVisible());
      for (const char* asunto : {"Pedido", "Reclamo"}) {
        onModal([&](QWidget* form) {
          QCOMPARE(find<QLineEdit>(form, "TEM:Fecha")->text().trimmed(), fecha(todayStd()));
          QVERIFY(!find<QLineEdit>(form, "TEM:Hora")->text().trimmed().isEmpty());
          QTest::keyClicks(find<QLineEdit>(form, "TEM:Asunto"), asunto);
          QTest::keyClicks(find<QPlainTextEdit>(form, "TEM:Notas"), QString("Texto de ") + asunto);
          QVERIFY(QFontInfo(find<QPlainTextEdit>(form, "TEM:Notas")->font()).fixedPitch());
          click(form, "OK");
        });
        click(browse, "INSERT");
      }
      QCOMPARE(browserOf(browse)->rowCount(), 3);
      auto* pane = find<QPlainTextEdit>(browse, "TEM:Notas");
      QVERIFY(pane->isReadOnly());
      QVERIFY(QFontInfo(pane->font()).fixedPitch());  // a topic's text keeps its monospaced face
      QTest::keyClick(browserOf(browse)->list(), Qt::Key_End);
      QCOMPARE(pane->toPlainText(), "Texto de " + current(browse, 2));
      QTest::keyClick(browserOf(browse)->list(), Qt::Key_Home);
      QCOMPARE(current(browse, 2), QString("Anterior"));
      QCOMPARE(pane->toPlainText(), QString("viejo"));
      // The second row of the page is pale green, the third is not.
      QTableView* list = browserOf(browse)->list();
      const QImage img = list->viewport()->grab().toImage();
      const int x = list->columnViewportPosition(2) + list->columnWidth(2) - 3;
      const QColor verde(0xF1, 0xFF, 0xEE);
      QCOMPARE(img.pixelColor(x, list->rowViewportPosition(1) + 2), verde);
      QVERIFY(img.pixelColor(x, list->rowViewportPosition(2) + 2) != verde);
      click(browse, "CLOSE");
    });
    QVERIFY(Procedures::call("ExaminarTemas", t));
    TableManager& m = t.access(u"Temas");
    QVERIFY(m.Open() == TableResult::Ok);
    m.SetOrder(0);
    QSet<long long> numeros;
    while (m.Next() == Step::Row) numeros << m.buffer().i(u"NROINTERNOTEMA");
    m.Close();
    QCOMPARE(numeros.size(), 3);
    QVERIFY(msgs.shown.isEmpty());
  }

  // The attached file: chosen in the file dialog (a dismissed dialog keeps it),
  // opened as a local file; a missing file is reported.
  void adjunto() {
    TestFolder folder;
    Thread t;
    Messages msgs;
    Desktop desktop;
    QFile f(folder.file("presupuesto.txt"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    onModal([&](QWidget* form) {
      QTest::keyClicks(find<QLineEdit>(form, "TEM:Asunto"), "Con adjunto");
      onModal([&](QWidget* dialog) {
        auto* d = qobject_cast<QFileDialog*>(dialog);
        QVERIFY(d);
        QCOMPARE(d->windowTitle(), QString("Seleccione el archivo adjunto"));
        d->selectFile(folder.file("presupuesto.txt"));
        QMetaObject::invokeMethod(d, "accept");
      });
      click(form, "ELEGIRADJUNTO");
      auto* adjunto = find<QLineEdit>(form, "TEM:ARCHIVO_ADJUNTO");
      QCOMPARE(adjunto->text().trimmed(), QDir::toNativeSeparators(folder.file("presupuesto.txt")));
      onModal([&](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
      click(form, "ELEGIRADJUNTO");
      QCOMPARE(adjunto->text().trimmed(), QDir::toNativeSeparators(folder.file("presupuesto.txt")));
      click(form, "ABRIRADJUNTO");
      QCOMPARE(desktop.opened, QList<QUrl>({QUrl::fromLocalFile(folder.file("presupuesto.txt"))}));
      // Gone from the disk: a message, nothing opened.
      QVERIFY(QFile::remove(folder.file("presupuesto.txt")));
      click(form, "ABRIRADJUNTO");
      QCOMPARE(desktop.opened.size(), 1);
      QCOMPARE(msgs.captions.last(), QString("ERROR"));
      QVERIFY(msgs.shown.last().startsWith("No se encontró el archivo"));
      QVERIFY(form->isVisible());
      click(form, "OK");
    });
    t.ThreadRequest = RequestInsert;
    QVERIFY(Procedures::call("FormularioTemas", t));
    QCOMPARE(t.ThreadResponse, int(ResponseCompleted));
  }

  // The printed topics follow the browse: only active ones while the box is
  // ticked, only the queried date with a query, every one in date order else.
  void reporteFiltrado() {
    TestFolder folder;
    Thread t;
    Messages msgs;
    const QString largo = QString("palabra ").repeated(120);  // longer than any 255-character cut
    tema(t, 80010, 100, "Tercero", "c");
    tema(t, 80001, 100, "Primero", largo);
    tema(t, 80005, 100, "Inactivo", "b", 1);
    onModal([&](QWidget* browse) {
      Previewed p;
      p.expect("PreviewClose");
      click(browse, "IMPRIMIRFILTRADO");
      QVERIFY(p.shown);
      QStringList all = p.all();
      QVERIFY(all.contains("Reporte de Notas - Filtrado por consulta"));
      QVERIFY(all.contains("Primero") && all.contains("Tercero") && !all.contains("Inactivo"));
      QVERIFY(all.indexOf("Primero") < all.indexOf("Tercero"));
      // The long text whole, over several lines.
      const QStringList lineas = p.named("TEM:Notas");
      QVERIFY(lineas.size() > 3);
      QVERIFY(lineas.join(' ').simplified().contains(largo.simplified()));

      // A query on the date of the first topic.
      onModal([&](QWidget* query) {
        QTest::keyClicks(find<QLineEdit>(query, "QBEVALOR1"), fecha(80001));
        click(query, "QBEACEPTAR");
      });
      click(browse, "QUERY");
      QCOMPARE(column(browse, 2), QStringList({"Primero"}));
      Previewed q;
      q.expect("PreviewClose");
      click(browse, "IMPRIMIRFILTRADO");
      all = q.all();
      QVERIFY(all.contains("Primero") && !all.contains("Tercero"));

      // A second query window starts empty; its cancel keeps the query in force.
      onModal([&](QWidget* query) {
        QCOMPARE(find<QLineEdit>(query, "QBEVALOR1")->text(), QString());
        click(query, "QBECANCELAR");
      });
      click(browse, "QUERY");
      QCOMPARE(column(browse, 2), QStringList({"Primero"}));
      // No query, the box unticked: every topic, in date order.
      onModal([&](QWidget* query) { click(query, "QBEACEPTAR"); });
      click(browse, "QUERY");
      auto* box = find<QCheckBox>(browse, "SOLOACTIVOS");
      QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
      Previewed r;
      r.expect("PreviewClose");
      click(browse, "IMPRIMIRFILTRADO");
      all = r.all();
      QVERIFY(all.indexOf("Primero") < all.indexOf("Inactivo") && all.indexOf("Inactivo") < all.indexOf("Tercero"));
      click(browse, "CLOSE");
    });
    QVERIFY(Procedures::call("ExaminarTemas", t));

    // The whole filter applies, however long.
    const QString filtro = "TEM:Asunto <> '" + QString(300, 'x') + "' AND TEM:Inactivo = 0 AND TEM:Fecha > 80001";
    Previewed p;
    p.expect("PreviewClose");
    Thread propio;
    ReporteTemasFiltrado(propio, filtro, {});
    QVERIFY(p.all().contains("Tercero"));
    QVERIFY(!p.all().contains("Primero") && !p.all().contains("Inactivo"));
    QVERIFY(msgs.shown.isEmpty());
  }

  // Free texts: added through the form (a repeated description refused), edited
  // in place beside the list, copied to the clipboard.
  void notasEnLugar() {
    TestFolder folder;
    Thread t;
    Messages msgs;
    onModal([&](QWidget* browse) {
      QCOMPARE(browse->windowTitle(), QString("Examinando el archivo de Textos"));
      auto* box = find<QPlainTextEdit>(browse, "TEX:Nota");
      // No text yet: nothing to type into, nothing stored.
      QVERIFY(box->isReadOnly());
      for (const char* d : {"Saludo", "Horarios", "Saludo"}) {
        onModal([&](QWidget* form) {
          QCOMPARE(form->windowTitle(), QString("Actualizando un registro de Textos"));
          QTest::keyClicks(find<QLineEdit>(form, "TEX:DESCRIPCION"), d);
          QTest::keyClicks(find<QPlainTextEdit>(form, "TEX:Nota"), QString("Texto ") + d);
          click(form, "OK");
          if (form->isVisible()) {  // the repeated description
            QCOMPARE(msgs.captions.last(), QString("Error Clave Duplicada"));
            QVERIFY(msgs.shown.last().contains("Descripcion"));
            msgs.answers << Button::No;  // not saved
            click(form, "CANCEL");
          }
        });
        click(browse, "INSERT");
      }
      QCOMPARE(column(browse, 0), QStringList({"Horarios", "Saludo"}));
      QCOMPARE(column(browse, 1), QStringList({"Texto Horarios", "Texto Saludo"}));  // the memo's column
      QTest::keyClick(browserOf(browse)->list(), Qt::Key_Home);
      QCOMPARE(box->toPlainText(), QString("Texto Horarios"));
      // Typed beside the list, stored on leaving the box.
      browse->activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(browse));
      box->setFocus();
      QVERIFY(box->hasFocus());
      QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
      QTest::keyClicks(box, " de 9 a 18");
      browserOf(browse)->list()->setFocus();
      QCOMPARE(notaDe(t, "Horarios"), QString("Texto Horarios de 9 a 18"));
      QTest::keyClick(browserOf(browse)->list(), Qt::Key_End);
      QCOMPARE(box->toPlainText(), QString("Texto Saludo"));

      // Another station changes the text meanwhile: not overwritten, the typed
      // text stays on screen.
      {
        Thread otra;
        TableManager& m = otra.access(u"Notas");
        QVERIFY(m.Open() == TableResult::Ok);
        m.SetOrder(0);
        while (m.Next() == Step::Row)
          if (m.buffer().s(u"DESCRIPCION") == "Saludo") break;
        m.buffer().setMemo("Cambiado en otra estación");
        QCOMPARE(m.Update(), TableResult::Ok);
        m.Close();
      }
      box->setFocus();
      QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
      QTest::keyClicks(box, " y hasta pronto");
      browserOf(browse)->list()->setFocus();
      QCOMPARE(msgs.captions.last(), QString("Registro no Actualizado"));
      QVERIFY(msgs.shown.last().contains("otra estación"));
      QCOMPARE(notaDe(t, "Saludo"), QString("Cambiado en otra estación"));
      QCOMPARE(box->toPlainText(), QString("Texto Saludo y hasta pronto"));
      // Clicking a button does not write it either, and the clipboard gets what is shown.
      click(browse, "PORTAPAPELES");
      QCOMPARE(QApplication::clipboard()->text(), QString("Texto Saludo y hasta pronto"));
      QCOMPARE(notaDe(t, "Saludo"), QString("Cambiado en otra estación"));
      // Typed once more: refused again, until the person chooses to replace it.
      const int antes = msgs.shown.size();
      box->setFocus();
      QTest::keyClicks(box, "!");
      browserOf(browse)->list()->setFocus();
      QCOMPARE(msgs.shown.size(), antes + 1);
      QVERIFY(msgs.shown.last().contains("otra estación"));
      QCOMPARE(notaDe(t, "Saludo"), QString("Cambiado en otra estación"));
      box->setFocus();
      QTest::keyClicks(box, "!");
      msgs.answers << 1;  // "Reemplazar"
      browserOf(browse)->list()->setFocus();
      QCOMPARE(notaDe(t, "Saludo"), QString("Texto Saludo y hasta pronto!!"));
      QCOMPARE(notaDe(t, "Horarios"), QString("Texto Horarios de 9 a 18"));
      click(browse, "CLOSE");
    });
    QVERIFY(Procedures::call("Notas", t));
  }

  // One text or all of them, in description order, each followed by a line.
  void listadoDeNotas() {
    TestFolder folder;
    Thread t;
    Messages msgs;
    const QString largo = QString("línea larga ").repeated(60);
    texto(t, "Zeta", "ultima");
    texto(t, "Alfa", largo);
    onModal([&](QWidget* browse) {
      QTest::keyClick(browserOf(browse)->list(), Qt::Key_End);
      QCOMPARE(current(browse, 0), QString("Zeta"));
      Previewed una;
      una.expect("PreviewClose");
      click(browse, "IMPRIMIRNOTA");
      QStringList all = una.all();
      QVERIFY(all.contains("Listado de Notas"));
      QVERIFY(all.contains("Zeta") && all.contains("ultima") && !all.contains("Alfa"));
      // The browse still shows and edits the highlighted text.
      QCOMPARE(current(browse, 0), QString("Zeta"));
      QCOMPARE(find<QPlainTextEdit>(browse, "TEX:Nota")->toPlainText(), QString("ultima"));
      Previewed todas;
      todas.expect("PreviewClose");
      click(browse, "IMPRIMIRTODAS");
      all = todas.all();
      QVERIFY(all.indexOf("Alfa") >= 0 && all.indexOf("Alfa") < all.indexOf("Zeta"));
      const QStringList lineas = todas.named("TEX:Nota");
      QVERIFY(lineas.size() > 3);
      QCOMPARE(lineas.join(' ').simplified(), (largo + "ultima").simplified());
      click(browse, "CLOSE");
    });
    QVERIFY(Procedures::call("Notas", t));
    QCOMPARE(notaDe(t, "Zeta"), QString("ultima"));
  }
};

QTEST_MAIN(TemasNotasTest)
#include "TemasNotas_test.moc"
