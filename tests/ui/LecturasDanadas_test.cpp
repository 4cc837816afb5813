// Every report, export, list fill and tool that walks a table, run over a folder
// where one data file it reads has a zeroed page of rows (as a failing disk leaves
// it): each says the file is damaged, and none shows, prints or writes what it
// read before the damage as if it were the whole.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTabWidget>
#include <QtTest>
#include <functional>
#include <map>

#include "support/Written.h"
#include "ReportSupport.h"
#include "platform/reports/ReporteConVistaPrevia.h"
#include "UiSupport.h"
#include "catalogue/EdicionRapidaPrecios.h"
#include "catalogue/ListaPrecios.h"
#include "catalogue/ListadoArticulos_Matriz.h"
#include "catalogue/ListadoPreciosConMargen.h"
#include "catalogue/OrdenListaPrecios.h"
#include "catalogue/ProcesoRecalculaPreciosListas.h"
#include "data/Globals.h"
#include "data/Thread.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/Profile.h"
#include "platform/upgrade/FileUpgrade.h"
#include "stock/ListadoMovimientoStock.h"
#include "stock/ListadoStockAFecha.h"
#include "stock/Listado_RemitoMovStock.h"
#include "rules/stock/ReprocesoGeneralStock.h"
#include "tools/ListadoDeNotas.h"
#include "tools/ReporteTemasFiltrado.h"
#include "ui/BrowseExport.h"
#include "ui/BrowseWindow.h"
#include "ui/Procedures.h"
#include "support/DamagedPage.h"
#include "support/ReadBack.h"
#include "support/Seed.h"
#include "support/TestFolder.h"

using namespace talomir;
using namespace rsx;
using ui::click;
using ui::find;
using ui::onModal;

namespace {

using seed::dec;

// The sizes lean on each other: line i points at movement i, so kLineas must not exceed
// kMovimientos, and the note used by the cases, number 12, must lie within kNotas.
constexpr int kArticulos = 150, kNotas = 300, kLineas = 120, kMovimientos = 400;
constexpr long long kDia = 80000;

// The folder every case starts from: enough rows that each large file has many
// pages, so a zeroed one leaves rows on both sides of it.
void sembrar() {
  // Every case copies this folder, so what is stored here must suit them all: a table that a case
  // damages needs rows in it, or there is no page of rows to zero.
  Thread t;
  seed::seedConcepts();
  seed::addUser(t, 7, QStringLiteral("Ana Perez"), QStringLiteral("ana"), QStringLiteral("Clave-1"), 9);
  for (int i = 1; i <= 3; ++i) {
    seed::addClassification(t, "Familias", "Cod_Familia", i, QStringLiteral("Familia %1").arg(i));
    seed::addClassification(t, "Rubros", "Cod_Rubro", i, QStringLiteral("Rubro %1").arg(i));
    seed::addClassification(t, "SubRubros", "Cod_Subrubro", i, QStringLiteral("Sub %1").arg(i));
    seed::addClassification(t, "Marcas", "Cod_Marca", i, QStringLiteral("Marca %1").arg(i));
  }
  seed::addClassification(t, "CategIVA", "Cod_Iva", 1, QStringLiteral("Responsable Inscripto"),
                          [](Record& r) { r.set(u"Alicuota1", dec("21")); });
  seed::addList(t, 1, QStringLiteral("Lista Base"), [](Record& r) { r.set(u"Lista_Base", 1); });
  // List 2 hangs from list 1 with a percentage of 10, which gives the recalculation case a derived
  // list to work on. No prices are seeded for it; the price loop below fills list 1 alone.
  seed::addList(t, 2, QStringLiteral("Mayorista"), [](Record& r) {
    r.set(u"Cod_ListaBase", 1);
    r.set(u"Porcentaje_ListaBase", dec("10"));
  });
  TableManager& art = t.access(u"Articulos");
  TableManager& pre = t.access(u"Precios");
  TableManager& mst = t.access(u"MovimientosStock");
  TableManager& rms = t.access(u"RemitosMovStock");
  TableManager& drm = t.access(u"DetalleRemitoMovStock");
  // The five large tables are opened here and closed after the last loop that fills them. A failed
  // Open ends the whole run with qFatal, since no case would mean anything over a half-filled
  // folder.
  for (TableManager* m : {&art, &pre, &mst, &rms, &drm})
    if (m->Open() != TableResult::Ok) qFatal("the folder cannot be seeded");
  for (int a = 1; a <= kArticulos; ++a)
    seed::addArticle(t, a, QStringLiteral("Artículo %1").arg(a, 3, 10, QChar(u'0')), [a](Record& r) {
      // The remainder plus one stays within the three classification rows added above: article 1
      // gets 2, article 2 gets 3 and article 150 gets 1. No article points at a family, rubro or
      // subrubro that is absent.
      r.set(u"Cod_Familia", a % 3 + 1);
      r.set(u"Cod_Rubro", a % 3 + 1);
      r.set(u"Cod_SubRubro", a % 3 + 1);
      r.set(u"Cod_Marca", 1);
      r.set(u"Cod_Iva", 1);
      r.set(u"TipoArticulo", "P");
      r.set(u"LlevaStock", 1);
      r.set(u"PrecioCosto", dec("8.000"));
    });
  for (int a = 1; a <= kArticulos; ++a) seed::addPrice(t, 1, a, "10.000", "25");
  for (int n = 1; n <= kNotas; ++n) seed::addNote(t, n, 2, 7, [](Record& r) { r.set(u"Fecha", kDia); });
  for (int i = 1; i <= kLineas; ++i)
    seed::addRow(t, "DetalleRemitoMovStock", [i](Record& r) {
      r.set(u"COD_DETALLEREMMOVSTK", i);
      // The 120 lines all belong to note 12, the one that the report and form cases open, so a
      // zeroed page of this table takes lines away from that very note.
      r.set(u"Cod_RemitoMovStk", 12);
      r.set(u"COD_ARTICULO", i % kArticulos + 1);
      // Line i names movement i, and the movement loop below points the first 120 movements back
      // at note 12, so notes and movements agree in both directions.
      r.set(u"COD_MOVSTOCK", i);
      r.set(u"CANTIDAD_UN", dec("1"));
    });
  for (int i = 1; i <= kMovimientos; ++i)
    seed::addMovement(t, i % 4 == 0 ? 2 : 1, i % 3 == 0 ? 3 : 2, "2", 0, [i](Record& r) {
      r.set(u"COD_MOVSTOCK", i);
      // Integer division puts ten movements on a day: 1 to 9 fall on 80000, 10 to 19 on 80001, and
      // number 400 alone on 80040.
      r.set(u"FECHA", kDia + i / 10);
      r.set(u"HORA", 360000);
      r.set(u"COD_USUARIO", 7);
      // Movements 121 to 400 carry 0 and so belong to no note.
      r.set(u"COD_REMITOMOVSTK", i <= kLineas ? 12 : 0);
    });
  for (TableManager* m : {&art, &pre, &mst, &rms, &drm}) m->Close();
  // Sixty rows would be small without long memos. The repeated sentence gives each tema about 190
  // characters and each nota about 170, so that these two tables also fill more than a few bytes
  // of a page.
  for (int i = 1; i <= 60; ++i) {
    seed::addNumbered(t, "Temas", [i](Record& r) {
      r.set(u"Fecha", kDia + i);
      r.set(u"Asunto", QStringLiteral("Tema %1").arg(i));
      r.setMemo(QStringLiteral("Lo conversado sobre el tema %1. ").arg(i).repeated(6));
    });
    seed::addNumbered(t, "Notas", [i](Record& r) {
      r.set(u"DESCRIPCION", QStringLiteral("Texto %1").arg(i, 2, 10, QChar(u'0')));
      r.setMemo(QStringLiteral("Renglón del texto %1. ").arg(i).repeated(8));
    });
  }
}

// The settings a run reads: the base list, the editor's scratch file and its mode.
void ajustes() {
  // The globals are shared by all rows of the test, so they are reset before being set again;
  // otherwise values changed by one case would carry over to the next.
  Globals& g = Globals::instance();
  g.reset();
  g.COD_USUARIO_LOGUEADO = 7;
  g.NOMBRE_USUARIO_LOGUEADO = QStringLiteral("Ana Perez");
  g.NIVEL_ACCESO_USUARIO = 9;
  g.COD_LISTA_BASE = 1;
  // This path and the next are built from the current directory at the moment of the call, so the
  // case's own folder has to be in place before ajustes() runs.
  g.ARCHIVO_PARAMETROS = QDir::current().filePath(QStringLiteral("morvek.ini"));
  g.ARCHIVO_TMP_EDICION_PRECIOS = QDir::current().filePath(QStringLiteral("tmpedicion.tps"));
  written(IniFile(g.ARCHIVO_PARAMETROS).setValue(QStringLiteral("Articulos"), QStringLiteral("ModoEdicion"),
                                          QStringLiteral("1")));
}

// The stock at a day after every movement, valued at cost.
OpcionesStockAFecha stockAFecha() {
  OpcionesStockAFecha o;
  // Day 80100, while the last seeded movement falls on 80040, so the date leaves none of them out.
  o.FECDESDE = kDia + 100;
  o.TIPOVALORIZACION = QStringLiteral("C");
  return o;
}

// A report run: it says why it stopped and no previewer opens.
void sinVistaPrevia(const std::function<int(Thread&)>& reporte) {
  // A fresh Thread for each report, so that a case running two reports does not hand the buffers
  // of the first to the second.
  Thread t;
  Previewed p;
  // Set up before the report runs, because a previewer is modal: should one open, it is closed
  // through this button and p.shown tells of it, instead of the run waiting for a user.
  p.expect("PreviewClose");
  // A check that fails here returns from this helper alone, not from the test. The test function
  // therefore asks afterwards whether anything has failed.
  QCOMPARE(reporte(t), int(ReporteConVistaPrevia::RunResult::NotPrinted));
  QVERIFY2(!p.shown, "a previewer opened over part of the records");
}

// The browse's "E&xportar": nothing reaches the export library.
void sinExportar(const char* procedimiento) {
  Thread t;
  int llamadas = 0;
  setExportHook([&](const ExportCall&) { ++llamadas; });
  // The clicks are registered first because the call below does not return while the window is
  // open. CLOSE comes last, and it is what lets the call return.
  onModal([](QWidget* w) {
    click(w, "EVOEXPORTAR");
    click(w, "CLOSE");
  });
  Procedures::call(QString::fromLatin1(procedimiento), t);
  // The hook holds a reference to the local counter, so it is removed before the function ends. It
  // also goes before the comparison, since a failing QCOMPARE returns at once and would leave the
  // hook behind.
  setExportHook({});
  QCOMPARE(llamadas, 0);
}

// One reader of tables, with the tables it depends on. The test runs corre once for each entry of
// tablas, with that table's file already damaged, so corre may count on the damage but must not
// expect any particular table to be the bad one.
struct Caso {
  QStringList tablas;  // the tables whose files it reads, each damaged in turn
  std::function<void()> corre;
};

// The map is built on the first call and then reused. Its key is both part of the row's label and
// the value by which the test finds the case again, so names must differ: std::map would silently
// drop a second entry with the same key.
const std::map<QString, Caso>& casos() {
  static const std::map<QString, Caso> c{
      {"Listado de Movimientos de Stock",
       {{"Articulos", "MovimientosStock", "ConceptosMovStock", "Usuarios", "RemitosMovStock"},
        [] { sinVistaPrevia([](Thread& t) { return ListadoMovimientoStock(t, {1, 0, 0, kDia + 100, true}); }); }}},
      {"Remito de Movimiento de Stock",
       {{"DetalleRemitoMovStock", "RemitosMovStock", "Usuarios", "ConceptosMovStock", "Articulos"},
        [] { sinVistaPrevia([](Thread& t) { return Listado_RemitoMovStock(t, 12, 1); }); }}},
      {"Stock a Fecha",
       {{"Articulos", "MovimientosStock", "ConceptosMovStock", "Familias", "Rubros", "SubRubros"}, [] {
          const OpcionesStockAFecha o = stockAFecha();
          sinVistaPrevia([&](Thread& t) { return Listado_StockaFecha2(t, o); });
          sinVistaPrevia([&](Thread& t) { return Listado_StockaFechaInventario2(t, o); });
        }}},
      {"Stock a Fecha Ranking",  // no groups: the classifications are not read
       {{"Articulos", "MovimientosStock", "ConceptosMovStock"},
        [] { sinVistaPrevia([](Thread& t) { return Listado_StockaFechaRanking2(t, stockAFecha()); }); }}},
      {"Lista de Precios",
       {{"ListasPrecios", "Articulos", "Rubros", "SubRubros", "Precios"}, [] {
          sinVistaPrevia([](Thread& t) { return ListaPrecios(t, 1); });
          // No file of the list is kept.
          QCOMPARE(QDir().entryList({"*.pdf"}, QDir::Files), QStringList());
        }}},
      {"Listado de Precios con Margen",
       {{"ListasPrecios", "Articulos", "CategIVA", "SubRubros", "Rubros", "Familias", "Precios"},
        [] { sinVistaPrevia([](Thread& t) { return ListadoPreciosConMargen(t, 1); }); }}},
      {"Listado de Articulos para Control",
       {{"Articulos", "CategIVA", "SubRubros", "Rubros", "Familias"},
        [] { sinVistaPrevia([](Thread& t) { return ListadoArticulos_Matriz(t, {}); }); }}},
      {"Listado de Notas", {{"Notas"}, [] { sinVistaPrevia([](Thread& t) { return ListadoDeNotas(t, 0); }); }}},
      {"Reporte de Temas",
       {{"Temas"}, [] { sinVistaPrevia([](Thread& t) { return ReporteTemasFiltrado(t, {}, {}); }); }}},
      {"Exportar Remitos", {{"RemitosMovStock"}, [] { sinExportar("ExaminarRemitosMovStock"); }}},
      {"Exportar Articulos", {{"Articulos"}, [] { sinExportar("ExaminarArticulos"); }}},
      {"Exportar Temas", {{"Temas"}, [] { sinExportar("ExaminarTemas"); }}},
      {"Lineas del Remito",
       {{"DetalleRemitoMovStock", "Articulos"}, [] {
          // The note's form over part of its lines: nothing counts or changes them,
          // and its export says why it does not run.
          Thread t;
          // The form works on the note in the shared buffer, so note 12 is fetched by its code
          // first. The fetch must succeed, as this case damages the lines or the articles and
          // leaves the notes' file whole.
          TableManager& r = t.access(u"RemitosMovStock");
          QCOMPARE(r.Open(), TableResult::Ok);
          r.buffer().set(u"Cod_RemitoMovStk", 12);
          QCOMPARE(r.TryFetch(0), TableResult::Ok);
          int llamadas = 0;
          setExportHook([&](const ExportCall&) { ++llamadas; });
          onModal([](QWidget* nota) {
            QVERIFY(!find<QPushButton>(nota, "INSERT")->isEnabled());
            QVERIFY(!find<QPushButton>(nota, "CHANGE")->isEnabled());
            QVERIFY(!find<QPushButton>(nota, "DELETE")->isEnabled());
            click(nota, "EVOEXPORTAR");
            // CANCEL leaves the form without storing, and ends the modal call below.
            click(nota, "CANCEL");
          });
          // Set before the call, as the form takes from it that an existing note is to be changed.
          t.ThreadRequest = RequestChange;
          Procedures::call(QStringLiteral("FormularioRemitoMovStock"), t);
          // Removed before the comparison, which may return early, because the hook refers to the
          // local counter.
          setExportHook({});
          r.Close();
          QCOMPARE(llamadas, 0);
        }}},
      {"Edicion Rapida de Precios",
       {{"Articulos", "CategIVA", "Precios"}, [] {
          // Loading the articles to edit: no editing over part of them.
          Thread t;
          onModal([](QWidget* w) {
            auto* modo = find<QComboBox>(w, "LOC:MODALIDADEDICION");
            // The mode is picked by the data of the entry, not by its position or its visible
            // text, so reordering or rewording the list does not matter here.
            modo->setCurrentIndex(modo->findData(QStringLiteral("C")));
            click(w, "EDITAR");
            // After EDITAR the first tab is still enabled and the grid holds no rows: the editor
            // has not gone on to editing with the articles it managed to read.
            QVERIFY(find<QTabWidget>(w, "Sheet1")->widget(0)->isEnabled());
            QCOMPARE(static_cast<EdicionRapidaPrecios*>(w)->rows()->rowCount(), 0);
            click(w, "CERRAR");
          });
          Procedures::call(QStringLiteral("EdicionRapidaPrecios"), t);
        }}},
      {"Reproceso de Stock",
       {{"Articulos", "MovimientosStock", "ConceptosMovStock"}, [] {
          Thread t;
          // The result must report failure by itself; the message to the user is checked
          // separately by the test function.
          QVERIFY(!ReprocesoGeneralStock(t).ok);
        }}},
      {"Recalculo de Listas",
       {{"ListasPrecios", "Articulos", "Precios"}, [] {
          // The derived lists of list 1, as the quick editor asks for them on closing.
          Thread t;
          // Nothing is checked here: this case is judged only by the message that the test
          // function looks for. The list code travels as text, and list 2 is the one derived from
          // it.
          Procedures::call(QStringLiteral("ProcesoRecalculaPreciosListas"), t, {QStringLiteral("1")});
        }}},
      {"Orden en Lista de Precios",
       {{"Rubros"}, [] {
          Thread t;
          TableManager& m = t.access(u"Rubros");
          // Opening still succeeds, as the zeroed page holds rows and is met only when they are
          // read. The error expected on the next line therefore comes from walking the table.
          QCOMPARE(m.Open(), TableResult::Ok);
          QVERIFY(InicializarOrdenLista(m) != TableResult::Ok);
          m.Close();
        }}},
  };
  return c;
}

}  // namespace

class LecturasDanadasTest : public QObject {
  Q_OBJECT
  std::unique_ptr<TestFolder> plantilla_;

 private slots:
  // The template folder is made before seeding, so that there is a place to seed into, and is kept
  // in a member until the end of the run. Seeding happens once; the rows of the test work on
  // copies, so damage done in one never reaches another.
  void initTestCase() {
    plantilla_ = std::make_unique<TestFolder>();
    Globals::instance().reset();
    sembrar();
  }

  // Qt pairs this with the test of the same name less the suffix. Each case gives one row per
  // table, labelled "caso/tabla": "Lista de Precios" reads five tables and so yields five rows.
  void cadaLecturaDiceQueElArchivoEstaDanado_data() {
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("tabla");
    for (const auto& [nombre, caso] : casos())
      for (const QString& tabla : caso.tablas)
        QTest::newRow(qPrintable(nombre + u'/' + tabla)) << nombre << tabla;
  }

  void cadaLecturaDiceQueElArchivoEstaDanado() {
    if (talomir::test::serverRun()) QSKIP("trata de los archivos SQLite: las páginas dañadas de un archivo");
    QFETCH(QString, caso);
    QFETCH(QString, tabla);
    TestFolder folder;
    for (const QFileInfo& f : QDir(plantilla_->path()).entryInfoList({"*.tps"}, QDir::Files))
      QVERIFY(QFile::copy(f.filePath(), folder.file(f.fileName())));
    ajustes();
    QString path, nombre;  // the file, and its name as messages give it
    {
      // This Thread serves only to learn the path and the name. The table is closed and the block
      // ended before any page is zeroed, so that this lookup holds nothing open while the file's
      // bytes change.
      Thread t;
      TableManager& m = t.access(tabla);
      QCOMPARE(m.Open(), TableResult::Ok);
      path = m.filePath();
      nombre = m.fileName();
      m.Close();
    }
    // The page of the file's first rows: every run here reads them.
    const std::vector<long long> pages = talomir::testing::rowPages(path, tabla);
    // This must hold before pages.front() is used, since front() on an empty vector is undefined.
    // It also catches a table that was left without seeded rows.
    QVERIFY(!pages.empty());
    QVERIFY(talomir::testing::zeroPage(path, pages.front()));
    // The stock sums read the movements' MST02 index alone: its first page too.
    const std::vector<long long> indice = talomir::testing::rowPages(path, QString(tabla) + QStringLiteral("_MST02"));
    // Only a table with an index of that name gets a second zeroed page; for the others the list
    // is empty and the damage stays at one page.
    if (!indice.empty()) QVERIFY(talomir::testing::zeroPage(path, indice.front()));

    // Created after the preparation, right before the case runs, so that the text examined below
    // belongs to the case itself.
    ui::Messages shown;
    casos().at(caso).corre();
    // Checks that fail inside corre only leave their own lambda or helper. Stopping here keeps the
    // first failure as the one reported.
    if (QTest::currentTestFailed()) return;
    // A window still open would mean that the case did not finish its dialogue, and it would get
    // in the way of the next row.
    QVERIFY(!QApplication::activeModalWidget());
    // Told, naming the file or saying it is damaged.
    const QString todo = shown.texts.join(u'\n');
    // Either wording will do: the file's name in any case, or the stem "dañad", which matches both
    // "dañado" and "dañada". On failure the expected name and all the texts shown are printed.
    QVERIFY2(todo.contains(nombre, Qt::CaseInsensitive) || todo.contains(QStringLiteral("dañad")),
             qPrintable(QStringLiteral("%1: %2").arg(nombre, todo)));
  }
};

QTEST_MAIN(LecturasDanadasTest)
#include "LecturasDanadas_test.moc"
