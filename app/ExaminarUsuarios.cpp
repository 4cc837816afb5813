/*
 * Builds the users browse, sorted by name with a type-ahead locator, and ties it to its update
 * form. Setup reads once whether the user is the administrator; the flag then hides the insert and
 * delete buttons, keeps them disabled after each refresh and cancels those requests when they
 * arrive another way.
 */
#include "app/ExaminarUsuarios.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "ui/Procedures.h"
#include "data/Globals.h"
#include "data/Thread.h"

namespace talomir {

ExaminarUsuarios::ExaminarUsuarios(Thread& thread, QWidget* parent)
    : BrowseWindow(thread, QStringLiteral("ExaminarUsuarios"), QStringLiteral("Usuarios"), parent) {
  setWindowTitle(QStringLiteral("Examinando el archivo de Usuarios"));
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QStringLiteral("CurrentTab"));
  auto* page = new QWidget(tabs_);
  auto* prompt = new QLabel(QStringLiteral("Nombre:"), page);
  locator_ = new QLineEdit(page);
  locator_->setObjectName(QStringLiteral("LOCATOR"));
  // The entry takes neither typing nor focus of its own; it is handed to the sort order below as
  // the type-ahead's locator.
  locator_->setReadOnly(true);
  locator_->setFocusPolicy(Qt::NoFocus);
  prompt->setBuddy(locator_);
  auto* row = new QHBoxLayout(page);
  row->addWidget(prompt);
  row->addWidget(locator_, 1);
  tabs_->addTab(page, QStringLiteral("Por Nombre:"));
  tabs_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

  browser()->addColumn(QStringLiteral("Nombre"), QStringLiteral("USU:Nombre_Usuario"), QStringLiteral("@s60"));
  browser()->addColumn(QStringLiteral("Login"), QStringLiteral("USU:Login_Usuario"), QStringLiteral("@s20"));
  browser()->addSortOrder(QStringLiteral("USU:USU02"), false, ListBrowser::Locator::TypeAhead,
                          QStringLiteral("USU:Nombre_Usuario"), locator_);
  browser()->setSortSelector(tabs_);
  queryButton(QStringLiteral("C&onsulta"));
  setUpdateProcedure(QStringLiteral("FormularioUsuario"));
  standardLayout(tabs_);
  resize(560, 420);
}

WindowResult ExaminarUsuarios::Setup() {
  // Set before the base set-up, because the overrides below consult it if that call reaches them.
  administrador_ = Globals::instance().isAdministrator();
  if (WindowResult r = BrowseWindow::Setup(); r != WindowResult::Ok) return r;
  insertButton()->setVisible(administrador_);
  deleteButton()->setVisible(administrador_);
  RefreshWindow();
  return WindowResult::Ok;
}

void ExaminarUsuarios::RefreshWindow() {
  // The base refresh goes first so that the disabling below has the last word on both buttons.
  BrowseWindow::RefreshWindow();
  if (!administrador_) {
    insertButton()->setEnabled(false);
    deleteButton()->setEnabled(false);
  }
}

int ExaminarUsuarios::RunUpdateProcedure(int request) {
  // Only the administrator adds or deletes users, whatever asked for it.
  if (!administrador_ && (request == RequestInsert || request == RequestDelete)) return ResponseCancelled;
  // Changes and views pass for everybody; FormularioUsuario decides which fields the user may
  // edit.
  return BrowseWindow::RunUpdateProcedure(request);
}

namespace {
// The constructors of these two objects do the registering, and both must carry the same procedure
// name.
const ProcedureRegistration reg(QStringLiteral("ExaminarUsuarios"),
                                WindowFactory([](Thread& t) -> QWidget* { return new ExaminarUsuarios(t); }));
const BrowseFeatures features(QStringLiteral("ExaminarUsuarios"),
                              BrowseSearchEntry{
                                  .filterKey = false, .endMessage = kSearchEndPlain, .emptyText = kSearchNoCriteria});
}  // namespace

}  // namespace talomir
