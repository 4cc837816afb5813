#pragma once
#include "ui/BrowseWindow.h"

class QLineEdit;
class QTabWidget;

namespace talomir {

// The users browse "Examinando el archivo de Usuarios", by name, with its update
// form FormularioUsuario. Below level 9 (read at set-up) "&Agregar" and "&Borrar"
// are hidden and the browse neither adds nor deletes users from any button, key,
// toolbar or popup item. Registered as "ExaminarUsuarios".
class ExaminarUsuarios : public BrowseWindow {
  Q_OBJECT

 public:
  explicit ExaminarUsuarios(Thread& thread, QWidget* parent = nullptr);

  WindowResult Setup() override;
  void RefreshWindow() override;
  int RunUpdateProcedure(int request) override;

  QLineEdit* locator() const { return locator_; }

 protected:

 private:
  QTabWidget* tabs_;
  QLineEdit* locator_;
  bool administrador_ = false;  // the level was 9 at set-up
};

}  // namespace talomir
