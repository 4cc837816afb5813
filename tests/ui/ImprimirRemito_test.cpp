#include <QCheckBox>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QPrinter>
#include <QSpinBox>

#include "ReportSupport.h"
#include "StockFixtures.h"
#include "platform/reports/PreviewLib.h"
#include "platform/reports/Report.h"
#include "stock/FormularioRemitoMovStock.h"
#include "stock/Listado_RemitoMovStock.h"

using namespace talomir;
using namespace sfx;
using namespace rsx;

namespace {

// Note 1 of concept 2 by user 7, with the given lines (article, quantity, notes).
struct Linea {
  int articulo;
  const char* cantidad;
  const char* notas;
};
void remito(Thread& t, const QList<Linea>& lineas, const char* notas = "") {
  seed::addNote(t, 1, 2, 7, [&](Record& r) {
    r.set(u"Fecha", 80000);
    r.setMemo(QString::fromUtf8(notas));
  });
  int n = 0;
  for (const Linea& l : lineas)
    seed::addRow(t, QStringLiteral("DetalleRemitoMovStock"), [&](Record& d) {
      d.set(u"COD_DETALLEREMMOVSTK", ++n);
      d.set(u"Cod_RemitoMovStk", 1);
      d.set(u"COD_ARTICULO", l.articulo);
      d.set(u"CANTIDAD_UN", dec(l.cantidad));
      d.setMemo(QString::fromUtf8(l.notas));
    });
}

// The one stored note (kept with the rows it points into).
struct Nota {
  std::vector<Record> filas = rows("RemitosMovStock");
  const Record* operator->() const { return filas.size() == 1 ? &filas[0] : nullptr; }
  explicit operator bool() const { return filas.size() == 1; }
};

}  // namespace

class ImprimirRemitoTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { rsx::fontSetAsNamed(); }

  // Three lines, one of an article that no longer exists: three details, the
  // total 3, the header of the note; printing closes the note in the file.
  void imprimeYCierra() {
    Folder f;
    Shown shown;
    Globals::instance().USUARIOSISTEMA = "Casa Ejemplo";
    remito(*f.t, {{2, "10", "caja abierta"}, {1, "-4.5", ""}, {99, "1", ""}}, "para el depósito");
    reportPrinter().setOutputFormat(QPrinter::PdfFormat);
    reportPrinter().setOutputFileName(f.folder.file("remito.pdf"));
    Previewed p;
    p.expect("PreviewPrint");
    QVERIFY(ImprimirRemito(*f.t, 1, FormularioRemitoMovStock::CopiasRemito));
    QVERIFY(p.shown);
    QCOMPARE(p.pages.size(), 1);
    const QStringList t = p.pages[0];
    QCOMPARE(t.value(0), QStringLiteral("Casa Ejemplo"));
    QCOMPARE(t.value(1), QStringLiteral("Pag.: 1 de 1"));
    QVERIFY(t.contains(QStringLiteral("Remito de Movimiento de Stock (Uso Interno)")));
    QVERIFY(t.contains(QStringLiteral("Nº: 1")));
    QVERIFY(t.contains(QStringLiteral("Original")));
    QVERIFY(t.contains(QStringLiteral("Usuario: Ana Perez")));
    const int i = int(t.indexOf(QStringLiteral("Cant. Un.")));
    QVERIFY(i > 0);
    // Lines in the order they were stored; the missing article prints blank.
    const QStringList detalle = t.mid(i + 1);
    QCOMPARE(detalle, (QStringList{"       2", "Arandela", "             10,00", "caja abierta",
                                   "       1", "Tornillo", "             -4,50", "", "", "              1,00",
                                   "Cantidad total de Articulos:", "     3", "para el depósito"}));
    QVERIFY(QFile::exists(f.folder.file("remito.pdf")));
    const Nota r;
    QVERIFY(r);
    QCOMPARE(r->i(u"REMITOCERRADO"), 1LL);
    QCOMPARE(r->i(u"Inactivo"), 1LL);
    // The caller's header buffer holds the stored, now closed note.
    QCOMPARE(f.t->buffer(u"RemitosMovStock").i(u"REMITOCERRADO"), 1LL);
    QVERIFY(shown.texts.isEmpty());
  }

  // A note without lines shows nothing; the Part closes it all the same.
  void sinLineasNoMuestraNada() {
    Folder f;
    Shown shown;
    remito(*f.t, {});
    QCOMPARE(Listado_RemitoMovStock(*f.t, 1, 1), 2);
    QCOMPARE(f.t->ThreadResponse, 2);
    QVERIFY(!qobject_cast<PreviewWindow*>(QApplication::activeModalWidget()));
    QCOMPARE(f.t->buffer(u"RemitosMovStock").i(u"Cod_RemitoMovStk"), 1LL);
    QVERIFY(shown.texts.isEmpty());
  }

  // A note that is not in the file cannot be closed: said so, never shown as done.
  void remitoInexistenteNoSeCierra() {
    Folder f;
    Shown shown;
    remito(*f.t, {{1, "3", ""}});
    QVERIFY(!ImprimirRemito(*f.t, 5, 1));
    QCOMPARE(shown.captions, QStringList{QStringLiteral("Imprimir Remito")});
    const Nota r;
    QVERIFY(r);
    QCOMPARE(r->i(u"REMITOCERRADO"), 0LL);
  }

  // Through the form's button: a new note with a line and long notes is stored,
  // printed (readable on paper: the PDF's words where the preview has them, at the
  // printer's resolution and at 96 dpi; the notes wrapped, none cut), closed and
  // inactive; the form completes and closes.
  void imprimirDesdeElFormulario() {
    Folder f;
    Shown shown;
    Globals::instance().USUARIOSISTEMA = "Casa Ejemplo";
    const QString notas = QStringLiteral(
        "Mercadería para la sucursal del centro: entregar en el depósito del fondo, junto a la puerta de carga, "
        "antes de las once de la mañana; avisar si falta alguna caja o si llegan etiquetas dañadas.");
    reportPrinter().setOutputFormat(QPrinter::PdfFormat);
    reportPrinter().setOutputFileName(f.folder.file("impreso.pdf"));
    Previewed p;
    p.pdf96 = f.folder.file("pantalla.pdf");
    bool cerro = false;
    onModal([&](QWidget* nota) {
      type(nota, "RMS:COD_CONCEPTO", "2");
      agregarLinea(nota, 1, "3");
      find<QPlainTextEdit>(nota, "RMS:Notas")->setPlainText(notas);
      QVERIFY(find<QPushButton>(nota, "ImprimirRemito")->isEnabled());
      p.expect("PreviewPrint");
      click(nota, "ImprimirRemito");
      cerro = !nota->isVisible();
    });
    f.t->ThreadRequest = RequestInsert;
    QVERIFY(Procedures::call("FormularioRemitoMovStock", *f.t));
    QVERIFY(p.shown);
    QVERIFY(cerro);
    QCOMPARE(f.t->ThreadResponse, int(ResponseCompleted));
    QVERIFY(shown.texts.isEmpty());
    {
      const Nota r;
      QVERIFY(r);
      QCOMPARE(r->i(u"REMITOCERRADO"), 1LL);
      QCOMPARE(r->i(u"Inactivo"), 1LL);
      QCOMPARE(r->i(u"COD_CONCEPTO"), 2LL);
      QCOMPARE(r->memo(), notas);
    }
    QCOMPARE(p.models.size(), size_t(1));
    QStringList lineasNotas;
    for (const ReportItem& it : p.models[0].items)
      if (it.name == QLatin1String("RMS:Notas")) lineasNotas << it.text;
    QVERIFY(lineasNotas.size() > 1);
    QCOMPARE(lineasNotas.join(u' '), notas);
    sameAsPreview(p.models[0], f.folder.file("impreso.pdf"));
    sameAsPreview(p.models[0], f.folder.file("pantalla.pdf"));
  }

  // From the frame: a note printed, opened again from the browse and printed
  // again (a spoiled copy): the same page but for the time; the lines stay
  // closed and the note closed and inactive.
  void reimprimirDesdeElMarco() {
    Folder f;
    Marco m;
    Shown shown;
    m.entrar();
    QWidget* browse = m.abrir("RemitosdeMovimientosdeStock", "ExaminarRemitosMovStock");
    QVERIFY(browse);
    reportPrinter().setOutputFormat(QPrinter::PdfFormat);
    const QString primero = f.folder.file("primero.pdf"), segundo = f.folder.file("segundo.pdf");
    reportPrinter().setOutputFileName(primero);
    Previewed p1, p2;
    onModal([&](QWidget* nota) {
      type(nota, "RMS:COD_CONCEPTO", "2");
      agregarLinea(nota, 1, "3");
      p1.expect("PreviewPrint");
      click(nota, "ImprimirRemito");
    });
    click(browse, "INSERT");
    QVERIFY(p1.shown);
    onModal([&](QWidget* nota) {
      QCOMPARE(find<QTableWidget>(nota, "BrowseDetalle")->rowCount(), 1);
      for (const char* b : {"INSERT", "CHANGE", "DELETE"}) QVERIFY2(!find<QPushButton>(nota, b)->isEnabled(), b);
      QVERIFY(find<QPushButton>(nota, "ImprimirRemito")->isEnabled());
      reportPrinter().setOutputFileName(segundo);
      p2.expect("PreviewPrint");
      click(nota, "ImprimirRemito");
      QVERIFY(!nota->isVisible());
    });
    // Printed, the note is inactive: shown once "Solo Remitos Activos" is cleared.
    auto* activos = find<QCheckBox>(browse, "SOLOACTIVOS");
    QTest::mouseClick(activos, Qt::LeftButton, {}, QPoint(5, activos->height() / 2));
    elegirFila(browse, 0);
    click(browse, "CHANGE");
    QVERIFY(p2.shown);
    QVERIFY2(shown.texts.isEmpty(), qPrintable(shown.texts.join(" / ")));

    const auto a = testpdf::readWords(primero), b = testpdf::readWords(segundo);
    QVERIFY2(a.size() == 1, "pdftotext (poppler-utils) is needed");
    QCOMPARE(b.size(), a.size());
    QCOMPARE(b[0].size(), a[0].size());
    static const QRegularExpression hora(QStringLiteral("^\\d{1,2}:\\d{2}$"));
    int horas = 0;
    for (size_t i = 0; i < a[0].size(); ++i) {
      if (hora.match(a[0][i].text).hasMatch()) {
        ++horas;
        QVERIFY(hora.match(b[0][i].text).hasMatch());
        continue;
      }
      QCOMPARE(b[0][i].text, a[0][i].text);
      QCOMPARE(b[0][i].box, a[0][i].box);
    }
    QCOMPARE(horas, 1);
    QVERIFY(a[0].size() > 20);
    const Nota r;
    QVERIFY(r);
    QCOMPARE(r->i(u"REMITOCERRADO"), 1LL);
    QCOMPARE(r->i(u"Inactivo"), 1LL);
    QCOMPARE(rows("DetalleRemitoMovStock").size(), size_t(1));
    QCOMPARE(rows("MovimientosStock").size(), size_t(1));
  }

  void nombresDeCopias() {
    const QStringList esperados{"Indefinido", "Original",      "Duplicado",    "Triplicado",
                                "Cuadriplicado", "Quintuplicado", "Sextuplicado", "Indefinido"};
    for (int c = 0; c <= 7; ++c) QCOMPARE(nombreCopia(c), esperados[c]);
    QCOMPARE(nombreCopia(9), QStringLiteral("Indefinido"));
  }

  // Copy 2 says so on the page; only previewed, the report answers 2.
  void duplicadoSoloVistaPrevia() {
    Folder f;
    Shown shown;
    remito(*f.t, {{1, "3", ""}});
    Previewed p;
    p.expect("PreviewClose");
    QCOMPARE(Listado_RemitoMovStock(*f.t, 1, 2), 2);
    QVERIFY(p.pages.value(0).contains(QStringLiteral("Duplicado")));
  }
};

QTEST_MAIN(ImprimirRemitoTest)
#include "ImprimirRemito_test.moc"
