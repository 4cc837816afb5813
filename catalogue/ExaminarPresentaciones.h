/*
 * Window class for browsing Presentaciones; its constructor does the whole set-up.
 */
#pragma once
#include "catalogue/Clasificaciones.h"

namespace talomir {

class ExaminarPresentaciones : public ClasificacionBrowse {
  Q_OBJECT

 public:
  explicit ExaminarPresentaciones(Thread& thread);
};

}  // namespace talomir
