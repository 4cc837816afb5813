#include <QCheckBox>
#include <QProcess>
#include <QLabel>
#include <QRadioButton>
#include <QPrinter>

#include "ReportSupport.h"
#include "StockFixtures.h"
#include "data/Thread.h"
#include "platform/reports/ReporteConVistaPrevia.h"
#include "platform/runtime/Picture.h"
#include "platform/runtime/StdDate.h"
#include "stock/ListadoMovimientoStock.h"
#include "stock/Listado_RemitoMovStock.h"
#include "stock/ListadoStockAFecha.h"
#include "rules/stock/ProcesoStock.h"
#include "platform/settings/Profile.h"
#include "platform/upgrade/FileUpgrade.h"
#include "support/DamagedPage.h"
#include "support/FixedClock.h"

using namespace talomir;
using namespace sfx;
using namespace rsx;

namespace {

// An article with its classification, stock flag, cost and sale price; the two
// the folder starts with are rewritten.
void ficha(Thread& t, int cod, const char* desc, int fam, int rub, int srb, bool lleva, const char* costo,
              const char* venta) {
  TableManager& m = t.access(u"Articulos");
  QVERIFY(m.Open() == TableResult::Ok);
  Record& a = m.buffer();
  a.clear();
  a.set(u"Cod_Articulo", cod);
  const bool existe = m.TryFetch(0) == TableResult::Ok;
  a.set(u"Descripcion", desc);
  a.set(u"Cod_Familia", fam);
  a.set(u"Cod_Rubro", rub);
  a.set(u"Cod_SubRubro", srb);
  a.set(u"LlevaStock", lleva ? 1 : 0);
  a.set(u"PrecioCosto", dec(costo));
  a.set(u"PrecioVenta", dec(venta));
  if ((existe ? m.Update() : m.Insert()) != TableResult::Ok) qFatal("article not stored");
  m.Close();
}

int numeroMov = 0;
void mov(Thread& t, int art, int concepto, long long fecha, const char* cantidad, bool devolucion = false,
         int hora = 360000, int remito = 0) {
  seed::addMovement(t, art, concepto, cantidad, devolucion ? 1 : 0, [&](Record& r) {
    r.set(u"COD_MOVSTOCK", ++numeroMov);
    r.set(u"FECHA", fecha);
    r.set(u"HORA", hora);
    r.set(u"COD_USUARIO", 7);
    r.set(u"COD_REMITOMOVSTK", remito);
  });
}

// Keeps the files a fixture fills open meanwhile (each row then costs no open).
struct Abiertas {
  Thread& t;
  explicit Abiertas(Thread& th) : t(th) {
    for (const char* n : {"Articulos", "MovimientosStock", "Familias", "Rubros", "SubRubros"})
      QVERIFY(t.access(QString::fromLatin1(n)).Open() == TableResult::Ok);
  }
  ~Abiertas() {
    for (const char* n : {"Articulos", "MovimientosStock", "Familias", "Rubros", "SubRubros"})
      t.access(QString::fromLatin1(n)).Close();
  }
};

// Concepts 2 (entry) and 3 (exit) as the folder seeds them; 99 does not exist.
// D is ten days ago, so today lies after every movement.
struct Catalogo : Folder {
  const long long D = todayStd() - 10;
  Catalogo() {
    numeroMov = 0;
    Abiertas abiertas(*t);
    const char* familias[] = {"Ferretería", "Pinturería", "Relleno"};
    for (int i = 1; i <= 3; ++i) {
      seed::addRow(*t, "Familias", [&](Record& r) { r.set(u"Cod_Familia", i); r.set(u"Descripcion", familias[i - 1]); });
      seed::addRow(*t, "Rubros", [&](Record& r) { r.set(u"Cod_Rubro", i); r.set(u"Descripcion", QStringLiteral("Rubro %1").arg(i)); });
      seed::addRow(*t, "SubRubros", [&](Record& r) { r.set(u"Cod_Subrubro", i); r.set(u"Descripcion", QStringLiteral("Sub %1").arg(i)); });
    }
    ficha(*t, 1, "Tornillo", 1, 1, 1, true, "10.500", "15.000");
    ficha(*t, 2, "Arandela", 1, 1, 1, false, "1.000", "2.000");
    ficha(*t, 9, "Tuerca", 1, 1, 1, true, "1.000", "1.000");  // stored before 8: the tie follows the codes
    ficha(*t, 8, "Tuerca", 1, 1, 1, true, "2.000", "2.000");
    ficha(*t, 3, "Clavo", 0, 1, 2, true, "2.000", "3.000");   // no family
    ficha(*t, 4, "Pincel", 2, 2, 2, true, "5.000", "5.000");  // no movements
    ficha(*t, 6, "Lija", 2, 2, 2, true, "0.500", "1.000");
    mov(*t, 1, 2, D - 1, "5");
    mov(*t, 1, 3, D, "2");            // on the date: counted
    mov(*t, 1, 3, D + 1, "1");        // after it: not
    mov(*t, 2, 2, D - 2, "4");
    mov(*t, 2, 2, D - 1, "7", true);  // a return stays out of the stock
    mov(*t, 9, 2, D, "1");
    mov(*t, 8, 2, D, "1");
    mov(*t, 3, 3, D - 3, "2");        // negative stock
    mov(*t, 6, 99, D, "6");           // concept missing: adds
  }
  OpcionesStockAFecha opciones(long long fecha) const {
    OpcionesStockAFecha o;
    o.FECDESDE = fecha;
    o.TIPOVALORIZACION = QStringLiteral("C");
    return o;
  }
};

QHash<long long, long long> calcular(Thread& t, long long fecha) {
  QHash<long long, long long> u;
  QString error;
  if (CalculaStockAFecha(t, fecha, u, &error) != store::Err::Ok) qWarning("%s", qPrintable(error));
  return u;
}

}  // namespace

class StockReportsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { rsx::fontSetAsNamed(); }

  // The sign rule, returns and the date boundary; at today the figures are the
  // articles' recomputed stock, and a later date without movements changes nothing.
  void stockALaFecha() {
    talomir::testing::FixedClock clock(QDateTime(QDate(2026, 3, 7), QTime(10, 30)));  // one day throughout
    Catalogo c;
    struct Caso { long long fecha; int articulo; long long centesimos; };
    const Caso casos[] = {{c.D, 1, 300},     {c.D - 1, 1, 500}, {c.D + 1, 1, 200}, {c.D - 2, 1, 0},
                          {c.D, 2, 400},     {c.D, 3, -200},    {c.D, 4, 0},       {c.D, 6, 600},
                          {c.D - 4, 3, 0},   {0, 1, 0}};
    for (const Caso& k : casos)
      QVERIFY2(calcular(*c.t, k.fecha).value(k.articulo) == k.centesimos,
               qPrintable(QStringLiteral("article %1 at %2").arg(k.articulo).arg(k.fecha - c.D)));
    for (int a : {1, 2, 3, 4, 6, 8, 9}) QVERIFY(ProcesoStock(*c.t, a, false).ok);
    const auto hoy = calcular(*c.t, todayStd()), manana = calcular(*c.t, todayStd() + 1);
    for (int a : {1, 2, 3, 4, 6, 8, 9}) {
      QCOMPARE(Decimal::fromScaled(hoy.value(a), 2), stock(a));
      QCOMPARE(manana.value(a), hoy.value(a));
    }
  }

  // A stock that does not fit the listing is reported, never cut.
  void stockQueNoCabe() {
    Catalogo c;
    mov(*c.t, 4, 2, c.D, "12345678.00");
    QHash<long long, long long> u;
    QString error;
    QVERIFY(CalculaStockAFecha(*c.t, c.D, u, &error) != store::Err::Ok);
    QVERIFY2(error.contains(QStringLiteral("artículo 4")), qPrintable(error));
    Shown shown;
    QCOMPARE(Listado_StockaFecha2(*c.t, c.opciones(c.D)), 2);
    QCOMPARE(shown.captions, QStringList{QStringLiteral("Listado de Stock a Fecha")});
  }

  // The grouped report: headings, footers and totals by family, rubro and
  // sub-rubro; valued at cost (10.500 x 3 = 31.50) or at sale price; page of
  // pages; the printed PDF as the preview.
  void normal() {
    Catalogo c;
    Shown shown;
    Globals::instance().USUARIOSISTEMA = "Casa Ejemplo";
    reportPrinter().setOutputFormat(QPrinter::PdfFormat);
    reportPrinter().setOutputFileName(c.folder.file("normal.pdf"));
    Previewed p;
    p.pdf96 = c.folder.file("normal96.pdf");
    p.expect("PreviewPrint");
    QCOMPARE(Listado_StockaFecha2(*c.t, c.opciones(c.D)), 1);
    QVERIFY(shown.texts.isEmpty());
    QCOMPARE(p.named("ART:Cod_Articulo"), (QStringList{"3", "2", "1", "8", "9", "6"}));
    QCOMPARE(p.named("ART:Temp_CantCajas"), (QStringList{"-2.00", "4.00", "3.00", "1.00", "1.00", "6.00"}));
    QCOMPARE(p.named("ART:Temp_Monto"), (QStringList{"($4.00)", "$4.00", "$31.50", "$2.00", "$1.00", "$3.00"}));
    QCOMPARE(p.named("FAM:Descripcion"), (QStringList{"Familia: Ferretería", "Familia: Pinturería"}));
    QCOMPARE(p.named("RUB:Descripcion"), (QStringList{"Rubro: Rubro 1", "Rubro: Rubro 1", "Rubro: Rubro 2"}));
    QCOMPARE(p.named("LOC:TOTALSUBRUBRO"), (QStringList{"($4.00)", "$38.50", "$3.00"}));
    QCOMPARE(p.named("LOC:TOTALRUBRO"), (QStringList{"($4.00)", "$38.50", "$3.00"}));
    QCOMPARE(p.named("LOC:TOTALFAMILIA"), (QStringList{"$38.50", "$3.00"}));
    QCOMPARE(p.named("LOC:TOTALTOTAL"), QStringList{"$37.50"});
    QCOMPARE(p.named("LOC:Titulo").value(0), QStringLiteral("Valorizado a Costo"));
    QCOMPARE(p.named("PGOFPGSTR").value(0), QStringLiteral("Pag.: 1 de 1"));
    // The total closes its group: the sub-rubro footer of family 1 follows its last detail.
    const QStringList todo = p.all();
    QVERIFY(todo.indexOf(QStringLiteral("$38.50")) > todo.indexOf(QStringLiteral("$1.00")));
    sameAsPreview(p.models[0], c.folder.file("normal.pdf"));
    sameAsPreview(p.models[0], c.folder.file("normal96.pdf"));
    readable(p.models, c.folder.file("normal.pdf"));

    // At sale prices: 3 x 15.000.
    OpcionesStockAFecha v = c.opciones(c.D);
    v.TIPOVALORIZACION = QStringLiteral("V");
    Previewed venta;
    venta.expect("PreviewClose");
    QCOMPARE(Listado_StockaFecha2(*c.t, v), 2);
    QCOMPARE(venta.named("LOC:Titulo").value(0), QStringLiteral("Valorizado a Venta"));
    QCOMPARE(venta.named("ART:Temp_Monto").value(2), QStringLiteral("$45.00"));
    QCOMPARE(venta.named("LOC:TOTALTOTAL"), QStringList{"$56.00"});
  }

  // No article with stock at the date: nothing shown, no message.
  void sinRegistros() {
    Catalogo c;
    Shown shown;
    QCOMPARE(Listado_StockaFecha2(*c.t, c.opciones(c.D - 20)), 2);
    QCOMPARE(Listado_StockaFechaRanking2(*c.t, c.opciones(0)), 2);
    QVERIFY(shown.texts.isEmpty());
    QVERIFY(!QApplication::activeModalWidget());
  }

  // File order, no groups, the grand total once after the last detail.
  void ranking() {
    Catalogo c;
    Shown shown;
    Previewed p;
    p.pdf = c.folder.file("ranking.pdf");
    p.expect("PreviewClose");
    QCOMPARE(Listado_StockaFechaRanking2(*c.t, c.opciones(c.D)), 2);
    QCOMPARE(p.named("ART:Cod_Articulo"), (QStringList{"1", "2", "9", "8", "3", "6"}));
    QVERIFY(p.named("FAM:Descripcion").isEmpty());
    QVERIFY(p.named("LOC:TOTALSUBRUBRO").isEmpty());
    QCOMPARE(p.named("LOC:TOTALTOTAL"), QStringList{"$37.50"});
    QCOMPARE(p.all().last(), QStringLiteral("$37.50"));
    readable(p.models, c.folder.file("ranking.pdf"));
  }

  // Every article that passes the only-stock test, those outside the choice with
  // 0 units; an empty box and the stock flag's check box on each line.
  void inventario_data() {
    QTest::addColumn<bool>("todas");
    QTest::addColumn<bool>("soloStock");
    QTest::addColumn<QStringList>("codigos");
    QTest::addColumn<QStringList>("unidades");
    QTest::newRow("all") << true << false << QStringList{"3", "2", "1", "8", "9", "6", "4"}
                         << QStringList{"-2.00", "4.00", "3.00", "1.00", "1.00", "6.00", "0.00"};
    QTest::newRow("family 1") << false << false << QStringList{"3", "2", "1", "8", "9", "6", "4"}
                              << QStringList{"0.00", "4.00", "3.00", "1.00", "1.00", "0.00", "0.00"};
    QTest::newRow("only kept stock") << true << true << QStringList{"3", "1", "8", "9", "6", "4"}
                                     << QStringList{"-2.00", "3.00", "1.00", "1.00", "6.00", "0.00"};
  }
  void inventario() {
    QFETCH(bool, todas);
    QFETCH(bool, soloStock);
    QFETCH(QStringList, codigos);
    QFETCH(QStringList, unidades);
    Catalogo c;
    Shown shown;
    OpcionesStockAFecha o = c.opciones(c.D);
    o.TFLIAS = todas;
    o.FLIA = 1;
    o.SOLOLLEVASTOCK = soloStock;
    Previewed p;
    p.pdf = c.folder.file("inventario.pdf");
    p.expect("PreviewClose");
    QCOMPARE(Listado_StockaFechaInventario2(*c.t, o), 2);
    QCOMPARE(p.named("ART:Cod_Articulo"), codigos);
    QCOMPARE(p.named("ART:Temp_CantCajas"), unidades);
    QVERIFY(p.named("LOC:TOTALTOTAL").isEmpty());
    int cajas = 0, tildes = 0;
    for (const ReportPage& pg : p.models)
      for (const ReportItem& it : pg.items) {
        cajas += it.kind == ReportItem::Kind::Box;
        tildes += it.kind == ReportItem::Kind::Check && it.checked;
      }
    QCOMPARE(cajas, int(codigos.size()));
    QCOMPARE(tildes, int(codigos.size()) - (codigos.contains("2") ? 1 : 0));
    QVERIFY(p.named("Titulo").value(0).startsWith(QStringLiteral("Listado de Inventario Stock a la fecha: ")));
    readable(p.models, p.pdf);
  }

  // Two runs for different dates at once, on two Threads: the second runs whole
  // while the first is still printing, and each prints its own figures.
  void dosCorridasALaVez() {
    Catalogo c;
    Shown shown;
    {
      Abiertas abiertas(*c.t);
      for (int i = 0; i < 120; ++i) {
        ficha(*c.t, 100 + i, "Relleno", 3, 3, 3, true, "1.000", "1.000");
        mov(*c.t, 100 + i, 2, c.D - 1, "1");
      }
    }
    Thread otro;
    Previewed primera, segunda;
    bool anidada = false;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* w = qobject_cast<ProgressWindow*>(QApplication::activeModalWidget());
      if (!w || anidada) return;
      anidada = true;
      poll.stop();
      segunda.expect("PreviewClose");
      Listado_StockaFecha2(otro, c.opciones(c.D - 2));
      primera.expect("PreviewClose");
    });
    poll.start();
    Listado_StockaFecha2(*c.t, c.opciones(c.D));
    QVERIFY(anidada);
    QVERIFY(primera.shown && segunda.shown);
    QCOMPARE(segunda.named("ART:Cod_Articulo"), (QStringList{"3", "2"}));
    QCOMPARE(segunda.named("LOC:TOTALTOTAL"), QStringList{"$0.00"});
    QCOMPARE(primera.named("ART:Cod_Articulo").size(), 126);
    QCOMPARE(primera.named("LOC:TOTALTOTAL"), QStringList{"$157.50"});
  }

  // The options window of the movement listing, as a user runs it: the concept
  // entry follows "Todos los Conceptos"; "&Imprimir" lists and the window stays.
  void ventanaMovimientos() {
    Folder f;
    Shown shown;
    numeroMov = 0;
    mov(*f.t, 1, 2, 5000, "10");
    mov(*f.t, 1, 3, 5002, "4");
    Previewed p;
    bool sigueAbierta = false;
    onModal([&](QWidget* w) {
      QVERIFY(!find<QLineEdit>(w, "Cod_Concepto")->isEnabled());
      click(w, "TODOSLOSCONCEPTOS");
      QVERIFY(find<QLineEdit>(w, "Cod_Concepto")->isEnabled());
      QVERIFY(find<QPushButton>(w, "LookupConcepto")->isEnabled());
      click(w, "TODOSLOSCONCEPTOS");
      type(w, "Cod_Articulo", "1");
      QCOMPARE(find<QLabel>(w, "ART:Descripcion")->text(), QStringLiteral("Tornillo"));
      type(w, "FechaInicio", formatPicture(u"@d17", 5001LL));
      type(w, "FechaFinal", formatPicture(u"@d17", 5010LL));
      p.expect("PreviewClose");
      click(w, "Imprimir");
      sigueAbierta = w->isVisible();
      click(w, "Cancelar");
    });
    QVERIFY(Procedures::call("VentanaListMovStock", *f.t));
    QVERIFY(sigueAbierta);
    QVERIFY(p.shown);
    QCOMPARE(p.named("STOCK"), (QStringList{"10.00", "6.00"}));
    QCOMPARE(p.named("ART:Descripcion").value(0), QStringLiteral("Artículo: 1 Tornillo"));
    QVERIFY(shown.texts.isEmpty());
  }

  // The stock-at-a-date window: today by default, the "all" boxes, one family
  // chosen by code, the kind of listing; each "&Imprimir" runs one report.
  void ventanaStockAFecha() {
    talomir::testing::FixedClock clock(QDateTime(QDate(2026, 3, 7), QTime(10, 30)));  // one day throughout
    Catalogo c;
    Shown shown;
    Previewed normal, inventario;
    onModal([&](QWidget* w) {
      QCOMPARE(find<QLineEdit>(w, "FECDESDE")->text(), formatPicture(u"@d17", (long long)todayStd()));
      QVERIFY(!find<QLineEdit>(w, "FLIA")->isEnabled());
      type(w, "FECDESDE", formatPicture(u"@d17", c.D));
      click(w, "TFLIAS");
      QVERIFY(find<QLineEdit>(w, "FLIA")->isEnabled());
      type(w, "FLIA", "1");
      QCOMPARE(find<QLabel>(w, "FAM:Descripcion")->text(), QStringLiteral("Ferretería"));
      normal.expect("PreviewClose");
      click(w, "Imprimir");
      QTest::mouseClick(find<QRadioButton>(w, "TIPODELISTADO:3"), Qt::LeftButton);
      inventario.expect("PreviewClose");
      click(w, "Imprimir");
      click(w, "Cancelar");
    });
    QVERIFY(Procedures::call("VentanaListadoStockAFecha2", *c.t));
    QCOMPARE(normal.named("ART:Cod_Articulo"), (QStringList{"2", "1", "8", "9"}));
    QCOMPARE(normal.named("LOC:Titulo").value(0), QStringLiteral("Valorizado a Venta"));  // no mode chosen
    QCOMPARE(inventario.named("ART:Cod_Articulo").size(), 7);
    QVERIFY(shown.texts.isEmpty());
  }

  // The listing of one article's movements over a period.
  void movimientos_data() {
    QTest::addColumn<int>("desde");  // days from 1 March
    QTest::addColumn<int>("hasta");
    QTest::addColumn<bool>("todos");
    QTest::addColumn<QStringList>("apertura");
    QTest::addColumn<QStringList>("stock");  // running stock of the details
    QTest::addColumn<QStringList>("modo");
    QTest::addColumn<QStringList>("resumen");  // opening, entries, exits, closing
    QTest::newRow("3 to 31 March") << 2 << 30 << true << QStringList{"10.00"} << QStringList{"6.00", "8.00"}
                                   << QStringList{" ", "D"} << QStringList{"10.00", "2.00", "4.00", "8.00"};
    QTest::newRow("11 to 31 March") << 10 << 30 << true << QStringList{} << QStringList{} << QStringList{}
                                    << QStringList{"8.00", "0.00", "0.00", "8.00"};
    QTest::newRow("exits only") << 2 << 30 << false << QStringList{"0.00"} << QStringList{"-4.00"}
                                << QStringList{" "} << QStringList{"0.00", "0.00", "4.00", "-4.00"};
    QTest::newRow("on the last day, not after") << 0 << 4 << true << QStringList{"0.00"}
                                                << QStringList{"10.00", "6.00"} << QStringList{" ", " "}
                                                << QStringList{"0.00", "10.00", "4.00", "6.00"};
  }
  void movimientos() {
    QFETCH(int, desde);
    QFETCH(int, hasta);
    QFETCH(bool, todos);
    QFETCH(QStringList, apertura);
    QFETCH(QStringList, stock);
    QFETCH(QStringList, modo);
    QFETCH(QStringList, resumen);
    Folder f;
    Shown shown;
    numeroMov = 0;
    const long long marzo = toStdDate(QDate(2026, 3, 1));
    mov(*f.t, 1, 2, marzo, "10");
    mov(*f.t, 1, 3, marzo + 4, "4");
    mov(*f.t, 1, 2, marzo + 9, "2", true);
    mov(*f.t, 2, 3, marzo + 4, "50");  // another article
    OpcionesMovStock o{1, 3, marzo + desde, marzo + hasta, todos};
    Previewed p;
    p.pdf = f.folder.file("movimientos.pdf");
    if (!resumen.isEmpty()) p.expect("PreviewClose");
    QCOMPARE(ListadoMovimientoStock(*f.t, o), 2);
    QStringList vistos = p.named("STOCK");
    QCOMPARE(vistos.mid(0, apertura.size()), apertura);
    QCOMPARE(vistos.mid(apertura.size()), stock);
    QCOMPARE(p.named("MODODEV"), modo);
    QCOMPARE((QStringList{p.named("STOCKINICIAL").value(0), p.named("TOTALENTRADAS").value(0),
                          p.named("TOTALSALIDAS").value(0), p.named("STOCKFINAL").value(0)}),
             resumen);
    QVERIFY(shown.texts.isEmpty());
    readable(p.models, p.pdf);
  }

  // Same moment: movement number order; a delivery note's movement names it; an
  // empty end date lists nothing; an article that does not exist prints nothing.
  void movimientosBordes() {
    Folder f;
    Shown shown;
    numeroMov = 0;
    mov(*f.t, 1, 2, 1000, "1", false, 100, 0);
    mov(*f.t, 1, 3, 1000, "3", false, 100, 12);
    mov(*f.t, 1, 2, 1001, "1", false, 100, 13);  // a note that is gone names nothing
    seed::addRow(*f.t, "RemitosMovStock", [](Record& r) {
      r.set(u"Cod_RemitoMovStk", 12);
      r.set(u"Fecha", 1000);
    });
    {
      Previewed p;
      p.expect("PreviewClose");
      ListadoMovimientoStock(*f.t, OpcionesMovStock{1, 0, 900, 1100, true});
      QCOMPARE(p.named("STOCK"), (QStringList{"0.00", "1.00", "-2.00", "-1.00"}));
      QCOMPARE(p.named("COMPROBANTE"), (QStringList{"", "Rem. Mov. Stock Cod. 00000012", ""}));
    }
    {
      Previewed p;
      p.expect("PreviewClose");
      ListadoMovimientoStock(*f.t, OpcionesMovStock{1, 0, 0, 0, true});
      QVERIFY(p.named("ENTRADA").isEmpty());
      QCOMPARE(p.named("STOCKFINAL"), QStringList{"0.00"});
    }
    QCOMPARE(ListadoMovimientoStock(*f.t, OpcionesMovStock{77, 0, 0, 5000, true}), 2);
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(shown.texts.isEmpty());
  }
  // A page of the movements zeroed: the listing reports the damaged file and marks
  // it for the maintenance window; it never passes for a period without movements
  // (nothing is previewed).
  void movimientosArchivoDanado() {
    if (talomir::test::serverRun()) QSKIP("trata de los archivos SQLite: las páginas dañadas de un archivo");
    Folder f;
    numeroMov = 0;
    QString path;
    {
      Abiertas abiertas(*f.t);
      for (int i = 0; i < 610; ++i) mov(*f.t, 1, 2, 1000 + i, "1");
      path = f.t->access(u"MovimientosStock").filePath();
    }
    const std::vector<long long> pages = testing::rowPages(path, QStringLiteral("MovimientosStock"));
    QVERIFY(pages.size() > 2);
    QVERIFY(testing::zeroPage(path, pages.front()));
    Shown shown;
    Previewed p;
    p.expect("PreviewClose");
    ListadoMovimientoStock(*f.t, OpcionesMovStock{1, 0, 0, 5000, true});
    QVERIFY2(shown.captions.contains("Error de Acceso"), qPrintable(shown.captions.join(", ")));
    QCOMPARE(getProfileString(fileupg::ds_AppName(), QStringLiteral("BadFile"), QString()), path);
    QVERIFY(!p.shown);
    QVERIFY(!QApplication::activeModalWidget());
  }

  // Figures of any size the fields hold print whole, in their column: a line of
  // twelve digits, a negative one of the same size, a total of twelve digits;
  // the previewer and the PDF carry the report's own title.
  void cifrasGrandes() {
    Catalogo c;
    Shown shown;
    {
      Abiertas abiertas(*c.t);
      ficha(*c.t, 20, "Contenedor", 1, 1, 1, true, "99999.999", "99999.999");
      ficha(*c.t, 21, "Grúa", 1, 1, 1, true, "99999.999", "99999.999");
      mov(*c.t, 20, 2, c.D, "9000000");
      mov(*c.t, 21, 3, c.D, "5000000");
    }
    Previewed p;
    p.pdf = c.folder.file("grandes.pdf");
    p.expect("PreviewClose");
    QCOMPARE(Listado_StockaFecha2(*c.t, c.opciones(c.D)), 2);
    const QStringList montos = p.named("ART:Temp_Monto");
    QVERIFY(montos.contains(QStringLiteral("$899,999,991,000.00")));
    QVERIFY(montos.contains(QStringLiteral("($499,999,995,000.00)")));
    QCOMPARE(p.named("LOC:TOTALTOTAL"), QStringList{"$399,999,996,037.50"});
    QCOMPARE(p.named("LOC:TOTALFAMILIA").value(0), QStringLiteral("$399,999,996,038.50"));
    readable(p.models, p.pdf);
    const QString esperado = QStringLiteral("Listado de Stock Valorizado a la fecha: ") + formatPicture(u"@d17", c.D);
    QCOMPARE(p.title, esperado);
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {p.pdf});
    QVERIFY(info.waitForFinished(30000));
    const QString datos = QString::fromUtf8(info.readAllStandardOutput());
    QCOMPARE(datos.section(QStringLiteral("Title:"), 1).section(u'\n', 0, 0).trimmed(), esperado);
  }

  // The printed delivery note: its lines, a long note under them and a large
  // quantity stay inside their columns and the page.
  void remitoLegible() {
    Folder f;
    Shown shown;
    seed::addRow(*f.t, "RemitosMovStock", [](Record& r) {
      r.set(u"Cod_RemitoMovStk", 4);
      r.set(u"Fecha", 80000);
      r.set(u"COD_CONCEPTO", 2);
      r.setMemo(QStringLiteral("Entregar en el depósito de la calle Belgrano, puerta de atrás. ").repeated(4));
    });
    for (int i = 1; i <= 2; ++i)
      seed::addRow(*f.t, "DetalleRemitoMovStock", [i](Record& r) {
        r.set(u"COD_DETALLEREMMOVSTK", i);
        r.set(u"Cod_RemitoMovStk", 4);
        r.set(u"COD_ARTICULO", i);
        r.set(u"CANTIDAD_UN", dec(i == 1 ? "99999999999.99" : "-3"));
        r.setMemo(i == 1 ? QStringLiteral("Frágil: ") + QString(30, u'x') + QStringLiteral(" apilar de a dos") : QString());
      });
    Previewed p;
    p.pdf = f.folder.file("remito.pdf");
    p.expect("PreviewClose");
    QCOMPARE(Listado_RemitoMovStock(*f.t, 4, 2), 2);
    QCOMPARE(p.title, QStringLiteral("Remito de Movimiento de Stock Nº 4 (Duplicado)"));
    readable(p.models, p.pdf);
  }

  // The movement listing with long texts in its columns: they go on to further
  // lines of the detail, nothing runs into its neighbour.
  void movimientosTextosLargos() {
    Folder f;
    Shown shown;
    numeroMov = 0;
    TableManager& cms = f.t->access(u"ConceptosMovStock");
    QVERIFY(cms.Open() == TableResult::Ok);
    cms.buffer().clear();
    cms.buffer().set(u"Cod_Concepto", 2);
    QCOMPARE(cms.TryFetch(0), TableResult::Ok);
    cms.buffer().set(u"Descripcion", "Ajuste por inventario anual del depósito central");
    QCOMPARE(cms.Update(), TableResult::Ok);
    cms.Close();
    seed::addRow(*f.t, "RemitosMovStock", [](Record& r) {
      r.set(u"Cod_RemitoMovStk", 12);
      r.setReal(r.decl().fieldIndex(u"NRO_REMITO"), 123456789012.0);
      r.set(u"Fecha", 1000);
    });
    mov(*f.t, 1, 2, 1000, "99999999999.99", true, 100, 12);
    mov(*f.t, 1, 3, 1001, "12", false, 100, 12);
    Previewed p;
    p.pdf = f.folder.file("largos.pdf");
    p.expect("PreviewClose");
    ListadoMovimientoStock(*f.t, OpcionesMovStock{1, 0, 900, 1100, true});
    QCOMPARE(p.named("MODODEV").value(0), QStringLiteral("D"));
    QCOMPARE(p.named("ENTRADA").value(0), QStringLiteral("99,999,999,999.99"));
    readable(p.models, p.pdf);
  }
};

QTEST_MAIN(StockReportsTest)
#include "StockReports_test.moc"
