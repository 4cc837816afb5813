#pragma once
#include "ui/BrowseWindow.h"

class QLineEdit;

namespace talomir {

// Browse of the stock-movement delivery notes, the entry point of the stock road.
// Its buttons run FormularioRemitoMovStock on the browse's Thread. A note is
// deleted only by a level-9 user and only while it has no lines.
class ExaminarRemitosMovStock : public BrowseWindow {
  Q_OBJECT

 public:
  explicit ExaminarRemitosMovStock(Thread& thread, QWidget* parent = nullptr);
  QLineEdit* locator() const { return locator_; }

  int RunUpdateProcedure(int request) override;
  void RefreshWindow() override;

  // Whether the highlighted note may be changed / deleted by the logged user.
  bool puedeModificar() const;
  bool puedeBorrar() const;

 private:
  QLineEdit* locator_;
};

}  // namespace talomir
