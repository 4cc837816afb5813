#pragma once
#include "catalogue/Clasificaciones.h"

namespace talomir {

// Select-only browse over the second view Copia_ListasPrecios: the price-list
// form chooses a list's base list with it; the choice is left in C_LIS.
class ExaminarCopiaListasPrecios : public ClasificacionBrowse {
  Q_OBJECT

 public:
  explicit ExaminarCopiaListasPrecios(Thread& thread, QWidget* parent = nullptr);
};

}  // namespace talomir
