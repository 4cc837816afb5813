/*
 * Window class for browsing SubRubros; its constructor does the whole set-up.
 */
#pragma once
#include "catalogue/Clasificaciones.h"

namespace talomir {

class ExaminarSubRubros : public OrdenListaBrowse {
  Q_OBJECT

 public:
  explicit ExaminarSubRubros(Thread& thread);
};

}  // namespace talomir
