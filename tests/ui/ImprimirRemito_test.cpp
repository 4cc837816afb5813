#include <QPrinter>
#include <QSpinBox>

#include "StockFixtures.h"
#include "platform/reports/PreviewLib.h"
#include "platform/reports/Report.h"
#include "stock/FormularioRemitoMovStock.h"
#include "stock/Listado_RemitoMovStock.h"

using namespace talomir;
using namespace sfx;

namespace {

// Note 1 of concept 2 by user 7, with the given lines (article, quantity, notes).
struct Linea {
  int articulo;
  const char* cantidad;
  const char* notas;
};
void remito(Thread& t, const QList<Linea>& lineas, const char* notas = "") {
  TableManager& rms = t.access(u"RemitosMovStock");
  rms.Open();
  Record& r = rms.buffer();
  r.clear();
  r.set(u"Cod_RemitoMovStk", 1);
  r.set(u"Fecha", 80000);
  r.set(u"COD_USUARIO", 7);
  r.set(u"COD_CONCEPTO", 2);
  r.setMemo(QString::fromUtf8(notas));
  if (rms.Insert() != 0) qFatal("note not stored");
  rms.Close();
  TableManager& drm = t.access(u"DetalleRemitoMovStock");
  drm.Open();
  int n = 0;
  for (const Linea& l : lineas) {
    Record& d = drm.buffer();
    d.clear();
    d.set(u"COD_DETALLEREMMOVSTK", ++n);
    d.set(u"Cod_RemitoMovStk", 1);
    d.set(u"COD_ARTICULO", l.articulo);
    d.set(u"CANTIDAD_UN", dec(l.cantidad));
    d.setMemo(QString::fromUtf8(l.notas));
    if (drm.Insert() != 0) qFatal("line not stored");
  }
  drm.Close();
}

// The previewer's pages as texts; then `button` is clicked.
struct Previewed {
  bool shown = false;
  QList<QStringList> pages;
  // Waits for the previewer (the progress window comes first), reads its pages,
  // sets the copies and clicks `button`.
  void expect(const char* button, int copies = 1) {
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [this, poll, button, copies] {
      auto* w = qobject_cast<PreviewWindow*>(QApplication::activeModalWidget());
      if (!w || !w->isVisible()) return;
      poll->stop();
      poll->deleteLater();
      shown = true;
      for (int i = 0; i < w->report().pageCount(); ++i) pages << w->report().page(i).texts();
      w->findChild<QSpinBox*>(QStringLiteral("PreviewCopies"))->setValue(copies);
      QTest::mouseClick(w->findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
    });
    poll->start();
  }
};

const Record* nota(const std::vector<std::unique_ptr<Record>>& rs) { return rs.size() == 1 ? rs[0].get() : nullptr; }

}  // namespace

class ImprimirRemitoTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { registerStandIns(); }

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
    const Record* r = nota(rows("RemitosMovStock"));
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
    const Record* r = nota(rows("RemitosMovStock"));
    QVERIFY(r);
    QCOMPARE(r->i(u"REMITOCERRADO"), 0LL);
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
