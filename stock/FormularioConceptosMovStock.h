#pragma once
#include "ui/UpdateForm.h"

class QSpinBox;

namespace talomir {

// Update form of one movement concept. Concepts made here are entries ("E") of
// the adjustments kind ("A"); only a level-9 user changes the access level.
class FormularioConceptosMovStock : public UpdateForm {
  Q_OBJECT

 public:
  explicit FormularioConceptosMovStock(Thread& thread, QWidget* parent = nullptr);

  WindowResult Setup() override;
  WindowResult PrimeNewRecord() override;
  WindowResult AcceptControl(QWidget* control) override;

 private:
  QSpinBox* nivel_;
  long long nivelOriginal_ = 0;
};

}  // namespace talomir
