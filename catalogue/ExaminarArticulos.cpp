/*
 * Shows the article catalogue as a sortable list with coloured cells, filtered by product type and
 * active state, and can start a listing over the same selection. The constructor assembles the
 * list, its joins and its sort orders; Setup then applies the initial type filter before handing
 * over to the base window. Later changes to the type combo or the active box arrive through
 * HandleAccepted and go to applyFilters, which replaces the named filters and has the list read
 * again. Row colouring depends on column positions that the constructor stores in the list object.
 */
#include "catalogue/ExaminarArticulos.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

#include "ui/Procedures.h"
#include "data/Thread.h"

namespace talomir {

namespace {
// Red sits in the low byte and blue in the high one, so 0x0000FF is red, the reverse of the usual
// web order.
constexpr long kRed = 0x0000FF, kYellow = 0x00FFFF, kBlue = 0xFF0000, kCyan = 0xFFFF00, kGreen = 0x008000,
               kLime = 0x00FF00;
}

// The base call comes first because it fills the cells whose colours are set afterwards. Each
// column position is checked against the cell count, so a row with fewer cells is left alone.
void BrowseArticulos::LoadRowFromRecord(const ViewRow& row, BrowseRow& out) {
  ListBrowser::LoadRowFromRecord(row, out);
  // Testing codIva_ alone is enough because both positions are looked up together. They are kept
  // for the life of the list, which relies on the primary record keeping its field layout.
  if (codIva_ < 0) {  // found once, not at every row
    codIva_ = row.primary.field(u"Cod_Iva");
    stock_ = row.primary.field(u"Stock_Unidades");
  }
  if (descriptionColumn < int(out.cells.size())) {
    auto& c = out.cells[descriptionColumn].colours;
    if (row.primary.getInt(codIva_) == 0) c = {kRed, -1, kYellow, -1};
    else c = {-1, -1, -1, -1};
  }
  if (stockColumn < int(out.cells.size())) {
    auto& c = out.cells[stockColumn].colours;
    // Only the sign matters: a stock of -3 gets red and yellow, 0 gets blue and cyan, and 12 gets
    // green and lime.
    int sign = row.primary.getDecimal(stock_).sign();
    if (sign == 0) c = {kBlue, -1, kCyan, -1};
    else if (sign < 0) c = {kRed, -1, kYellow, -1};
    else c = {kGreen, -1, kLime, -1};
  }
}

QString ExaminarArticulos::typeFilter(const QString& letter) {
  const QString l = letter.trimmed().toUpper();
  if (l == u"V") return QStringLiteral("ART:TipoArticulo = 'P' OR ART:TipoArticulo = 'R'");
  if (l == u"X") return QStringLiteral("ART:TipoArticulo = 'E' OR ART:TipoArticulo = 'T'");
  // The length test is needed because contains() is also true for an empty string and for runs
  // such as "PR", which are not single type codes.
  if (l.size() == 1 && QStringLiteral("PRMIBETO").contains(l)) return QStringLiteral("ART:TipoArticulo = '%1'").arg(l);
  return {};
}

ExaminarArticulos::ExaminarArticulos(Thread& thread, const QString& tipoProducto, QWidget* parent)
    : BrowseWindow(thread, QStringLiteral("ExaminarArticulos"), QStringLiteral("Articulos"),
                   new BrowseArticulos(thread.access(u"Articulos")), parent),
      tipoProducto_(tipoProducto) {
  setWindowTitle(QStringLiteral("Examinando el archivo de Artículos"));
  // The cast holds because the initializer above passes a BrowseArticulos to the base window.
  auto* list = static_cast<BrowseArticulos*>(browser());
  setOpenRelated(true);
  setUpdateProcedure(QStringLiteral("FormularioArticulos"));

  menu_ = new QMenuBar(this);
  QMenu* listings = menu_->addMenu(QStringLiteral("&Listados..."));
  listings->setObjectName(QStringLiteral("Listados"));
  listing_ = listings->addAction(QStringLiteral("Listado Filtrado de Articulos"));
  listing_->setObjectName(QStringLiteral("ListadoFiltradodeArticulos"));
  connect(listing_, &QAction::triggered, this, [this] { startListing(); });

  // applyFilters repeats this same condition when the box is toggled, so both texts must change
  // together.
  QCheckBox* active = activeOnlyBox(QStringLiteral("Solo Artículos Activos"), QStringLiteral("ART:Inactivo = 0"));
  active->setToolTip(QStringLiteral("Se muestran solamente los Artículos Activos?"));
  type_ = new QComboBox(this);
  type_->setObjectName(QStringLiteral("Tipo_Producto"));
  const QStringList types{"Todos", "A", "Producto", "P", "Reventa", "R", "Materia Prima", "M", "Insumo", "I",
                          QStringLiteral("Artículo Base"), "B", "Exhibidor", "E", "Retornable", "T", "Otro", "O"};
  for (int i = 0; i < types.size(); i += 2) type_->addItem(types[i], types[i + 1]);

  tabs_ = new QTabBar(this);
  tabs_->setObjectName(QStringLiteral("CurrentTab"));
  tabs_->addTab(QStringLiteral("Código Actual"));
  tabs_->addTab(QStringLiteral("Descripción"));
  codeLocator_ = new QLineEdit(this);
  codeLocator_->setObjectName(QStringLiteral("Locator:Codigo"));
  codeLocator_->setReadOnly(true);
  codeLocator_->setFocusPolicy(Qt::NoFocus);
  codeLocator_->setMaxLength(8);
  descLocator_ = new QLineEdit(this);
  descLocator_->setObjectName(QStringLiteral("Locator:Descripcion"));
  descLocator_->setReadOnly(true);
  descLocator_->setFocusPolicy(Qt::NoFocus);
  descLocator_->setMaxLength(20);

  const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
  list->addJoin(thread.access(u"Rubros"), QStringLiteral("RUB:RUB01"), {QStringLiteral("ART:Cod_Rubro")});
  list->addJoin(thread.access(u"SubRubros"), QStringLiteral("SRB:SRB01"), {QStringLiteral("ART:Cod_SubRubro")});
  list->addJoin(thread.access(u"Familias"), QStringLiteral("FAM:FAM01"), {QStringLiteral("ART:Cod_Familia")});
  list->addJoin(thread.access(u"Marcas"), QStringLiteral("MAR:MAR01"), {QStringLiteral("ART:Cod_Marca")});
  list->addColumn(QStringLiteral("Cod."), QStringLiteral("ART:Cod_Articulo"), QStringLiteral("@n8"), 0, right);
  // The returned position is kept so that LoadRowFromRecord colours the right cell even if columns
  // are added or moved.
  list->descriptionColumn =
      list->addColumn(QStringLiteral("Descripción"), QStringLiteral("ART:Descripcion"), QStringLiteral("@s80"), 40);
  list->addColumn(QStringLiteral("T ipo"), QStringLiteral("ART:TipoArticulo"), QStringLiteral("@s1"), 3);
  int price = list->addColumn(QStringLiteral("P. Venta"), QStringLiteral("ART:PrecioVenta"),
                              QStringLiteral("@N$(15.3)"), 0, right);
  list->setColumnTip(price, QStringLiteral("Precio de venta en Lista Base"));
  list->addColumn(QStringLiteral("Rubro"), QStringLiteral("RUB:Descripcion"), QStringLiteral("@s80"), 20);
  list->addColumn(QStringLiteral("Sub Rubro"), QStringLiteral("SRB:Descripcion"), QStringLiteral("@s80"), 20);
  list->addColumn(QStringLiteral("Familia"), QStringLiteral("FAM:Descripcion"), QStringLiteral("@s80"), 20);
  list->addColumn(QStringLiteral("Marca"), QStringLiteral("MAR:Descripcion"), QStringLiteral("@s80"), 20);
  list->stockColumn =
      list->addColumn(QStringLiteral("Stock"), QStringLiteral("ART:Stock_Unidades"), QStringLiteral("@n-10"), 0, right);
  // The sort orders are added in the same sequence as the tabs, code first and description second,
  // since the tab bar selects between them.
  list->addSortOrder(QStringLiteral("ART:ART01"), false, ListBrowser::Locator::TypeAhead,
                     QStringLiteral("ART:Cod_Articulo"), codeLocator_);
  list->addSortOrder(QStringLiteral("ART:ART02"), false, ListBrowser::Locator::TypeAhead,
                     QStringLiteral("ART:Descripcion"), descLocator_);
  list->setSortSelector(tabs_);
  // Stock_Unidades needs no entry because it is a column; another field read for colouring but not
  // shown would have to be added here.
  list->readOnlyShownFields({QStringLiteral("ART:Cod_Iva")});  // the description's colour
  // The lambda reads the member when it is called, so a later choice in the combo is seen without
  // binding again.
  list->bindVariable(QStringLiteral("Tipo_Producto"), [this] { return Value::text(tipoProducto_); });

  queryButton(QStringLiteral("&Consulta"));
  viewButton();
  copyButton();

  auto* top = new QWidget(this);
  auto* tl = new QVBoxLayout(top);
  tl->setContentsMargins(0, 0, 0, 0);
  auto* typeRow = new QHBoxLayout;
  auto* typeLabel = new QLabel(QStringLiteral("Tipo de Producto:"), top);
  typeLabel->setBuddy(type_);
  typeRow->addWidget(typeLabel);
  typeRow->addWidget(type_);
  typeRow->addStretch();
  tl->addLayout(typeRow);
  tl->addWidget(tabs_);
  auto* locRow = new QHBoxLayout;
  auto* codeLabel = new QLabel(QStringLiteral("Codigo:"), top);
  auto* descLabel = new QLabel(QStringLiteral("Descripción:"), top);
  locRow->addWidget(codeLabel);
  locRow->addWidget(codeLocator_);
  locRow->addWidget(descLabel);
  locRow->addWidget(descLocator_);
  locRow->addStretch();
  tl->addLayout(locRow);
  // The labels are local pointers, so they are captured by value; the lambda outlives the
  // constructor's scope.
  auto showLocator = [this, codeLabel, descLabel](int tab) {
    codeLabel->setVisible(tab == 0);
    codeLocator_->setVisible(tab == 0);
    descLabel->setVisible(tab == 1);
    descLocator_->setVisible(tab == 1);
  };
  connect(tabs_, &QTabBar::currentChanged, this, showLocator);
  // Called by hand because the tab bar settled on its first tab before the signal was connected.
  showLocator(0);
  standardLayout(top);
  layout()->setMenuBar(menu_);
}

ExaminarArticulos::~ExaminarArticulos() = default;

WindowResult ExaminarArticulos::Setup() {
  // Normalised as in typeFilter, so a lower-case or padded code still finds its entry.
  int i = type_->findData(tipoProducto_.trimmed().toUpper());
  type_->setCurrentIndex(i >= 0 ? i : 0);  // blank shows "Todos": no type filter either way
  // Passing false sets the type filter without asking for a read, ahead of the base Setup.
  applyFilters(false);
  if (WindowResult r = BrowseWindow::Setup(); r != WindowResult::Ok) return r;
  listing_->setEnabled(Procedures::exists(QStringLiteral("ListadoArticulos_Matriz")));
  return WindowResult::Ok;
}

// Setting a filter under the same name again replaces its expression, and an empty one lifts the
// restriction. Without reread only the type filter is touched; with it, the active condition is
// also rebuilt from the box and the current order is applied again.
void ExaminarArticulos::applyFilters(bool reread) {
  browser()->setFilter(QStringLiteral("Filtro_2"), typeFilter(tipoProducto_));
  if (reread) {
    browser()->setFilter(QStringLiteral("Filtro_1"),
                         activeBox()->isChecked() ? QStringLiteral("ART:Inactivo = 0") : QString());
    browser()->ApplyCurrentSortOrder(true);
  }
}

WindowResult ExaminarArticulos::HandleAccepted(QWidget* control) {
  if (control == type_) {
    tipoProducto_ = type_->currentData().toString();
    applyFilters(true);
    return WindowResult::Handled;
  }
  // The null test keeps a null control from matching a null activeBox().
  if (control && control == activeBox()) {
    applyFilters(true);
    return WindowResult::Handled;
  }
  return BrowseWindow::HandleAccepted(control);
}

void ExaminarArticulos::RefreshWindow() {
  BrowseWindow::RefreshWindow();
  if (listing_) listing_->setEnabled(Procedures::exists(QStringLiteral("ListadoArticulos_Matriz")));
}

// The listing gets the whole filter of the list as it stands, never a cut copy.
void ExaminarArticulos::startListing() {
  // Checked again here because the action's enabled state dates from the last refresh.
  if (!Procedures::exists(QStringLiteral("ListadoArticulos_Matriz"))) return;
  const QString filtro = browser()->filterExpression();
  browser()->loadCurrentIntoBuffers();
  Procedures::start(QStringLiteral("ListadoArticulos_Matriz"), {filtro});
  RefreshWindow();
}

static const ProcedureRegistration registration(QStringLiteral("ExaminarArticulos"),
                                                WindowFactory([](Thread& t) -> QWidget* {
                                                  return new ExaminarArticulos(t, QStringLiteral(" "));
                                                }));
// The name must match the one the constructor gives to BrowseWindow.
static const BrowseFeatures features(QStringLiteral("ExaminarArticulos"), BrowseSearchEntry{},
                                     BrowseExportSite{.instance = 10, .preset = "1,2,7,8,9,10,11,12,13,"});

}  // namespace talomir
