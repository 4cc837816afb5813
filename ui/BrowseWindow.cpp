#include "ui/BrowseWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QWheelEvent>
#include "platform/runtime/Picture.h"
#include "platform/tables/TableManager.h"
#include "platform/tables/ErrorReporter.h"
#include "platform/windows/QueryByExample.h"
#include "ui/UpdateForm.h"
#include "ui/BrowseExport.h"
#include "ui/BrowseSearch.h"
#include <QCheckBox>
#include <QPushButton>
#include <QVBoxLayout>
#include "ui/Procedures.h"
#include "data/Globals.h"
#include "data/Thread.h"
#include "platform/settings/SettingsStore.h"

namespace talomir {

// ---- browse window ------------------------------------------------------------------------------

namespace {
// The browses shown now: when any window of the program closes they read their
// rows again, since it may have written their table.
QList<QPointer<BrowseWindow>>& openBrowses() {
  static QList<QPointer<BrowseWindow>> list;
  return list;
}

void reReadOpenBrowses(WindowController& closing) {
  for (const QPointer<BrowseWindow>& b : openBrowses())
    if (b && b != &closing) b->MarcarDesactualizada();
}

const bool closedStepInstalled = [] {
  WindowController::ClosedStep() = reReadOpenBrowses;
  return true;
}();
}  // namespace

BrowseWindow::BrowseWindow(Thread& thread, const QString& procedureName, const QString& table, QWidget* parent)
    : BrowseWindow(thread, procedureName, table, nullptr, parent) {}

BrowseWindow::BrowseWindow(Thread& thread, const QString& procedureName, const QString& table, ListBrowser* list,
                           QWidget* parent)
    : WindowController(parent), thread_(&thread), procedure_(procedureName), table_(table) {
  setObjectName(procedureName);
  // The plain list heads the tab chain; a list of the window's own follows the
  // buttons, where it always stood.
  if (!list) browser_ = new ListBrowser(thread.access(table), this);
  insert_ = makeButton(QStringLiteral("INSERT"), QStringLiteral("&Agregar"), QStringLiteral("Agregar un registro"),
                       QStringLiteral("Agrega un registro a la base de datos a traves del acceso al formulario "
                                      "correspondiente."));
  change_ = makeButton(QStringLiteral("CHANGE"), QStringLiteral("&Modificar"), QStringLiteral("Modifica el registro"),
                       QStringLiteral("Accede a la ventana de Modificación con el registro actualmente resaltado"));
  delete_ = makeButton(QStringLiteral("DELETE"), QStringLiteral("&Borrar"),
                       QStringLiteral("Borra el registro seleccionado"),
                       QStringLiteral("Accede a la ventana de Eliminación con el registro actualmente resaltado"));
  select_ = makeButton(QStringLiteral("SELECT"), QStringLiteral("&Seleccionar"), QStringLiteral("Selecciona el ítem"),
                       QStringLiteral("Selecciona el ítem actualmente resaltado"));
  close_ = makeButton(QStringLiteral("CLOSE"), QStringLiteral("&Cerrar"), QStringLiteral("Cierra la ventana"), {});
  if (list) {
    browser_ = list;
    browser_->setParent(this);
  }
  wireBrowser();
}

BrowseWindow::~BrowseWindow() = default;

QPushButton* BrowseWindow::makeButton(const QString& name, const QString& text, const QString& tip,
                                      const QString& msg) {
  auto* b = new QPushButton(text, this);
  b->setObjectName(name);
  b->setToolTip(tip);
  if (!msg.isEmpty()) b->setStatusTip(msg);
  return b;
}

void BrowseWindow::setBrowser(ListBrowser* browser) {
  delete browser_;
  browser_ = browser;
  browser_->setParent(this);
  // The query works on the list: a query made before must follow the new one.
  if (query_) query_ = std::make_unique<QueryByExample>(*browser_, procedure_, Globals::instance().settings);
  wireBrowser();
}

void BrowseWindow::wireBrowser() {
  browser_->list()->installEventFilter(this);
  connect(browser_, &ListBrowser::activated, this, [this] {
    if (REQUEST == RequestSelect) TakeSelect();
    else if (change_->isEnabled() && change_->isVisible()) change_->click();
  });
  connect(browser_, &ListBrowser::contextMenuRequested, this,
          [this](const QPoint& p) { popup_.exec(this, p); });
  connect(browser_, &ListBrowser::currentChanged, this, [this] {
    if (isVisible()) RefreshWindow();
  });
}

QPushButton* BrowseWindow::queryButton(const QString& text) {
  if (!query_button_) {
    query_button_ = makeButton(QStringLiteral("QUERY"), text, QStringLiteral("Acceso al Subsistema de Consultas"),
                               QStringLiteral("Edita las condiciones de Filtro para realizar consultas sobre la "
                                              "vista de base de datos actual"));
    query_ = std::make_unique<QueryByExample>(*browser_, procedure_, Globals::instance().settings);
  }
  return query_button_;
}

QPushButton* BrowseWindow::viewButton() {
  if (!view_) view_ = makeButton(QStringLiteral("VIEW"), QStringLiteral("&Ver"), {}, {});
  return view_;
}

QPushButton* BrowseWindow::copyButton() {
  if (!copy_) copy_ = makeButton(QStringLiteral("COPIAR"), QStringLiteral("Cop&iar"), {}, {});
  return copy_;
}

QLabel* BrowseWindow::searchHint() {
  if (!searchHint_ && browseSearchEntry(procedure_)) {
    searchHint_ = new QLabel(browseSearchHint(), this);
    searchHint_->setObjectName(QStringLiteral("SEARCHHINT"));
  }
  return searchHint_;
}

QPushButton* BrowseWindow::exportButton() {
  if (!export_ && browseExportSite(procedure_)) export_ = makeExportButton(this);
  return export_;
}

QCheckBox* BrowseWindow::activeOnlyBox(const QString& text, const QString& expression) {
  if (!active_) {
    active_ = new QCheckBox(text, this);
    active_->setObjectName(QStringLiteral("SOLOACTIVOS"));
  }
  active_->setText(text);
  active_->setChecked(true);
  activeExpression_ = expression;
  return active_;
}

void BrowseWindow::standardLayout(QWidget* above) {
  auto* lay = new QVBoxLayout(this);
  if (active_) lay->addWidget(active_);
  if (above) lay->addWidget(above);
  lay->addWidget(browser_, 1);
  auto* edit = new QHBoxLayout;
  // One hint per window: a browse that shows its own keeps it.
  bool ownHint = false;
  for (QLabel* l : findChildren<QLabel*>())
    ownHint = ownHint || (l != searchHint_ && l->text() == browseSearchHint());
  if (QLabel* hint = ownHint ? nullptr : searchHint()) edit->addWidget(hint);
  if (query_button_) edit->addWidget(query_button_);
  if (QPushButton* b = exportButton()) edit->addWidget(b);
  edit->addStretch();
  if (view_) edit->addWidget(view_);
  edit->addWidget(insert_);
  edit->addWidget(change_);
  edit->addWidget(delete_);
  if (copy_) edit->addWidget(copy_);
  lay->addLayout(edit);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(select_);
  bottom->addWidget(close_);
  lay->addLayout(bottom);
}

int BrowseWindow::Execute() {
  WindowController::Execute();
  if (FILESOPENED) (void)Cleanup();  // a set-up refused after the tables were opened
  thread_->ThreadResponse = RESPONSE;
  return RESPONSE;
}

WindowResult BrowseWindow::Setup() {
  thread_->access(table_).errors().SetProcedureName(procedure_);
  procedureNamed_ = true;
  REQUEST = thread_->ThreadRequest;
  if (WindowResult r = WindowController::Setup(); r != WindowResult::Ok) return r;
  FIRSTFIELD = browser_->list();
  if (SettingsStore* store = Globals::instance().settings; store && store->isOpen())
    browser_->setColumnWidths(store->Fetch(procedure_, QString::fromLatin1(kColumnWidthsKey)));
  thread_->ThreadRequest = RequestNone;
  thread_->ThreadResponse = ResponseNone;
  AddCloseButton(close_, REQUEST == RequestSelect ? ResponseCancelled : ResponseCompleted);
  TableRelations& rel = thread_->relations(table_);
  if (openRelated_) rel.EnableOpenRelated();
  if (rel.Open() != TableResult::Ok) return WindowResult::Handled;
  FILESOPENED = true;
  // The list: select only when selecting; no editing in view mode.
  select_->setVisible(REQUEST == RequestSelect);
  select_->setDefault(REQUEST == RequestSelect);
  bool editing = REQUEST != RequestView && !updateProcedure_.isEmpty();
  for (QPushButton* b : {insert_, change_, delete_}) b->setEnabled(editing);
  if (copy_) copy_->setEnabled(editing);
  popup_.clear();
  if (view_) popup_.addButton(view_);
  if (editViaPopup_) {
    popup_.addButton(insert_);
    popup_.addButton(change_);
    popup_.addButton(delete_);
  }
  if (copy_) popup_.addButton(copy_);
  popup_.addButton(select_);
  if (query_) query_->AddColumnsToQuery();
  if (!search_) search_ = BrowseSearch::install(*browser_, procedure_, this);
  if (active_) browser_->setFilter(QStringLiteral("Filtro_1"), active_->isChecked() ? activeExpression_ : QString());
  browser_->ApplyCurrentSortOrder(true);
  RefreshWindow();
  openBrowses().removeAll(nullptr);
  openBrowses().append(this);
  return WindowResult::Ok;
}

WindowResult BrowseWindow::Cleanup() {
  openBrowses().removeAll(this);
  // The columns as the user left them, kept with the window's place. Only a
  // convenience: unsaved, the next browse opens with its declared widths.
  if (SettingsStore* store = Globals::instance().settings; store && store->isOpen() && FILESOPENED)
    (void)store->Update(procedure_, QString::fromLatin1(kColumnWidthsKey), browser_->columnWidths());
  if (WindowResult r = WindowController::Cleanup(); r != WindowResult::Ok) return r;
  if (FILESOPENED) {
    thread_->relations(table_).Close();
    FILESOPENED = false;
  }
  if (procedureNamed_) {
    thread_->access(table_).errors().RemoveProcedureName();
    procedureNamed_ = false;
  }
  return WindowResult::Ok;
}

void BrowseWindow::FiltrarSoloActivos() {
  if (!active_) return;
  browser_->setFilter(QStringLiteral("Filtro_1"), active_->isChecked() ? activeExpression_ : QString());
  browser_->ApplyFilter();
}

void BrowseWindow::TakeSelect() {
  if (REQUEST != RequestSelect) return;
  if (browser_->loadCurrentIntoBuffers()) closeWith(ResponseCompleted);
}

WindowResult BrowseWindow::HandleAccepted(QWidget* control) {
  if (WindowResult r = WindowController::HandleAccepted(control); r != WindowResult::Ok) return r;
  if (control == select_) TakeSelect();
  else if (control == insert_) RunUpdateProcedure(RequestInsert);
  else if (control == change_) RunUpdateProcedure(RequestChange);
  else if (control == delete_) RunUpdateProcedure(RequestDelete);
  else if (control && control == view_) RunUpdateProcedure(RequestView);
  else if (control && control == copy_) {
    copyFlag_ = true;
    insert_->click();
  } else if (control && control == export_) {
    ExportarLista(*browser_, *browseExportSite(procedure_), this, thread_->access(table_).errors().procedureName());
  } else if (control && control == query_button_) {
    if (query_) query_->Ask(this);
  } else if (control && control == active_) {
    FiltrarSoloActivos();
  } else {
    return WindowResult::Ok;
  }
  return WindowResult::Handled;
}

void BrowseWindow::RefreshWindow() {
  bool rows = browser_->rowCount() > 0;
  bool editing = REQUEST != RequestView && !updateProcedure_.isEmpty();
  change_->setEnabled(editing && rows);
  delete_->setEnabled(editing && rows);
  if (copy_) copy_->setEnabled(editing && rows);
  if (view_) view_->setEnabled(rows && !updateProcedure_.isEmpty());
  select_->setEnabled(rows);
  emit toolbarStateChanged();
}

void BrowseWindow::AlVolverAlFrente() {
  stale_ = true;
  ReleerSiDesactualizada();
}

void BrowseWindow::MarcarDesactualizada() {
  stale_ = true;
  QTimer::singleShot(0, this, [this] { ReleerSiDesactualizada(); });
}

void BrowseWindow::ReleerSiDesactualizada() {
  // Not under a window of its own thread: a form open over it works on the
  // thread's record buffers, which a re-read would overwrite.
  QWidget* top = QApplication::activeModalWidget();
  if (!stale_ || !FILESOPENED || !isVisible() || (top && top != this)) return;
  stale_ = false;
  browser_->refresh();
  RefreshWindow();
}

void BrowseWindow::ReleerBajoFormulario(Thread& thread) {
  for (QWidget* w : QApplication::allWidgets()) {
    auto* b = qobject_cast<BrowseWindow*>(w);
    if (!b || b->thread_ != &thread || !b->FILESOPENED || !b->isVisible()) continue;
    // The re-read goes through the thread's buffers, which the form is editing.
    std::vector<std::pair<Record*, Record>> kept;
    for (const auto* group : {&Thread::group1(), &Thread::group2()})
      for (const QString& label : *group) {
        Record& r = thread.buffer(label);
        kept.emplace_back(&r, r);
      }
    b->browser_->refresh();
    for (auto& [r, copy] : kept) r->assignFrom(copy);
  }
}

bool BrowseWindow::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate && stale_) QTimer::singleShot(0, this, [this] { ReleerSiDesactualizada(); });
  return WindowController::event(e);
}

bool BrowseWindow::ToolbarApplies(int id) const {
  auto usable = [](const QPushButton* b) { return b && !b->isHidden() && b->isEnabled(); };
  switch (id) {
    case ToolbarInsert: return usable(insert_);
    case ToolbarChange: return usable(change_);
    case ToolbarDelete: return usable(delete_);
    case ToolbarSelect: return REQUEST == RequestSelect && usable(select_);
    case ToolbarBottom: case ToolbarTop: case ToolbarPageDown: case ToolbarPageUp: case ToolbarDown: case ToolbarUp:
      return browser_->rowCount() > 0;
    case ToolbarLocate: return true;
    default: return WindowController::ToolbarApplies(id);
  }
}

bool BrowseWindow::ToolbarButton(int id) {
  if (id == ToolbarHistory || id == ToolbarHelp) return WindowController::ToolbarButton(id);
  return ToolbarApplies(id) && handleToolbar(id);
}

int BrowseWindow::RunUpdateProcedure(int request) {
  bool copy = copyFlag_;
  copyFlag_ = false;
  if (REQUEST == RequestView || updateProcedure_.isEmpty()) return ResponseCancelled;
  TableManager& t = thread_->access(table_);
  if (request != RequestInsert && !browser_->loadCurrentIntoBuffers()) return ResponseCancelled;
  if (request == RequestInsert && copy && browser_->loadCurrentIntoBuffers()) {
    // The new record starts as the highlighted one; the key is numbered anew.
    if (t.PrimeRecord(true) != TableResult::Ok) return ResponseCancelled;
    UpdateForm::markPrimed(*thread_, table_);
  }
  thread_->ThreadRequest = request;
  thread_->ThreadResponse = ResponseNone;
  if (!Procedures::call(updateProcedure_, *thread_)) {
    thread_->ThreadRequest = RequestNone;
    if (copy) t.CancelAutoIncrement();
    return ResponseCancelled;
  }
  int response = thread_->ThreadResponse ? thread_->ThreadResponse : int(ResponseCancelled);
  if (response == ResponseCompleted && (request == RequestInsert || request == RequestChange))
    browser_->resetFromRecord(t.buffer());
  else browser_->refresh();
  RefreshWindow();
  return response;
}

bool BrowseWindow::handleToolbar(int id) {
  auto press = [](QPushButton* b) {
    if (b && b->isVisible() && b->isEnabled()) b->click();
    return true;
  };
  switch (id) {
    case 3001: return press(insert_);
    case 3002: return press(change_);
    case 3003: return press(delete_);
    case 3004: return press(select_);
    case 3005: browser_->end(); return true;
    case 3006: browser_->home(); return true;
    case 3007: browser_->pageDown(); return true;
    case 3008: browser_->pageUp(); return true;
    case 3009: browser_->lineDown(); return true;
    case 3010: browser_->lineUp(); return true;
    case 3011: browser_->list()->setFocus(Qt::OtherFocusReason); return true;
    default: return false;
  }
}

bool BrowseWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == browser_->list() && event->type() == QEvent::KeyPress && editViaPopup_) {
    auto* e = static_cast<QKeyEvent*>(event);
    auto mods = e->modifiers() & ~Qt::KeypadModifier;
    if (e->key() == Qt::Key_Insert && mods == Qt::NoModifier) return handleToolbar(3001);
    if (e->key() == Qt::Key_Delete && mods == Qt::NoModifier) return handleToolbar(3003);
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && mods == Qt::ControlModifier)
      return handleToolbar(3002);
  }
  return WindowController::eventFilter(watched, event);
}

}  // namespace talomir
