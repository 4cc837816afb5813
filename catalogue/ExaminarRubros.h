/*
 * Window class for browsing Rubros; its constructor does the whole set-up.
 */
#pragma once
#include "catalogue/Clasificaciones.h"

namespace talomir {

class ExaminarRubros : public OrdenListaBrowse {
  Q_OBJECT

 public:
  explicit ExaminarRubros(Thread& thread);
};

}  // namespace talomir
