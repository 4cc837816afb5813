/*
 * Window class for browsing Marcas; its constructor does the whole set-up.
 */
#pragma once
#include "catalogue/Clasificaciones.h"

namespace talomir {

class ExaminarMarcas : public ClasificacionBrowse {
  Q_OBJECT

 public:
  explicit ExaminarMarcas(Thread& thread);
};

}  // namespace talomir
