/*
 * Lets the user choose articles by classification or code, edit their cost, margin and price in
 * one list, and save the lot together. Setup points the scratch table at a private in-memory file;
 * editarArticulos copies the chosen articles into it and keeps the loaded figures in cargados_.
 * Edits and global changes touch only the scratch rows until grabar hands rows and loaded figures
 * to MotorPrecios, which reports articles changed elsewhere meanwhile. Marks live in tags_, shared
 * with the list. The criteria tab and the editing tab are never enabled together, and Cleanup
 * closes the tables, restores the shared scratch file and recomputes the derived lists.
 */
#include "catalogue/EdicionRapidaPrecios.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <atomic>
#include <functional>

#include "rules/prices/ModoEdicionPrecios.h"
#include "ui/Procedures.h"
#include "catalogue/ProcesoRecalculaPreciosListas.h"
#include "rules/prices/MotorPrecios.h"
#include "data/Globals.h"
#include "data/Thread.h"
#include "platform/runtime/Message.h"
#include "platform/runtime/Picture.h"
#include "platform/settings/IniFile.h"
#include "platform/store/Store.h"
#include "platform/tables/ErrorReporter.h"
#include "platform/tables/TableManager.h"
#include "platform/tables/Transaction.h"

namespace talomir {

namespace {

const QString kCaption = QStringLiteral("Edición Rápida de Precios");
// The name under which the thread finds the scratch table; which file stands behind it is decided
// by apuntaTmp.
const char16_t* const kTmp = u"TMPEdicionPreciosArticulos";

QString nombreArticulo(const Record& r) {
  return QStringLiteral("%1 \"%2\"").arg(r.i(u"COD_ARTICULO")).arg(r.s(u"DESCRIPCION").trimmed());
}

CifrasPrecio cifras(const Record& t) { return {t.d(u"PRECIOCOSTO"), t.d(u"MARGEN"), t.d(u"PRECIOVENTA")}; }

void ponCifras(Record& t, const CifrasPrecio& c) {
  t.set(u"PRECIOCOSTO", c.costo);
  t.set(u"PRECIOVENTA", c.precio);
  t.set(u"MARGEN", c.margen);
}

// The scratch rows could not be written together: shown once the transaction is over.
void avisaFilas(const QString& que, const QString& causa) {
  // The cause follows the sentence after a '|', and is left out together with the separator when
  // it is blank.
  Message(que + (causa.trimmed().isEmpty() ? QString() : u'|' + causa.trimmed()), kCaption, Icon::Hand, Button::Ok);
}

// Runs `filas` inside one transaction over the scratch rows: every write or none.
// False when it could not begin, `filas` stopped or the commit failed; *causa then
// holds the driver's text where there is one. Messages wait until it is over.
bool todasONinguna(Thread& thread, const QString& archivo, const std::function<bool()>& filas, QString* causa) {
  // Declared before the transaction, so it is destroyed after it: held-back messages appear once
  // the transaction has ended and no message box keeps it open.
  ErrorReporter::Deferral later;
  Transaction tx(thread.session());
  // The order of the tests is the logic: the rows are not written if the transaction did not
  // begin, and nothing is committed if filas returned false. Leaving without a commit is what
  // undoes the writes already made. A cause set by filas is kept, as it is closer to the failure
  // than the transaction's text.
  if (tx.begin({archivo}) != store::Err::Ok || !filas() || tx.commit() != store::Err::Ok) {
    if (causa->isEmpty()) *causa = tx.errorText();
    return false;
  }
  return true;
}

QString cifraFuera(const FueraDeRango& f) {
  // Indexed by the field number in FueraDeRango, 1 to 3 for cost, price and margin. Entry 0 only
  // keeps the numbers aligned.
  const char* const nombres[] = {"", "el costo", "el precio", "el margen"};
  return QStringLiteral("%1 (%2)").arg(QLatin1String(nombres[f.campo]), f.valor.toString(3));
}

}  // namespace

// ---- the list of rows ----------------------------------------------------------------------------

BrowseTMPEdicionPreciosArticulos::BrowseTMPEdicionPreciosArticulos(TableManager& primary,
                                                                   const QSet<long long>& tags, QWidget* parent)
    : ListBrowser(primary, parent), tags_(&tags) {}

void BrowseTMPEdicionPreciosArticulos::LoadRowFromRecord(const ViewRow& row, BrowseRow& out) {
  // The base fills every cell first, then the mark and the margin colours are laid over it. The
  // marks are looked up through a pointer to the window's set, so a change there shows only after
  // the list is refreshed.
  ListBrowser::LoadRowFromRecord(row, out);
  const bool tagged = tags_->contains(row.primary.i(u"COD_ARTICULO"));
  if (tagColumn >= 0) {
    out.cells[tagColumn].text = tagged ? QStringLiteral("*") : QString();
    out.cells[tagColumn].icon = tagged ? 2 : 1;
  }
  if (marginColumn >= 0) {
    // Negative, positive and zero margins each get their own pair of colours, one for the plain
    // row and one for the highlighted row.
    const int sign = row.primary.d(u"MARGEN").sign();
    auto& c = out.cells[marginColumn].colours;
    c[TextColour] = sign < 0 ? 0x0000FF : sign > 0 ? 0x008000 : 0xFF0000;
    c[SelectedTextColour] = sign < 0 ? 0x00FFFF : sign > 0 ? 0x00FF00 : 0xFFFF00;
  }
}

// ---- the window ----------------------------------------------------------------------------------

EdicionRapidaPrecios::EdicionRapidaPrecios(Thread& thread, QWidget* parent)
    : WindowController(parent), thread_(&thread) {
  // The counter gives each window in this process its own file name, the first being
  // "edicion-precios-1". It is atomic because windows may be created from more than one thread.
  static std::atomic<int> serial{0};
  archivo_ = store::memoryFileName(QStringLiteral("edicion-precios-%1").arg(++serial));
  setObjectName(QStringLiteral("EdicionRapidaPrecios"));
  setWindowTitle(kCaption);
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QStringLiteral("Sheet1"));
  auto* criterios = new QWidget;
  criterios->setObjectName(QStringLiteral("Tab:1"));
  auto* edicion = new QWidget;
  edicion->setObjectName(QStringLiteral("Tab:2"));
  buildCriteria(criterios);
  buildEditing(edicion);
  tabs_->addTab(criterios, QStringLiteral("Criterios de Selección"));
  tabs_->addTab(edicion, QStringLiteral("Edición de Precios"));
  cerrar_ = new QPushButton(QStringLiteral("Cerrar"), this);
  cerrar_->setObjectName(QStringLiteral("CERRAR"));
  cerrar_->setAutoDefault(false);
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(tabs_, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(cerrar_);
  lay->addLayout(bottom);
  setMinimumWidth(fontMetrics().averageCharWidth() * 120);
}

EdicionRapidaPrecios::~EdicionRapidaPrecios() {
  if (apuntado_) apuntaTmp(false);  // never leave the thread naming a file of a window gone
}

// The thread's scratch table on this window's private file, or back on the run's.
void EdicionRapidaPrecios::apuntaTmp(bool propio) {
  // The table is released before it is set up on another file, so this must not run while the
  // window still needs the rows. Setup calls it before opening the tables and Cleanup after
  // closing them.
  TableManager& tmp = thread_->access(kTmp);
  tmp.Release();
  // The name is passed by address, from this window's member or from the globals. That is why the
  // destructor points the table back before archivo_ disappears.
  tmp.Setup(&thread_->buffer(kTmp), &tmp.errors(), nullptr,
            propio ? &archivo_ : &Globals::instance().ARCHIVO_TMP_EDICION_PRECIOS);
  apuntado_ = propio;
}

void EdicionRapidaPrecios::buildCriteria(QWidget* tab) {
  auto* g = new QGridLayout(tab);
  int row = 0;
  auto criterio = [&](Criterio& c, const QString& todos, const QString& todosName, const QString& label,
                      const QString& codeName, const QString& key, const QString& descName) {
    if (!todos.isEmpty()) {
      c.todos = new QCheckBox(todos, tab);
      c.todos->setObjectName(todosName);
      c.todos->setChecked(true);
      g->addWidget(c.todos, row++, 0, 1, 4);
    }
    c.codigo = new QLineEdit(tab);
    c.codigo->setObjectName(codeName);
    c.codigo->setMaxLength(6);
    c.codigo->setText(QStringLiteral("0"));
    auto* l = new QLabel(label, tab);
    l->setBuddy(c.codigo);
    c.buscar = new QPushButton(key, tab);
    // mid(8) drops "LOC:COD_", so "LOC:COD_MARCA" gives the button name "CALLLOOKUP:MARCA".
    c.buscar->setObjectName(QStringLiteral("CALLLOOKUP:") + codeName.mid(8));
    c.buscar->setAutoDefault(false);
    c.descripcion = new QLabel(tab);
    c.descripcion->setObjectName(descName);
    g->addWidget(l, row, 0);
    g->addWidget(c.codigo, row, 1);
    g->addWidget(c.buscar, row, 2);
    g->addWidget(c.descripcion, row++, 3);
  };
  // The four null pointers are filled in by the lambda above. The rest ties the criterion to its
  // table, key and code field, and the closing number is the index that RunUpdateProcedure uses to
  // pick the lookup window.
  marca_ = {nullptr, nullptr, nullptr, nullptr, u"Marcas", u"MAR01", u"Cod_Marca", "ExaminarMarcas", 1};
  familia_ = {nullptr, nullptr, nullptr, nullptr, u"Familias", u"FAM01", u"Cod_Familia", "ExaminarFamilias", 2};
  rubro_ = {nullptr, nullptr, nullptr, nullptr, u"Rubros", u"RUB01", u"Cod_Rubro", "ExaminarRubros", 3};
  subrubro_ = {nullptr, nullptr, nullptr, nullptr, u"SubRubros", u"SRB01", u"Cod_Subrubro", "ExaminarSubRubros", 4};
  lista_ = {nullptr, nullptr, nullptr, nullptr, u"ListasPrecios", u"LIS01", u"Cod_Lista", "ExaminarListasPrecios", 5};
  criterio(marca_, QStringLiteral("Todas Las Marcas"), QStringLiteral("LOC:TODASMARCAS"), QStringLiteral("Marca:"),
           QStringLiteral("LOC:COD_MARCA"), QStringLiteral("F2"), QStringLiteral("MAR:Descripcion"));
  criterio(familia_, QStringLiteral("Todas las Familias"), QStringLiteral("LOC:TODAS_FAMILIAS"),
           QStringLiteral("Familia:"), QStringLiteral("LOC:COD_FAMILIA"), QStringLiteral("F3"),
           QStringLiteral("FAM:Descripcion"));
  criterio(rubro_, QStringLiteral("Todos los Rubros"), QStringLiteral("LOC:TODOS_RUBROS"), QStringLiteral("Rubro:"),
           QStringLiteral("LOC:COD_RUBRO"), QStringLiteral("F4"), QStringLiteral("RUB:Descripcion"));
  criterio(subrubro_, QStringLiteral("Todos los SubRubros"), QStringLiteral("LOC:TODOS_SUBRUBROS"),
           QStringLiteral("Sub Rubro:"), QStringLiteral("LOC:COD_SUBRUBRO"), QStringLiteral("F5"),
           QStringLiteral("SRB:Descripcion"));
  // The caption doubles as the shortcut, F2 to F5. The price list's button reads "..." and is
  // therefore left out.
  for (Criterio* c : {&marca_, &familia_, &rubro_, &subrubro_})
    c->buscar->setShortcut(QKeySequence(c->buscar->text()));

  porCodigo_ = new QCheckBox(QStringLiteral("Selección por Código"), tab);
  porCodigo_->setObjectName(QStringLiteral("LOC:PORCODIGO"));
  g->addWidget(porCodigo_, row++, 0, 1, 4);
  desde_ = new QLineEdit(QStringLiteral("0"), tab);
  desde_->setObjectName(QStringLiteral("LOC:COD_DESDE"));
  hasta_ = new QLineEdit(QStringLiteral("0"), tab);
  hasta_->setObjectName(QStringLiteral("LOC:COD_HASTA"));
  auto* rango = new QHBoxLayout;
  auto* ld = new QLabel(QStringLiteral("Desde:"), tab);
  ld->setBuddy(desde_);
  auto* lh = new QLabel(QStringLiteral("Hasta:"), tab);
  lh->setBuddy(hasta_);
  rango->addWidget(ld);
  rango->addWidget(desde_);
  rango->addWidget(lh);
  rango->addWidget(hasta_);
  g->addLayout(rango, row++, 0, 1, 4);

  criterio(lista_, QString(), QString(), QStringLiteral("Lista de Precios (Lista Base):"),
           QStringLiteral("LOC:COD_LISTA"), QStringLiteral("..."), QStringLiteral("LIS:Descripcion"));

  modo_ = new QComboBox(tab);
  modo_->setObjectName(QStringLiteral("LOC:MODALIDADEDICION"));
  // The second argument is the mode letter that modo() returns; it goes to the settings, to the
  // row form and to the price rules. The caption can change freely, the letter cannot.
  modo_->addItem(QStringLiteral("Costo y Margen"), QStringLiteral("C"));
  modo_->addItem(QStringLiteral("Edición Directa"), QStringLiteral("V"));
  modo_->addItem(QStringLiteral("Unicamente Costo"), QStringLiteral("U"));
  auto* lm = new QLabel(QStringLiteral("Modalidad de Edicion:"), tab);
  lm->setBuddy(modo_);
  g->addWidget(lm, row, 0);
  g->addWidget(modo_, row++, 1, 1, 3);
  editar_ = new QPushButton(QStringLiteral("Editar los Articulos..."), tab);
  editar_->setObjectName(QStringLiteral("EDITAR"));
  editar_->setAutoDefault(false);
  g->addWidget(editar_, row++, 3, Qt::AlignRight);
  g->setRowStretch(row, 1);
}

void EdicionRapidaPrecios::buildEditing(QWidget* tab) {
  auto* v = new QVBoxLayout(tab);
  auto* top = new QHBoxLayout;
  valorPrompt_ = new QLabel(QStringLiteral("Margen a Aplicar:"), tab);
  valor_ = new QLineEdit(tab);
  valor_->setObjectName(QStringLiteral("LOC:MARGEN"));
  valorPrompt_->setBuddy(valor_);
  soloMarcados_ = new QCheckBox(QStringLiteral("Unicamente los Marcados"), tab);
  soloMarcados_->setObjectName(QStringLiteral("LOC:UNICAMENTEMARCADOS"));
  aplicar_ = new QPushButton(QStringLiteral("&Aplicar..."), tab);
  aplicar_->setObjectName(QStringLiteral("APLICAR"));
  top->addWidget(valorPrompt_);
  top->addWidget(valor_);
  top->addWidget(soloMarcados_);
  top->addWidget(aplicar_);
  top->addStretch();
  v->addLayout(top);

  // The list receives the window's own tags_ and the scratch table's manager. Setup later moves
  // that same manager to the private file, so the list needs no rebuilding.
  list_ = new BrowseTMPEdicionPreciosArticulos(thread_->access(kTmp), tags_, tab);
  list_->setObjectName(QStringLiteral("LIST"));
  const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
  // Its text is empty here because LoadRowFromRecord writes the mark. The column number is kept
  // for that method and for the click test in eventFilter.
  list_->tagColumn = list_->addComputedColumn(QStringLiteral("T"), [](const ViewRow&) { return QString(); },
                                              QStringLiteral("@s1"), 2);
  list_->setIconColumn(list_->tagColumn);
  list_->addColumn(QStringLiteral("Cod."), QStringLiteral("TMA:COD_ARTICULO"), QStringLiteral("@n13"), 0, right);
  list_->addColumn(QStringLiteral("Descripción"), QStringLiteral("TMA:DESCRIPCION"), QStringLiteral("@s80"), 40);
  list_->addColumn(QStringLiteral("P. Costo"), QStringLiteral("TMA:PRECIOCOSTO"), QStringLiteral("@N$(15.3)"), 0,
                   right);
  list_->addColumn(QStringLiteral("% IVA"), QStringLiteral("TMA:ALICUOTA1"), QStringLiteral("@N~%~6.2"), 0, right);
  list_->marginColumn =
      list_->addColumn(QStringLiteral("Margen"), QStringLiteral("TMA:MARGEN"), QStringLiteral("@N~%~-10.3"), 0, right);
  list_->addColumn(QStringLiteral("P. Venta"), QStringLiteral("TMA:PRECIOVENTA"), QStringLiteral("@N$(15.3)"), 0,
                   right);
  list_->addColumn(QStringLiteral("F. U. Act."), QStringLiteral("TMA:FECHA_ULTIMA_ACTUALIZACION"),
                   QStringLiteral("@d5"));
  list_->addColumn(QStringLiteral("P. Ant."), QStringLiteral("TMA:PRECIOVENTAANTERIOR"), QStringLiteral("@N$(15.3)"),
                   0, right);
  list_->addSortOrder(QStringLiteral("TMA:TMA02"));
  // Past the first case, a row is shown when being marked agrees with the filter asking for marked
  // rows. A marked row gives true == true under Marcados and true == false under the remaining
  // filter, so it is hidden there.
  list_->setFilterFunction(QStringLiteral("Mostrar"), [this](const ViewRow& r) {
    if (filtro_ == Todos) return true;
    return tags_.contains(r.primary.i(u"COD_ARTICULO")) == (filtro_ == Marcados);
  });
  // Mouse presses reach the table's viewport rather than the list widget, so the filter has to sit
  // there for eventFilter to see them.
  list_->list()->viewport()->installEventFilter(this);
  connect(list_, &ListBrowser::activated, this, [this] { modificar(); });
  v->addWidget(list_, 1);

  auto button = [&](const QString& text, const char* name) {
    auto* b = new QPushButton(text, tab);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
  };
  marcar_ = button(QStringLiteral("&Marcar"), "MARCAR");
  marcarTodos_ = button(QStringLiteral("Marcar &Todos"), "MARCARTODOS");
  desmarcar_ = button(QStringLiteral("&Desmarcar Todos"), "DESMARCARTODOS");
  invertir_ = button(QStringLiteral("&Invertir Marcas"), "INVERTIR");
  mostrar_ = button(QStringLiteral("Mostrar Todos"), "MOSTRAR");
  modificar_ = button(QStringLiteral("&Modificar"), "CHANGE");
  grabar_ = button(QStringLiteral("Grabar los cambios..."), "GRABAR");
  descartar_ = button(QStringLiteral("Descartar los cambios..."), "DESCARTAR");
  modifMargen_ = button(QStringLiteral("Modif. Global de Margen"), "MODIFMARGEN");
  modifPorc_ = button(QStringLiteral("&Modif. por Porcentaje"), "MODIFPORCENTAJE");
  auto* tags = new QHBoxLayout;
  for (QPushButton* b : {marcar_, marcarTodos_, desmarcar_, invertir_, mostrar_}) tags->addWidget(b);
  tags->addStretch();
  tags->addWidget(modificar_);
  v->addLayout(tags);
  auto* actions = new QHBoxLayout;
  for (QPushButton* b : {modifMargen_, modifPorc_}) actions->addWidget(b);
  actions->addStretch();
  for (QPushButton* b : {grabar_, descartar_}) actions->addWidget(b);
  v->addLayout(actions);
  // Called last, since it hides and enables widgets created above. The global change panel
  // therefore starts out hidden.
  desarmar();
}

QString EdicionRapidaPrecios::modo() const { return modo_->currentData().toString(); }

// Prepares the window in a fixed order: private scratch file, tables, base class, stored mode and
// price list, then the states of the controls. The list is filled last, when the tables and the
// filter it depends on are ready.
WindowResult EdicionRapidaPrecios::Setup() {
  // The scratch rows live in this window's own in-memory table: another editor,
  // here or at another station, never sees or empties them.
  apuntaTmp(true);
  const char16_t* tablas[] = {u"Articulos", u"ListasPrecios", u"Precios", u"CategIVA", u"Marcas",
                              u"Familias", u"Rubros", u"SubRubros", kTmp};
  int abiertas = 0;
  for (const char16_t* t : tablas) {
    if (thread_->access(t).Open() != TableResult::Ok) {
      // Only the tables already opened are closed, so the thread's use counts return to what they
      // were. If the third table fails, the first two are closed.
      for (int i = 0; i < abiertas; ++i) thread_->access(tablas[i]).Close();
      apuntaTmp(false);
      return WindowResult::Handled;
    }
    ++abiertas;
  }
  // Set as soon as all the tables are open, before the base class can refuse, so that Cleanup
  // knows it has tables to close.
  opened_ = true;
  if (WindowResult r = WindowController::Setup(); r != WindowResult::Ok) return r;

  // The mode as either window stored it; anything unknown is "C".
  QString stored;
  if (!Globals::instance().ARCHIVO_PARAMETROS.isEmpty())
    stored = IniFile(Globals::instance().ARCHIVO_PARAMETROS)
                 .value(QStringLiteral("Articulos"), QStringLiteral("ModoEdicion"), QString());
  // The letter is turned into a position by searching the item data, so the order of the combo box
  // entries does not matter.
  modo_->setCurrentIndex(modo_->findData(ModoEdicionLetra(stored)));
  lista_.valor = Globals::instance().COD_LISTA_BASE;
  lista_.codigo->setText(QString::number(lista_.valor));
  for (Criterio* c : {&marca_, &familia_, &rubro_, &subrubro_, &lista_}) describe(*c);
  criteriaStates();
  editing(false);
  tags_.clear();
  DeshabilitarCerrar();
  setEscToOk(true, list_);
  list_->ApplyCurrentSortOrder(true);
  return WindowResult::Ok;
}

// Works once; a later call returns at the guard, so the tables are not closed twice. The mode is
// stored even if Setup never opened the tables, and failing to store it only warns: closing goes
// on.
WindowResult EdicionRapidaPrecios::Cleanup() {
  if (cleaned_) return WindowResult::Handled;
  cleaned_ = true;
  Globals& g = Globals::instance();
  if (!g.ARCHIVO_PARAMETROS.isEmpty() &&
      !IniFile(g.ARCHIVO_PARAMETROS)
           .setValue(QStringLiteral("Articulos"), QStringLiteral("ModoEdicion"), ModoEdicionGuardado(modo())))
    Message(QStringLiteral("No se pudo guardar la modalidad de edición en %1: la próxima vez se usará la anterior.")
                .arg(QDir::toNativeSeparators(g.ARCHIVO_PARAMETROS)),
            kCaption, Icon::Exclamation, Button::Ok);
  // The list code and the opened flag are copied before the base class cleans up, and the copies
  // decide what follows.
  const int lista = lista_.valor;
  const bool opened = opened_;
  const WindowResult r = WindowController::Cleanup();
  if (opened) {
    tags_.clear();
    // The same nine tables as in Setup, in reverse order. Both arrays must change together, or a
    // table stays open or is closed once too often. The scratch table is closed before apuntaTmp
    // puts it back on the shared file.
    const char16_t* tablas[] = {kTmp, u"SubRubros", u"Rubros", u"Familias", u"Marcas",
                                u"CategIVA", u"Precios", u"ListasPrecios", u"Articulos"};
    for (const char16_t* t : tablas) thread_->access(t).Close();
    apuntaTmp(false);
    opened_ = false;
    // Whatever was or was not saved, the derived lists follow the edited list.
    RecalculaListasDerivadas(*thread_, lista);
  }
  return r;
}

// ---- criteria -------------------------------------------------------------------------------------

void EdicionRapidaPrecios::criteriaStates() {
  for (Criterio* c : {&marca_, &familia_, &rubro_, &subrubro_}) {
    const bool todos = c->todos->isChecked();
    c->codigo->setEnabled(!todos);
    c->buscar->setEnabled(!todos);
  }
  const bool porCodigo = porCodigo_->isChecked();
  desde_->setEnabled(porCodigo);
  hasta_->setEnabled(porCodigo);
  // Selection by code locks the family, rubro and subrubro boxes, which HandleAccepted has just
  // checked. The brand stays free, so a code range can still be narrowed to one brand.
  for (Criterio* c : {&familia_, &rubro_, &subrubro_}) c->todos->setEnabled(!porCodigo);
}

// Looks the code up through the table's buffer and shows the description. Code 0 or a failed fetch
// clears the buffer first, so the label goes blank and does not keep the previous name.
void EdicionRapidaPrecios::describe(Criterio& c) {
  TableManager& t = thread_->access(c.tabla);
  Record& r = t.buffer();
  r.clear();
  r.set(c.campo, c.valor);
  if (c.valor == 0 || t.TryFetch(t.decl().keyIndex(c.clave)) != TableResult::Ok) r.clear();
  c.descripcion->setText(r.s(u"Descripcion"));
}

// A code entry accepted (or its lookup button): a code naming no row opens the lookup.
bool EdicionRapidaPrecios::acceptCode(Criterio& c, bool lookup) {
  const QString text = c.codigo->text().trimmed();
  bool ok = text.isEmpty();
  // Blank text counts as 0, meaning no selection. toLongLong resets ok, so letters or a number too
  // long for 64 bits fail the same test as a value outside 0 to 65535.
  const long long v = ok ? 0 : text.toLongLong(&ok);
  if (!ok || v < 0 || v > 65535) {
    Message(QStringLiteral("El código debe ser un número entre 0 y 65535."), kCaption, Icon::Exclamation,
            Button::Ok);
    c.codigo->setFocus();
    c.codigo->selectAll();
    return false;
  }
  c.valor = int(v);
  TableManager& t = thread_->access(c.tabla);
  Record& r = t.buffer();
  r.clear();
  r.set(c.campo, c.valor);
  const bool found = c.valor != 0 && t.TryFetch(t.decl().keyIndex(c.clave)) == TableResult::Ok;
  bool accepted = true;
  // The lookup opens on request or when a code other than 0 names no row. Typing 0 is accepted
  // without a lookup.
  if (lookup || (c.valor != 0 && !found)) {
    if (RunUpdateProcedure(c.numero, RequestSelect) == ResponseCompleted) {
      // The chosen code is read from the table's buffer, so the lookup window has to leave the
      // selected row there when it completes.
      c.valor = int(r.i(c.campo));
      c.codigo->setText(QString::number(c.valor));
    } else {
      c.codigo->setFocus();
      c.codigo->selectAll();
      accepted = false;
    }
  }
  describe(c);
  return accepted;
}

// Opens one of the numbered windows and returns its response: 1 to 5 are the lookups and 6 is the
// row form. Numbers outside 1 to 6 count as cancelled, which also keeps the index inside the
// array.
int EdicionRapidaPrecios::RunUpdateProcedure(int number, int request) {
  if (REQUEST == RequestView) return ResponseCancelled;
  static const char* const procedures[] = {nullptr,           "ExaminarMarcas", "ExaminarFamilias",
                                           "ExaminarRubros",  "ExaminarSubRubros", "ExaminarListasPrecios",
                                           "FormularioActualizacionRapidaPrecios"};
  if (number < 1 || number > 6) return ResponseCancelled;
  const QString name = QString::fromLatin1(procedures[number]);
  // Request and response travel through the thread. The response is zeroed first so that an
  // earlier window's answer is not taken for this one's, and the request is zeroed afterwards so
  // that it does not carry over to the next window.
  thread_->ThreadRequest = request;
  thread_->ThreadResponse = 0;
  // The row form edits by this editor's mode, not another's.
  const QStringList params = number == 5   ? QStringList{QStringLiteral("D")}
                             : number == 6 ? QStringList{modo()}
                                           : QStringList{};
  if (!Procedures::call(name, *thread_, params)) thread_->ThreadResponse = ResponseCancelled;
  thread_->ThreadRequest = 0;
  return thread_->ThreadResponse;
}

// Reads a number from an entry, blank counting as 0, and checks it against both limits, which are
// inclusive. On failure it shows the range, selects the text for retyping and leaves out
// untouched.
bool EdicionRapidaPrecios::leeNumero(QLineEdit* e, const Decimal& low, const Decimal& high, Decimal& out) {
  const QString text = e->text().trimmed();
  std::optional<Decimal> d = text.isEmpty() ? std::optional<Decimal>(Decimal(0)) : Decimal::parse(text);
  // Second try, for text that is not a plain number: it is read through a picture with three
  // decimals.
  if (!d) d = deformat(u"@n-14.3", text);
  if (!d || *d < low || *d > high) {
    Message(QStringLiteral("Ingrese un número entre %1 y %2.").arg(low.toString()).arg(high.toString()), kCaption,
            Icon::Exclamation, Button::Ok);
    e->setFocus();
    e->selectAll();
    return false;
  }
  out = *d;
  return true;
}

// ---- loading the rows -----------------------------------------------------------------------------

void EdicionRapidaPrecios::vaciar() {
  // The table is this window's alone: closing its last use drops its rows.
  TableManager& tmp = thread_->access(kTmp);
  // The table may be open more than once on this thread, and its rows go only when the last use
  // closes. All uses are closed and the same number reopened, so the other users' later Close
  // calls still balance.
  const int uses = tmp.openCount();
  for (int i = 0; i < uses; ++i) tmp.Close();
  // An open that fails has said so; the next load then finds nothing to show.
  for (int i = 0; i < uses; ++i) (void)tmp.Open();
}

void EdicionRapidaPrecios::editarArticulos() {
  // Without a mode or a price list there is nothing to edit against, and the button does nothing.
  if (modo().isEmpty() || lista_.valor == 0) return;
  Decimal desde, hasta;
  if (porCodigo_->isChecked() && (!leeNumero(desde_, Decimal(0), Decimal(4294967295LL), desde) ||
                                  !leeNumero(hasta_, Decimal(0), Decimal(4294967295LL), hasta)))
    return;
  // Rows of an earlier load, which remain after a save, are removed before the new ones go in. The
  // code limits are checked before this, so a mistyped limit does not cost the old rows.
  vaciar();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool cargados = cargaArticulos();
  QApplication::restoreOverrideCursor();
  if (!cargados) {  // no editing over part of the articles
    vaciar();
    refill();
    return;
  }
  editing(true);
  refill();
  list_->home();
  list_->list()->setFocus();
}

// Walks all articles in key order, copies those that pass the criteria into the scratch table, and
// returns true only if the walk reached the end. On false the caller empties the table, because
// part of the articles must not pass for the whole selection.
bool EdicionRapidaPrecios::cargaArticulos() {
  TableManager& art = thread_->access(u"Articulos");
  TableManager& tmp = thread_->access(kTmp);
  Record& a = art.buffer();
  Record& t = tmp.buffer();
  Decimal desde, hasta;
  const bool porCodigo = porCodigo_->isChecked();
  if (porCodigo) {
    desde = Decimal::parse(desde_->text().trimmed()).value_or(Decimal(0));
    hasta = Decimal::parse(hasta_->text().trimmed()).value_or(Decimal(0));
  }
  struct Filtro {
    const Criterio* c;
    const char16_t* campo;
  };
  const Filtro filtros[] = {{&marca_, u"Cod_Marca"}, {&familia_, u"Cod_Familia"}, {&rubro_, u"Cod_Rubro"},
                            {&subrubro_, u"Cod_SubRubro"}};
  cargados_.clear();
  bool fallo = false;
  QString causa;
  // Starts as Failed so that a transaction that never began cannot look like a finished walk.
  Step leido = Step::Failed;
  {
    ErrorReporter::Deferral later;
    Transaction tx(thread_->session());
    // Private and in memory: one transaction only for speed, but all or nothing.
    if (tx.begin({tmp.filePath()}) != store::Err::Ok) {
      fallo = true;
      causa = tx.errorText();
    } else {
      art.SetOrder(art.decl().keyIndex(u"ART01"));
      while ((leido = art.Next()) == Step::Row) {
        if (a.i(u"Inactivo") != 0) continue;
        bool toma = true;
        for (const Filtro& f : filtros)
          if (!f.c->todos->isChecked() && a.i(f.campo) != f.c->valor) toma = false;
        const Decimal codigo(a.i(u"Cod_Articulo"));
        if (porCodigo && (codigo < desde || codigo > hasta)) toma = false;
        if (!toma) continue;
        t.clear();
        if (!copiaArticulo(t)) {
          // copiaArticulo could not read something it needs. Marking the walk as failed makes the
          // whole load fail, so the article is not shown with figures missing.
          leido = Step::Failed;
          break;
        }
        if (tmp.Insert() != TableResult::Ok) cargados_.remove(a.i(u"Cod_Articulo"));  // reported by the data layer and left out
      }
      if (tx.commit() != store::Err::Ok) {
        fallo = true;
        causa = tx.errorText();
      }
    }
  }
  if (fallo) {
    cargados_.clear();
    avisaFilas(QStringLiteral("No se pudieron cargar los artículos para editar."), causa);
    return false;
  }
  return leido == Step::End;  // else the articles could not all be read (reported)
}

// Fills the given row from the article currently in the article table's buffer, so the caller must
// have read it there. It writes no row itself: cargaArticulos inserts the result and recargar
// updates with it.
bool EdicionRapidaPrecios::copiaArticulo(Record& t) {
  TableManager& art = thread_->access(u"Articulos");
  TableManager& iva = thread_->access(u"CategIVA");
  const Record& a = art.buffer();
  Record& i = iva.buffer();
  const long long codigo = a.i(u"Cod_Articulo");
  t.set(u"COD_ARTICULO", codigo);
  t.set(u"DESCRIPCION", a.s(u"Descripcion"));
  t.set(u"PRECIOCOSTO", a.d(u"PrecioCosto"));
  i.clear();
  i.set(u"Cod_Iva", a.i(u"Cod_Iva"));
  // A category that does not exist counts as a rate of 0, while a failed read stops the copy, so
  // an error is not shown as a rate of 0.
  const Lookup categoria = iva.Find(iva.decl().keyIndex(u"IVA01"));
  if (categoria == Lookup::Failed) return false;
  t.set(u"ALICUOTA1", categoria == Lookup::Found ? i.d(u"Alicuota1") : Decimal(0));
  const PrecioEnLista enLista = MotorPrecios(*thread_).LeePrecioEnLista(a, lista_.valor);
  if (enLista.fallo) return false;
  t.set(u"PRECIOVENTA", enLista.cargado.precio);
  t.set(u"MARGEN", enLista.cargado.margen);
  t.set(u"FECHA_ULTIMA_ACTUALIZACION", enLista.fecha);
  t.set(u"PRECIOVENTAANTERIOR", enLista.anterior);
  // Kept as the figures at load time. CambiosSinGuardar compares the row with them, and grabaFilas
  // sends them along so that changes from another station can be noticed. Stored last, after every
  // read has succeeded.
  cargados_.insert(codigo, enLista.cargado);
  return true;
}

// The rows of these articles take what the articles and their prices hold now.
void EdicionRapidaPrecios::recargar(const QList<long long>& codigos) {
  TableManager& tmp = thread_->access(kTmp);
  TableManager& art = thread_->access(u"Articulos");
  Record& t = tmp.buffer();
  // The transaction undoes only the table, so the map is copied here and put back by hand if the
  // reload fails. Rows and loaded figures must stay in step, or a later save would compare against
  // the wrong values.
  const QHash<long long, PrecioCargado> antes = cargados_;
  QString causa;
  // A row that cannot be written or dropped stops the reload: all of it rolls back.
  const bool fallo = !todasONinguna(*thread_, tmp.filePath(), [&] {
    auto escrita = [&](TableResult rc) {
      if (rc == TableResult::Ok) return true;
      causa = tmp.lastErrorText();
      return false;
    };
    for (long long codigo : codigos) {
      // The row is fetched by its code first, so copiaArticulo overwrites an existing row and
      // TryUpdate writes back to that one. A code with no scratch row is skipped.
      t.clear();
      t.set(u"COD_ARTICULO", codigo);
      if (tmp.TryFetch(tmp.decl().keyIndex(u"TMA02")) != TableResult::Ok) continue;
      art.buffer().clear();
      art.buffer().set(u"Cod_Articulo", codigo);
      // Failed (reported), gone meanwhile, or not copied (reported: the row keeps
      // what it showed): the row is dropped.
      if (art.Find(art.decl().keyIndex(u"ART01")) != Lookup::Found || !copiaArticulo(t)) {
        cargados_.remove(codigo);
        if (!escrita(tmp.TryDelete())) return false;
        continue;
      }
      if (!escrita(tmp.TryUpdate())) return false;
    }
    return true;
  }, &causa);
  if (fallo) {  // rolled back: the rows and what they were loaded with stay
    cargados_ = antes;
    avisaFilas(QStringLiteral("No se pudieron recargar las filas: quedan como estaban."), causa);
  }
}

// Exactly one tab is enabled at a time, so the criteria and the price list cannot change under
// rows being edited. CambiosSinGuardar reads the enabled state of the second tab as the sign that
// editing is under way.
void EdicionRapidaPrecios::editing(bool on) {
  tabs_->widget(0)->setEnabled(!on);
  tabs_->widget(1)->setEnabled(on);
  tabs_->setCurrentIndex(on ? 1 : 0);
}

void EdicionRapidaPrecios::refill() {
  list_->refresh();
  RefreshWindow();
}

// ---- tags -----------------------------------------------------------------------------------------

void EdicionRapidaPrecios::toggleTag(int row, bool moveDown) {
  const auto& rows = list_->pageRows();
  // The row may be -1 when nothing is highlighted, and a click can name a row past the loaded
  // page; both are ignored.
  if (row < 0 || row >= int(rows.size())) return;
  const long long code = rows[size_t(row)].row.primary.i(u"COD_ARTICULO");
  // remove returns false when the code was not marked, and then it is added, so one line does both
  // directions.
  if (!tags_.remove(code)) tags_.insert(code);
  list_->selectRow(row);
  refill();
  if (moveDown) list_->lineDown();
  list_->list()->setFocus();
}

// how is 0 to unmark everything, 1 to mark every row and 2 to invert. Inverting collects the codes
// without a mark: with rows 10, 20 and 30 and a mark on 20, the result is 10 and 30.
void EdicionRapidaPrecios::tagAll(int how) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  if (how == 0) {
    tags_.clear();
  } else {
    // Every scratch row, whatever the show filter lets the list show.
    TableManager& tmp = thread_->access(kTmp);
    QSet<long long> all;
    tmp.SetOrder(tmp.decl().keyIndex(u"TMA02"));
    Step paso;
    while ((paso = tmp.Next()) == Step::Row) all.insert(tmp.buffer().i(u"COD_ARTICULO"));
    // A list that could not be read whole (reported) leaves the marks as they were.
    if (paso == Step::Failed) all = tags_;
    if (how == 1 || paso == Step::Failed) {
      tags_ = all;
    } else {
      QSet<long long> inverted;
      for (long long c : all)
        if (!tags_.contains(c)) inverted.insert(c);
      tags_ = inverted;
    }
  }
  QApplication::restoreOverrideCursor();
  refill();
  list_->list()->setFocus();
}

void EdicionRapidaPrecios::nextFilter() {
  // Steps 0, 1, 2 and back to 0. The value indexes the captions below and is compared with the
  // filter names in buildEditing, so their order must agree. The button shows the filter now in
  // force.
  filtro_ = (filtro_ + 1) % 3;
  static const char* const texts[] = {"Mostrar Todos", "Mostrar Marcados", "Mostrar No Marcados"};
  const QString text = QString::fromUtf8(texts[filtro_]);
  mostrar_->setText(text);
  mostrar_->setToolTip(text);
  mostrar_->setStatusTip(text);
  refill();
  list_->list()->setFocus();
}

bool EdicionRapidaPrecios::eventFilter(QObject* watched, QEvent* event) {
  // A left click on the "T" column toggles that row's tag, the highlight stays.
  if (list_ && watched == list_->list()->viewport() && event->type() == QEvent::MouseButtonPress) {
    auto* me = static_cast<QMouseEvent*>(event);
    const QModelIndex index = list_->list()->indexAt(me->position().toPoint());
    if (me->button() == Qt::LeftButton && index.isValid() && index.column() == list_->tagColumn) {
      // toggleTag highlights the row it marks, so the earlier position is kept and selected again
      // afterwards. Returning true keeps the click from the list, which would move the highlight
      // as well.
      const int current = list_->currentIndex();
      toggleTag(index.row(), false);
      if (current >= 0) list_->selectRow(current);
      return true;
    }
  }
  return WindowController::eventFilter(watched, event);
}

// ---- global changes -------------------------------------------------------------------------------

void EdicionRapidaPrecios::armar(int kind) {
  // Shows the panel for a global change: 1 applies a margin, any other value a percentage. kind_
  // is later converted to CambioGlobal in aplicar, so these numbers must match that enumeration.
  // Both starting buttons go off, so one change cannot be started over another.
  kind_ = kind;
  valorPrompt_->setText(kind == 1 ? QStringLiteral("Margen a Aplicar:") : QStringLiteral("Porc. a Aplicar:"));
  for (QWidget* w : std::initializer_list<QWidget*>{valorPrompt_, valor_, soloMarcados_, aplicar_}) {
    w->show();
    w->setEnabled(true);
  }
  modifMargen_->setEnabled(false);
  modifPorc_->setEnabled(false);
  valor_->setFocus();
  valor_->selectAll();
}

// Puts the panel back to its resting state: value 0, all rows, hidden. aplicar calls it only on
// success, so a refused change leaves the panel open with the value still there to correct.
void EdicionRapidaPrecios::desarmar() {
  kind_ = 0;
  valor_->setText(QStringLiteral("0"));
  soloMarcados_->setChecked(false);
  for (QWidget* w : std::initializer_list<QWidget*>{valorPrompt_, valor_, soloMarcados_, aplicar_}) {
    w->hide();
    w->setEnabled(false);
  }
  modifMargen_->setEnabled(true);
  modifPorc_->setEnabled(true);
}

// Applies the margin or percentage to all rows or only the marked ones, in two passes: first every
// new figure is computed and kept in nuevos, then all are written in one transaction. Afterwards
// the marks are cleared, so the next change starts with none.
void EdicionRapidaPrecios::aplicar() {
  Decimal v;
  // The scaled limits have three decimals, so the entry accepts -9999999.999 to 9999999.999.
  if (!leeNumero(valor_, Decimal::fromScaled(-9999999999LL, 3), Decimal::fromScaled(9999999999LL, 3), v)) return;
  const bool solo = soloMarcados_->isChecked();
  const ModoPrecios m = ModoPreciosDeLetra(modo());
  TableManager& tmp = thread_->access(kTmp);
  Record& t = tmp.buffer();
  // Every result is checked before any row changes: a value that does not fit its
  // field stops the change with the article named, and no row is touched.
  std::vector<Record> nuevos;
  tmp.SetOrder(tmp.decl().keyIndex(u"TMA01"));
  Step paso;
  while ((paso = tmp.Next()) == Step::Row) {
    if (solo && !tags_.contains(t.i(u"COD_ARTICULO"))) continue;
    Record r(tmp.decl());
    r.assignFrom(t);
    // Position and version are carried along with the fields, so that the second pass writes each
    // result to the row it was computed from.
    r.position = t.position;
    r.version = t.version;
    CifrasPrecio c = cifras(t);
    // AplicaCambio changes c in place and returns the field that does not fit, if any. Returning
    // here leaves the table untouched, since the results so far exist only in nuevos.
    if (const FueraDeRango fuera = AplicaCambio(c, CambioGlobal(kind_), m, v)) {
      Message(QStringLiteral("No se aplicó el cambio: %1 del artículo %2 queda fuera del rango permitido.")
                  .arg(cifraFuera(fuera))
                  .arg(nombreArticulo(t)),
              kCaption, Icon::Exclamation, Button::Ok);
      valor_->setFocus();
      return;
    }
    ponCifras(r, c);
    nuevos.push_back(std::move(r));
  }
  if (paso == Step::Failed) return;  // reported: a change to part of the rows is not made
  // Every row or none: a change to part of them would be taken for the whole.
  QString causa;
  const bool fallo = !todasONinguna(*thread_, tmp.filePath(), [&] {
    for (const Record& r : nuevos) {
      t.assignFrom(r);
      t.position = r.position;
      t.version = r.version;
      if (tmp.Update() != TableResult::Ok) return false;  // reported by the data layer
    }
    return true;
  }, &causa);
  if (fallo) {
    avisaFilas(QStringLiteral("No se aplicó el cambio: ninguna fila cambió."), causa);
    refill();
    valor_->setFocus();
    return;
  }
  desarmar();
  tags_.clear();
  refill();
  list_->list()->setFocus();
}

// ---- saving ---------------------------------------------------------------------------------------

void EdicionRapidaPrecios::grabar() {
  // A first walk counts the rows and the zero prices for the question, so the user knows before
  // answering how many prices will be deleted. No is the default answer. In the mode that saves
  // costs only, prices are not written and the warning is left out.
  TableManager& tmp = thread_->access(kTmp);
  Record& t = tmp.buffer();
  int filas = 0, ceros = 0;
  tmp.SetOrder(tmp.decl().keyIndex(u"TMA01"));
  Step paso;
  while ((paso = tmp.Next()) == Step::Row) {
    ++filas;
    if (t.d(u"PRECIOVENTA").isZero()) ++ceros;
  }
  if (paso == Step::Failed) return;  // reported
  const bool costos = !GrabaPrecios(ModoPreciosDeLetra(modo()));  // costs only
  QString pregunta = costos ? QStringLiteral("¿Graba los costos de los %1 artículos editados?").arg(filas)
                            : QStringLiteral("¿Graba los precios de los %1 artículos editados en la lista \"%2\"?")
                                  .arg(filas)
                                  .arg(lista_.descripcion->text().trimmed());
  if (!costos && ceros > 0)
    pregunta += QStringLiteral("|%1 artículos tienen precio 0: su precio en esta lista se borrará.").arg(ceros);
  if (Message(pregunta, QStringLiteral("Grabar los cambios"), Icon::Question, Button::Yes | Button::No, Button::No) !=
      Button::Yes)
    return;
  QSet<long long> dejar;  // left as another station changed them
  // Each turn is a complete attempt to save. It ends on an error, on success, or when the user
  // answers a conflict with anything but leaving those articles alone.
  for (;;) {
    const ResultadoGrabacion g = grabaFilas(dejar);
    if (!g.error.isEmpty()) {
      Message(QStringLiteral("No se grabaron los %1; no se guardó ningún cambio.|%2")
                  .arg(costos ? QStringLiteral("costos") : QStringLiteral("precios"), g.error),
              kCaption, Icon::Hand, Button::Ok);
      return;
    }
    if (g.conflictos.isEmpty()) break;
    constexpr int kNombrados = 10;
    // Ten names at most keep the message readable: with 12 conflicts it lists ten and adds "y 2
    // más".
    QStringList nombres = g.nombres.mid(0, kNombrados);
    if (g.nombres.size() > kNombrados) nombres << QStringLiteral("y %1 más").arg(g.nombres.size() - kNombrados);
    const long respuesta =
        Message(QStringLiteral("Otra estación cambió %1 desde que usted cargó las filas:|%2||"
                               "Recargar: esas filas toman los valores actuales (lo que usted cambió en ellas se "
                               "pierde) y no se graba nada todavía.|"
                               "Dejar los de la otra estación: se graban los demás artículos; ésos quedan como "
                               "los dejó la otra estación.")
                    .arg(g.conflictos.size() == 1 ? QStringLiteral("un artículo")
                                                   : QStringLiteral("%1 artículos").arg(g.conflictos.size()),
                         nombres.join(u'|')),
                kCaption, Icon::Exclamation, QStringLiteral("&Recargar|&Dejar los de la otra estación|&Cancelar"), 1);
    // Reloading ends the attempt without saving, so the user can look at the current figures
    // before trying again.
    if (respuesta == 1) {
      recargar(g.conflictos);
      refill();
      list_->list()->setFocus();
      return;
    }
    if (respuesta != 2) return;
    // The set grows from turn to turn. If yet another article is changed before the next attempt,
    // the user is asked about that one while the earlier answers still hold.
    for (long long c : g.conflictos) dejar.insert(c);
  }
  // Reached only after an attempt without error or conflict. The scratch rows stay until the next
  // load, but with the editing tab disabled they no longer count as unsaved.
  editing(false);
}

// One pass of a save: the scratch rows, in description order, with what each
// article held when it was loaded.
ResultadoGrabacion EdicionRapidaPrecios::grabaFilas(const QSet<long long>& dejar) {
  TableManager& tmp = thread_->access(kTmp);
  const Record& t = tmp.buffer();
  QList<FilaEditada> filas;
  tmp.SetOrder(tmp.decl().keyIndex(u"TMA01"));
  Step paso;
  while ((paso = tmp.Next()) == Step::Row) {
    const long long codigo = t.i(u"COD_ARTICULO");
    // Each row goes out with its edited figures and those it was loaded with.
    filas << FilaEditada{codigo, nombreArticulo(t), cifras(t), cargados_.value(codigo)};
  }
  // Part of the rows must not be saved as if it were all of them, so a failed read becomes an
  // error result before MotorPrecios is called, and grabar shows it.
  if (paso == Step::Failed) {
    ResultadoGrabacion g;
    g.error = QStringLiteral("No se pudieron leer las filas editadas.");
    return g;
  }
  return MotorPrecios(*thread_).GrabaFilas(lista_.valor, ModoPreciosDeLetra(modo()), filas, dejar);
}

bool EdicionRapidaPrecios::CambiosSinGuardar() {
  // After a save or a discard the editing tab is disabled, so rows left over in the scratch table
  // are not taken for unsaved work.
  if (!opened_ || !tabs_->widget(1)->isEnabled()) return false;  // no rows being edited
  TableManager& tmp = thread_->access(kTmp);
  Record& t = tmp.buffer();
  // The row the window works on stays in the buffer.
  const Record antes(t);
  bool cambiado = false;
  Step paso = Step::End;
  tmp.SetOrder(tmp.decl().keyIndex(u"TMA02"));
  // Stops at the first row whose cost, price or margin differs from what was loaded. A figure
  // changed and then typed back to its old value does not count as a change.
  while (!cambiado && (paso = tmp.Next()) == Step::Row) {
    const PrecioCargado c = cargados_.value(t.i(u"COD_ARTICULO"));
    const CifrasPrecio ahora = cifras(t);
    cambiado = ahora.costo != c.costo || ahora.precio != c.precio || ahora.margen != c.margen;
  }
  t.assignFrom(antes);
  // Rows that could not be read may hold changes: better asked about than lost.
  return cambiado || paso == Step::Failed;
}

void EdicionRapidaPrecios::descartar() {
  vaciar();
  refill();
  editing(false);
}

void EdicionRapidaPrecios::modificar() {
  // The highlighted row is read into the shared buffer, where the row form finds it. If it cannot
  // be read, the form does not open.
  if (!list_->loadCurrentIntoBuffers()) return;
  RunUpdateProcedure(6, RequestChange);
  refill();
  list_->list()->setFocus();
}

// ---- events ---------------------------------------------------------------------------------------

WindowResult EdicionRapidaPrecios::HandleAccepted(QWidget* control) {
  // The base class may consume the event first. The criteria come next and the buttons last; a
  // control not recognised here returns Ok, as does a null one.
  if (WindowResult r = WindowController::HandleAccepted(control); r != WindowResult::Ok) return r;
  if (!control) return WindowResult::Ok;
  for (Criterio* c : {&marca_, &familia_, &rubro_, &subrubro_}) {
    if (control == c->todos) {
      // Going back to "Todas" resets the code to 0 and blanks the description, except for the
      // brand, whose code stays ready for when the box is unchecked again. While the box is on,
      // cargaArticulos ignores the code.
      if (c->todos->isChecked() && c != &marca_) {  // the brand code stays as it was
        c->valor = 0;
        c->codigo->setText(QStringLiteral("0"));
        describe(*c);
      }
      criteriaStates();
      return WindowResult::Handled;
    }
  }
  for (Criterio* c : {&marca_, &familia_, &rubro_, &subrubro_, &lista_})
    if (control == c->codigo || control == c->buscar) {
      acceptCode(*c, control == c->buscar);
      return WindowResult::Handled;
    }
  if (control == porCodigo_) {
    if (porCodigo_->isChecked())
      for (Criterio* c : {&familia_, &rubro_, &subrubro_}) {
        c->todos->setChecked(true);
        c->valor = 0;
        c->codigo->setText(QStringLiteral("0"));
        describe(*c);
      }
    criteriaStates();
    return WindowResult::Handled;
  }
  if (control == editar_) editarArticulos();
  else if (control == marcar_) toggleTag(list_->currentIndex(), true);
  else if (control == marcarTodos_) tagAll(1);
  else if (control == desmarcar_) tagAll(0);
  else if (control == invertir_) tagAll(2);
  else if (control == mostrar_) nextFilter();
  else if (control == modificar_) modificar();
  else if (control == modifMargen_) armar(1);
  else if (control == modifPorc_) armar(2);
  else if (control == aplicar_) aplicar();
  else if (control == grabar_) grabar();
  else if (control == descartar_) descartar();
  else if (control == cerrar_) {
    // The rows are dropped before the window is asked to close, so no edited figures remain for
    // CambiosSinGuardar to find.
    vaciar();
    closeWith(ResponseCompleted);
  } else {
    return WindowResult::Ok;
  }
  return WindowResult::Handled;
}

// Marking and modifying act on the highlighted row, so both go off when the list is empty, which
// can also happen because the show filter hides everything.
void EdicionRapidaPrecios::RefreshWindow() {
  const bool rows = list_->rowCount() > 0;
  for (QPushButton* b : {marcar_, modificar_}) b->setEnabled(rows);
  WindowController::RefreshWindow();
}

// Runs while the program starts and ties the name to a factory, so the window can be opened by
// name without its class being known to the caller.
static const ProcedureRegistration registration(QStringLiteral("EdicionRapidaPrecios"),
                                                WindowFactory([](Thread& t) -> QWidget* {
                                                  return new EdicionRapidaPrecios(t);
                                                }));

}  // namespace talomir
