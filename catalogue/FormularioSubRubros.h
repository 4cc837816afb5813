/*
 * Declares the SubRubros form, a ClasificacionForm filled in its constructor.
 */
#pragma once
#include "catalogue/Clasificaciones.h"

namespace talomir {

class FormularioSubRubros : public ClasificacionForm {
  Q_OBJECT

 public:
  explicit FormularioSubRubros(Thread& thread);
};

}  // namespace talomir
