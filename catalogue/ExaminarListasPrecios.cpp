/*
 * Lists the price lists, each beside the list it is based on, and starts a margin listing for the
 * highlighted one. The base name comes from a join to Copia_ListasPrecios, so Setup() opens that
 * second view before the base class sets up, and Cleanup() closes it after the base class has
 * finished. The constructor parameter narrows the list through filtrar(), while the active-only
 * box works through the base class. The listing is an optional procedure found by name, and its
 * menu action is enabled only while that procedure exists.
 */
#include "catalogue/ExaminarListasPrecios.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ui/Procedures.h"
#include "data/Thread.h"

namespace talomir {

void BrowseListasPrecios::LoadRowFromRecord(const ViewRow& row, BrowseRow& out) {
  ListBrowser::LoadRowFromRecord(row, out);
  // baseColumn stays -1 until the constructor has added the column, and the range check skips the
  // icon until then. With icons on, Lista_Base 1 gives icon 2 and other values give icon 1; with
  // iconos false the icon is 0.
  if (baseColumn >= 0 && baseColumn < int(out.cells.size()))
    out.cells[baseColumn].icon = iconos ? (row.primary.i(u"Lista_Base") == 1 ? 2 : 1) : 0;
}

ExaminarListasPrecios::ExaminarListasPrecios(Thread& thread, const QString& parametro, QWidget* parent)
    : ClasificacionBrowse(thread, QStringLiteral("ExaminarListasPrecios"), QStringLiteral("ListasPrecios"),
                          QStringLiteral("Examinando el archivo de Listas de Precios"),
                          new BrowseListasPrecios(thread.access(u"ListasPrecios"))),
      parametro_(parametro) {
  if (parent) setParent(parent, windowFlags());
  // Valid because the initialiser above created the browser as a BrowseListasPrecios.
  auto* list = static_cast<BrowseListasPrecios*>(browser());
  activeOnlyBox(QStringLiteral("Solo Listas Activas"), QStringLiteral("LIS:Inactivo = 0"));
  setEditViaPopup(false);
  setUpdateProcedure(QStringLiteral("FormularioListasPrecios"));

  menu_ = new QMenuBar(this);
  QMenu* listados = menu_->addMenu(QStringLiteral("Listados..."));
  listados->setObjectName(QStringLiteral("Listados"));
  margen_ = listados->addAction(QStringLiteral("Listado de Análisis de Margenes de la Lista"));
  margen_->setObjectName(QStringLiteral("ListadodeAnalisisdeMargenesdelaLista"));
  connect(margen_, &QAction::triggered, this, [this] { listadoMargenes(); });

  const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
  // Looks up the base list by feeding the row's Cod_ListaBase to the key C_LIS:LIS01. The "Basada
  // En..." column below takes its text from the record this finds, so the join and that column
  // belong together.
  list->addJoin(thread.access(u"Copia_ListasPrecios"), QStringLiteral("C_LIS:LIS01"),
                {QStringLiteral("LIS:Cod_ListaBase")});
  int c = list->addColumn(QStringLiteral("Cod."), QStringLiteral("LIS:Cod_Lista"), QStringLiteral("@n6"), 0, right);
  list->setColumnTip(c, QStringLiteral("Código de Lista de Precios"));
  list->baseColumn = list->addColumn(QStringLiteral("B"), QStringLiteral("LIS:Lista_Base"), QStringLiteral("@n3"), 3);
  list->setIconColumn(list->baseColumn);
  list->setColumnTip(list->baseColumn, QStringLiteral("Lista Base"));
  c = list->addColumn(QStringLiteral("Descripcion"), QStringLiteral("LIS:Descripcion"), QStringLiteral("@s100"), 40);
  list->setColumnTip(c, QStringLiteral("Descripción de la lista"));
  c = list->addColumn(QStringLiteral("Basada En..."), QStringLiteral("C_LIS:Descripcion"), QStringLiteral("@s100"), 30);
  list->setColumnTip(c, QStringLiteral("Lista de Precios de Origen"));

  QTabWidget* tabs = sheet();
  auto* porDescripcion = new QWidget;
  porDescripcion->setObjectName(QStringLiteral("Tab:1"));
  QLabel* display = locatorDisplay();
  auto* first = new QVBoxLayout(porDescripcion);
  auto* locator = new QHBoxLayout;
  locator->addWidget(new QLabel(QStringLiteral("Descripcion:")));
  locator->addWidget(display, 1);
  first->addLayout(locator);
  auto* editing = editingRow();
  // Position 1 puts the export button second in the row. The cast relies on editingRow() returning
  // a horizontal box layout.
  if (QPushButton* e = exportButton()) static_cast<QHBoxLayout*>(editing)->insertWidget(1, e);
  first->addLayout(editing);
  tabs->addTab(porDescripcion, QStringLiteral("Por Descripción"));
  list->addSortOrder(QStringLiteral("LIS:LIS02"), false, ListBrowser::Locator::TypeAhead,
                     QStringLiteral("LIS:Descripcion"), display);

  auto* lay = new QVBoxLayout(this);
  lay->setMenuBar(menu_);
  lay->addWidget(activeBox());
  lay->addWidget(sizedList(), 1);
  lay->addWidget(tabs);
  lay->addLayout(closingRow());
}

void ExaminarListasPrecios::filtrar(bool reread) {
  // Filtro_2 holds only the direct-list condition. The parameter is trimmed and uppercased first,
  // so "d" and "D" both give ListaDirecta = 1, while " " becomes empty and sets an empty filter.
  browser()->setFilter(QStringLiteral("Filtro_2"), parametro_.trimmed().toUpper() == u"D"
                                                       ? QStringLiteral("LIS:ListaDirecta = 1")
                                                       : QString());
  // Setup() passes false because the list is not ready to be read yet; the active-only box passes
  // true.
  if (reread) FiltrarSoloActivos();
}

WindowResult ExaminarListasPrecios::Setup() {
  // Set before the base Setup(), so the direct-list filter is already in place when that runs.
  filtrar(false);
  // The base list of each row is read through the second view.
  if (!copiaOpen_ && thread().access(u"Copia_ListasPrecios").Open() == TableResult::Ok) copiaOpen_ = true;
  // copiaOpen_ is set only after a successful Open(), and a failed one does not stop the set-up.
  // If the base class fails here, the view stays open and the flag stays true, leaving the closing
  // to Cleanup().
  if (WindowResult r = ClasificacionBrowse::Setup(); r != WindowResult::Ok) return r;
  margen_->setEnabled(Procedures::exists(QStringLiteral("ListadoPreciosConMargen")));
  return WindowResult::Ok;
}

WindowResult ExaminarListasPrecios::HandleAccepted(QWidget* control) {
  // A click on the active-only box is dealt with fully here and does not reach the base class.
  if (control && control == activeBox()) {
    filtrar(true);
    return WindowResult::Handled;
  }
  return ClasificacionBrowse::HandleAccepted(control);
}

WindowResult ExaminarListasPrecios::Cleanup() {
  // The base class finishes first because its list joins to the second view. Its result is what
  // the caller gets, and clearing the flag keeps a second call from closing the view twice.
  const WindowResult r = ClasificacionBrowse::Cleanup();
  if (copiaOpen_) {
    thread().access(u"Copia_ListasPrecios").Close();
    copiaOpen_ = false;
  }
  return r;
}

void ExaminarListasPrecios::RefreshWindow() {
  ClasificacionBrowse::RefreshWindow();
  if (margen_) margen_->setEnabled(Procedures::exists(QStringLiteral("ListadoPreciosConMargen")));
}

// The listing of the highlighted list, on this thread (also in select mode).
void ExaminarListasPrecios::listadoMargenes() {
  if (!Procedures::exists(QStringLiteral("ListadoPreciosConMargen"))) return;
  // Copies the highlighted row into this thread's buffers, where the listing can find it, as the
  // call passes only the thread. With no row to load, nothing is started.
  if (!browser()->loadCurrentIntoBuffers()) return;
  Procedures::call(QStringLiteral("ListadoPreciosConMargen"), thread());
  // Reads the list again after the listing returns, then brings the window's controls up to date.
  browser()->refresh();
  RefreshWindow();
}

// One STRING(1) parameter: "D" for the direct lists only, blank otherwise.
static const ProcedureRegistration registration(
    QStringLiteral("ExaminarListasPrecios"), WindowFactoryP([](Thread& t, const QStringList& p) -> QWidget* {
      // Only the first letter counts: "DX" becomes "D". An empty parameter becomes a blank, which
      // filtrar() treats as no restriction.
      const QString parametro = Procedures::param(p, 0).left(1);
      return new ExaminarListasPrecios(t, parametro.isEmpty() ? QStringLiteral(" ") : parametro);
    }));
static const BrowseFeatures features(QStringLiteral("ExaminarListasPrecios"), BrowseSearchEntry{},
                                     BrowseExportSite{.instance = 8, .preset = "1,2,4,5,"});

}  // namespace talomir
