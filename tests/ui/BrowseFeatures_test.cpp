// Every searching or exporting window, opened through the frame: the search
// offers the list's own columns and the export hands them over, with the few
// titles the export words its own way.
#include <QDir>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>

#include "StockFixtures.h"
#include "ui/BrowseExport.h"
#include "ui/BrowseSearch.h"

using namespace talomir;
using namespace sfx;

namespace {

// "title|picture|" of every column handed to the export, and the context.
struct Handed {
  QString columns, procedure, title;
  // The columns of a further call are added behind those of the first, so the count is what tells
  // one export from two.
  int calls = 0;
};

// The hook holds a pointer to this object, so a catcher must stay where it was built for as long
// as it lives. Its end puts in an empty hook, not the one that was there before, so catchers do
// not nest.
struct ExportCatcher {
  Handed handed;
  explicit ExportCatcher(std::function<void()> during = {}) {
    setExportHook([this, during](const ExportCall& c) {
      ++handed.calls;
      for (const auto& col : c.columns) handed.columns += col.title + u'|' + col.picture + u'|';
      handed.procedure = c.context.procedure;
      handed.title = c.title;
      // Calling an empty std::function throws, and checkFeatures builds its catcher without one.
      if (during) during();
    });
  }
  ~ExportCatcher() { setExportHook({}); }
};

// The search's field list and what "E&xportar" hands over, in `w`.
void checkFeatures(QWidget* w, BrowseSearch* search, const char* searched, const char* exported,
                   const char* procedure) {
  // A failed check returns from this helper only: the caller goes on and closes its window, so a
  // modal call can still come back.
  QVERIFY2(search, procedure);
  // The search lists three parts for a column and the export two: "Cod|@n6|MAR:Cod_Marca|" in the
  // one is "Cod|@n6|" in the other.
  QCOMPARE(search->columnList(), QString::fromUtf8(searched));
  auto* button = w->findChild<QPushButton*>("EVOEXPORTAR");
  // This tells both ways: a button where none is expected fails as much as a missing one. With
  // neither, there is nothing to click and the expected context is not looked at.
  QCOMPARE(button != nullptr, exported != nullptr);
  if (!button) return;
  // Built before the click so that its hook receives the export, and gone at the end of the
  // function, before the next window is tried.
  ExportCatcher catcher;
  QTest::mouseClick(button, Qt::LeftButton);
  QCOMPARE(catcher.handed.calls, 1);
  QCOMPARE(catcher.handed.columns, QString::fromUtf8(exported));
  QCOMPARE(catcher.handed.procedure, QString::fromLatin1(procedure));
}

}  // namespace

class BrowseFeaturesTest : public QObject {
  Q_OBJECT

 private slots:
  void browsesOfTheMenusSearchAndExportTheirListsColumns() {
    struct Case {
      const char* item;
      const char* procedure;
      const char* searched;
      const char* exported;  // null: no export
      // The window's name followed by its instance number in the export's site table:
      // "ExaminarListasPrecios" with 8 gives "ExaminarListasPrecios8". It is empty where there is
      // no export.
      const char* context;
    };
    // Titles are written out in both lists because they can differ: the address book searches
    // "Teléfono" and "Descripción" but exports "Telefono:" and "Descripcion", and the export of
    // ExaminarCategIVA has "Alicuota" for "Alícuota".
    const QList<Case> cases{
        {"ConceptosparaMovimientosdeStock", "ExaminarConceptosMovStock",
         "Cod.|@n6|CMS:Cod_Concepto|T|@s1|CMS:TipoConcepto|Descripción|@s60|CMS:Descripcion|",
         "Cod.|@n6|T|@s1|Descripción|@s60|", "ExaminarConceptosMovStock8"},
        {"SubRubrosparaArticulos", "ExaminarSubRubros",
         "Cod.|@n6|SRB:Cod_Subrubro|O mite de Lista de Precios|@n3|SRB:OmiteListaPrecios|Orden|@n6|"
         "SRB:OrdenListaPrecios|Descripción|@s80|SRB:Descripcion|",
         "Cod.|@n6|O mite de Lista de Precios|@n3|Orden|@n6|Descripción|@s80|", "ExaminarSubRubros7"},
        {"FamiliasparaArticulos", "ExaminarFamilias", "Cod.|@n6|FAM:Cod_Familia|Descripción|@s80|FAM:Descripcion|",
         "Cod.|@n6|Descripción|@s80|", "ExaminarFamilias7"},
        {"RubrosparaArticulos", "ExaminarRubros",
         "Cod.|@n6|RUB:Cod_Rubro|Orden|@n6|RUB:OrdenListaPrecios|O|@n3|RUB:OmiteListaPrecios|Descripción|@s80|"
         "RUB:Descripcion|",
         "Cod.|@n6|Orden|@n6|O|@n3|Descripción|@s80|", "ExaminarRubros7"},
        {"Usuarios", "ExaminarUsuarios", "Nombre|@s60|USU:Nombre_Usuario|Login|@s20|USU:Login_Usuario|", nullptr, ""},
        {"Provincias", "ExaminarProvincia", "Código|@n2_|PRV:Cod_Provincia|Provincia|@s30|PRV:Provincia|", nullptr,
         ""},
        {"Localidades", "ExaminarLocalidades",
         "Cód. Pos.|@S10|LOC:Cod_Postal|Localidad|@s50|LOC:NombreLocalidad|Provincia|@s30|PRV:Provincia|", nullptr,
         ""},
        {"Agenda", "ExaminarAgendaDirecciones",
         "Nombre|@s40|AGE:Nombre|Domicilio|@s40|AGE:Domicilio|Localidad|@s50|LOC:NombreLocalidad|Teléfono|@s20|"
         "AGE:Telefono1|Contacto|@s60|AGE:NombreContacto|Descripción|@s60|RAG:Descripcion|",
         "Nombre|@s40|Domicilio|@s40|Localidad|@s50|Telefono:|@s20|Contacto|@s60|Descripcion|@s60|",
         "ExaminarAgendaDirecciones8"},
        {"Temas", "ExaminarTemas", "Fecha|@d5|TEM:Fecha|Hora|@t7|TEM:Hora|Asunto|@s120|TEM:Asunto|Notas|@s255|TEM:Notas|",
         "Fecha|@d5|Hora|@t7|Asunto|@s120|Notas|@s255|", "ExaminarTemas3"},
        {"Articulos", "ExaminarArticulos",
         "Cod.|@n8|ART:Cod_Articulo|Descripción|@s80|ART:Descripcion|T ipo|@s1|ART:TipoArticulo|P. Venta|@N$(15.3)|"
         "ART:PrecioVenta|Rubro|@s80|RUB:Descripcion|Sub Rubro|@s80|SRB:Descripcion|Familia|@s80|FAM:Descripcion|"
         "Marca|@s80|MAR:Descripcion|Stock|@n-10|ART:Stock_Unidades|",
         "Cod.|@n8|Descripción|@s80|T ipo|@s1|P. Venta|@N$(15.3)|Rubro|@s80|Sub Rubro|@s80|Familia|@s80|Marca|@s80|"
         "Stock|@n-10|",
         "ExaminarArticulos10"},
        {"CategoriasdeIVA", "ExaminarCategIVA",
         "Cód.|@N2|IVA:Cod_Iva|Descripción|@s30|IVA:Descripcion|D|@n3|IVA:DiscriminaIVA|A|@n3|IVA:SoloArticulos|"
         "Alícuota|@n_5.2|IVA:Alicuota1|",
         "Cód.|@N2|Descripción|@s30|D|@n3|A|@n3|Alicuota|@n_5.2|", "ExaminarCategIVA7"},
        {"MarcasparaArticulos", "ExaminarMarcas", "Cod|@n6|MAR:Cod_Marca|Descripcion|@s80|MAR:Descripcion|",
         "Cod|@n6|Descripcion|@s80|", "ExaminarMarcas7"},
        {"PresentacionesparaArticulos", "ExaminarPresentaciones",
         "Cod.|@n6|PRS:Cod_Presentacion|Descripcion|@s20|PRS:Descripcion|", "Cod.|@n6|Descripcion|@s20|",
         "ExaminarPresentaciones8"},
        {"ListasdePrecios", "ExaminarListasPrecios",
         "Cod.|@n6|LIS:Cod_Lista|B|@n3|LIS:Lista_Base|Descripcion|@s100|LIS:Descripcion|Basada En...|@s100|"
         "C_LIS:Descripcion|",
         "Cod.|@n6|B|@n3|Descripcion|@s100|Basada En...|@s100|", "ExaminarListasPrecios8"},
        {"RemitosdeMovimientosdeStock", "ExaminarRemitosMovStock",
         "En Edicion|@n3|RMS:EnEdicion|Nº|@n8|RMS:Cod_RemitoMovStk|Fecha|@D6|RMS:Fecha|Hora|@T1|RMS:Hora|Concepto|@s60|"
         "CMS:Descripcion|Usuario|@s60|USU:Nombre_Usuario|Encabezado Cerrado|@n3|RMS:EncabezadoCerrado|",
         "En Edicion|@n3|Nº|@n8|Fecha|@D6|Hora|@T1|Concepto|@s60|Usuario|@s60|Encabezado Cerrado|@n3|",
         "ExaminarRemitosMovStock7"},
    };
    Folder f;
    Marco m;
    Shown shown;
    m.entrar();
    for (const Case& c : cases) {
      QWidget* w = m.abrir(c.item, c.procedure);
      // A null window ends the test here, before the lines below use the pointer; the message
      // names the case.
      QVERIFY2(w, c.procedure);
      // The cast is not checked at run time, so a window added to the cases has to be a
      // BrowseWindow. The price-list form in the next test is searched with findChild instead.
      checkFeatures(w, static_cast<BrowseWindow*>(w)->search(), c.searched, c.exported, c.context);
      // The widget sits inside a sub-window of the frame, which is its parent. That one is closed,
      // and the pending events are run before the next window is opened.
      w->parentWidget()->close();
      QCoreApplication::processEvents();
    }
    QVERIFY(shown.texts.isEmpty());
  }

  // Reached from other windows: the address book's sections, the price-list
  // form's prices (a computed column searched by its value's name) and the
  // lists a list is copied from.
  void windowsReachedFromOthers() {
    Folder f;
    Marco m;
    Shown shown;
    m.entrar();
    // Two lookups, called as the forms call them.
    Thread t;
    // The steps are handed over before the call, because the call returns only when they have
    // clicked CLOSE.
    onModal([&](QWidget* w) {
      checkFeatures(w, static_cast<BrowseWindow*>(w)->search(),
                    "Cód.|@n6|RAG:Cod_RubroAgenda|Descripción|@s60|RAG:Descripcion|", nullptr, "");
      click(w, "CLOSE");
    });
    QVERIFY(Procedures::call("ExaminarRubrosAgenda", t));
    onModal([&](QWidget* w) {
      checkFeatures(w, static_cast<BrowseWindow*>(w)->search(),
                    "Cod.|@n6|C_LIS:Cod_Lista|B|@n3|C_LIS:ListaDirecta|Descripcion|@s100|C_LIS:Descripcion|",
                    "Cod.|@n6|B|@n3|Descripcion|@s100|", "ExaminarCopiaListasPrecios5");
      click(w, "CLOSE");
    });
    QVERIFY(Procedures::call("ExaminarCopiaListasPrecios", t));

    QWidget* listas = m.abrir("ListasdePrecios", "ExaminarListasPrecios");
    QVERIFY(listas);
    // These steps wait for the form that the click on INSERT, at the end of the test, opens.
    onModal([&](QWidget* form) {
      auto* tabs = find<QTabWidget>(form, "CurrentTab");
      // The page is brought to the front first, so that a button on it is on show when the check
      // clicks.
      tabs->setCurrentWidget(form->findChild<QWidget*>("Tab:2"));
      // Without a search among the form's children this is null, which the helper's first check
      // reports.
      checkFeatures(form, form->findChild<BrowseSearch*>(),
                    "Cod.|@n13|PRE:Cod_Articulo|Ult. Act.|@d5|PRE:Fecha_Ultima_Actualizacion|Artículo|@s80|"
                    "ART:Descripcion|Dcto Max.|@n-10.3|PRE:DctoMaximo|P. Costo|@N$(15.3)|ART:PrecioCosto|% Ut.|"
                    "@N~%~-10.`3|PorcUtil|P. Venta|@N$(15.3)|PRE:PrecioVenta|",
                    "Cod.|@n13|Ult. Act.|@d5|Artículo|@s80|Dcto Max.|@n-10.3|P. Costo|@N$(15.3)|% Ut.|@N~%~-10.`3|"
                    "P. Venta|@N$(15.3)|",
                    "FormularioListasPrecios16");
      // The form has to be closed for the click on INSERT below to return.
      click(form, "CANCEL");
    });
    click(listas, "INSERT");
  }

  // The delivery note's lines go to the export as the form shows them, and the
  // folder the export's file dialog wandered to is left again.
  void noteLinesExportAndTheFolderStays() {
    Folder f;
    Marco m;
    Shown shown;
    m.entrar();
    QWidget* browse = m.abrir("RemitosdeMovimientosdeStock", "ExaminarRemitosMovStock");
    QVERIFY(browse);
    const QString folder = QDir::currentPath();
    QTemporaryDir elsewhere;
    onModal([&](QWidget* nota) {
      type(nota, "RMS:COD_CONCEPTO", "2");
      agregarLinea(nota, 1, "10");
      QCOMPARE(find<QTableWidget>(nota, "BrowseDetalle")->rowCount(), 1);
      // The move to another folder gives the later check something to detect: without it the
      // folder would be the same whether or not anything put it back.
      ExportCatcher catcher([&] { QDir::setCurrent(elsewhere.path()); });
      click(nota, "EVOEXPORTAR");
      QCOMPARE(catcher.handed.columns, QString("Cod.|@n8|Descripcion|@s80|Un.|@n-18.2|"));
      QCOMPARE(catcher.handed.procedure, QString("FormularioRemitoMovStock14"));
      // This is the fixed title the site table holds for FormularioRemitoMovStock, the same that
      // BrowseExport_test expects there.
      QCOMPARE(catcher.handed.title, QString("Administrator the DetalleRemitoMovStock"));
      // Checked right after the click and before OK, so the folder has to be back when the export
      // ends, not when the form closes.
      QCOMPARE(QDir::currentPath(), folder);
      click(nota, "OK");
    });
    click(browse, "INSERT");
    QVERIFY(shown.texts.isEmpty());
  }
};

QTEST_MAIN(BrowseFeaturesTest)
#include "BrowseFeatures_test.moc"
