/*
 * Runs the frame of the application: it builds the menus and toolbar, hosts procedure windows as
 * MDI children and decides when the program may end. Ejecutar goes through Setup, Mostrar and the
 * event loop, and the first show queues AlAbrir for the backup check, login and first-run warning.
 * Actions reach procedures by two paths: Iniciar takes a Thread from the factory and opens a child
 * window, while Llamar uses the frame's own Thread. Both rely on items_, which links actions to
 * procedures so they can be greyed. The run ends through closeEvent, which may refuse, or through
 * endRun on inactivity.
 */
#include "app/Principal.h"

#include "ui/FuenteGuardada.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QPrintDialog>
#include <QPrinter>
#include <QStatusBar>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "ui/BrowseWindow.h"
#include "ui/Evo_Message.h"
#include "app/WindowPlacement.h"
#include "platform/windows/Look.h"
#include <QPrinter>
#include <QScreen>
#include <cmath>
#include "app/InicializaVariablesGlobales.h"
#include "ui/Procedures.h"
#include "data/Globals.h"
#include "data/Thread.h"
#include "platform/runtime/Message.h"
#include "platform/runtime/StdDate.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/SettingsStore.h"
#include "platform/store/FileNames.h"
#include "platform/store/ViewIndexes.h"
#include "platform/tables/ErrorReporter.h"
#include "platform/windows/WindowController.h"
#include "platform/windows/WindowBehaviour.h"
#include "rules/tools/EstadoRespaldo.h"


namespace talomir {

namespace {
// Takes the larger value per dimension, so a hint of 300x200 with a set minimum of 400x100 gives
// 400x200. The frame uses it wherever a child is sized, so that neither the layout nor an explicit
// limit is undercut.
QSize minimoDe(const QMdiSubWindow* sub) { return sub->minimumSizeHint().expandedTo(sub->minimumSize()); }

// The static is built on first use, so it is ready whenever setThreadFactory or a frame first asks
// for it. It may hold an empty function; callers test it before calling and then go on without a
// Thread.
Principal::ThreadFactory& threadFactory() {
  static Principal::ThreadFactory f = [] { return std::make_shared<Thread>(); };
  return f;
}

// Sections of the settings store whose window placement the reset clears: every
// registered procedure's (in name order), but for the one below, and the
// sections of routines called by name outside the registry.
QStringList seccionesVentanas() {
  // The start-up's clean-up of backup leftovers opens no window.
  static const QStringList sinVentana{QStringLiteral("LimpiaRestosRespaldo")};
  static const QStringList otras{
      // The start-up's own routines: the program's values and the first-run records.
      "InicializaVariablesGlobales", "AltaCategoriasIVA", "AltaConcMovStock", "AltaListaPrecios",
      // The message window and the browses' search dialog with its quoting helper.
      "Evo_Message", "vsFind", "vsDoubleQuotes",
      // One article's stock recomputation, run by the note line form.
      "ProcesoStock",
      // The support mail's two senders.
      "EnvioEmailQV", "EnvioEmailQVFull"};
  QStringList procedimientos = Procedures::names();
  procedimientos.sort(Qt::CaseInsensitive);
  QStringList out = otras;
  for (const QString& n : procedimientos)
    if (!sinVentana.contains(n, Qt::CaseInsensitive)) out << n;
  return out;
}

// One button that acts on the active child window. The id is stored on the action and is the value
// later handed to the child's ToolbarApplies and ToolbarButton, so it must match what the windows
// expect.
struct StandardButton {
  int id;
  const char* name;  // the toolbar equate
  const char* tip;
  const char* icon;  // of the program's icons (platform/windows/Look.h)
};
// The order of the rows is the order on the toolbar, not that of the ids. The tips hold accented
// text and are read as UTF-8; icon names are plain Latin-1.
const StandardButton kStandardButtons[] = {
    {3006, "Toolbar:Top", "Ir a la primer página", "go-top"},
    {3008, "Toolbar:PageUp", "Ir a la página anterior", "pan-up"},
    {3010, "Toolbar:Up", "Ir al registro anterior", "go-up"},
    {3011, "Toolbar:Locate", "Localizar registro", "edit-find"},
    {3009, "Toolbar:Down", "Ir al siguiente registro", "go-down"},
    {3007, "Toolbar:PageDown", "Ir a la siguiente página", "pan-down"},
    {3005, "Toolbar:Bottom", "Ir a la última página", "go-bottom"},
    {3004, "Toolbar:Select", "Elegir este registro", "object-select"},
    {3001, "Toolbar:Insert", "Agregar un nuevo registro", "list-add"},
    {3002, "Toolbar:Change", "Editar este registro", "document-edit"},
    {3003, "Toolbar:Delete", "Borrar este registro", "edit-delete"},
    {3012, "Toolbar:History", "Valor anterior", "edit-undo"},
    {3013, "Toolbar:Help", "Obtener ayuda", "help-browser"},
};

// The loop cuts the blanks at the end and trimmed() then takes those at the start too, so "  AB  "
// becomes "AB". A text of blanks gives an empty string.
QString sinBlancosFinales(const QString& s) {
  qsizetype n = s.size();
  while (n > 0 && s.at(n - 1).isSpace()) --n;
  return s.left(n).trimmed();
}

// The window procedure shown in a child window of the frame, or null.
WindowController* controllerOf(QMdiSubWindow* sub) {
  return sub ? qobject_cast<WindowController*>(sub->widget()) : nullptr;
}

// Setup pushes the name and an accepted closeEvent removes it, so the two calls must stay paired.
// Without an error reporter it does nothing.
void reportarProcedimiento(bool push) {
  ErrorReporter* e = Globals::instance().errors;
  if (!e) return;
  if (push)
    e->SetProcedureName("Principal");
  else
    e->RemoveProcedureName();
}

// The start-up runs the frame by name on the main Thread.
const ProcedureRegistration registro("Principal", ProcessFn([](Thread& main) { Principal::Ejecutar(&main); }));

}  // namespace

// The factory is shared by all frames. Iniciar reads it at each start, so a change applies to the
// next window, but the frame's own Thread is taken in Setup and a later change does not replace
// it.
void Principal::setThreadFactory(ThreadFactory factory) { threadFactory() = std::move(factory); }

Principal::Principal(QWidget* parent) : QMainWindow(parent) {
  setObjectName("Principal");
  setWindowTitle("Talomir");
  mdi_ = new QMdiArea(this);
  mdi_->setObjectName("MDIArea");
  if (QFileInfo::exists("FondoQV.jpg")) mdi_->setBackground(QPixmap("FondoQV.jpg"));
  setCentralWidget(mdi_);
  zona2_ = new QLabel(this);
  zona2_->setObjectName("Zona2");
  statusBar()->addPermanentWidget(zona2_);
  timer_ = new QTimer(this);
  // One inactivity check every 30 seconds. The timer is only configured here; the first showEvent
  // starts it.
  timer_->setInterval(30000);
  connect(timer_, &QTimer::timeout, this, &Principal::ControlInactividad);
  connect(mdi_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
    checkUser();
    // Back at the front: it shows what other windows wrote meanwhile.
    if (WindowController* c = controllerOf(sub)) c->AlVolverAlFrente();
    ActualizaBotonesEstandar();
  });
  // What a child accepts can depend on the control that has the cursor, so its answers are asked
  // for again at each change of focus.
  connect(qApp, &QApplication::focusChanged, this, [this] { ActualizaBotonesEstandar(); });
  shutDown_ = [this] { endRun(); };
  FrameService::install(this);
  // An older file gets its indexes on its first open for writing: a pass over the
  // whole table, so the user sees the step reached instead of a silent wait.
  store::setIndexProgress([p = QPointer<Principal>(this)](long long hecho, long long total) {
    if (!p) return;
    // The notice of the previous step is closed before the next one opens, which keeps the
    // override cursors balanced and the saved status text intact. With a total of 3, a call with 0
    // shows "1 de 3", a call with 1 closes that and shows "2 de 3", and a call with 3 only closes.
    if (hecho > 0) p->avisoProcesando(false, {});
    if (hecho < total)
      p->avisoProcesando(true, QStringLiteral("Actualizando los índices del archivo (%1 de %2)...").arg(hecho + 1).arg(total));
  });
}

Principal::~Principal() {
  // Windows going now are neither activated nor asked for their buttons.
  disconnect(qApp, nullptr, this, nullptr);
  disconnect(mdi_, nullptr, this, nullptr);
  // These hooks live outside the frame and point back to it, so they are undone while its members
  // still exist. The children are then deleted by hand because Qt would delete them in the base
  // class destructor, after thread_ and the other members are gone.
  FrameService::uninstall(this);
  store::setIndexProgress({});
  Procedures::setStarter({});
  // Cleared only when it still names this frame, so that another frame that has registered itself
  // since is left in place.
  if (Globals::instance().VENTANA_PRINCIPAL == this) Globals::instance().VENTANA_PRINCIPAL = nullptr;
  qApp->removeEventFilter(this);
  // Child windows (and their Threads) go before the frame's own Thread.
  for (QMdiSubWindow* w : mdi_->subWindowList()) delete w;
}

int Principal::Ejecutar(Thread* mainThread) {
  Principal frame;
  // The caller owns the main Thread. The empty deleter lets the frame hold it like one of its own,
  // and resetting thread_ never destroys it.
  if (mainThread) frame.thread_ = std::shared_ptr<Thread>(mainThread, [](Thread*) {});
  if (int r = frame.Setup(); r != 0) return r;
  frame.Mostrar();
  int rc = qApp->exec();
  // When inactivity ended the loop, endRun has already made this call, so it must tolerate being
  // made twice.
  LiberaCarpetaTemporal();
  return rc;
}

// Prepares the frame without showing it. A result other than 0 makes Ejecutar return it as the
// exit code before the event loop starts.
int Principal::Setup() {
  reportarProcedimiento(true);
  installEvoMessage();
  // Must come before the globals load: it sets the name of the parameters file they use and notes
  // whether that file was missing, which AlAbrir checks later.
  PreparaArchivoParametros();
  InicializaVariablesGlobales();
  // Already set when Ejecutar was given the main Thread. If the factory yields none, the frame
  // still works, but Llamar refuses and ActualizaMenus greys the entries that depend on it.
  if (!thread_) thread_ = threadFactory() ? threadFactory()() : nullptr;
  buildMenus();
  buildToolbar();
  // Lets code that knows only Procedures open windows in this frame. The function captures the
  // frame, which is why the destructor replaces it with an empty one.
  Procedures::setStarter([this](const QString& name, const QStringList& params) { return Iniciar(name, params); });
  if (QFileInfo::exists("sistema.ico")) {
    qApp->setWindowIcon(QIcon("sistema.ico"));
    setWindowIcon(QIcon("sistema.ico"));
  }
  // Alt+letter that matches nothing types nothing; the frame's own filter, installed
  // after it, still sees Alt+Space first.
  installAltLetterGuard();
  qApp->installEventFilter(this);
  // The frame is no window procedure: its font step runs here. Menu bar and
  // toolbar keep their own fonts.
  AplicarFuenteGuardada(this);
  // Comes last because it needs items_ filled by the menus and the toolbar, thread_ decided and
  // the user level loaded.
  ActualizaMenus();
  return 0;
}

// With a procedure, the action is recorded in items_ and so follows ActualizaMenus; extra then
// runs as soon as Iniciar returns, without waiting for the window to close and whatever the result
// was. With no procedure, only extra runs and the action is not recorded.
QAction* Principal::addItem(QMenu* menu, const QString& text, const QString& name, const QString& hint,
                            const QString& procedure, std::function<void()> extra) {
  QAction* a = menu->addAction(text);
  a->setObjectName(name);
  if (!hint.isEmpty()) a->setStatusTip(hint);
  if (!procedure.isEmpty()) {
    items_.append({a, procedure, true});
    connect(a, &QAction::triggered, this, [this, procedure, extra] {
      Iniciar(procedure);
      if (extra) extra();
    });
  } else if (extra) {
    connect(a, &QAction::triggered, this, extra);
  }
  return a;
}

void Principal::buildMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName("MenuBar");

  general_ = bar->addMenu("&General");
  general_->setObjectName("MenuGeneral");
  QMenu* g = general_;
  addItem(g, QStringLiteral("Configuración de Im&presora..."), "PrinterSetup",
          QStringLiteral("Configuración de Impresora"), {}, [this] {
            QPrinter printer;
            QPrintDialog dialog(&printer, this);
            dialog.setObjectName(QStringLiteral("ConfiguracionImpresora"));
            dialog.setWindowTitle(QStringLiteral("Configuración de Impresora"));
            dialog.exec();
          });
  configuracion_ = addItem(g, QStringLiteral("&Configuración del Sistema"), "ConfiguraciondelSistema", {},
                           "VentanaParametrosSistema", [this] { ActualizaTitulo(); });
  g->addSeparator();
  tipografia_ = addItem(g, QStringLiteral("Seleccionar Tipografía"), "SeleccionarTipografia", {}, {},
                        [this] { SeleccionarTipografia(this); });
  addItem(g, QStringLiteral("Activar / Desactivar Tipografía"), "ActivarDesactivarTipografia", {}, {}, [this] {
    AlternarTipografia();
    ActualizaMenus();
  });
  g->addSeparator();
  addItem(g, "Respaldo de Datos", "RespaldodeDatos", {}, "Respaldo");
  g->addSeparator();
  addItem(g, "Reproceso de Stock", "ReprocesodeStock", {}, "ReprocesoGeneralStock");
  g->addSeparator();
  addItem(g, "Administrador de Archivos", "AdministradordeArchivos", {}, "RuntimeFileManager");
  g->addSeparator();
  addItem(g, "&Salir", "Exit", "Salir del Sistema", {}, [this] { close(); });
  // Added at set-up, last in the menu.
  g->addSeparator();
  addItem(g, "&Historial de Modificaciones", "HistorialdeModificaciones", {}, "WhatsNew");

  QMenu* e = bar->addMenu(QStringLiteral("&Edición"));
  e->setObjectName("MenuEdicion");
  // Calls the edit slot by name on whatever control has the cursor. A line edit has "cut()" and
  // runs it; a control without such a slot, or no focus at all, makes the menu entry do nothing.
  auto edit = [](const char* slot) {
    return [slot] {
      if (QWidget* w = QApplication::focusWidget())
        if (w->metaObject()->indexOfSlot(QByteArray(slot) + "()") >= 0) QMetaObject::invokeMethod(w, slot);
    };
  };
  addItem(e, "Cor&tar", "Cut", "Mueve el item seleccionado al Portapapeles", {}, edit("cut"));
  addItem(e, "&Copiar", "Copy", "Copia el item seleccionado al Portapapeles", {}, edit("copy"));
  addItem(e, "&Pegar", "Paste", "Pega el contenido del Portapapeles", {}, edit("paste"));

  QMenu* s = bar->addMenu("&Soporte");
  s->setObjectName("MenuSoporte");
  s->menuAction()->setStatusTip("Bases de datos de soporte del Sistema");
  addItem(s, QStringLiteral("&Familias para Artículos"), "FamiliasparaArticulos",
          "Examinar la Base de Datos de Familias para Articulos", "ExaminarFamilias");
  addItem(s, QStringLiteral("&Rubros para Artículos"), "RubrosparaArticulos",
          "Examinar la Base de Datos de Rubros para Articulos", "ExaminarRubros");
  addItem(s, QStringLiteral("&Sub Rubros para Artículos"), "SubRubrosparaArticulos",
          "Examinar la Base de Datos de Sub Rubros para Articulos", "ExaminarSubRubros");
  addItem(s, "&Marcas para Articulos", "MarcasparaArticulos", {}, "ExaminarMarcas");
  addItem(s, "&Presentaciones para Articulos", "PresentacionesparaArticulos", {}, "ExaminarPresentaciones");
  s->addSeparator();
  addItem(s, "Conceptos para Movimientos de Stock", "ConceptosparaMovimientosdeStock", {},
          "ExaminarConceptosMovStock");
  s->addSeparator();
  addItem(s, "&Categorias de IVA", "CategoriasdeIVA", {}, "ExaminarCategIVA");
  addItem(s, "Localidades", "Localidades", {}, "ExaminarLocalidades");
  addItem(s, "Provincias", "Provincias", {}, "ExaminarProvincia");
  s->addSeparator();
  addItem(s, "&Usuarios", "Usuarios", {}, "ExaminarUsuarios");

  QMenu* st = bar->addMenu("Stock");
  st->setObjectName("MenuStock");
  addItem(st, QStringLiteral("Artículos"), "Articulos", "Examinar la Base de Datos de Articulos",
          "ExaminarArticulos");
  st->addSeparator();
  addItem(st, "Listas de Precios", "ListasdePrecios", {}, "ExaminarListasPrecios");
  addItem(st, "Edición Rapida de Listas de Precios", "EdicionRapidadeListasdePrecios", {}, "EdicionRapidaPrecios");
  st->addSeparator();
  addItem(st, "Remitos de Movimientos de Stock", "RemitosdeMovimientosdeStock", {}, "ExaminarRemitosMovStock");
  st->addSeparator();
  QMenu* l = st->addMenu("Listados");
  l->setObjectName("MenuListados");
  addItem(l, "Listados de Stock a Fecha", "ListadosdeStockaFecha", {}, "VentanaListadoStockAFecha2");
  addItem(l, "Listado de Movimientos de Stock", "ListadodeMovimientosdeStock", {}, "VentanaListMovStock");

  QMenu* x = bar->addMenu("Extras");
  x->setObjectName("MenuExtras");
  addItem(x, "Temas", "Temas", {}, "ExaminarTemas");
  addItem(x, "Notas", "Notas", {}, "Notas");
  addItem(x, "Agenda", "Agenda", {}, "ExaminarAgendaDirecciones");

  ventanas_ = bar->addMenu("&Ventanas");
  ventanas_->setObjectName("MenuVentanas");
  ventanas_->menuAction()->setStatusTip("Crear y Acomodar las ventanas");
  addItem(ventanas_, "&Mosaico", "Tile", "Hace visibles todas las ventanas abiertas", {},
          [this] { Mosaico(); });
  addItem(ventanas_, "&Cascada", "Cascade", "Apila todas las ventanas abiertas", {}, [this] { Cascada(); });
  addItem(ventanas_, QStringLiteral("&Acomodar íconos"), "Arrange", "Alinea todos los iconos visibles", {},
          [this] { arrangeIcons(); });
  ventanas_->addSeparator();
  addItem(ventanas_, QStringLiteral("Resetear Posición de las Ventanas"), "ResetearPosiciondelasVentanas", {},
          {}, [this] { ReseteaPosicionVentanas(); });
  connect(ventanas_, &QMenu::aboutToShow, this, &Principal::fillWindowsMenu);

  QAction* login = bar->addAction("Login");
  login->setObjectName("Login");
  login->setStatusTip("Permite el cambio de usuario");
  // This action sits directly on the menu bar, out of reach of addItem, so it is recorded by hand
  // to be greyed like the others.
  items_.append({login, "Relogin", true});
  connect(login, &QAction::triggered, this, [this] { Iniciar("Relogin"); });
}

void Principal::buildToolbar() {
  toolbar_ = addToolBar("Toolbar");
  toolbar_->setObjectName("Toolbar");
  toolbar_->setMovable(false);
  for (const StandardButton& b : kStandardButtons) {
    QAction* a = toolbar_->addAction(programIcon(QString::fromLatin1(b.icon)), QString::fromUtf8(b.tip));
    a->setObjectName(b.name);
    a->setToolTip(QString::fromUtf8(b.tip));
    a->setProperty("toolbarId", b.id);
    // Off until ActualizaBotonesEstandar finds an active child that accepts the button.
    a->setEnabled(false);
    standardButtons_.append(a);
    const int id = b.id;
    connect(a, &QAction::triggered, this, [this, id] { PasarBotonAlHijo(id); });
  }
  // Buttons that run a procedure of the program. Those with call set run on the frame's Thread
  // through Llamar, and the title is redrawn afterwards because the user may have changed; the
  // rest open through Iniciar.
  struct Own {
    int id;
    const char* tip;
    const char* procedure;
    bool call;
    const char* icon;
  };
  const Own own[] = {
      {3014, "Artículos", "ExaminarArticulos", false, "package-x-generic"},
      {3015, "Agenda de Direcciones", "ExaminarAgendaDirecciones", false, "x-office-address-book"},
      {3016, "Temas", "ExaminarTemas", false, "x-office-calendar"},
      {3017, "Notas", "Notas", false, "text-x-generic"},
      {3018, "Reingreso de Usuario", "Relogin", true, "system-switch-user"},
      {3019, "Email a Brelmont", "QVSoporte", false, "mail-send"},
      {3020, "Listas de Precios", "ExaminarListasPrecios", false, "x-office-spreadsheet"},
      {3021, "Remitos de Movimientos de Stock", "ExaminarRemitosMovStock", false, "document-send"},
  };
  toolbar_->addSeparator();
  for (const Own& b : own) {
    QAction* a = toolbar_->addAction(programIcon(QString::fromLatin1(b.icon)), QString::fromUtf8(b.tip));
    a->setObjectName(QStringLiteral("Toolbar%1").arg(b.id));
    a->setToolTip(QString::fromUtf8(b.tip));
    a->setProperty("toolbarId", b.id);
    const QString procedure = QString::fromUtf8(b.procedure);
    // The flag stored is "start", the opposite of call: an entry that uses Llamar has it false and
    // therefore needs thread_ to be enabled.
    items_.append({a, procedure, !b.call});
    if (b.call)
      connect(a, &QAction::triggered, this, [this, procedure] {
        Llamar(procedure);
        ActualizaTitulo();
      });
    else
      connect(a, &QAction::triggered, this, [this, procedure] { Iniciar(procedure); });
  }
  // Qt does not pass an action's object name to the button it creates, so it is copied here to let
  // the widget be found or styled by that name.
  for (QAction* a : toolbar_->actions())
    if (QWidget* w = toolbar_->widgetForAction(a)) w->setObjectName(a->objectName());
}

// An entry is on when its procedure is registered and, unless it starts on its own Thread, the
// frame has one. With thread_ null the toolbar's Relogin button goes grey while the Login entry of
// the menu bar stays on. System configuration also needs an administrator, so this must run again
// after each change of user.
void Principal::ActualizaMenus() {
  const bool administrador = Globals::instance().isAdministrator();
  for (const Item& i : items_) {
    bool on = Procedures::exists(i.procedure) && (i.start || thread_);
    if (i.action == configuracion_) on = on && administrador;
    i.action->setEnabled(on);
  }
  // The font is chosen only while the program applies it.
  if (tipografia_) tipografia_->setEnabled(Globals::instance().FontDisableSetting == 0);
}

// Builds a title such as "Talomir - Empresa - USUARIO: Nombre <3>", where the number is the access
// level, and refreshes the menus because that level may open or close entries.
void Principal::ActualizaTitulo() {
  const Globals& g = Globals::instance();
  setWindowTitle("Talomir - " + sinBlancosFinales(g.USUARIOSISTEMA) + " - USUARIO: " +
                 sinBlancosFinales(g.NOMBRE_USUARIO_LOGUEADO) + " <" + QString::number(g.NIVEL_ACCESO_USUARIO) + ">");
  // Remembers whom the title describes; checkUser compares against this and stays quiet until the
  // code changes again.
  lastUser_ = g.COD_USUARIO_LOGUEADO;
  ActualizaMenus();
}

void Principal::checkUser() {
  if (Globals::instance().COD_USUARIO_LOGUEADO != lastUser_) ActualizaTitulo();
}

// Once the frame has been shown, each event it receives also checks for a change of user, so a
// login made elsewhere appears without a notification. The check must stay cheap, since it is one
// comparison in the usual case.
bool Principal::event(QEvent* e) {
  if (opened_) checkUser();
  // Back from another window (a message, a form): the cursor goes to the child
  // window in front. Left to itself, the frame would put it in the first child
  // window of its focus chain when the control that had it was greyed meanwhile.
  if (e->type() == QEvent::WindowActivate)
    if (QMdiSubWindow* sub = mdi_->currentSubWindow(); sub && sub->widget() && sub->isVisible()) {
      // A usable control inside the front child keeps the cursor. It is moved only when the focus
      // is missing, lies outside that child, or is on a disabled or hidden control.
      QWidget* focus = focusWidget();
      if (!focus || !sub->isAncestorOf(focus) || !focus->isEnabled() || !focus->isVisible()) {
        if (WindowController* c = controllerOf(sub)) c->FocusFirstField();
        else sub->widget()->setFocus(Qt::ActiveWindowFocusReason);
      }
    }
  return QMainWindow::event(e);
}

void Principal::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  // Showing the frame again, for instance after hiding it, must not repeat the login or the backup
  // check, so only the first show gets in here.
  if (!opened_) {
    opened_ = true;
    Globals::instance().VENTANA_PRINCIPAL = this;
    timer_->start();
    // Left to the event loop because AlAbrir opens dialogs, which should not run inside the
    // handling of the show event.
    QTimer::singleShot(0, this, &Principal::AlAbrir);
  }
}

// The order is part of the behaviour: the backup check comes before the login, the title is set
// once the user is known, and the missing configuration is reported last, followed by the
// parameters window.
void Principal::AlAbrir() {
  Globals::instance().VENTANA_PRINCIPAL = this;
  ControlRespaldo();
  if (Globals::instance().LOGINREQUERIDO == 1) Llamar("VentanaPresentacionLogin");
  ActualizaTitulo();
  if (Globals::instance().SIN_CONFIGURACION_INICIAL == 1) {
    QApplication::beep();
    QCoreApplication::processEvents();
    Message(QStringLiteral("No se ha detectado una Configuración Inicial.|Se programan los parámetros por "
                           "defecto para el |Sistema, pero se sugiere que se revise tal configuración."),
            QStringLiteral("Configuración Inicial del Software"), Icon::Exclamation, Button::Ok);
    Iniciar("VentanaParametrosSistema");
  }
}

// Asks for a backup only when the last recorded state and today's date call for one and the
// setting is exactly 1. A missing or non-numeric setting reads as 0 and turns the check off.
void Principal::ControlRespaldo() {
  const EstadoRespaldo ultimo = LeeEstadoRespaldo(archivoEstadoRespaldo(store::dataFolder()));
  const int habilitado =
      getIni("Respaldo", "Habilitado", "0", Globals::instance().ARCHIVO_PARAMETROS).trimmed().toInt();
  if (FaltaRespaldo(ultimo, todayStd()) && habilitado == 1) {
    QApplication::beep();
    // Handles pending events, painting included, before the message takes over the screen.
    QCoreApplication::processEvents();
    Message("Para desbloquear el acceso al sistema se debe hacer |    un Backup de la base de datos del mismo",
            "Debe realizarse un respaldo", Icon::Exclamation, Button::Ok);
    Llamar("Respaldo");
  }
}

// Returns true when the window is open or the call has been queued, and false when the procedure
// is not registered, there is no Thread or the window's Setup refuses. A true result therefore
// says nothing about how a procedure without a window ended.
bool Principal::Iniciar(const QString& procedure, const QStringList& params) {
  if (!Procedures::exists(procedure)) return false;
  std::shared_ptr<Thread> thread = threadFactory() ? threadFactory()() : nullptr;
  if (!thread) return false;
  QWidget* w = Procedures::makeWindow(procedure, *thread, params);
  if (!w) {
    // A procedure without a window runs after the menu has returned, on its Thread.
    QTimer::singleShot(0, this, [procedure, thread, params] { Procedures::call(procedure, *thread, params); });
    return true;
  }
  auto* controller = qobject_cast<WindowController*>(w);
  // Setup runs before the window joins the MDI area, so a refused one never appears. It is deleted
  // while the local pointer still holds its Thread.
  if (controller && controller->Setup() != WindowResult::Ok) {
    delete w;
    return false;
  }
  if (w->objectName().isEmpty()) w->setObjectName(procedure);
  QMdiSubWindow* sub = mdi_->addSubWindow(w);
  sub->setObjectName(w->objectName() + "_MDI");
  // Closing the sub-window deletes it together with the window inside. The inner window must not
  // delete itself as well, because the handler below still uses the dialog after it finishes.
  sub->setAttribute(Qt::WA_DeleteOnClose);
  w->setAttribute(Qt::WA_DeleteOnClose, false);
  if (auto* dialog = qobject_cast<QDialog*>(w)) {
    QPointer<QMdiSubWindow> guard(sub);
    // A dialog that is accepted or rejected only hides itself, which would leave an empty
    // sub-window, so its end is passed on: Cleanup first, then the deferred delete. The guard
    // covers a sub-window that has already gone.
    connect(dialog, &QDialog::finished, this, [guard, dialog] {
      if (auto* c = qobject_cast<WindowController*>(dialog)) (void)c->Cleanup();  // closed either way
      if (guard) guard->deleteLater();
    });
  }
  // The Thread lives as long as the window, and is released only once the window
  // and everything in it are gone.
  connect(sub, &QObject::destroyed, qApp, [thread]() mutable {
    // Qt emits destroyed before it deletes the children, so the last reference is dropped on a
    // later turn of the event loop. qApp is the context because the frame itself may be going away
    // too.
    QTimer::singleShot(0, qApp, [t = std::move(thread)] {});
  });
  if (controller)
    connect(controller, &WindowController::toolbarStateChanged, this, [this] { ActualizaBotonesEstandar(); });
  ubicarHijo(sub, procedure);
  sub->show();
  w->show();
  // Shown, the sub-window knows its whole least size (its title bar at today's font).
  if (const QSize min = minimoDe(sub); sub->width() < min.width() || sub->height() < min.height())
    sub->setGeometry(placeInside(QRect(sub->pos(), sub->size().expandedTo(min)), mdi_->viewport()->rect()));
  mdi_->setActiveSubWindow(sub);
  // The cursor where the window's work starts, as in a window of its own.
  if (controller) controller->FocusFirstField();
  ActualizaBotonesEstandar();
  return true;
}

// Lists each procedure once even if the menus and the toolbar both offer it. The first enabled
// entry decides the flag, and menus are recorded first: Relogin comes out with true from the Login
// entry, not with the toolbar's false.
QList<QPair<QString, bool>> Principal::procedimientosHabilitados() const {
  QList<QPair<QString, bool>> out;
  QStringList seen;
  for (const Item& i : items_)
    if (i.action->isEnabled() && !seen.contains(i.procedure)) {
      seen << i.procedure;
      out.append({i.procedure, i.start});
    }
  return out;
}

// The frame opens maximised the first time, then where the user left it.
void Principal::Mostrar() {
  SavedPlace saved;
  QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  const QRect available = screen ? screen->availableGeometry() : QRect();
  if (!loadPlace(QStringLiteral("Principal"), saved)) {
    showMaximized();
    return;
  }
  // Set even when the frame will be maximised, so that restoring it later goes back to the saved
  // rectangle, brought inside the current screen.
  setGeometry(placeInside(saved.rect, available));
  if (saved.maximized) showMaximized();
  else show();
}

void Principal::guardarPosicion() {
  // While maximised, the geometry is the whole screen; the normal one is saved instead so the size
  // to restore is not lost.
  savePlace(QStringLiteral("Principal"), isMaximized() ? normalGeometry() : geometry(), isMaximized());
}

// A child window opens at its saved place, or centred at the size it asks for,
// inside the work area and never larger than it; its place is kept when it closes.
void Principal::ubicarHijo(QMdiSubWindow* sub, const QString& procedure) {
  const QSize area = mdi_->viewport()->size();
  QSize needed;
  const QSize wanted = contentSize(sub, sub->widget(), area, &needed);
  sub->setGeometry(openingRect(procedure, wanted, area, needed));
}

// Tiles as many windows side by side as their minimum widths allow; a window
// keeps at least its minimum size and stays inside the work area.
void Principal::Mosaico() {
  QList<QMdiSubWindow*> subs;
  for (QMdiSubWindow* s : mdi_->subWindowList())
    if (s->isVisible() && !s->isMinimized()) subs.append(s);
  if (subs.isEmpty()) return;
  const QRect area = mdi_->viewport()->rect();
  const int n = int(subs.size());
  // The widest minimum decides how many columns fit, since all columns share one width.
  int widest = 0;
  for (QMdiSubWindow* s : subs) widest = std::max(widest, minimoDe(s).width());
  // Starts from a roughly square grid. For 5 windows the root rounds up to 3 columns; in an area
  // 1000 wide with a widest minimum of 400, 333 is too narrow, so it drops to 2 columns of 500. It
  // stops at one column even if that is still too narrow.
  int cols = int(std::ceil(std::sqrt(double(n))));
  while (cols > 1 && area.width() / cols < widest) --cols;
  // Division rounded up: 5 windows in 2 columns need (5 + 1) / 2 = 3 rows. The fifth window, index
  // 4, lands in column 0 of row 2.
  const int rows = (n + cols - 1) / cols;
  const int cw = area.width() / cols, ch = area.height() / rows;
  for (int i = 0; i < n; ++i) {
    QMdiSubWindow* s = subs[i];
    if (s->isMaximized()) s->showNormal();
    const QSize min = minimoDe(s);
    QRect r((i % cols) * cw, (i / cols) * ch, std::max(cw, min.width()), std::max(ch, min.height()));
    s->setGeometry(placeInside(r, area));
  }
}

// The standard cascade, then every window back inside the work area.
void Principal::Cascada() {
  mdi_->cascadeSubWindows();
  const QRect area = mdi_->viewport()->rect();
  for (QMdiSubWindow* s : mdi_->subWindowList())
    if (s->isVisible() && !s->isMinimized()) {
      QRect r = s->geometry();
      r.setSize(r.size().expandedTo(minimoDe(s)));
      s->setGeometry(placeInside(r, area));
    }
}

// Runs the procedure on the frame's own Thread instead of a fresh one, and opens no child window
// itself. It returns false when that Thread is missing or the name is not registered.
bool Principal::Llamar(const QString& procedure, const QStringList& params) {
  if (!thread_ || !Procedures::exists(procedure)) return false;
  return Procedures::call(procedure, *thread_, params);
}

// Returns true once the press is accepted for the active child, before the child has acted on it.
bool Principal::PasarBotonAlHijo(int id) {
  WindowController* target = controllerOf(mdi_->currentSubWindow());
  if (!target || !target->ToolbarApplies(id)) return false;
  // The child is the timer's context, so a press still waiting when the window is destroyed is
  // dropped. The buttons are asked for again afterwards because the action may have changed what
  // applies.
  QTimer::singleShot(0, target, [this, target, id] {
    target->ToolbarButton(id);
    ActualizaBotonesEstandar();
  });
  return true;
}

// A hidden child counts as none, and with no child all the standard buttons go grey.
void Principal::ActualizaBotonesEstandar() {
  WindowController* child = controllerOf(mdi_->currentSubWindow());
  if (child && !child->isVisible()) child = nullptr;
  for (QAction* a : standardButtons_) a->setEnabled(child && child->ToolbarApplies(a->property("toolbarId").toInt()));
}

void Principal::setZona2(const QString& text) { zona2_->setText(text); }
QString Principal::zona2() const { return zona2_->text(); }

// Each start must be followed by one end: the start pushes an override cursor and saves the status
// text in a single slot, and the end undoes both. A second start in between would save the first
// notice as the text to restore.
void Principal::avisoProcesando(bool enCurso, const QString& texto) {
  QPointer<Principal> p(this);
  auto aplicar = [p, enCurso, texto] {
    if (!p) return;
    if (enCurso) {
      p->zonaPrevia_ = p->zona2().left(80);
      p->zona2_->setStyleSheet(QStringLiteral("QLabel { color: #ff0000; font-weight: 700; }"));
      p->setZona2(texto);
      QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
      p->zona2_->setStyleSheet(QStringLiteral("QLabel { color: #000000; font-weight: 400; }"));
      p->setZona2(p->zonaPrevia_);
      QApplication::restoreOverrideCursor();
    }
    // The process holds the event loop: show the text now.
    p->zona2_->repaint();
  };
  // Widgets may only be touched from their own thread. A call from another one is queued and
  // returns before the text shows, and the QPointer covers a frame that is gone by then.
  if (QThread::currentThread() == QObject::thread()) aplicar();
  else QMetaObject::invokeMethod(this, aplicar, Qt::QueuedConnection);
}

QList<QWidget*> Principal::ventanasAbiertas() const {
  QList<QWidget*> out;
  for (QMdiSubWindow* s : mdi_->subWindowList()) out << s;
  return out;
}

// Decides whether the inactivity check sees the program as in use. Minimised children count too,
// as do modal dialogs, open popups, an active IdleBlocker and other visible top-level windows,
// except menus and tooltips.
bool Principal::HayVentanasAbiertas() const {
  if (!mdi_->subWindowList().isEmpty()) return true;
  if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) return true;
  if (IdleBlocker::active()) return true;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != this && w->isVisible() && !w->inherits("QMenu") && !w->inherits("QToolTip") &&
        w->windowType() != Qt::ToolTip)
      return true;
  return false;
}

// Replaces the whole IdleClock, so whatever the old one had counted is discarded.
void Principal::setIdleClock(IdleClock::Clock clock) { idle_ = IdleClock(std::move(clock)); }

void Principal::ControlInactividad() {
  IdleClock::Tick t = idle_.tick(HayVentanasAbiertas());
  setZona2(t.status);
  if (t.shutDown && shutDown_) shutDown_();
}

// The ending for inactivity. It deletes the children directly, so the questions of closeEvent are
// not asked, and exit() makes exec() return 0 in Ejecutar.
void Principal::endRun() {
  timer_->stop();
  // Deleting one child can activate the next, and the handler would then refresh windows that are
  // about to be deleted.
  disconnect(mdi_, nullptr, this, nullptr);
  // Tables go in order: every child's Thread, then the frame's own.
  for (QMdiSubWindow* w : mdi_->subWindowList()) delete w;
  thread_.reset();
  LiberaCarpetaTemporal();
  QCoreApplication::exit(0);
}

// Three checks can stop the exit, in this order: windows that cannot close now, unsaved changes,
// and a window that stays open when asked to close. The first two close nothing, but at the third
// some windows may already have closed and they stay closed.
void Principal::closeEvent(QCloseEvent* e) {
  // Windows that cannot close now are named together, and nothing closes until
  // the user has dealt with them.
  QStringList retenidas;
  QMdiSubWindow* primera = nullptr;
  for (QMdiSubWindow* sub : mdi_->subWindowList())
    if (WindowController* c = controllerOf(sub); c && c->isVisible() && !c->MotivoNoCierra().isEmpty()) {
      retenidas << c->MotivoNoCierra();
      if (!primera) primera = sub;
    }
  if (primera) {
    e->ignore();
    mdi_->setActiveSubWindow(primera);
    Message(QStringLiteral("Todavía no se puede salir del sistema.|") + retenidas.join(u'|'),
            QStringLiteral("Salir del Sistema"), Icon::Exclamation, Button::Ok);
    return;
  }
  if (!SalirConCambiosSinGuardar()) {
    e->ignore();
    return;
  }
  // Each window closes as its Cancel would; one that asks the user may stay.
  mdi_->closeAllSubWindows();
  // A closed sub-window stays in the list until its deferred delete runs, so being in the list
  // proves nothing; only one that is still visible has refused to close.
  for (QMdiSubWindow* sub : mdi_->subWindowList())
    if (sub->isVisible() && sub->widget() && sub->widget()->isVisible()) {
      e->ignore();
      return;
    }
  // Reached only when the exit is certain, so an attempt that was stopped leaves the saved
  // position and the inactivity timer as they were.
  guardarPosicion();
  timer_->stop();
  reportarProcedimiento(false);
  QMainWindow::closeEvent(e);
}

// Returns true when the exit may go on, either because nothing is unsaved or because the user gave
// the changes up. QPointers are kept since windows may disappear while the question is on screen.
bool Principal::SalirConCambiosSinGuardar() {
  // Windows holding what the user typed and did not store are named together in
  // one question; going back to them is the default, so Enter or Esc loses nothing.
  QList<QPointer<WindowController>> conCambios;
  QPointer<QMdiSubWindow> primera;
  QStringList nombres;
  for (QMdiSubWindow* sub : mdi_->subWindowList())
    if (WindowController* c = controllerOf(sub); c && c->isVisible() && c->CambiosSinGuardar()) {
      conCambios << c;
      nombres << QStringLiteral("\"%1\"").arg(c->windowTitle());
      if (!primera) primera = sub;
    }
  if (conCambios.isEmpty()) return true;
  // The bars separate lines and buttons, and the final 1 makes the first button the default. The
  // three texts are filled in by a single arg call, so a "%1" inside a window title is not
  // replaced in its turn.
  const long eleccion =
      Message(QStringLiteral("Hay cambios sin guardar en %1:|%2||Volver: vuelve a %3 para guardar los cambios.|"
                             "Salir sin guardar: cierra todo y esos cambios se pierden.")
                  .arg(conCambios.size() == 1 ? QStringLiteral("esta ventana") : QStringLiteral("estas ventanas"),
                       nombres.join(u'|'),
                       conCambios.size() == 1 ? QStringLiteral("ella") : QStringLiteral("ellas")),
              QStringLiteral("Salir del Sistema"), Icon::Question,
              QStringLiteral("&Volver|&Salir sin guardar"), 1);
  // Only the second button leaves; every other answer counts as going back and brings the first of
  // the named windows to the front.
  if (eleccion != 2) {
    if (primera) mdi_->setActiveSubWindow(primera);
    return false;
  }
  for (const QPointer<WindowController>& c : conCambios)
    if (c) c->DescartarCambios();
  return true;
}

void Principal::ReseteaPosicionVentanas() {
  SettingsStore store;
  // The result is carried through the loops: after the first failed write the && stops further
  // ones from being tried, and the user sees the failure message instead of the final one.
  bool borradas = store.Setup("TALOMIR.INI");
  for (const QString& section : seccionesVentanas())
    // The column widths a browse keeps with its place go too.
    for (const char* key : {"maximize", "xpos", "ypos", "height", "width", kColumnWidthsKey})
      borradas = borradas && store.Update(section, QString::fromLatin1(key), QString());
  if (!borradas) {
    Message(QStringLiteral("No se pudieron borrar las posiciones guardadas de las ventanas en %1: las ventanas "
                           "se abrirán donde estaban.")
                .arg(QDir::toNativeSeparators(store.fileName().isEmpty() ? QStringLiteral("TALOMIR.INI")
                                                                         : store.fileName())),
            {}, Icon::Exclamation, Button::Ok);
    return;
  }
  Message("Proceso de Reseto de Ventanas Finalizado", {}, {}, Button::Ok);
}

void Principal::fillWindowsMenu() {
  // The menu is rebuilt each time it opens. The list also holds the separator, so that goes with
  // the old entries and does not pile up.
  for (QAction* a : windowItems_) {
    ventanas_->removeAction(a);
    a->deleteLater();
  }
  windowItems_.clear();
  const auto list = mdi_->subWindowList();
  if (list.isEmpty()) return;
  windowItems_.append(ventanas_->addSeparator());
  int n = 0;
  for (QMdiSubWindow* sub : list) {
    ++n;
    // The ampersand makes the first digit the access key, so the first window appears as "1 Title"
    // and opens with 1.
    QAction* a = ventanas_->addAction(QStringLiteral("&%1 %2").arg(n).arg(sub->windowTitle()));
    a->setObjectName(QStringLiteral("Ventana%1").arg(n));
    a->setCheckable(true);
    a->setChecked(sub == mdi_->currentSubWindow());
    // The entry outlives the opening of the menu, and its window may close before it is chosen.
    QPointer<QMdiSubWindow> guard(sub);
    connect(a, &QAction::triggered, this, [this, guard] {
      if (guard) mdi_->setActiveSubWindow(guard);
    });
    windowItems_.append(a);
  }
}

// Places the minimised windows in a row along the bottom edge. In an area 600 high, two of 160x30
// go to (0, 570) and (160, 570).
void Principal::arrangeIcons() {
  int x = 0;
  const int y = mdi_->viewport()->height();
  for (QMdiSubWindow* sub : mdi_->subWindowList())
    if (sub->isMinimized()) {
      sub->move(x, y - sub->height());
      x += sub->width();
    }
}

// Installed on the whole application, with altAlone_ carried between events. Pressing Alt sets it
// and releasing Alt opens the menu if it is still set; with Alt+G the G clears it, so the release
// does nothing. Returning true keeps the key from reaching the control.
bool Principal::eventFilter(QObject* watched, QEvent* e) {
  // Alt alone, or Alt+Space, opens the "&General" menu instead of the system menu.
  // Alt used with any other key is not Alt alone, whether that key was taken as a
  // shortcut (seen only as its override request) or reached a control.
  if (e->type() == QEvent::ShortcutOverride) {
    if (static_cast<QKeyEvent*>(e)->key() != Qt::Key_Alt) altAlone_ = false;
  } else if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
    auto* w = qobject_cast<QWidget*>(watched);
    // Only keys sent to widgets of this window count, so dialogs keep their own Alt handling, and
    // an open menu is left to deal with its keys.
    if (w && w->window() == this && !QApplication::activePopupWidget()) {
      auto* k = static_cast<QKeyEvent*>(e);
      if (e->type() == QEvent::KeyPress) {
        // Only the first press arms the flag; an auto-repeated Alt goes to the other branch and
        // clears it.
        if (k->key() == Qt::Key_Alt && !k->isAutoRepeat()) {
          altAlone_ = true;
        } else {
          altAlone_ = false;
          if (k->key() == Qt::Key_Space && k->modifiers() == Qt::AltModifier) {
            menuBar()->setActiveAction(general_->menuAction());
            return true;
          }
        }
      } else if (k->key() == Qt::Key_Alt && altAlone_ && !k->isAutoRepeat()) {
        altAlone_ = false;
        menuBar()->setActiveAction(general_->menuAction());
        return true;
      }
    }
  }
  return QMainWindow::eventFilter(watched, e);
}

}  // namespace talomir
