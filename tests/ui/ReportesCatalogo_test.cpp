// The catalogue's reports as a user gets them: the previewer's pages read line by
// line, the kept price list, and the price-list form's buttons around it.
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <map>

#include "ui/Procedures.h"
#include "catalogue/ListaPrecios.h"
#include "catalogue/ListadoArticulos_Matriz.h"
#include "catalogue/ListadoPreciosConMargen.h"
#include "data/Globals.h"
#include "data/Thread.h"
#include "platform/reports/PreviewLib.h"
#include "platform/reports/ReporteConVistaPrevia.h"
#include "platform/runtime/StdDate.h"
#include "support/FixedClock.h"
#include "support/ReadBack.h"
#include "support/Seed.h"
#include "support/TestFolder.h"
#include "ReportSupport.h"
#include "UiSupport.h"

using namespace talomir;

namespace {

Decimal D(const char* text) { return seed::dec(text); }
using seed::addRow;

void clasificacion(Thread& t, const char* table, const char* codeField, int code, const char* desc, int orden = 0,
                   int omite = 0) {
  seed::addClassification(t, table, codeField, code, desc, [&](Record& r) {
    if (r.field(u"OrdenListaPrecios") >= 0) {
      r.set(u"OrdenListaPrecios", orden);
      r.set(u"OmiteListaPrecios", omite);
    }
  });
}

void categoria(Thread& t, int code, const char* desc, const char* alicuota) {
  addRow(t, "CategIVA", [&](Record& r) {
    r.set(u"Cod_Iva", code);
    r.set(u"Descripcion", desc);
    r.set(u"Alicuota1", D(alicuota));
  });
}

struct Art {
  int codigo;
  const char* descripcion;
  int familia = 0, rubro = 0, subRubro = 0;
  const char* tipo = "P";
  int iva = 0;
  const char* costo = "0";
  int inactivo = 0;
  const char* descripcionLista = "";
  int uxb = 0;
};
void articulo(Thread& t, const Art& a) {
  seed::addArticle(t, a.codigo, a.descripcion, [&](Record& r) {
    r.set(u"Cod_Familia", a.familia);
    r.set(u"Cod_Rubro", a.rubro);
    r.set(u"Cod_SubRubro", a.subRubro);
    r.set(u"TipoArticulo", a.tipo);
    r.set(u"Cod_Iva", a.iva);
    r.set(u"PrecioCosto", D(a.costo));
    r.set(u"PrecioVenta", D(a.costo));
    r.set(u"Inactivo", a.inactivo);
    r.set(u"DescripcionLista", a.descripcionLista);
    r.set(u"UxB", a.uxb);
  });
}

void lista(Thread& t, int code, const char* desc) { seed::addList(t, code, desc); }

// Row lista * 1000 + art.
void precio(Thread& t, int lista, int art, const char* p, const char* margen = "0") {
  seed::addPrice(t, lista, art, p, margen, lista * 1000 + art);
}

// Every row of a table by its first key, with its stored version.
std::map<long long, std::pair<long long, QString>> versiones(const char* table) {
  std::map<long long, std::pair<long long, QString>> out;
  for (const Record& r : readback::rows(table)) out[r.getInt(0)] = {r.version, r.getString(1)};
  return out;
}

// A page as the user reads it: the texts of each printed line (items of one
// height), trimmed and joined by " | ", blank items left out.
QStringList lineas(const ReportPage& page) {
  std::map<int, std::map<qreal, QString>> filas;
  for (const ReportItem& it : page.items)
    if (it.isText() && !it.text.trimmed().isEmpty()) filas[qRound(it.rect.top())][it.rect.left()] = it.text.trimmed();
  QStringList out;
  for (const auto& [y, items] : filas) {
    QStringList partes;
    for (const auto& [x, texto] : items) partes << texto;
    out << partes.join(QStringLiteral(" | "));
  }
  return out;
}

// Waits for the previewer (after the progress window), keeps its pages and closes
// it. The wait ends with the test, also when no preview comes.
struct Previewed {
  bool shown = false;
  std::vector<ReportPage> models;
  QString pdf;  // when set, the pages also go there as they print
  QTimer poll;
  Previewed() {
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [this] {
      auto* w = qobject_cast<PreviewWindow*>(QApplication::activeModalWidget());
      if (!w || !w->isVisible()) return;
      poll.stop();
      shown = true;
      for (int i = 0; i < w->report().pageCount(); ++i) models.push_back(w->report().page(i));
      if (!pdf.isEmpty()) w->report().writePdf(pdf);
      QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("PreviewClose")), Qt::LeftButton);
    });
    poll.start();
  }
  int pages() const { return int(models.size()); }
  QStringList page(int i) const { return lineas(models.at(size_t(i))); }
  // Every line of every page but the page headers (the first `header` lines).
  QStringList body(int header) const {
    QStringList out;
    for (const ReportPage& p : models) out << lineas(p).mid(header);
    return out;
  }
};

struct Folder {
  TestFolder folder;
  std::unique_ptr<Thread> t;
  Folder() {
    Globals::instance().reset();
    Globals::instance().USUARIOSISTEMA = QStringLiteral("Casa Ejemplo");
    t = std::make_unique<Thread>();
  }
};

// Family 1 rubro 2 sub-rubros 3 and 4, family 2 rubro 1 sub-rubro 1, articles
// stored out of code order; one inactive and one of type "R" that a filter drops.
void catalogoAgrupado(Thread& t) {
  clasificacion(t, "Familias", "Cod_Familia", 1, "Ferreteria");
  clasificacion(t, "Familias", "Cod_Familia", 2, "Bazar");
  clasificacion(t, "Rubros", "Cod_Rubro", 1, "Vajilla");
  clasificacion(t, "Rubros", "Cod_Rubro", 2, "Bulones");
  clasificacion(t, "SubRubros", "Cod_Subrubro", 1, "Platos");
  clasificacion(t, "SubRubros", "Cod_Subrubro", 3, "Tornillos");
  clasificacion(t, "SubRubros", "Cod_Subrubro", 4, "Tuercas");
  categoria(t, 1, "Responsable Inscripto", "21");
  articulo(t, {.codigo = 12, .descripcion = "Tornillo 12", .familia = 1, .rubro = 2, .subRubro = 3, .iva = 1,
               .costo = "1.5"});
  articulo(t, {.codigo = 11, .descripcion = "Tornillo 11", .familia = 1, .rubro = 2, .subRubro = 3, .iva = 1,
               .costo = "1234.5"});
  articulo(t, {.codigo = 21, .descripcion = "Tuerca 21", .familia = 1, .rubro = 2, .subRubro = 4});
  articulo(t, {.codigo = 22, .descripcion = "Tuerca 22", .familia = 1, .rubro = 2, .subRubro = 4});
  articulo(t, {.codigo = 23, .descripcion = "Tuerca vieja", .familia = 1, .rubro = 2, .subRubro = 4,
               .inactivo = 1});
  articulo(t, {.codigo = 5, .descripcion = "Plato hondo", .familia = 2, .rubro = 1, .subRubro = 1});
  articulo(t, {.codigo = 6, .descripcion = "Plato de reventa", .familia = 2, .rubro = 1, .subRubro = 1,
               .tipo = "R"});
}

// Catches what is handed to the desktop to open.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  UrlCatcher() {
    for (const char* s : {"file", "http", "https"}) QDesktopServices::setUrlHandler(QString::fromLatin1(s), this, "open");
  }
  ~UrlCatcher() override {
    for (const char* s : {"file", "http", "https"}) QDesktopServices::unsetUrlHandler(QString::fromLatin1(s));
  }
  QList<QUrl> opened;
 public slots:
  void open(const QUrl& url) { opened << url; }
};

constexpr int kHeaderArticulos = 3;  // owner | page of pages; time and date; title

}  // namespace

class ReportesCatalogoTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { rsx::fontSetAsNamed(); }

  // The browse's whole filter (longer than 255 characters) selects active
  // articles of type "P"; groups, headings and the running count follow the
  // codes, and articles of one group print by code.
  void listadoArticulosFiltradoYAgrupado() {
    Folder f;
    catalogoAgrupado(*f.t);
    ui::Messages shown;
    const QString filtro = QStringLiteral("(ART:Inactivo = 0) AND (ART:TipoArticulo = 'P') AND (ART:Descripcion <> '") +
                           QString(300, u'x') + QStringLiteral("')");
    Previewed p;
    QCOMPARE(ListadoArticulos_Matriz(*f.t, filtro), 2);
    QCOMPARE(f.t->ThreadResponse, 2);
    QVERIFY(p.shown);
    QVERIFY(shown.shown.isEmpty());
    QCOMPARE(p.pages(), 1);
    QCOMPARE(p.page(0).value(0), QStringLiteral("Casa Ejemplo | Pag.: 1 de 1"));
    QCOMPARE(p.page(0).value(2), QStringLiteral("Listado de Articulos para Control"));
    const QString cols = QStringLiteral("Cod. | Descripción | Stock | I.V.A. | P. Venta");
    QCOMPARE(p.body(kHeaderArticulos),
             (QStringList{"Familia: Ferreteria", "Rubro: Bulones", "SubRubro: Tornillos", cols,
                          "11 | Tornillo 11 | 0.00 | Responsabl | $1,234.500",
                          "12 | Tornillo 12 | 0.00 | Responsabl | $1.500",
                          "Total de Registros: | 2",
                          "SubRubro: Tuercas", cols, "21 | Tuerca 21 | 0.00 | $0.000", "22 | Tuerca 22 | 0.00 | $0.000",
                          "Total de Registros: | 4",
                          "Familia: Bazar", "Rubro: Vajilla", "SubRubro: Platos", cols,
                          "5 | Plato hondo | 0.00 | $0.000", "Total de Registros: | 5"}));
  }

  // A filter the listing cannot apply is reported; the listing then shows every article.
  void filtroQueNoSePuedeAplicar() {
    Folder f;
    catalogoAgrupado(*f.t);
    ui::Messages shown;
    Previewed p;
    ListadoArticulos_Matriz(*f.t, QStringLiteral("ART:NoExiste = 1"));
    QCOMPARE(shown.captions, QStringList{"View Open Error"});
    QVERIFY(shown.shown.value(0).startsWith("Error: (No se encontró la variable (801)) attempting to open the current VIEW."));
    QVERIFY(p.shown);
    QVERIFY(p.body(kHeaderArticulos).contains("Total de Registros: | 7"));
  }

  // A listing over several pages numbers each "of" their count; the running count
  // ends at the number of lines.
  void listadoDeVariasPaginas() {
    Folder f;
    for (int i = 1; i <= 150; ++i) articulo(*f.t, {.codigo = i, .descripcion = "Articulo"});
    Previewed p;
    ListadoArticulos_Matriz(*f.t, {});
    QVERIFY(p.pages() > 1);
    for (int i = 0; i < p.pages(); ++i)
      QCOMPARE(p.page(i).value(0), QStringLiteral("Casa Ejemplo | Pag.: %1 de %2").arg(i + 1).arg(p.pages()));
    QCOMPARE(p.body(kHeaderArticulos).last(), QStringLiteral("Total de Registros: | 150"));
  }

  // No article at all, or none that passes: no preview and no message.
  void listadoSinRegistros_data() {
    QTest::addColumn<bool>("conArticulos");
    QTest::newRow("archivo vacío") << false;
    QTest::newRow("filtro sin coincidencias") << true;
  }
  void listadoSinRegistros() {
    QFETCH(bool, conArticulos);
    Folder f;
    if (conArticulos) catalogoAgrupado(*f.t);
    ui::Messages shown;
    Previewed p;
    QCOMPARE(ListadoArticulos_Matriz(*f.t, QStringLiteral("ART:Cod_Articulo = 999")), 2);
    QVERIFY(!p.shown);
    QVERIFY(shown.shown.isEmpty());
  }

  // "Cancelar" on the progress window, confirmed, with no partial preview: nothing shown.
  void listadoCancelado() {
    Folder f;
    for (int i = 1; i <= 300; ++i) articulo(*f.t, {.codigo = i, .descripcion = "Articulo"});
    ui::Messages shown;
    shown.answers = {1, 2};  // "&Yes" to cancel, "&No" to the partial preview
    QTimer cancel;
    cancel.setInterval(0);
    QObject::connect(&cancel, &QTimer::timeout, [&cancel] {
      auto* w = qobject_cast<ProgressWindow*>(QApplication::activeModalWidget());
      if (!w) return;
      cancel.stop();
      w->cancelButton()->click();
    });
    cancel.start();
    Previewed p;
    QCOMPARE(ListadoArticulos_Matriz(*f.t, {}), 2);
    QVERIFY(!cancel.isActive());
    QVERIFY(!p.shown);
    QCOMPARE(shown.shown.value(0), QStringLiteral("¿Está seguro de que quiere CANCELAR este reporte?"));
  }

  // The list in the order of its rubros and sub-rubros, read from the
  // classifications: omitted rubros, other types and prices of 0 left out,
  // inactive articles kept, ties by code, rubros of one order kept together.
  // The articles file is not written; the list records where it is kept, and
  // the PDF is there.
  void listaDePrecios() {
    testing::FixedClock clock(QDateTime(QDate(2026, 3, 7), QTime(10, 30)));
    Folder f;
    Thread& t = *f.t;
    Globals::instance().LINEA1 = QStringLiteral("Av. Siempre Viva 742");
    clasificacion(t, "Rubros", "Cod_Rubro", 1, "Bebidas", 2);
    clasificacion(t, "Rubros", "Cod_Rubro", 2, "Almacen", 1);
    clasificacion(t, "Rubros", "Cod_Rubro", 3, "Limpieza", 1);
    clasificacion(t, "Rubros", "Cod_Rubro", 4, "Oculto", 0, 1);
    clasificacion(t, "SubRubros", "Cod_Subrubro", 1, "Gaseosas", 1);
    clasificacion(t, "SubRubros", "Cod_Subrubro", 2, "Secos", 2);
    clasificacion(t, "SubRubros", "Cod_Subrubro", 3, "Lavandina", 3);
    articulo(t, {.codigo = 7, .descripcion = "Cola 2l", .rubro = 1, .subRubro = 1, .inactivo = 1,
                 .descripcionLista = "Cola de 2 litros", .uxb = 6});
    articulo(t, {.codigo = 9, .descripcion = "Arroz", .rubro = 2, .subRubro = 2, .uxb = 12});
    articulo(t, {.codigo = 8, .descripcion = "Fideos", .rubro = 2, .subRubro = 2, .tipo = "R", .uxb = 1});
    articulo(t, {.codigo = 4, .descripcion = "Lavandina", .rubro = 3, .subRubro = 3});
    articulo(t, {.codigo = 3, .descripcion = "Harina", .rubro = 2, .subRubro = 2, .tipo = "M"});
    articulo(t, {.codigo = 2, .descripcion = "Yerba sin precio", .rubro = 2, .subRubro = 2});
    articulo(t, {.codigo = 1, .descripcion = "Oculto", .rubro = 4, .subRubro = 2});
    lista(t, 5, "Mayorista / Zona: Norte");
    for (int a : {7, 9, 8, 4, 3, 1}) precio(t, 5, a, a == 9 ? "10.5" : "2");
    precio(t, 5, 2, "0");
    const auto antes = versiones("Articulos");

    Previewed p;
    QCOMPARE(Procedures::call("ListaPrecios", t, {"5"}), true);
    QCOMPARE(t.ThreadResponse, 2);
    QVERIFY(p.shown);
    QCOMPARE(p.pages(), 1);
    const QStringList page = p.page(0);
    QCOMPARE(page.value(0), QStringLiteral("Casa Ejemplo | Pag.: 1 de 1"));
    QCOMPARE(page.value(2), QStringLiteral("Lista de Precios"));
    QCOMPARE(page.value(3), QStringLiteral("Av. Siempre Viva 742"));
    const QString cols = QStringLiteral("Código | Descripción | P.Unitario | P. x Bulto");
    QCOMPARE(page.mid(4), (QStringList{"Rubro: Almacen", "Subrubro: Secos", cols,
                                       "00008 | Fideos | $2,000 | $2,000",
                                       "00009 | Arroz | $10,500 | $126,000",
                                       "Rubro: Limpieza", "Subrubro: Lavandina", cols,
                                       "00004 | Lavandina | $2,000",
                                       "Rubro: Bebidas", "Subrubro: Gaseosas", cols,
                                       "00007 | Cola de 2 litros | $2,000 | $12,000"}));
    QCOMPARE(versiones("Articulos"), antes);

    const QString archivo = CarpetaListas() + QStringLiteral("/Mayorista _ Zona_ Norte - 07-03-2026.PDF");
    TableManager& m = t.access(u"ListasPrecios");
    QVERIFY(m.Open() == TableResult::Ok);
    m.buffer().clear();
    m.buffer().set(u"Cod_Lista", 5);
    QCOMPARE(m.TryFetch(0), TableResult::Ok);
    QCOMPARE(m.buffer().s(u"ArchivoLista"), archivo);
    m.Close();
    QVERIFY(EsArchivoListaPrecios(archivo));
    // The kept PDF reads as the preview shows: every text where and as large as there.
    rsx::sameAsPreview(p.models[0], archivo);
  }

  // Descriptions become file names that stay in the folder and fit the field.
  void nombreDelArchivoDeLaLista_data() {
    QTest::addColumn<QString>("descripcion");
    QTest::addColumn<QString>("nombre");
    QTest::newRow("separadores") << "../../etc/passwd" << "_.._etc_passwd";
    QTest::newRow("reservados") << "  A*B?C\"D<E>F|G\\H:  " << "A_B_C_D_E_F_G_H_";
    QTest::newRow("vacía") << "   " << "Lista 3";
    QTest::newRow("solo puntos") << ".." << "Lista 3";
  }
  void nombreDelArchivoDeLaLista() {
    QFETCH(QString, descripcion);
    QFETCH(QString, nombre);
    TestFolder folder;
    const int fecha = toStdDate(QDate(2026, 3, 7));
    QCOMPARE(ArchivoListaPrecios(descripcion, 3, fecha), CarpetaListas() + u'/' + nombre + " - 07-03-2026.PDF");
  }
  void nombreLargoCabeEnElCampo() {
    TestFolder folder;
    const QString path = ArchivoListaPrecios(QString(300, u'a'), 3, toStdDate(QDate(2026, 3, 7)));
    QVERIFY(path.size() <= 255);
    QVERIFY(path.endsWith("aaa - 07-03-2026.PDF"));
  }

  // A list that does not exist: empty report, nothing recorded.
  void listaInexistente() {
    Folder f;
    lista(*f.t, 1, "General");
    Previewed p;
    QCOMPARE(ListaPrecios(*f.t, 9), 2);
    QVERIFY(!p.shown);
    QVERIFY(!QDir(CarpetaListas()).exists());
  }

  // Cost 121.000 at 21.00% with price 150: net cost 100.00 and real margin 50;
  // cost 0 prints the real margin blank; a missing category nets nothing; an
  // article without a price prints only its headings. Groups follow the
  // descriptions, ties by code.
  void listadoDeMargenes() {
    Folder f;
    Thread& t = *f.t;
    clasificacion(t, "Familias", "Cod_Familia", 1, "Zapateria");
    clasificacion(t, "Familias", "Cod_Familia", 2, "Almacen");
    clasificacion(t, "Rubros", "Cod_Rubro", 1, "General");
    clasificacion(t, "SubRubros", "Cod_Subrubro", 1, "Varios");
    clasificacion(t, "SubRubros", "Cod_Subrubro", 2, "Sin precios");
    categoria(t, 1, "RI", "21");
    articulo(t, {.codigo = 4, .descripcion = "Azucar", .familia = 2, .rubro = 1, .subRubro = 1, .iva = 1,
                 .costo = "121"});
    articulo(t, {.codigo = 3, .descripcion = "Azucar", .familia = 2, .rubro = 1, .subRubro = 1, .iva = 1,
                 .costo = "0", .inactivo = 1});
    articulo(t, {.codigo = 5, .descripcion = "Sal", .familia = 2, .rubro = 1, .subRubro = 2, .iva = 9,
                 .costo = "50"});
    articulo(t, {.codigo = 6, .descripcion = "Bota", .familia = 1, .rubro = 1, .subRubro = 1, .iva = 9,
                 .costo = "50"});
    lista(t, 2, "Minorista");
    precio(t, 2, 4, "150", "25");
    precio(t, 2, 3, "10", "0");
    precio(t, 2, 6, "75", "50");
    lista(t, 3, "Otra");
    precio(t, 3, 5, "99");
    Previewed p;
    ui::Messages shown;
    // From the price-list browse's menu, on its highlighted (first) list.
    ui::onModal([&](QWidget* w) {
      w->findChild<QAction*>(QStringLiteral("ListadodeAnalisisdeMargenesdelaLista"))->trigger();
      ui::click(w, "CLOSE");
    });
    QVERIFY(Procedures::call("ExaminarListasPrecios", t));
    QVERIFY(p.shown);
    QVERIFY(shown.shown.isEmpty());
    QCOMPARE(p.pages(), 1);
    QCOMPARE(p.page(0).value(2), QStringLiteral("Listado de Articulos para Control de Lista de Precios"));
    QCOMPARE(p.page(0).value(3), QStringLiteral("Lista: Minorista"));
    const QString cols = QStringLiteral("Cod. | Descripción | Costo | Costo Grav. | Venta | M.Real | M.Nominal");
    QCOMPARE(p.page(0).mid(4),
             (QStringList{"Familia: Almacen", "Rubro: General", "SubRubro: Sin precios", cols,
                          "SubRubro: Varios", cols,
                          "3 | Azucar | $0.000 | $0.000 | $10.000 | %0,00",
                          "4 | Azucar | $121.000 | $100.000 | $150.000 | %50,00 | %25,00",
                          "Familia: Zapateria", "Rubro: General", "SubRubro: Varios", cols,
                          "6 | Bota | $50.000 | $50.000 | $75.000 | %50,00 | %50,00"}));
  }

  // "Generar" on the price-list form prints the stored list and shows where it
  // is kept; the open button hands that PDF to the desktop, and nothing else: a
  // PDF outside the lists' folder or another kind of file is refused.
  void formularioGeneraYAbreLaLista() {
    Folder f;
    Thread& t = *f.t;
    clasificacion(t, "Rubros", "Cod_Rubro", 1, "Almacen", 1);
    articulo(t, {.codigo = 1, .descripcion = "Arroz", .rubro = 1});
    lista(t, 1, "General");
    precio(t, 1, 1, "3");
    QFile(f.folder.file("fuera.pdf")).open(QIODevice::WriteOnly);
    QFile(f.folder.file("Listas.sh")).open(QIODevice::WriteOnly);
    TableManager& m = t.access(u"ListasPrecios");
    QVERIFY(m.Open() == TableResult::Ok);
    m.buffer().set(u"Cod_Lista", 1);
    QCOMPARE(m.TryFetch(0), TableResult::Ok);
    m.Close();
    UrlCatcher urls;
    ui::Messages shown;
    const QString archivo = ArchivoListaPrecios("General", 1, todayStd());
    t.ThreadRequest = RequestChange;
    ui::onModal([&](QWidget* w) {
      w->findChild<QTabWidget*>()->setCurrentIndex(1);
      Previewed p;
      ui::click(w, "Generar");
      QTRY_VERIFY_WITH_TIMEOUT(p.shown, 5000);
      auto* entry = ui::find<QLineEdit>(w, "LIS:ArchivoLista");
      QCOMPARE(entry->text().trimmed(), archivo);
      w->findChild<QTabWidget*>()->setCurrentIndex(0);
      ui::click(w, "BUTTON8");
      QCOMPARE(urls.opened, QList<QUrl>{QUrl::fromLocalFile(archivo)});
      for (const QString& otro : {f.folder.file("fuera.pdf"), f.folder.file("Listas.sh"),
                                  CarpetaListas() + "/../fuera.pdf"}) {
        entry->setText(otro);
        ui::click(w, "BUTTON8");
      }
      QCOMPARE(urls.opened.size(), 1);
      QCOMPARE(shown.captions, (QStringList{"ERROR", "ERROR", "ERROR"}));
      QVERIFY(shown.shown.value(0).startsWith("Solo se abren listas de precios impresas"));
      ui::click(w, "CANCEL");
    });
    QVERIFY(Procedures::call("FormularioListasPrecios", t));
  }

  // Prices and costs as large as their fields hold, and descriptions as long,
  // print whole: nothing runs into its neighbour, leaves the page or shows '#'.
  void cifrasGrandesLegibles_data() {
    QTest::addColumn<int>("reporte");
    QTest::newRow("control de articulos") << 0;
    QTest::newRow("lista de precios") << 1;
    QTest::newRow("margenes") << 2;
  }
  void cifrasGrandesLegibles() {
    QFETCH(int, reporte);
    Folder f;
    Thread& t = *f.t;
    catalogoAgrupado(t);
    const char* larga = "Turbina Francis de eje vertical para represa hidroeléctrica, con regulador y repuestos";
    articulo(t, {.codigo = 30, .descripcion = larga, .familia = 1, .rubro = 2, .subRubro = 3, .iva = 1,
                 .costo = "9999999999.999", .descripcionLista = larga, .uxb = 200});
    articulo(t, {.codigo = 31, .descripcion = "Arandela", .familia = 1, .rubro = 2, .subRubro = 3, .iva = 1,
                 .costo = "-9999999999.999", .uxb = 1});
    lista(t, 5, "Mayorista");
    precio(t, 5, 30, "9999999999.999", "-99.99");
    precio(t, 5, 31, "-9999999999.999");
    precio(t, 5, 11, "1.5");
    ui::Messages shown;
    Previewed p;
    p.pdf = f.folder.file("grande.pdf");
    if (reporte == 0) ListadoArticulos_Matriz(t, {});
    else if (reporte == 1) ListaPrecios(t, 5);
    else ListadoPreciosConMargen(t, 5);
    QVERIFY(p.shown);
    QVERIFY(shown.shown.isEmpty());
    rsx::readable(p.models, p.pdf);
  }
};

QTEST_MAIN(ReportesCatalogoTest)
#include "ReportesCatalogo_test.moc"
