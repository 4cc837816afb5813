/*
 * Pushes the window's objectName on the error reporter before the base set-up and pops it before
 * the base clean-up; named_ keeps the two balanced when either is repeated.
 */
#include "tools/ToolWindow.h"

#include "data/Globals.h"
#include "platform/tables/ErrorReporter.h"

namespace talomir {

WindowResult ToolWindow::Setup() {
  if (ErrorReporter* e = Globals::instance().errors; e && !named_) {
    e->SetProcedureName(objectName());
    named_ = true;
  }
  return WindowController::Setup();
}

WindowResult ToolWindow::Cleanup() {
  if (ErrorReporter* e = Globals::instance().errors; e && named_) {
    e->RemoveProcedureName();
    named_ = false;
  }
  return WindowController::Cleanup();
}

}  // namespace talomir
