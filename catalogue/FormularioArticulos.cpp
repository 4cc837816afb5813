/*
 * Builds the form of one article: three tabs of bound entries, code lookups kept in lookups_ and a
 * browse of the article's prices. On an insert, PrimeNewRecord takes the next free code after the
 * counter in the parameters file, and HandleCompleted stores that code once the insert is done.
 * PrepareRequest and RefreshWindow copy the list-1 price and margin into the record, while
 * HandleAccepted and TakeCompleted put numeric entries through checkRange before the base form
 * goes on. The inLookup_ flag is shared by the lookup and refresh paths, so that a refresh cannot
 * run in the middle of a lookup.
 */
#include "catalogue/FormularioArticulos.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include "rules/prices/MotorPrecios.h"
#include "ui/CodeLookup.h"
#include "ui/Procedures.h"
#include "platform/windows/Look.h"
#include "data/Globals.h"
#include "data/Thread.h"
#include "platform/runtime/Message.h"
#include "platform/runtime/Picture.h"
#include "platform/settings/IniFile.h"
#include "platform/windows/ListBrowser.h"
#include "platform/windows/RecordBinding.h"

namespace talomir {

namespace {

const QString kCaption = QStringLiteral("Actualizando un registro de Artículos");

// Reading and writing the counter both go through this function, so they agree on the file. The
// fallback name is resolved against the current directory at the moment of the call.
QString parametersFile() {
  const QString& f = Globals::instance().ARCHIVO_PARAMETROS;
  return f.isEmpty() ? QDir::current().absoluteFilePath(QStringLiteral("morvek.ini")) : f;
}

}  // namespace

FormularioArticulos::FormularioArticulos(Thread& thread, QWidget* parent)
    : UpdateForm(thread, QStringLiteral("FormularioArticulos"), QStringLiteral("Articulos"), parent) {
  setWindowTitle(kCaption);
  setOpenRelated(true);
  setHistory(true);

  sheet_ = new QTabWidget(this);
  sheet_->setObjectName(QStringLiteral("CurrentTab"));

  // ---- General
  auto* general = new QWidget;
  general->setObjectName(QStringLiteral("Tab:General"));
  auto* g = new QGridLayout(general);
  int row = 0;
  // Adds one line to the grid: the label in column 0, the widgets from column 1 on, null ones
  // skipped. The row number is shared by reference, so the order of the calls is the order on the
  // screen.
  auto put = [&](QWidget* label, QWidget* a, QWidget* b = nullptr, QWidget* c = nullptr, QWidget* d = nullptr) {
    g->addWidget(label, row, 0);
    g->addWidget(a, row, 1);
    int col = 2;
    for (QWidget* w : {b, c, d})
      if (w) g->addWidget(w, row, col++);
    ++row;
  };
  // Labels start as children of the General page, also those meant for other tabs; adding them to
  // a layout there moves them to the right parent.
  auto labelFor = [&](const QString& text, QWidget* buddy) {
    auto* l = new QLabel(text, general);
    l->setBuddy(buddy);
    return l;
  };

  code_ = entry(QStringLiteral("ART:Cod_Articulo"), QStringLiteral("@n13"), QStringLiteral("Código"));
  auto* type = new QComboBox(general);
  type->setObjectName(QStringLiteral("ART:TipoArticulo"));
  // Texts and stored letters alternate, hence the step of 2 in the loop: i = 0 gives "Producto"
  // with "P", i = 2 gives "Insumo" with "I". An odd number of strings would make the loop read
  // past the end.
  const QStringList types{"Producto", "P", "Insumo", "I", "Reventa", "R", "Materia Prima", "M",
                          QStringLiteral("Artículo Base"), "B", "Otro", "O"};
  for (int i = 0; i < types.size(); i += 2) type->addItem(types[i], types[i + 1]);
  bindings().bindCombo(type, QStringLiteral("ART:TipoArticulo"));
  auto* inactive = new QCheckBox(QStringLiteral("Inactivo?"), general);
  inactive->setObjectName(QStringLiteral("ART:Inactivo"));
  bindings().bindCheck(inactive, QStringLiteral("ART:Inactivo"));
  auto* codeRow = new QWidget(general);
  auto* cr = new QHBoxLayout(codeRow);
  cr->setContentsMargins(0, 0, 0, 0);
  cr->addWidget(code_);
  cr->addWidget(labelFor(QStringLiteral("Tipo:"), type));
  cr->addWidget(type);
  cr->addWidget(inactive);
  cr->addStretch();
  put(labelFor(QStringLiteral("Código:"), code_), codeRow);

  auto* desc = entry(QStringLiteral("ART:Descripcion"), QStringLiteral("@s80"), QStringLiteral("Descripción"));
  setRequired(desc);
  put(labelFor(QStringLiteral("Descripción:"), desc), desc);
  auto* listDesc = entry(QStringLiteral("ART:DescripcionLista"), QStringLiteral("@s80"), QStringLiteral("Para Lista"));
  put(labelFor(QStringLiteral("Para Lista:"), listDesc), listDesc);

  // One line of this table describes a whole lookup: the bound entry, the browse procedure to
  // call, the table and key where the code is searched, the description to show and the function
  // key. Adding a line adds the entry, its button and its key together.
  struct LookupRow {
    const char* label;
    const char* field;
    const char* picture;
    const char* procedure;
    const char* table;
    const char* key;
    const char* descField;
    bool required;
    int fkey;
  };
  const LookupRow rows[] = {
      {"Marca:", "ART:Cod_Marca", "@n6", "ExaminarMarcas", "Marcas", "MAR:MAR01", "MAR:Descripcion", false, Qt::Key_F2},
      {"Familia:", "ART:Cod_Familia", "@n6", "ExaminarFamilias", "Familias", "FAM:FAM01", "FAM:Descripcion", true,
       Qt::Key_F3},
      {"Rubro:", "ART:Cod_Rubro", "@n6", "ExaminarRubros", "Rubros", "RUB:RUB01", "RUB:Descripcion", true, Qt::Key_F4},
      {"Sub Rubro:", "ART:Cod_SubRubro", "@n6", "ExaminarSubRubros", "SubRubros", "SRB:SRB01", "SRB:Descripcion", true,
       Qt::Key_F5},
      {"Alic. IVA:", "ART:Cod_Iva", "@N2", "ExaminarCategIVA", "CategIVA", "IVA:IVA01", "IVA:Descripcion", false,
       Qt::Key_F6},
      {"U. Comercial:", "ART:Cod_Presentacion", "@n6", "ExaminarPresentaciones", "Presentaciones", "PRS:PRS01",
       "PRS:Descripcion", false, Qt::Key_F7},
  };
  for (const LookupRow& r : rows) {
    QString text = QString::fromUtf8(r.label);
    QString plain = text;
    // The final colon is cut for messages: "Marca:" on the screen becomes "Marca" in a range
    // message.
    plain.chop(1);
    QLineEdit* e = entry(QString::fromLatin1(r.field), QString::fromLatin1(r.picture), plain);
    auto* descLabel = new QLabel(general);
    descLabel->setObjectName(QString::fromLatin1(r.descField));
    descLabel->setMinimumWidth(200);
    addLookup(e, QString::fromLatin1(r.procedure), QString::fromLatin1(r.table), QString::fromLatin1(r.key), descLabel,
              QString::fromLatin1(r.descField), r.required, r.fkey);
    // The code, its lookup button and what the code names, side by side.
    auto* lookupRow = new QWidget(general);
    auto* lr = new QHBoxLayout(lookupRow);
    lr->setContentsMargins(0, 0, 0, 0);
    lr->addWidget(e);
    // addLookup has just appended this row's lookup, so back() is the right one only as long as
    // nothing is appended in between.
    lr->addWidget(lookups_.back().button);
    // The VAT row is recognised by its function key, so a change of key in the table above must be
    // made here too. Its lookup is kept because RefreshWindow asks it whether the code names a row
    // before showing the rate.
    if (r.fkey == Qt::Key_F6) {
      ivaLookup_ = lookups_.back().lookup;
      ivaRate_ = new QLabel(general);
      ivaRate_->setObjectName(QStringLiteral("IVA:Alicuota1"));
      lr->addWidget(ivaRate_);
    }
    lr->addWidget(descLabel, 1);
    put(labelFor(text, e), lookupRow);
  }
  auto* pallet = entry(QStringLiteral("ART:Unidades_Pallet"), QStringLiteral("@n6"), QStringLiteral("U. x Pallet"));
  put(labelFor(QStringLiteral("U. x Pallet:"), pallet), pallet);
  auto* uxb = entry(QStringLiteral("ART:UxB"), QStringLiteral("@n3"), QStringLiteral("U. x Bulto"));
  put(labelFor(QStringLiteral("U. x Bulto:"), uxb), uxb);
  auto* perPres = entry(QStringLiteral("ART:Unidades_Presentacion"), QStringLiteral("@n-10.3"),
                        QStringLiteral("U. Presentacion"));
  put(labelFor(QStringLiteral("U. Presentacion:"), perPres), perPres);
  // After the last put, row is one past the last line, so this empty row takes the spare height
  // and the entries stay together at the top.
  g->setRowStretch(row, 1);
  sheet_->addTab(general, QStringLiteral("General"));

  // ---- Costo, P. Venta y Stock
  auto* money = new QWidget;
  money->setObjectName(QStringLiteral("Tab:Costo"));
  auto* mv = new QVBoxLayout(money);
  auto* costBox = new QGroupBox(QStringLiteral("Costo:"), money);
  auto* cf = new QFormLayout(costBox);
  manualCost_ = new QCheckBox(QStringLiteral("Costo Manual"), costBox);
  manualCost_->setObjectName(QStringLiteral("ART:CostoManual"));
  bindings().bindCheck(manualCost_, QStringLiteral("ART:CostoManual"));
  cf->addRow(manualCost_);
  cost_ = entry(QStringLiteral("ART:PrecioCosto"), QStringLiteral("@N$(15.3)"), QStringLiteral("Costo"));
  cf->addRow(labelFor(QStringLiteral("Costo:"), cost_), cost_);
  auto* costDate = entry(QStringLiteral("ART:Fecha_UltAct_Costo"), QStringLiteral("@d17"),
                         QStringLiteral("Ultima Actualización"));
  setReadOnlyEntry(costDate);
  cf->addRow(labelFor(QStringLiteral("Ultima Actualización:"), costDate), costDate);
  margin_ = entry(QStringLiteral("ART:MargenPredeterminado"), QStringLiteral("@N~%~9.3"),
                  QStringLiteral("Margen Predet."));
  // The margin is not typed here: it comes from list 1 through listOneTotals, or from the
  // configured default on a new article.
  setReadOnlyEntry(margin_);
  cf->addRow(labelFor(QStringLiteral("Margen Predet.:"), margin_), margin_);
  // Cost and stock side by side: the price rows keep the height.
  auto* groups = new QHBoxLayout;
  groups->addWidget(costBox);
  mv->addLayout(groups);

  auto* stockBox = new QGroupBox(QStringLiteral("Stock:"), money);
  auto* sg = new QGridLayout(stockBox);
  auto* sMin = entry(QStringLiteral("ART:Stock_Minimo"), QStringLiteral("@n-18.2"), QStringLiteral("Stock Minimo"));
  auto* keeps = new QCheckBox(QStringLiteral("Lleva Stock"), stockBox);
  keeps->setObjectName(QStringLiteral("ART:LlevaStock"));
  bindings().bindCheck(keeps, QStringLiteral("ART:LlevaStock"));
  auto* sMax = entry(QStringLiteral("ART:Stock_Maximo"), QStringLiteral("@n-18.2"), QStringLiteral("Stock Maximo"));
  auto* sNow = entry(QStringLiteral("ART:Stock_Unidades"), QStringLiteral("@n-18.2"), QStringLiteral("Stock Actual"));
  setReadOnlyEntry(sNow);
  // This figure belongs to no field, so it is left unbound and Setup fills in its text.
  stockBultos_ = display(QStringLiteral("StockBultos"));
  auto* abc = new QComboBox(stockBox);
  abc->setObjectName(QStringLiteral("ART:ClasificacionABC"));
  for (const char* l : {"A", "B", "C"}) abc->addItem(QString::fromLatin1(l), QString::fromLatin1(l));
  bindings().bindCombo(abc, QStringLiteral("ART:ClasificacionABC"));
  sg->addWidget(labelFor(QStringLiteral("Stock Minimo:"), sMin), 0, 0);
  sg->addWidget(sMin, 0, 1);
  sg->addWidget(keeps, 0, 2);
  sg->addWidget(labelFor(QStringLiteral("Stock Maximo:"), sMax), 1, 0);
  sg->addWidget(sMax, 1, 1);
  sg->addWidget(labelFor(QStringLiteral("Stock Actual:"), sNow), 2, 0);
  sg->addWidget(sNow, 2, 1);
  sg->addWidget(stockBultos_, 2, 2);
  sg->addWidget(new QLabel(QStringLiteral("Bultos"), stockBox), 2, 3);
  sg->addWidget(labelFor(QStringLiteral("Clasificacion ABC:"), abc), 3, 0);
  sg->addWidget(abc, 3, 1);
  groups->addWidget(stockBox);

  auto* priceBox = new QGroupBox(QStringLiteral("Precios de Venta"), money);
  auto* pv = new QVBoxLayout(priceBox);
  prices_ = new ListBrowser(thread.access(u"Precios"), priceBox);
  prices_->setObjectName(QStringLiteral("BrowsePrecios"));
  // A price row holds only the code of its list; the join on that code supplies the description
  // shown in the first column.
  prices_->addJoin(thread.access(u"ListasPrecios"), QStringLiteral("LIS:LIS01"), {QStringLiteral("PRE:COD_LISTA")});
  prices_->addColumn(QStringLiteral("Lista"), QStringLiteral("LIS:Descripcion"), QStringLiteral("@s100"), 30);
  const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
  prices_->addColumn(QStringLiteral("P. Venta"), QStringLiteral("PRE:PrecioVenta"), QStringLiteral("@N$(15.3)"), 0,
                     right);
  prices_->addColumn(QStringLiteral("Margen"), QStringLiteral("PRE:MARGEN"), QStringLiteral("@N~%~-10.`3"), 0, right);
  prices_->addColumn(QStringLiteral("D. Max."), QStringLiteral("PRE:DctoMaximo"), QStringLiteral("@N~%~-10.`3"), 0,
                     right);
  prices_->addColumn(QStringLiteral("Ult. Act."), QStringLiteral("PRE:Fecha_Ultima_Actualizacion"),
                     QStringLiteral("@D6"));
  prices_->addColumn(QStringLiteral("P. Ant."), QStringLiteral("PRE:PRECIOVENTAANTERIOR"), QStringLiteral("@N$(15.3)"),
                     0, right);
  prices_->addSortOrder(QStringLiteral("PRE:PRE03"));
  prices_->setPageSize(6);
  pv->addWidget(prices_);
  mv->addWidget(priceBox, 1);
  sheet_->addTab(money, QStringLiteral("Costo, P. Venta y Stock"));

  // ---- Notas
  auto* notesTab = new QWidget;
  notesTab->setObjectName(QStringLiteral("Tab:Notas"));
  auto* nv = new QVBoxLayout(notesTab);
  auto* notes = new QPlainTextEdit(notesTab);
  notes->setObjectName(QStringLiteral("ART:Notas"));
  bindings().bindMemo(notes);
  nv->addWidget(notes);
  sheet_->addTab(notesTab, QStringLiteral("Notas"));

  layOut(sheet_);

  // Ticking or clearing "Costo Manual" unlocks or locks the cost at once.
  connect(manualCost_, &QCheckBox::toggled, this, [this] { updateCostLock(); });
}

FormularioArticulos::~FormularioArticulos() = default;

// The object name is the field name, and the label is remembered by widget so that checkRange can
// name the entry in its messages. Without a label the message would show the field name.
QLineEdit* FormularioArticulos::entry(const QString& field, const QString& picture, const QString& label) {
  auto* e = new QLineEdit(this);
  e->setObjectName(field);
  bindEntry(e, field, picture);
  labels_.insert(e, label);
  return e;
}

QLineEdit* FormularioArticulos::display(const QString& name) {
  auto* e = new QLineEdit(this);
  e->setObjectName(name);
  e->setReadOnly(true);
  // Focus by click only keeps the entry out of the Tab order while its text can still be selected
  // and copied.
  e->setFocusPolicy(Qt::ClickFocus);
  e->setAlignment(Qt::AlignRight);
  return e;
}

// Sets up the two halves of a lookup: the check of a typed code, made by addCodeLookup, and the
// button that opens the browse. The button text and its object name both come from the key, for
// example "F2" and "CallLookup:F2".
void FormularioArticulos::addLookup(QLineEdit* e, const QString& procedure, const QString& table, const QString& key,
                                    QLabel* description, const QString& descriptionField, bool required, int fkey) {
  Lookup l;
  l.entry = e;
  l.procedure = procedure;
  l.table = table;
  l.key = key;
  l.key_code = fkey;
  l.lookup = addCodeLookup(e, procedure, table, key, description, descriptionField, required);
  l.button = new QPushButton(QKeySequence(fkey).toString(), this);
  l.button->setObjectName(QStringLiteral("CallLookup:") + QKeySequence(fkey).toString());
  l.button->setIcon(programIcon(QStringLiteral("edit-find")));
  // A click on the button must not take the focus from the entry, or the entry would count as left
  // and be accepted before the browse opens.
  l.button->setFocusPolicy(Qt::NoFocus);
  lookups_.append(l);
}

// ---- numbering ------------------------------------------------------------------------------

long long FormularioArticulos::readCounter(long long fallback) {
  IniFile ini(parametersFile());
  auto text = ini.value(QStringLiteral("Articulos"), QStringLiteral("Codigo"));
  if (!text) return fallback;
  bool ok = false;
  long long v = text->trimmed().toLongLong(&ok);
  return ok && v >= 0 ? v : fallback;
}

bool FormularioArticulos::writeCounter(long long code) {
  IniFile ini(parametersFile());
  return ini.setValue(QStringLiteral("Articulos"), QStringLiteral("Codigo"), QString::number(code));
}

// Tries codes upwards by primary key until a fetch finds no article: with counter 41 and articles
// 42 and 43 present the answer is 44. The search goes through Copia_Articulos and not through the
// form's own Articulos access.
std::optional<long long> FormularioArticulos::nextCode(Thread& thread, long long counter) {
  TableManager& arts = thread.access(u"Copia_Articulos");
  const FieldDecl& fd = arts.decl().fields[arts.decl().fieldIndex(u"Cod_Articulo")];
  // When the table does not open, the loop is not entered and the result is nullopt; the Close
  // below is likewise tied to a successful Open.
  bool opened = arts.Open() == TableResult::Ok;
  std::optional<long long> out;
  // Rows reserved for numbers being inserted are never read, so the form's own
  // reserved row does not count as another article holding the code.
  for (long long code = counter + 1; opened && code <= fd.maxValue(); ++code) {
    arts.buffer().clear();
    arts.buffer().setInt(arts.decl().fieldIndex(u"Cod_Articulo"), code);
    if (arts.TryFetch(arts.decl().primaryKey()) != TableResult::Ok) {
      out = code;
      break;
    }
  }
  if (opened) arts.Close();
  return out;
}

Decimal FormularioArticulos::stockInPackages(const Decimal& units, const Decimal& perPackage) {
  // The test for zero comes before the division. As an example, 100 units at 12 per package give
  // 8.33.
  if (perPackage.isZero()) return Decimal(0);
  return (units / perPackage).rounded(2);
}

WindowResult FormularioArticulos::PrimeNewRecord() {
  // The base form goes first: the number it reserved is read further down, and the defaults set
  // here must have the last word over its values.
  if (WindowResult r = UpdateForm::PrimeNewRecord(); r != WindowResult::Ok) return r;
  Record& art = record();
  Globals& g = Globals::instance();
  art.set(u"Cod_Iva", g.COD_IVA_ARTICS_DEFECTO);
  // The configured margin is kept as text, and text that does not parse gives a margin of 0.
  art.set(u"MargenPredeterminado", Decimal::parse(g.MARGENPREDETERMINADO).value_or(Decimal(0)));
  art.set(u"TipoArticulo", "P");
  art.set(u"CostoManual", 1);
  // A new article has no stock yet, also when it starts as a copy of another.
  for (const char* f : {"Stock_Unidades", "Stock_Devolucion", "Temp_CantCajas", "Temp_Monto"})
    art.set(QString::fromLatin1(f), 0);
  // Without a counter the number the data layer reserved is the one to keep: it
  // stands for the last code given being the one before it (the first article of
  // a new folder is 1, not 2).
  long long primed = art.i(u"Cod_Articulo");
  // A readable counter wins over the reserved number: with 57 in the file the search starts at 58.
  // With no counter and 1 reserved, the fallback is 0 and the search starts at 1. When nextCode
  // finds nothing, the reserved number stays in the record.
  if (auto code = nextCode(thread(), readCounter(primed > 0 ? primed - 1 : 0))) art.set(u"Cod_Articulo", *code);
  return WindowResult::Ok;
}

WindowResult FormularioArticulos::HandleCompleted() {
  WindowResult r = UpdateForm::HandleCompleted();
  // The counter moves only after the insert has completed, so an abandoned insert uses up no
  // number. A failed write gives a message but does not change the result, since the article is
  // already stored; nextCode steps over codes in use even when the counter lags behind.
  if (REQUEST == RequestInsert && RESPONSE == ResponseCompleted && !writeCounter(record().i(u"Cod_Articulo")))
    Message(QStringLiteral("No se pudo guardar el último código de artículo en el archivo de parámetros."), kCaption,
            Icon::Exclamation);
  return r;
}

// ---- set-up --------------------------------------------------------------------------------

WindowResult FormularioArticulos::Setup() {
  // These are the keys HandleEvent looks for, taken from the same list so that the two cannot
  // differ.
  for (const Lookup& l : lookups_) AlertKey(QKeyCombination(Qt::Key(l.key_code)));
  if (WindowResult r = UpdateForm::Setup(); r != WindowResult::Ok) return r;
  // The code identifies an existing article, so it can be typed only on an insert.
  if (REQUEST != RequestInsert) {
    code_->setReadOnly(true);
    code_->setFocusPolicy(Qt::ClickFocus);
  }
  if (REQUEST == RequestView) {
    // The view shows the rows as stored; nothing is written.
    for (const Lookup& l : lookups_) l.button->setEnabled(false);
    reloadPrices();
  }
  Decimal units = record().d(u"Stock_Unidades"), per = record().d(u"UxB");
  stockBultos_->setText(formatPicture(u"@n-10.2", stockInPackages(units, per)));
  updateCostLock();
  return WindowResult::Ok;
}

WindowResult FormularioArticulos::PrepareRequest() {
  if (WindowResult r = UpdateForm::PrepareRequest(); r != WindowResult::Ok) return r;
  // Before the form takes its first picture of the record: the copied list-1
  // price is not a change the user made.
  reloadPrices();
  return WindowResult::Ok;
}

// Limits the browse to the rows of this article, reads them again and then copies the list-1
// figures. The article code must already be in the record, since the range is built from it.
void FormularioArticulos::reloadPrices() {
  Record range(thread().access(u"Precios").decl());
  range.clear();
  range.set(u"Cod_Articulo", record().i(u"Cod_Articulo"));
  prices_->setRange(range, 1);
  prices_->ApplyCurrentSortOrder(true);
  listOneTotals();
}

// The article's price and margin in its own list become its own.
void FormularioArticulos::listOneTotals() {
  QApplication::setOverrideCursor(Qt::BusyCursor);
  const std::optional<PrecioPropio> propio =
      MotorPrecios(thread()).LeePrecioPropio(thread().access(u"Precios"), record().i(u"Cod_Articulo"));
  // Override cursors are stacked, so this restore must come before the early return or the busy
  // cursor would stay.
  QApplication::restoreOverrideCursor();
  if (!propio) return;
  // A new article without a list-1 price keeps the configured default margin.
  if (!propio->hay && REQUEST == RequestInsert) {
    record().set(u"PrecioVenta", Decimal(0));
  } else {
    record().set(u"PrecioVenta", propio->precio);
    record().set(u"MargenPredeterminado", propio->margen);
  }
  bindings().toControl(margin_);
}

// ---- events ----------------------------------------------------------------------------------

bool FormularioArticulos::coveredByModal() const {
  QWidget* top = QApplication::activeModalWidget();
  // The form may itself be the active modal window, so only a different one counts as covering it.
  return isVisible() && top && top != this;
}

// The cost can be typed only when the request is not a view and "Costo Manual" is ticked. It is
// called from the check box, Setup and RefreshWindow, so the lock follows the record as well as
// the mouse.
void FormularioArticulos::updateCostLock() {
  bool editable = REQUEST != RequestView && manualCost_->isChecked();
  cost_->setReadOnly(!editable);
  cost_->setFocusPolicy(editable ? Qt::StrongFocus : Qt::ClickFocus);
  cost_->setFrame(editable);
  update();
}

void FormularioArticulos::RefreshWindow() {
  // Not while a lookup is open over the form: the refresh reads the classification
  // rows into the buffers the lookup answers in.
  if (inLookup_ || coveredByModal()) return;
  UpdateForm::RefreshWindow();
  if (ivaRate_) {
    // The rate is read from the shared CategIVA buffer, which may still hold another row when the
    // code names none; the label is then left empty.
    bool found = ivaLookup_ && ivaLookup_->namesRow();
    ivaRate_->setText(found ? formatPicture(u"@N~%~6.`2", thread().buffer(u"CategIVA").d(u"Alicuota1")).trimmed()
                            : QString());
  }
  // A hidden form does not read the prices again; PrepareRequest loads them before the form takes
  // its first picture of the record.
  if (isVisible()) {
    prices_->refresh();
    listOneTotals();
  }
  updateCostLock();
}

// A lookup key pressed without modifiers clicks the button, so keyboard and mouse take the same
// path. In a view the buttons are disabled, and the key is used up without effect.
WindowResult FormularioArticulos::HandleEvent(QKeyEvent* event) {
  if (event->modifiers() == Qt::NoModifier)
    for (const Lookup& l : lookups_)
      if (event->key() == l.key_code) {
        if (l.button->isEnabled()) l.button->click();
        return WindowResult::Handled;
      }
  return UpdateForm::HandleEvent(event);
}

// Returns true when there is nothing to complain about, which includes unbound or read-only
// entries and text, date and time fields. On false the message has been shown and the focus set,
// so callers only have to stop.
bool FormularioArticulos::checkRange(QLineEdit* e) {
  const RecordBinding::Binding* b = bindings().find(e);
  if (!b || b->field < 0 || e->isReadOnly()) return true;
  const FieldDecl& fd = record().decl().fields[b->field];
  if (fd.type == FieldType::String || fd.type == FieldType::Date || fd.type == FieldType::Time) return true;
  QString label = labels_.value(e, e->objectName());
  auto v = deformat(b->picture, e->text());
  const Decimal lo = fd.lowest(), hi = fd.highest();
  QString text;
  // Two failures are told apart. Text that cannot be read as a number at all gets the first
  // message; a number that the picture refuses, or that the field cannot hold, gets the one with
  // the limits.
  if (!v && !readPictureNumber(b->picture, e->text())) {
    text = QStringLiteral("El valor de %1 no es un número válido.").arg(label);
  } else if (!v || *v < lo || *v > hi || !Record(record().decl()).setDecimal(b->field, *v)) {
    text = QStringLiteral("El valor de %1 debe estar entre %2 y %3.")
               .arg(label, lo.toString(fd.type == FieldType::Decimal ? fd.scale : 0),
                    hi.toString(fd.type == FieldType::Decimal ? fd.scale : 0));
  } else {
    return true;
  }
  Message(text, kCaption, Icon::Exclamation);
  e->setFocus(Qt::OtherFocusReason);
  // With the text selected, the next key typed replaces the refused value.
  e->selectAll();
  return false;
}

WindowResult FormularioArticulos::HandleAccepted(QWidget* control) {
  // An entry loses its focus to a lookup or a message opened over this window: the
  // user has not left it, so it is not accepted (no second lookup or message).
  auto* lineEdit = qobject_cast<QLineEdit*>(control);
  if (lineEdit && (inLookup_ || coveredByModal())) return WindowResult::Ok;
  if (REQUEST != RequestView)
    if (auto* e = qobject_cast<QLineEdit*>(control); e && !checkRange(e)) return WindowResult::Handled;
  for (const Lookup& l : lookups_)
    if (control == l.button || control == l.entry) {
      // The flag has to be cleared on each way out of this branch, also on the direct return for a
      // typed code, and the destructor does that.
      struct Guard {
        bool& b;
        ~Guard() { b = false; }
      } guard{inLookup_};
      inLookup_ = true;
      if (control == l.entry) return UpdateForm::HandleAccepted(control);
      runLookupButton(l);
      // Cleared by hand before the guard does it, because RefreshWindow returns at once while the
      // flag is set and the new description would not appear.
      inLookup_ = false;
      RefreshWindow();
      l.entry->setFocus(Qt::OtherFocusReason);
      return WindowResult::Handled;
    }
  return UpdateForm::HandleAccepted(control);
}

WindowResult FormularioArticulos::TakeCompleted() {
  // The whole form is checked again before it is stored, since a value can reach this point
  // without its entry having been accepted. The first one refused stops the completion.
  if (REQUEST == RequestInsert || REQUEST == RequestChange)
    for (const auto& b : bindings().bindings())
      if (auto* e = qobject_cast<QLineEdit*>(b.control.data()); e && !checkRange(e)) {
        // An entry may sit inside a row widget or a group box, so the parents are climbed until
        // one of them is a page of the sheet; indexOf gives -1 for the rest.
        for (QWidget* p = e->parentWidget(); p; p = p->parentWidget())
          if (int i = sheet_->indexOf(p); i >= 0) sheet_->setCurrentIndex(i);
        // checkRange set the focus while the page could still be hidden, so it is set again now
        // that its tab is in front.
        e->setFocus(Qt::OtherFocusReason);
        return WindowResult::Handled;
      }
  return UpdateForm::TakeCompleted();
}

// The lookup button: the browse opens on the code now typed; a choice replaces it.
void FormularioArticulos::runLookupButton(const Lookup& l) {
  if (REQUEST == RequestView) return;
  if (!checkRange(l.entry)) return;
  // The typed code goes into the record first, because the browse is positioned from the record's
  // value below.
  bindings().fromControl(l.entry);
  const RecordBinding::Binding* b = bindings().find(l.entry);
  TableManager& t = thread().access(l.table);
  const TableDecl& d = t.decl();
  // The code is the first part of the lookup key; the same field positions the browse and later
  // gives back the chosen code.
  int keyField = d.fieldIndex(d.keys[d.keyIndex(l.key)].parts.front().field);
  t.buffer().clear();
  t.buffer().setDecimal(keyField, record().getDecimal(b->field));
  thread().ThreadRequest = RequestSelect;
  // Cleared before the call so that a completion left over from an earlier window is not taken for
  // a choice.
  thread().ThreadResponse = 0;
  bool called = Procedures::call(l.procedure, thread());
  // The select request is withdrawn whether or not the call worked, so that the next procedure on
  // this thread does not inherit it.
  thread().ThreadRequest = 0;
  // Both conditions are needed: a procedure that could not be called or was closed without a
  // choice leaves the typed code as it was.
  if (called && thread().ThreadResponse == ResponseCompleted) {
    record().setDecimal(b->field, t.buffer().getDecimal(keyField));
    bindings().toControl(l.entry);
  }
}

// Registration happens while static objects are built, so the form can be called by name. It takes
// no parameters; the request travels in the thread.
static const ProcedureRegistration registration(QStringLiteral("FormularioArticulos"),
                                                WindowFactory([](Thread& t) -> QWidget* {
                                                  return new FormularioArticulos(t);
                                                }));

}  // namespace talomir
