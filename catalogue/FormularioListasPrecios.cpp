/*
 * Edits one price list and shows its price rows in a second tab. The constructor builds both tabs,
 * Setup opens Articulos and Precios, limits the rows to this list and enables controls by flags,
 * request and the Server setting, and Cleanup closes the files and recalculates derived lists.
 * Clicks reach HandleAccepted, which passes lookups and row edits to procedures called by name.
 * Those calls communicate through the thread: ThreadRequest goes in, ThreadResponse comes back,
 * and table buffers carry the record. A second view, Copia_ListasPrecios, reads other lists
 * without disturbing the record being edited.
 */
#include "catalogue/FormularioListasPrecios.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/BrowseFeatures.h"
#include "ui/BrowseExport.h"
#include "ui/BrowseSearch.h"
#include "ui/Procedures.h"
#include "catalogue/ListaPrecios.h"
#include "catalogue/ProcesoRecalculaPreciosListas.h"
#include "data/Globals.h"
#include "data/Thread.h"
#include "platform/windows/Desktop.h"
#include "platform/runtime/Message.h"
#include "platform/runtime/Picture.h"
#include "platform/settings/IniFile.h"
#include "platform/tables/TableManager.h"
#include "platform/windows/QueryByExample.h"
#include "platform/windows/WindowBehaviour.h"

namespace talomir {

// PorcUtil must be set before the base method runs, because the "% Ut." column reads that member
// and not the row.
void BrowsePrecios::LoadRowFromRecord(const ViewRow& row, BrowseRow& out) {
  // joined[0] is the article, the only join added in the constructor; a row without one counts as
  // cost 0.
  const Decimal costo = row.joined.empty() ? Decimal(0) : row.joined[0].d(u"PrecioCosto");
  // Shown only: held at the limits of its own DECIMAL(9,3) when the cost is tiny.
  static const Decimal limite = Decimal::fromScaled(999999999, 3);
  // Rounds first, then clamps to 999999.999 either way: 1234567.8916 becomes 1234567.892 and is
  // then held at 999999.999.
  PorcUtil = std::clamp(MargenSobreCosto(row.primary.d(u"PrecioVenta"), costo).rounded(3), -limite, limite);
  ListBrowser::LoadRowFromRecord(row, out);
}

// Creates the widgets only. No record is available yet, so whatever depends on stored values, the
// request or the parameters waits for Setup.
FormularioListasPrecios::FormularioListasPrecios(Thread& thread)
    : ClasificacionForm(thread, QStringLiteral("FormularioListasPrecios"), QStringLiteral("ListasPrecios"),
                        QStringLiteral("Actualizando un registro de Listas de Precios")) {
  entry(QStringLiteral("Código:"), QStringLiteral("LIS:Cod_Lista"), QStringLiteral("@n6"), true);
  check(QStringLiteral("Inactivo"), QStringLiteral("LIS:Inactivo"));
  entry(QStringLiteral("Descripcion:"), QStringLiteral("LIS:Descripcion"), QStringLiteral("@s100"));
  base_ = check(QStringLiteral("Lista Base"), QStringLiteral("LIS:Lista_Base"));
  base_->setObjectName(QStringLiteral("LIS:LISTA_BASE"));
  directa_ = check(QStringLiteral("Lista Directa"), QStringLiteral("LIS:ListaDirecta"));
  directa_->setObjectName(QStringLiteral("LIS:LISTADIRECTA"));
  listaBase_ = entry(QStringLiteral("Lista Base:"), QStringLiteral("LIS:Cod_ListaBase"), QStringLiteral("@n6"));
  // Zero is allowed because it means that the list has no base; AcceptControl accepts it without
  // any search.
  setRange(listaBase_, Decimal(0), Decimal(65535));
  // The lookup button and description need a row of their own, so they go straight into the form
  // layout that entry() filled.
  auto* form = static_cast<QFormLayout*>(listaBase_->parentWidget()->layout());
  lookup_ = new QPushButton(QStringLiteral("F2"));
  lookup_->setObjectName(QStringLiteral("CALLLOOKUP"));
  lookup_->setShortcut(QKeySequence(Qt::Key_F2));
  // Without this, Enter in a field of the dialog could press the button.
  lookup_->setAutoDefault(false);
  baseDesc_ = new QLabel;
  baseDesc_->setObjectName(QStringLiteral("C_LIS:Descripcion"));
  auto* baseRow = new QHBoxLayout;
  baseRow->addWidget(lookup_);
  baseRow->addWidget(baseDesc_, 1);
  form->addRow(QString(), baseRow);
  // Ties the typed code to the second view of the lists and to the label; AcceptControl leaves the
  // base list in that view's buffer for it.
  addCodeLookup(listaBase_, QStringLiteral("ExaminarCopiaListasPrecios"), QStringLiteral("Copia_ListasPrecios"),
                QStringLiteral("C_LIS:LIS01"), baseDesc_, QStringLiteral("C_LIS:Descripcion"));
  // The limits set below are scaled by two decimals: -10000 is -100.00 and 999999 is 9999.99.
  porcentaje_ = entry(QStringLiteral("Porcentaje Normal sobre la Lista Base:"),
                      QStringLiteral("LIS:Porcentaje_ListaBase"), QStringLiteral("@N~%~-8.`2"));
  // Below -100 % a derived price would be negative.
  setRange(porcentaje_, Decimal::fromScaled(-10000, 2), Decimal::fromScaled(999999, 2));
  archivo_ = entry(QStringLiteral("Ultimo Arch. Generado:"), QStringLiteral("LIS:ArchivoLista"),
                   QStringLiteral("@s255"));
  abrir_ = new QPushButton;
  abrir_->setObjectName(QStringLiteral("BUTTON8"));
  abrir_->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
  abrir_->setToolTip(QStringLiteral("Abrir el archivo"));
  abrir_->setAutoDefault(false);
  markFieldButton(abrir_);  // opens the file named above it: the mouse's, not a stop for Enter
  form->addRow(QString(), abrir_);
  notes(QStringLiteral("LIS:Notas"));

  // "Precios": the price rows of the list.
  auto* tabs = findChild<QTabWidget*>(QStringLiteral("CurrentTab"));
  auto* preciosTab = new QWidget;
  preciosTab->setObjectName(QStringLiteral("Tab:2"));
  auto* pv = new QVBoxLayout(preciosTab);
  auto* hint = new QLabel(QStringLiteral("Ctrl-B: Buscar - F3: Próximo..."));
  hint->setObjectName(QStringLiteral("PromptBuscar"));
  pv->addWidget(hint);
  prices_ = new BrowsePrecios(thread.access(u"Precios"), preciosTab);
  prices_->setObjectName(QStringLiteral("LIST"));
  // Must stay the first join: LoadRowFromRecord takes the cost from joined[0], and the ART:
  // columns below come from it too.
  prices_->addJoin(thread.access(u"Articulos"), QStringLiteral("ART:ART01"), {QStringLiteral("PRE:Cod_Articulo")});
  const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
  prices_->addColumn(QStringLiteral("Cod."), QStringLiteral("PRE:Cod_Articulo"), QStringLiteral("@n13"), 0, right);
  prices_->addColumn(QStringLiteral("Ult. Act."), QStringLiteral("PRE:Fecha_Ultima_Actualizacion"),
                     QStringLiteral("@d5"));
  prices_->addColumn(QStringLiteral("Artículo"), QStringLiteral("ART:Descripcion"), QStringLiteral("@s80"), 40);
  prices_->addColumn(QStringLiteral("Dcto Max."), QStringLiteral("PRE:DctoMaximo"), QStringLiteral("@n-10.3"), 0,
                     right);
  prices_->addColumn(QStringLiteral("P. Costo"), QStringLiteral("ART:PrecioCosto"), QStringLiteral("@N$(15.3)"), 0,
                     right);
  BrowsePrecios* list = prices_;
  // The lambda ignores its row and formats PorcUtil, so its text is right only while that same row
  // is being loaded.
  prices_->addComputedColumn(
      QStringLiteral("% Ut."), [list](const ViewRow&) { return formatPicture(u"@N~%~-10.`3", list->PorcUtil); },
      QStringLiteral("@N~%~-10.`3"));
  prices_->addColumn(QStringLiteral("P. Venta"), QStringLiteral("PRE:PrecioVenta"), QStringLiteral("@N$(15.3)"), 0,
                     right);
  prices_->addSortOrder(QStringLiteral("PRE:PRE04"));
  // Lets expressions on this browser use PorcUtil by name; the search gets its own binding in
  // Setup.
  prices_->bindVariable(QStringLiteral("PorcUtil"), [list] { return Value::decimal(list->PorcUtil); });
  pv->addWidget(prices_, 1);
  auto* row = new QHBoxLayout;
  export_ = makeExportButton(preciosTab);
  query_ = new QPushButton(QStringLiteral("&Consulta"), preciosTab);
  query_->setObjectName(QStringLiteral("QUERY"));
  query_->setToolTip(QStringLiteral("Acceso al Subsistema de Consultas"));
  view_ = new QPushButton(QStringLiteral("&Ver"), preciosTab);
  view_->setObjectName(QStringLiteral("VIEW"));
  delete_ = new QPushButton(QStringLiteral("&Borrar"), preciosTab);
  delete_->setObjectName(QStringLiteral("DELETE"));
  change_ = new QPushButton(QStringLiteral("&Modificar"), preciosTab);
  change_->setObjectName(QStringLiteral("CHANGE"));
  generar_ = new QPushButton(QStringLiteral("Generar"), preciosTab);
  generar_->setObjectName(QStringLiteral("Generar"));
  // The order of this list is also the order of the buttons from left to right.
  for (QPushButton* b : {export_, query_, view_, delete_, change_, generar_}) {
    b->setAutoDefault(false);
    row->addWidget(b);
  }
  pv->addLayout(row);
  tabs->addTab(preciosTab, QStringLiteral("Precios"));
  // server_ is read at the moment of activation, since Setup gives it its value after this
  // connection is made. rowForm still refuses a change when the form itself is only viewed.
  connect(prices_, &ListBrowser::activated, this, [this] { rowForm(server_ ? RequestChange : RequestView); });
  setMinimumWidth(fontMetrics().averageCharWidth() * 110);
}

FormularioListasPrecios::~FormularioListasPrecios() = default;

// The base Setup comes first: the range, the flags and the enabling below all read the record and
// boxes it prepares. Any result but Ok stops here, before the two extra files are opened.
WindowResult FormularioListasPrecios::Setup() {
  if (WindowResult r = ClasificacionForm::Setup(); r != WindowResult::Ok) return r;
  // For the lists' rows: a file that cannot open has said so, and shows nothing.
  (void)thread().access(u"Articulos").Open();
  (void)thread().access(u"Precios").Open();
  // install may return null, and then there is no search to bind. The binding reads PorcUtil at
  // each evaluation, not once here.
  if (auto* s = BrowseSearch::install(*prices_, procedureName(), this))
    s->bindVariable(QStringLiteral("PorcUtil"), [this] { return Value::decimal(prices_->PorcUtil); });
  // Created once, so a repeated Setup keeps the existing query object and its columns.
  if (!consulta_) {
    consulta_ = std::make_unique<QueryByExample>(*prices_, QStringLiteral("FormularioListasPrecios"),
                                                 Globals::instance().settings);
    consulta_->AddColumnsToQuery();
  }
  refreshPrices();

  // Flag rules by the boxes, then by the stored value.
  if (base_->isChecked()) {
    // A base list is also a direct one. setChecked changes just the box, so the record field is
    // set beside it to keep the two equal.
    directa_->setChecked(true);
    record().set(u"ListaDirecta", 1);
    porcentaje_->setEnabled(false);
  }
  directa_->setEnabled(true);
  // Read after the base rule above, so a ticked base box counts as direct. Either flag therefore
  // disables percentage, base code and lookup; with both clear, all three are enabled.
  const bool directa = directa_->isChecked();
  porcentaje_->setEnabled(!directa && !base_->isChecked());
  listaBase_->setEnabled(!directa);
  lookup_->setEnabled(!directa);

  // [Sistema] Server: 0 lets the prices only be viewed.
  const QString path = Globals::instance().ARCHIVO_PARAMETROS;
  // An empty path, a missing entry or text that is not a whole number gives false. " 1 " is
  // trimmed and gives true.
  server_ = !path.isEmpty() && IniFile(path).value(QStringLiteral("Sistema"), QStringLiteral("Server"), QStringLiteral("0")).trimmed().toLongLong() != 0;
  const bool editable = server_ && REQUEST != RequestView;
  // Change and Delete are shown when the server flag is set, View when it is not, so the two sets
  // never appear together.
  change_->setVisible(server_);
  delete_->setVisible(server_);
  view_->setVisible(!server_);
  change_->setEnabled(editable);
  delete_->setEnabled(editable);
  view_->setEnabled(!server_);
  // Narrows the state set above: a lookup already disabled for a direct list stays disabled, and a
  // viewed form disables it as well.
  lookup_->setEnabled(lookup_->isEnabled() && REQUEST != RequestView);
  // The report is called by name and may not be registered; HandleAccepted checks again before the
  // call.
  generar_->setEnabled(Procedures::exists(QStringLiteral("ListaPrecios")));
  setEscToOk(true);
  return WindowResult::Ok;
}

// Limits the browser to this list's rows through a local record holding just the list code, so the
// shared Precios buffer is left alone. It must run after the record is loaded, or the range would
// use the wrong code.
void FormularioListasPrecios::refreshPrices() {
  Record range(thread().access(u"Precios").decl());
  range.clear();
  range.set(u"COD_LISTA", record().i(u"Cod_Lista"));
  prices_->setRange(range, 1);
  prices_->ApplyCurrentSortOrder(true);
}

// Takes what it needs from the record and boxes before the base Cleanup, then closes the extra
// files and recalculates last. The response is not consulted, so viewing or cancelling a base list
// also starts the recalculation.
WindowResult FormularioListasPrecios::Cleanup() {
  // A second call does nothing, so the files are not closed twice and the recalculation is not
  // repeated.
  if (cleaned_) return WindowResult::Handled;
  cleaned_ = true;
  // The list as the form leaves it: saved, shown, or just removed.
  const int codigo = int(record().i(u"Cod_Lista"));
  const bool base = base_->isChecked();
  // Read before the base Cleanup so that a change it makes to the flag cannot matter here.
  const bool opened = FILESOPENED;
  if (WindowResult r = ClasificacionForm::Cleanup(); r != WindowResult::Ok) return r;
  // Balances the two Open calls of Setup, in reverse order.
  if (opened) {
    thread().access(u"Precios").Close();
    thread().access(u"Articulos").Close();
  }
  // Code 0 is no stored list, so there is nothing to derive from it.
  if (base && codigo != 0) RecalculaListasDerivadas(thread(), codigo);
  return WindowResult::Ok;
}

// Setup enables the row buttons by request alone; here an empty list of rows disables them too. It
// is called again after each row form, lookup and query.
void FormularioListasPrecios::RefreshWindow() {
  ClasificacionForm::RefreshWindow();
  const bool rows = prices_->rowCount() > 0;
  if (server_) {
    change_->setEnabled(rows && REQUEST != RequestView);
    delete_->setEnabled(rows && REQUEST != RequestView);
  } else {
    view_->setEnabled(rows);
  }
}

// Checks the base-list code; other controls go to the base class. Ok accepts the code, while
// Handled means that a message was shown and the code refused. The record must already hold the
// typed code, since the widget's text is not read here.
WindowResult FormularioListasPrecios::AcceptControl(QWidget* control) {
  if (control != listaBase_) return ClasificacionForm::AcceptControl(control);
  const long long propia = record().i(u"Cod_Lista");
  const long long base = record().i(u"Cod_ListaBase");
  if (base == 0) return WindowResult::Ok;
  const QString caption = windowTitle();
  if (base == propia) {
    Message(QStringLiteral("Una lista de precios no puede basarse en sí misma."), caption, Icon::Exclamation,
            Button::Ok);
    return WindowResult::Handled;
  }
  // Chains of derived lists are fine; a cycle (the base reaching back to this
  // list through its own bases) is not.
  TableManager& copia = thread().access(u"Copia_ListasPrecios");
  (void)copia.Open();  // one that fails has said so, and finds no base: no cycle
  Record& c = copia.buffer();
  const int key = copia.decl().keyIndex(u"LIS01");
  WindowResult rc = WindowResult::Ok;
  // Codes already visited. They end the walk when older data holds a loop that does not include
  // this list, which would otherwise run forever.
  QList<long long> vistas;
  // For list 5 with base 3, where 3 is based on 2 and 2 on 5, the walk goes 3, 2 and then meets 5:
  // refused. If 2 has base 0 instead, the loop ends with Ok.
  for (long long codigo = base; codigo != 0 && !vistas.contains(codigo); ) {
    vistas << codigo;
    c.clear();
    c.set(u"Cod_Lista", codigo);
    // A base that is not found ends the chain and is not treated as a cycle.
    if (copia.TryFetch(key) != TableResult::Ok) break;
    codigo = c.i(u"Cod_ListaBase");
    // Compared as soon as the next code is read, so this list is recognised by its code without
    // being fetched; its stored row may differ from the one on screen.
    if (codigo == propia) {
      Message(QStringLiteral("La lista elegida deriva, directamente o a través de otras, de esta misma lista: "
                             "una lista no puede basarse en sí misma."),
              caption, Icon::Exclamation, Button::Ok);
      rc = WindowResult::Handled;
      break;
    }
  }
  // The base list stays in the second view's buffer for its description.
  c.clear();
  // The walk may have ended on a list further up the chain, so the chosen base is fetched once
  // more.
  c.set(u"Cod_Lista", base);
  (void)copia.TryFetch(key);  // not found: the description stays blank
  copia.Close();
  return rc;
}

// Each branch handles one control and returns Handled; anything else goes to the base class. The
// record is updated from the control first, as the later steps read the record.
WindowResult FormularioListasPrecios::HandleAccepted(QWidget* control) {
  if (control && control == base_) {
    bindings().fromControl(base_);
    // Ticking forces Lista Directa on in the box and in the record. Unticking leaves that flag and
    // the percentage as they are; clearing Lista Directa enables the entries again.
    if (base_->isChecked()) {
      directa_->setChecked(true);
      record().set(u"ListaDirecta", 1);
      bindings().toControl(directa_);
      porcentaje_->setEnabled(false);
    }
    // "Lista Directa" stays open: the base-list entry follows it when it is clicked.
    directa_->setEnabled(true);
    return WindowResult::Handled;
  }
  if (control && control == directa_) {
    bindings().fromControl(directa_);
    const bool on = directa_->isChecked();
    porcentaje_->setEnabled(!on);
    listaBase_->setEnabled(!on);
    lookup_->setEnabled(!on && REQUEST != RequestView);
    return WindowResult::Handled;
  }
  // The button and its F2 shortcut share this path, which ends by checking the selected code in
  // AcceptControl.
  if (control && control == lookup_) {
    RunUpdateProcedure(1, RequestSelect);
    return WindowResult::Handled;
  }
  if (control && control == abrir_) {
    // A path typed but not yet taken into the record would otherwise be ignored, since
    // AbreArchivoLista reads the record.
    bindings().fromControl(archivo_);
    AbreArchivoLista();
    return WindowResult::Handled;
  }
  if (control && control == export_) {
    // Without an export site for this procedure, the click does nothing.
    if (const BrowseExportSite* site = browseExportSite(procedureName()))
      ExportarLista(*prices_, *site, this, procedureName());
    return WindowResult::Handled;
  }
  if (control && control == query_) {
    if (consulta_) consulta_->Ask(this);
    // The query can change which rows are listed, so the buttons that need a row are set again.
    RefreshWindow();
    return WindowResult::Handled;
  }
  if (control && (control == view_ || control == change_ || control == delete_)) {
    rowForm(control == view_ ? RequestView : control == change_ ? RequestChange : RequestDelete);
    return WindowResult::Handled;
  }
  if (control && control == generar_) {
    if (!Procedures::exists(QStringLiteral("ListaPrecios"))) return WindowResult::Handled;
    // Takes the pending edits of the whole form, so the copy made below holds everything on
    // screen.
    bindings().fromControls();
    // The report prints the list as stored and records its file there: the form
    // keeps what is on screen and takes only the recorded path and the row's version.
    Record onScreen(record().decl());
    // A separate record protects the edits if the report uses the same table buffer. The position
    // is copied in its own statement, here and on the way back.
    onScreen.assignFrom(record());
    onScreen.position = record().position;
    Procedures::call(QStringLiteral("ListaPrecios"), thread(), {QString::number(onScreen.i(u"Cod_Lista"))});
    TableManager& copia = thread().access(u"Copia_ListasPrecios");
    (void)copia.Open();  // one that fails has said so: the form keeps its path
    Record& c = copia.buffer();
    c.clear();
    c.set(u"Cod_Lista", onScreen.i(u"Cod_Lista"));
    // A list that is not stored yet is not found; the form then keeps its own path and version.
    const bool found = copia.TryFetch(copia.decl().keyIndex(u"LIS01")) == TableResult::Ok;
    // Restores first and takes the recorded path afterwards; the other order would overwrite the
    // new path with the old one.
    record().assignFrom(onScreen);
    record().position = onScreen.position;
    if (found) {
      record().set(u"ArchivoLista", c.s(u"ArchivoLista"));
      record().version = c.version;
    }
    copia.Close();
    // One control is refreshed because ArchivoLista is the one screen field that can have changed.
    bindings().toControl(archivo_);
    return WindowResult::Handled;
  }
  return ClasificacionForm::HandleAccepted(control);
}

// Runs the lookup for number 1 and the price row form for any other number, and returns the
// procedure's response. A viewed form gets ResponseCancelled without a call.
int FormularioListasPrecios::RunUpdateProcedure(int number, int request) {
  if (REQUEST == RequestView) return ResponseCancelled;
  thread().ThreadRequest = request;
  int answer = ResponseCancelled;
  if (number == 1) {
    // The typed code goes to the record and then to the second view's buffer, where the lookup can
    // start from it.
    bindings().fromControl(listaBase_);
    TableManager& copia = thread().access(u"Copia_ListasPrecios");
    (void)copia.Open();  // the lookup opens it too, and says why when it cannot
    copia.buffer().clear();
    copia.buffer().set(u"Cod_Lista", record().i(u"Cod_ListaBase"));
    Procedures::call(QStringLiteral("ExaminarCopiaListasPrecios"), thread());
    // Read at once, before another procedure can replace the thread's response.
    answer = thread().ThreadResponse;
    if (answer == ResponseCompleted) {
      // The selected list comes back in the shared buffer, so it is copied before AcceptControl
      // reuses that buffer for its walk.
      record().set(u"Cod_ListaBase", copia.buffer().i(u"Cod_Lista"));
      bindings().toControl(listaBase_);
    }
    copia.Close();
    // A selected list gets the same cycle check as a typed one. When refused, the code stays in
    // the field and the focus returns to it.
    if (answer == ResponseCompleted && AcceptControl(listaBase_) != WindowResult::Ok) listaBase_->setFocus();
    RefreshWindow();
  } else {
    Procedures::call(QStringLiteral("FormularioPreciosArticulosListas"), thread());
    answer = thread().ThreadResponse;
  }
  // Cleared so that the next procedure started on this thread does not inherit this request.
  thread().ThreadRequest = RequestNone;
  return answer;
}

// Opens the current price row for viewing, changing or deleting. Changes and deletions need both
// an editable form and the server flag, tested here because a row can be activated without using
// the buttons.
int FormularioListasPrecios::rowForm(int request) {
  if (request != RequestView && (REQUEST == RequestView || !server_)) return ResponseCancelled;
  // Fails when there is no current row to load; the refresh brings the list up to date and no form
  // opens.
  if (!prices_->loadCurrentIntoBuffers()) {
    prices_->refresh();
    return ResponseCancelled;
  }
  int answer;
  if (REQUEST == RequestView) {
    // The form is only viewed: so is the row.
    thread().ThreadRequest = RequestView;
    // Called directly because RunUpdateProcedure refuses everything on a viewed form.
    Procedures::call(QStringLiteral("FormularioPreciosArticulosListas"), thread());
    answer = thread().ThreadResponse;
    thread().ThreadRequest = RequestNone;
  } else {
    answer = RunUpdateProcedure(2, request);
  }
  // Shows what the row form changed, and must precede RefreshWindow, which counts the rows.
  prices_->refresh();
  RefreshWindow();
  return answer;
}

// Only a kept price list is opened: a PDF file in the folder of the printed lists,
// handed to the desktop as a file, never run.
void FormularioListasPrecios::AbreArchivoLista() {
  // The tests run in order and the first failure supplies the message. The desktop is asked last,
  // with the canonical path, in which symbolic links and ".." are already resolved.
  const QString path = record().s(u"ArchivoLista").trimmed();
  QString error;
  if (path.isEmpty() || !QFileInfo(path).isFile()) error = QStringLiteral("File not found");
  else if (!EsArchivoListaPrecios(path))
    error = QStringLiteral("Solo se abren listas de precios impresas: archivos PDF de la carpeta \"%1\".")
                .arg(CarpetaListas());
  else if (!openDocument(QFileInfo(path).canonicalFilePath()))
    error = QStringLiteral("No program associated with this file");
  if (!error.isEmpty()) Message(error, QStringLiteral("ERROR"), Icon::Hand, Button::Ok);
}

// Built at static initialization, this makes the form available to callers that know just its
// name.
static const ProcedureRegistration registration(QStringLiteral("FormularioListasPrecios"),
                                                WindowFactory([](Thread& t) -> QWidget* {
                                                  return new FormularioListasPrecios(t);
                                                }));
// Keyed by the procedure name, like the registration above. The search maps the "% Ut." heading to
// PorcUtil, the name bound in Setup, so the two spellings must match.
static const BrowseFeatures features(
    QStringLiteral("FormularioListasPrecios"),
    BrowseSearchEntry{.endMessage = kSearchEndDot, .variables = {{"% Ut.", "PorcUtil"}}},
    BrowseExportSite{.instance = 16, .preset = "1,2,3,4,5,6,7,", .fixedTitle = "Administrator the Precios"});

}  // namespace talomir
