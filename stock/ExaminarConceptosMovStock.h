#pragma once
#include "ui/BrowseWindow.h"

class QLineEdit;

namespace talomir {

// Browse of the movement concepts; also the concept lookup of the delivery notes
// (select mode, the chosen concept left in the ConceptosMovStock buffer).
class ExaminarConceptosMovStock : public BrowseWindow {
  Q_OBJECT

 public:
  explicit ExaminarConceptosMovStock(Thread& thread, QWidget* parent = nullptr);
  QLineEdit* locator() const { return locator_; }

 private:
  QLineEdit* locator_;
};

}  // namespace talomir
