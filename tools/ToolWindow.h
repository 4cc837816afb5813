#pragma once
#include "platform/windows/WindowController.h"

namespace talomir {

// A window procedure without tables of its own (backup, maintenance, history,
// support mail): its objectName is the procedure name the error reporter shows
// while it runs, pushed at set-up and popped at clean-up.
class ToolWindow : public WindowController {
  Q_OBJECT

 public:
  using WindowController::WindowController;
  WindowResult Setup() override;
  WindowResult Cleanup() override;

 private:
  bool named_ = false;
};

}  // namespace talomir
