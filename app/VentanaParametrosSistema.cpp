/*
 * Lets the user edit the system's parameters on two tabs. Setup opens the tables, cargar reads the
 * parameter file into values_ and the globals, and mostrar copies values_ to the controls. The VAT
 * and price-list codes go through aceptarCodigo or buscar, which keep the accepted code in
 * codigoIva_ or codigoLista_ and may run a browse on the same Thread, sharing its request,
 * response and table buffers. Guardar checks the entries and calls escribirArchivo; only after
 * that succeeds do values_, the globals and the frame's title change. Cleanup releases what the
 * FILESOPENED and procedureNamed_ flags say is still held.
 */
#include "app/VentanaParametrosSistema.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cstdio>
#include <utility>
#include <vector>

#include "rules/prices/ModoEdicionPrecios.h"
#include "app/Principal.h"
#include "ui/Procedures.h"
#include "data/Globals.h"
#include "data/Thread.h"
#include "platform/runtime/Message.h"
#include "platform/runtime/Picture.h"
#include "platform/settings/IniFile.h"
#include "platform/tables/ErrorReporter.h"
#include "platform/tables/TableManager.h"
#include "platform/tables/TableRelations.h"
#include "rules/prices/ListaBase.h"

namespace talomir {

namespace {

const QString kCaption = QStringLiteral("Ventana de Configuración - Parametros del Sistema");
// Used both to show the margin (margenEnEntrada) and to read it back (leerMargen), so the two must
// keep the same picture or a value shown could be refused on saving.
const QString kPicMargen = QStringLiteral("@N~%~9.3");
// The four kLine tables and lineas_ share one index: position i is the file key, default text,
// control name and tip of the same line. The tables with accented text are for fromUtf8 or plain
// names for fromLatin1, so a new accented name needs the other conversion.
const char* const kLineKeys[5] = {"1Linea", "2Linea", "3Linea", "4Linea", "5Linea"};
const char* const kLineDefaults[5] = {"Su Dirección", "Su Localidad", "Sus Telefonos", "Su email",
                                      "Su info adicional"};
const char* const kLineNames[5] = {"GLO:PRIMERLINEADATOSUSUARIO", "GLO:SEGUNDALINEADATOSUSUARIO",
                                   "GLO:TERCERLINEADATOSUSUARIO", "GLO:CUARTALINEADATOSUSUARIO",
                                   "GLO:QUINTALINEADATOSUSUARIO"};
const char* const kLineTips[5] = {"Primer Linea de Datos del Usuario", "Segunda Linea de Datos del Usuario",
                                  "Tercer Linea de Datos del Usuario", "Cuarta Linea de Datos del Usuario",
                                  "Quinta Linea de Datos del Usuario"};

// A missing key gives the default; text that is no number reads as 0.
long long leeNumero(const IniFile& ini, const char* section, const char* key, long long missing) {
  auto text = ini.value(QString::fromLatin1(section), QString::fromLatin1(key));
  if (!text) return missing;
  bool ok = false;
  // A number too large for long long also fails the conversion and reads as 0. Smaller ones come
  // back whole; cargar then masks them to the width of their field.
  long long v = text->trimmed().toLongLong(&ok);
  return ok ? v : 0;
}

QString margenEnEntrada(const Decimal& margen) {
  QString shown = formatPicture(kPicMargen, margen).trimmed();
  // A value wider than the picture is shown plainly, so the user sees what to correct.
  return shown.contains(u'#') ? margen.toString(3) : shown;
}

// What the shared lookup code needs to serve either entry: the browse to call, the table, key and
// fields to fetch by, and the wording of the messages. max is the highest code leerCodigo accepts.
struct LookupInfo {
  const char* procedure;
  const char* table;
  const char* key;
  const char* codeField;
  const char* descField;
  const char* what;     // for messages
  const char* label;    // the prompt, for messages
  int max;
};

// Indexed directly by the Lookup value, so the blank first row must stay and a new row must stand
// at the position of its own value. The last two texts of a row hold accents and are read with
// fromUtf8.
const LookupInfo kLookups[3] = {
    {},
    {"ExaminarCategIVA", "CategIVA", "IVA:IVA01", "Cod_Iva", "Descripcion", "la Categoría de IVA",
     "IVA por Defecto para Articulos", 99},
    {"ExaminarListasPrecios", "ListasPrecios", "LIS:LIS01", "Cod_Lista", "Descripcion", "la Lista de Precios",
     "Lista de Precios Base", 65535},
};

QLabel* prompt(const QString& text, const QString& name, QWidget* buddy, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name + QStringLiteral(":PROMPT"));
  l->setBuddy(buddy);
  return l;
}

QLineEdit* entry(const QString& name, int maxLength, const QString& tip, QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setMaxLength(maxLength);
  if (!tip.isEmpty()) e->setToolTip(tip);
  return e;
}

}  // namespace

// Only builds the controls; no table or file is touched until Setup, so a window can be
// constructed and destroyed without running. Object names double as the identifiers of the
// controls, with each prompt named after its entry plus ":PROMPT".
VentanaParametrosSistema::VentanaParametrosSistema(Thread& thread, QWidget* parent)
    : WindowController(parent), thread_(&thread) {
  setObjectName(QStringLiteral("VentanaParametrosSistema"));
  setWindowTitle(kCaption);

  sheet_ = new QTabWidget(this);
  sheet_->setObjectName(QStringLiteral("Sheet1"));

  // Tab "Generales".
  auto* generales = new QWidget(sheet_);
  generales->setObjectName(QStringLiteral("Tab:1"));
  auto* g = new QGridLayout(generales);
  // The limit of 80 characters here, and of 60 for the five lines below, is the one cargar and
  // Guardar cut the texts to; change them together.
  usuario_ = entry(QStringLiteral("GLO:USUARIOSISTEMA"), 80, {}, generales);
  g->addWidget(prompt(QStringLiteral("Propietario del Sistema:"), usuario_->objectName(), usuario_, generales), 0, 0);
  g->addWidget(usuario_, 0, 1);
  for (int i = 0; i < 5; ++i) {
    lineas_[i] = entry(QString::fromLatin1(kLineNames[i]), 60, QString::fromLatin1(kLineTips[i]), generales);
    g->addWidget(lineas_[i], i + 1, 1);
  }
  login_ = new QCheckBox(QStringLiteral("Se requiere Login para entrar al sistema?"), generales);
  login_->setObjectName(QStringLiteral("GLO:LOGINREQUERIDO"));
  g->addWidget(login_, 6, 1);
  respaldo_ = new QCheckBox(QStringLiteral("Respaldo Automatico"), generales);
  respaldo_->setObjectName(QStringLiteral("LOC:RespaldoAutomatico"));
  respaldo_->setToolTip(QStringLiteral("Marca que Habilita el control automatico de Respaldos"));
  g->addWidget(respaldo_, 7, 1);
  g->setRowStretch(8, 1);
  sheet_->addTab(generales, QStringLiteral("Generales"));

  // Tab "Comportamiento".
  auto* comportamiento = new QWidget(sheet_);
  comportamiento->setObjectName(QStringLiteral("Tab:2"));
  auto* c = new QGridLayout(comportamiento);
  const QIcon find = style()->standardIcon(QStyle::SP_FileDialogContentsView);

  // Two characters are enough for the highest VAT code, 99. The entry's parent is the tab page
  // itself, which rechazar relies on to find the tab to bring forward.
  iva_ = entry(QStringLiteral("GLO:COD_IVA_ARTICS_DEFECTO"), 2,
               QStringLiteral("Código de Categoria de IVA por defecto, para Articulos"), comportamiento);
  buscarIva_ = new QPushButton(find, {}, comportamiento);
  buscarIva_->setObjectName(QStringLiteral("CallLookup"));
  descIva_ = new QLabel(comportamiento);
  descIva_->setObjectName(QStringLiteral("LOC:DescripcionIVA"));
  c->addWidget(prompt(QStringLiteral("IVA por Defecto para Articulos:"), iva_->objectName(), iva_, comportamiento), 0, 0);
  c->addWidget(iva_, 0, 1);
  c->addWidget(buscarIva_, 0, 2);
  c->addWidget(descIva_, 0, 3);

  margen_ = entry(QStringLiteral("GLO:MARGENPREDETERMINADO"), 12,
                  QStringLiteral("Margen Predeterminado para Articulos"), comportamiento);
  margen_->setAlignment(Qt::AlignRight);
  c->addWidget(prompt(QStringLiteral("Margen Predeterminado:"), margen_->objectName(), margen_, comportamiento), 1, 0);
  c->addWidget(margen_, 1, 1);

  auto* option = new QGroupBox(QStringLiteral("Modalidad de Edicion de Precios"), comportamiento);
  option->setObjectName(QStringLiteral("GLO:MODALIDADEDICIONPRECIOS"));
  option->setToolTip(QStringLiteral("Modalidad predeterminada para la edicion de los precios (Rápida)"));
  auto* ol = new QHBoxLayout(option);
  costoMargen_ = new QRadioButton(QStringLiteral("Costo y Margen"), option);
  costoMargen_->setObjectName(QStringLiteral("GLO:MODALIDADEDICIONPRECIOS:Radio1"));
  edicionDirecta_ = new QRadioButton(QStringLiteral("Edición Directa"), option);
  edicionDirecta_->setObjectName(QStringLiteral("GLO:MODALIDADEDICIONPRECIOS:Radio2"));
  ol->addWidget(costoMargen_);
  ol->addWidget(edicionDirecta_);
  // The button ids are the stored values of the edit mode: mostrar looks the button up by v.modo
  // and Guardar saves checkedId(), so renumbering them would change the meaning of files already
  // written.
  modo_ = new QButtonGroup(this);
  modo_->addButton(costoMargen_, 1);
  modo_->addButton(edicionDirecta_, 2);
  c->addWidget(option, 2, 0, 1, 4);

  // Six characters allow more than a price-list code may hold: 70000 can be typed, and it is
  // leerCodigo that refuses it against the maximum of 65535.
  lista_ = entry(QStringLiteral("GLO:COD_LISTA_BASE"), 6, QStringLiteral("Código de Lista de Precios"), comportamiento);
  buscarLista_ = new QPushButton(find, {}, comportamiento);
  buscarLista_->setObjectName(QStringLiteral("CallLookup:2"));
  descLista_ = new QLabel(comportamiento);
  descLista_->setObjectName(QStringLiteral("LOC:DescripcionLista"));
  c->addWidget(prompt(QStringLiteral("Lista de Precios Base:"), lista_->objectName(), lista_, comportamiento), 3, 0);
  c->addWidget(lista_, 3, 1);
  c->addWidget(buscarLista_, 3, 2);
  c->addWidget(descLista_, 3, 3);
  c->setColumnStretch(3, 1);
  c->setRowStretch(4, 1);
  sheet_->addTab(comportamiento, QStringLiteral("Comportamiento"));

  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setObjectName(QStringLiteral("OK"));
  ok_->setToolTip(QStringLiteral("Acepta y cierra."));
  ok_->setStatusTip(QStringLiteral("Graba todas las modificaciones y cierra la ventana"));
  cancel_ = new QPushButton(QStringLiteral("Cancelar"), this);
  cancel_->setObjectName(QStringLiteral("CANCEL"));
  cancel_->setToolTip(QStringLiteral("Cancela las acciones y cierra la ventana"));

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  auto* main = new QVBoxLayout(this);
  main->addWidget(sheet_);
  main->addLayout(buttons);
}

// Covers a window destroyed without having gone through Cleanup. A virtual call made here stays in
// this class, so it is this Cleanup that runs, and the flags keep it from releasing anything
// twice.
VentanaParametrosSistema::~VentanaParametrosSistema() {
  if (FILESOPENED || procedureNamed_) (void)Cleanup();  // nothing left to answer to
}

int VentanaParametrosSistema::Execute() {
  int r = WindowController::Execute();
  if (FILESOPENED) (void)Cleanup();  // a set-up refused after the tables were opened
  return r;
}

// Runs its body once; a second call returns Ok without opening the tables or reloading the entries
// over what the user has typed.
WindowResult VentanaParametrosSistema::Setup() {
  if (setUpDone_) return WindowResult::Ok;
  setUpDone_ = true;
  // Pushed before anything can fail and matched by RemoveProcedureName in Cleanup; procedureNamed_
  // keeps the pair balanced even when the set-up stops half way.
  thread_->access(u"CategIVA").errors().SetProcedureName(objectName());
  procedureNamed_ = true;
  // The request must be copied before it is reset a few lines below. REQUEST is what later decides
  // view mode, while the Thread's own field is reused for calls to the browses.
  REQUEST = thread_->ThreadRequest;
  if (WindowResult r = WindowController::Setup(); r != WindowResult::Ok) return r;
  FIRSTFIELD = usuario_;
  thread_->ThreadRequest = RequestNone;
  thread_->ThreadResponse = ResponseNone;
  AddCloseButton(cancel_, ResponseCancelled);

  thread_->relations(u"CategIVA").EnableOpenRelated();
  if (thread_->relations(u"CategIVA").Open() != TableResult::Ok) return WindowResult::Handled;
  FILESOPENED = true;
  // When an open fails, the tables opened before it are closed here in reverse order and
  // FILESOPENED goes back to false, so that neither Cleanup nor the destructor closes them again.
  if (thread_->relations(u"ConceptosMovStock").Open() != TableResult::Ok) {
    thread_->relations(u"CategIVA").Close();
    FILESOPENED = false;
    return WindowResult::Handled;
  }
  if (thread_->relations(u"ListasPrecios").Open() != TableResult::Ok) {
    thread_->relations(u"ConceptosMovStock").Close();
    thread_->relations(u"CategIVA").Close();
    FILESOPENED = false;
    return WindowResult::Handled;
  }

  DeshabilitarCerrar();
  setEscToOk(true, ok_);

  cargar();
  mostrar();
  // Only the administrator decides whether the system asks for a login.
  login_->setEnabled(Globals::instance().isAdministrator());
  // The same two conditions are tested again in llamarBusqueda, because a typed code can also lead
  // to the browse without the button.
  const bool lookups = REQUEST != RequestView;
  buscarIva_->setEnabled(lookups && Procedures::exists(QString::fromLatin1(kLookups[LookupIVA].procedure)));
  buscarLista_->setEnabled(lookups && Procedures::exists(QString::fromLatin1(kLookups[LookupLista].procedure)));
  RefreshWindow();
  // Taken last, once the entries hold the loaded values, as this is the state CambiosSinGuardar
  // compares with. Taken before mostrar, an untouched window would count as changed.
  abierta_ = enPantalla();
  return WindowResult::Ok;
}

// A snapshot of the editable controls as text, compared as a whole. It is the text that counts,
// not the value: changing 5 to 05 is a difference until aceptarCodigo rewrites it as 5. With no
// edit mode chosen, checkedId() gives -1. A new editable control must be added here or its changes
// go unnoticed.
QStringList VentanaParametrosSistema::enPantalla() const {
  QStringList out{usuario_->text()};
  for (const QLineEdit* l : lineas_) out << l->text();
  out << QString::number(login_->isChecked()) << QString::number(respaldo_->isChecked()) << iva_->text()
      << margen_->text() << QString::number(modo_->checkedId()) << lista_->text();
  return out;
}

bool VentanaParametrosSistema::CambiosSinGuardar() {
  // Before Setup the snapshot is empty and would differ from any screen, hence the first test.
  // View mode has nothing to save, and a window no longer visible has already been answered.
  return setUpDone_ && REQUEST != RequestView && isVisible() && enPantalla() != abierta_;
}

// Tables close in the reverse of the order Setup opened them. Each flag is cleared once its part
// is released, so a later call from Execute or the destructor finds nothing left to do for it.
WindowResult VentanaParametrosSistema::Cleanup() {
  WindowResult r = WindowResult::Ok;
  if (setUpDone_) r = WindowController::Cleanup();
  if (FILESOPENED) {
    thread_->relations(u"ListasPrecios").Close();
    thread_->relations(u"ConceptosMovStock").Close();
    thread_->relations(u"CategIVA").Close();
    FILESOPENED = false;
  }
  if (procedureNamed_) {
    thread_->access(u"CategIVA").errors().RemoveProcedureName();
    procedureNamed_ = false;
  }
  return r;
}

void VentanaParametrosSistema::reject() {
  // Esc and the close box never close this window; only its own buttons do.
}

// Set-up: morvek.ini read again, into the parameter globals and the window.
void VentanaParametrosSistema::cargar() {
  Globals& g = Globals::instance();
  IniFile ini(g.ARCHIVO_PARAMETROS);
  Values& v = values_;
  // The masks keep the low 8 or 16 bits, so an out-of-range number wraps instead of being refused:
  // 257 reads as 1, 256 as 0 and -1 as 255.
  v.empresa = int(leeNumero(ini, "Empresa", "Empresa", 0) & 0xFF);
  v.login = int(leeNumero(ini, "Login", "Login", 0) & 0xFF);
  v.catIva = int(leeNumero(ini, "Comprobantes", "CatIVAArtics", 0) & 0xFFFF);
  v.usuario = ini.value("Usuario", "Usuario", "SU EMPRESA").left(80);
  for (int i = 0; i < 5; ++i)
    v.lineas[i] = ini.value("DatosUsuario", QString::fromLatin1(kLineKeys[i]), QString::fromUtf8(kLineDefaults[i])).left(60);
  // Stays at zero when the key is missing, is no number or does not fit the field.
  v.margen = Decimal();
  if (auto text = ini.value("Articulos", "Margen")) {
    auto d = Decimal::parse(*text);
    if (d && d->fits(7, 3)) v.margen = d->rounded(3);
  }
  // The quick price editor may have left its letter there.
  v.modo = ModoEdicionNumero(ini.value("Articulos", "ModoEdicion", QString()), 0);
  v.listaBase = int(leeNumero(ini, "Precios", "ListaBase", 1) & 0xFFFF);
  v.respaldo = int(leeNumero(ini, "Respaldo", "Habilitado", 0) & 0xFF);
  aGlobales(v);
  // The accepted codes start as the loaded ones, so RefreshWindow can show their descriptions
  // before the user touches either entry.
  codigoIva_ = v.catIva;
  codigoLista_ = v.listaBase;
}

void VentanaParametrosSistema::mostrar() {
  const Values& v = values_;
  usuario_->setText(v.usuario);
  for (int i = 0; i < 5; ++i) lineas_[i]->setText(v.lineas[i]);
  // Only 1 counts as checked. Any other stored number shows as unchecked and, once saved from an
  // enabled box, is written as 0.
  login_->setChecked(v.login == 1);
  respaldo_->setChecked(v.respaldo == 1);
  iva_->setText(QString::number(v.catIva));
  margen_->setText(margenEnEntrada(v.margen));
  // A mode without a button, such as 0, must leave both radios clear. An exclusive group does not
  // let its checked button be unchecked, so exclusivity is lifted while they are cleared and then
  // restored.
  if (QAbstractButton* b = modo_->button(v.modo)) {
    b->setChecked(true);
  } else {
    modo_->setExclusive(false);
    costoMargen_->setChecked(false);
    edicionDirecta_->setChecked(false);
    modo_->setExclusive(true);
  }
  lista_->setText(QString::number(v.listaBase));
}

// Called on loading and again after a successful save, so the globals follow the file and never an
// edit in progress. The values empresa and respaldo are not published here; they live in values_
// and the file.
void VentanaParametrosSistema::aGlobales(const Values& v) {
  Globals& g = Globals::instance();
  g.LOGINREQUERIDO = v.login;
  g.COD_IVA_ARTICS_DEFECTO = v.catIva;
  g.USUARIOSISTEMA = v.usuario;
  g.LINEA1 = v.lineas[0];
  g.LINEA2 = v.lineas[1];
  g.LINEA3 = v.lineas[2];
  g.LINEA4 = v.lineas[3];
  g.LINEA5 = v.lineas[4];
  g.MARGENPREDETERMINADO = v.margen.toString(3);
  g.MODALIDADEDICIONPRECIOS = v.modo;
  g.COD_LISTA_BASE = v.listaBase;
}

// Shows descriptions for the accepted codes, not for the text being typed. Code 0 means none and a
// code not found gives a blank. The fetches in existe move the buffers of both tables.
void VentanaParametrosSistema::RefreshWindow() {
  QString text;
  descIva_->setText(codigoIva_ != 0 && existe(LookupIVA, codigoIva_, &text) ? text : QString());
  descLista_->setText(codigoLista_ != 0 && existe(LookupLista, codigoLista_, &text) ? text : QString());
}

WindowResult VentanaParametrosSistema::HandleAccepted(QWidget* control) {
  if (WindowController::HandleAccepted(control) == WindowResult::Handled) return WindowResult::Handled;
  // busy_ is set while a browse runs. Accepted events arriving then are ignored, so the entry that
  // opened the browse cannot open a second one.
  if (busy_) return WindowResult::Ok;
  if (control == iva_) aceptarCodigo(LookupIVA);
  else if (control == lista_) aceptarCodigo(LookupLista);
  else if (control == buscarIva_) buscar(LookupIVA);
  else if (control == buscarLista_) buscar(LookupLista);
  else if (control == ok_) Guardar();
  return WindowResult::Ok;
}

void VentanaParametrosSistema::rechazar(QWidget* control, const QString& text) {
  Message(text, windowTitle(), Icon::Exclamation, Button::Ok);
  // The tab comes forward before the focus is set, since the entry may be on the page not shown.
  // This works for controls whose direct parent is a tab page, as the entries are, but not for the
  // radio buttons inside the group box.
  sheet_->setCurrentWidget(control->parentWidget());
  control->setFocus(Qt::OtherFocusReason);
  if (auto* e = qobject_cast<QLineEdit*>(control)) e->selectAll();
}

// Looks the code up by its key through the Thread's shared table buffer: on success the buffer
// holds the row found, so whatever it held before is lost. The description is written only when
// the row exists.
bool VentanaParametrosSistema::existe(Lookup which, int code, QString* description, bool* direct) {
  const LookupInfo& l = kLookups[which];
  TableManager& t = thread_->access(QString::fromLatin1(l.table));
  Record& buf = t.buffer();
  buf.set(QString::fromLatin1(l.codeField), code);
  if (t.TryFetch(t.decl().keyIndex(QString::fromLatin1(l.key))) != TableResult::Ok) return false;
  if (description) *description = buf.s(QString::fromLatin1(l.descField));
  if (direct) *direct = which != LookupLista || buf.i(u"ListaDirecta") == 1;
  return true;
}

// Turns the entry's text into a code, or reports the problem and returns false with code
// untouched. Blank means 0, and " 7 " reads as 7.
bool VentanaParametrosSistema::leerCodigo(Lookup which, int& code) {
  const LookupInfo& l = kLookups[which];
  QLineEdit* e = which == LookupIVA ? iva_ : lista_;
  // Digits and outer spaces only: toLongLong alone would also take a sign, as in "+5".
  static const QRegularExpression digits(QStringLiteral("^\\s*\\d*\\s*$"));
  bool ok = digits.match(e->text()).hasMatch();
  long long v = ok ? e->text().trimmed().toLongLong(&ok) : 0;
  // Blank text matches the pattern but fails the conversion, so it is put right here before the
  // range check.
  if (e->text().trimmed().isEmpty()) {
    v = 0;
    ok = true;
  }
  if (!ok || v < 0 || v > l.max) {
    rechazar(e, QStringLiteral("%1 debe ser un código entre 0 y %2.")
                    .arg(QString::fromUtf8(l.label)).arg(l.max));
    return false;
  }
  code = int(v);
  return true;
}

// Runs the browse modally on this window's Thread and returns true only when a row was chosen,
// with its code in chosen. The row travels back in the table buffer they share.
bool VentanaParametrosSistema::llamarBusqueda(Lookup which, int code, int& chosen) {
  const LookupInfo& l = kLookups[which];
  const QString procedure = QString::fromLatin1(l.procedure);
  if (REQUEST == RequestView || !Procedures::exists(procedure)) return false;
  TableManager& t = thread_->access(QString::fromLatin1(l.table));
  // The browse opens on the current code.
  t.buffer().clear();
  t.buffer().set(QString::fromLatin1(l.codeField), code);
  // Not found: the browse opens at the start of the list.
  (void)t.TryFetch(t.decl().keyIndex(QString::fromLatin1(l.key)));
  // The browse learns from the request that it is to select. The response is cleared first so that
  // an earlier Completed cannot be taken for a choice; the request is reset afterwards so that it
  // does not reach the next procedure.
  thread_->ThreadRequest = RequestSelect;
  thread_->ThreadResponse = ResponseNone;
  busy_ = true;
  // The price-list lookup offers only the direct lists.
  const QStringList params = which == LookupLista ? QStringList{QStringLiteral("D")} : QStringList{};
  bool called = Procedures::call(procedure, *thread_, params);
  busy_ = false;
  thread_->ThreadRequest = RequestNone;
  if (!called || thread_->ThreadResponse != ResponseCompleted) return false;
  const Record& row = t.buffer();
  // Checked again on the row returned, so the rule does not depend on the browse honouring its "D"
  // parameter.
  if (which == LookupLista && row.i(u"ListaDirecta") != 1) {
    Message(QStringLiteral("Sólo una Lista de Precios directa puede ser la Lista de Precios Base."), windowTitle(),
            Icon::Exclamation, Button::Ok);
    return false;
  }
  chosen = int(row.i(QString::fromLatin1(l.codeField)));
  return true;
}

// Settles a typed code: 0 or an existing one is accepted, an unknown one opens the browse, and
// without a browse the user gets a message. False means the entry still needs correcting, which
// also stops Guardar.
bool VentanaParametrosSistema::aceptarCodigo(Lookup which) {
  const LookupInfo& l = kLookups[which];
  QLineEdit* e = which == LookupIVA ? iva_ : lista_;
  int& accepted = which == LookupIVA ? codigoIva_ : codigoLista_;
  int code = 0;
  if (!leerCodigo(which, code)) return false;
  if (code == 0 || existe(which, code, nullptr)) {
    accepted = code;
    e->setText(QString::number(code));
    RefreshWindow();
    return true;
  }
  const QString procedure = QString::fromLatin1(l.procedure);
  if (REQUEST == RequestView || !Procedures::exists(procedure)) {
    // The unknown code is recorded even though it is refused, so that RefreshWindow blanks the
    // description instead of leaving that of the previous code beside it.
    accepted = code;
    RefreshWindow();
    rechazar(e, QStringLiteral("No existe %1 con el código %2.").arg(QString::fromUtf8(l.what)).arg(code));
    return false;
  }
  int chosen = 0;
  if (llamarBusqueda(which, code, chosen)) {
    accepted = chosen;
    e->setText(QString::number(chosen));
    RefreshWindow();
    return true;
  }
  // Cancelled: the code stays as typed, its description blank, the focus on the entry.
  accepted = code;
  RefreshWindow();
  sheet_->setCurrentWidget(e->parentWidget());
  e->setFocus(Qt::OtherFocusReason);
  return false;
}

// Unlike aceptarCodigo, the typed code need not exist here: it only sets where the browse opens.
// When the browse is cancelled, both the entry and the accepted code stay as they were.
void VentanaParametrosSistema::buscar(Lookup which) {
  QLineEdit* e = which == LookupIVA ? iva_ : lista_;
  int code = 0;
  if (!leerCodigo(which, code)) return;
  int chosen = 0;
  if (llamarBusqueda(which, code, chosen)) {
    (which == LookupIVA ? codigoIva_ : codigoLista_) = chosen;
    e->setText(QString::number(chosen));
  }
  RefreshWindow();
}

// Writes margen only on success. Text the picture cannot read and numbers too big for the field
// get the same message.
bool VentanaParametrosSistema::leerMargen(Decimal& margen) {
  auto d = deformat(kPicMargen, margen_->text());
  if (!d || !d->fits(7, 3)) {
    rechazar(margen_, QStringLiteral("El Margen Predeterminado debe ser un número entre -999,999 y 999,999 "
                                     "(hasta tres decimales)."));
    return false;
  }
  margen = d->rounded(3);
  return true;
}

bool VentanaParametrosSistema::Guardar() {
  if (busy_) return false;
  // Every check first, in control order; nothing is written until all have passed.
  Values v = values_;
  v.usuario = usuario_->text().trimmed().left(80);
  for (int i = 0; i < 5; ++i) v.lineas[i] = lineas_[i]->text().trimmed().left(60);
  // The box is disabled for anyone but the administrator; their save keeps the loaded value
  // instead of taking it from the screen.
  if (login_->isEnabled()) v.login = login_->isChecked() ? 1 : 0;
  v.respaldo = respaldo_->isChecked() ? 1 : 0;
  // The code is read only after the check, because an unknown one may have been replaced by the
  // user's choice in the browse.
  if (!aceptarCodigo(LookupIVA)) return false;
  v.catIva = codigoIva_;
  if (!leerMargen(v.margen)) return false;
  // With neither radio chosen checkedId() is -1 and the loaded mode is kept, so a 0 stays 0 rather
  // than becoming -1.
  v.modo = modo_->checkedId() > 0 ? modo_->checkedId() : v.modo;
  if (!aceptarCodigo(LookupLista)) return false;
  v.listaBase = codigoLista_;

  QString error;
  if (!escribirArchivo(v, error)) {
    Message(QStringLiteral("No se pudo grabar la configuración del sistema.|%1|No se modificó ningún valor.").arg(error),
            windowTitle(), Icon::Hand, Button::Ok);
    return false;
  }
  // Reached only after the write succeeded; until then values_ and the globals keep the old
  // settings. The globals are set before the frame is asked to redo its title.
  values_ = v;
  aGlobales(v);
  if (auto* frame = qobject_cast<Principal*>(Globals::instance().VENTANA_PRINCIPAL)) frame->ActualizaTitulo();
  (void)HandleCompleted();  // always goes on: the window closes completed
  return true;
}

// All keys go to a copy of morvek.ini, which replaces the file only once the base
// price list is marked: either everything is saved or nothing is.
bool VentanaParametrosSistema::escribirArchivo(const Values& v, QString& error) {
  const QString path = Globals::instance().ARCHIVO_PARAMETROS;
  const QString temp = path + QStringLiteral(".nuevo");
  // The start-up's run counter writes the same file under this lock.
  QLockFile lock(path + QStringLiteral(".lock"));
  lock.setStaleLockTime(30000);
  const bool locked = lock.tryLock(10000);
  // Releases the lock on every return below, and only if it was obtained. Declared after the lock,
  // it is destroyed before it.
  struct Unlock {
    QLockFile& l;
    bool on;
    ~Unlock() {
      if (on) l.unlock();
    }
  } unlock{lock, locked};

  if (IniFile shared(path); shared.shared()) {
    // On the server the stations share the file: every key in one change, made
    // once the base list is marked, as the file below is replaced only then.
    QList<IniFile::Valor> values{{"Empresa", "Empresa", QString::number(v.empresa)},
                                 {"Login", "Login", QString::number(v.login)},
                                 {"Comprobantes", "CatIVAArtics", QString::number(v.catIva)},
                                 {"Usuario", "Usuario", v.usuario}};
    for (int i = 0; i < 5; ++i) values.append({"DatosUsuario", QString::fromLatin1(kLineKeys[i]), v.lineas[i]});
    values.append({{"Articulos", "Margen", v.margen.rounded(3).toString()},
                   {"Articulos", "ModoEdicion", QString::number(v.modo)},
                   {"Precios", "ListaBase", QString::number(v.listaBase)},
                   {"Respaldo", "Habilitado", QString::number(v.respaldo)}});
    // Marking comes first, so that a refusal returns before any key of the shared file has been
    // touched.
    if (const ResultadoListaBase marca = MarcaListaBase(*thread_, v.listaBase); !marca.ok) {
      error = marca.mensaje;
      return false;
    }
    if (!shared.setValues(values)) {
      error = QStringLiteral("No se puede guardar la configuración en el servidor de datos (%1).")
                  .arg(QFileInfo(path).fileName());
      return false;
    }
    return true;
  }
  // QFile::copy does not overwrite, so a copy left by an interrupted save would make it fail.
  // Copying the whole file first keeps the keys this window does not know. With no file yet, the
  // keys go to a new one.
  QFile::remove(temp);
  if (QFileInfo::exists(path) && !QFile::copy(path, temp)) {
    error = QStringLiteral("No se puede copiar el archivo %1.").arg(QDir::toNativeSeparators(path));
    return false;
  }
  {
    IniFile ini(temp);
    // The chain stops at the first key that cannot be written, and the loop too. The copy is then
    // thrown away and the real file has not been touched.
    bool ok = ini.setValue("Empresa", "Empresa", QString::number(v.empresa)) &&
              ini.setValue("Login", "Login", QString::number(v.login)) &&
              ini.setValue("Comprobantes", "CatIVAArtics", QString::number(v.catIva)) &&
              ini.setValue("Usuario", "Usuario", v.usuario);
    for (int i = 0; i < 5 && ok; ++i) ok = ini.setValue("DatosUsuario", QString::fromLatin1(kLineKeys[i]), v.lineas[i]);
    ok = ok && ini.setValue("Articulos", "Margen", v.margen.rounded(3).toString()) &&
         ini.setValue("Articulos", "ModoEdicion", QString::number(v.modo)) &&
         ini.setValue("Precios", "ListaBase", QString::number(v.listaBase)) &&
         ini.setValue("Respaldo", "Habilitado", QString::number(v.respaldo));
    if (!ok) {
      QFile::remove(temp);
      error = QStringLiteral("No se puede escribir en la carpeta de %1.").arg(QDir::toNativeSeparators(path));
      return false;
    }
  }
  // By now the copy is complete but the real file is still the old one, so a refused mark only
  // costs the copy.
  if (const ResultadoListaBase marca = MarcaListaBase(*thread_, v.listaBase); !marca.ok) {
    error = marca.mensaje;
    QFile::remove(temp);
    return false;
  }
  // rename() replaces the old file in one step.
  if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0) {
    QFile::remove(temp);
    error = QStringLiteral("No se puede reemplazar el archivo %1.").arg(QDir::toNativeSeparators(path));
    return false;
  }
  return true;
}

namespace {
// The lambda is wrapped in WindowFactory because a ProcessFn would accept it too, its result being
// discarded, and the choice of constructor would be ambiguous.
const ProcedureRegistration registration(
    "VentanaParametrosSistema", WindowFactory([](Thread& t) -> QWidget* { return new VentanaParametrosSistema(t); }));
}  // namespace

}  // namespace talomir
