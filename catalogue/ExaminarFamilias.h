/*
 * Window class for browsing Familias; its constructor does the whole set-up.
 */
#pragma once
#include "catalogue/Clasificaciones.h"

namespace talomir {

class ExaminarFamilias : public ClasificacionBrowse {
  Q_OBJECT

 public:
  explicit ExaminarFamilias(Thread& thread);
};

}  // namespace talomir
