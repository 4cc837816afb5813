/*
 * Declares the Rubros form, a ClasificacionForm whose constructor adds its controls.
 */
#pragma once
#include "catalogue/Clasificaciones.h"

namespace talomir {

class FormularioRubros : public ClasificacionForm {
  Q_OBJECT

 public:
  explicit FormularioRubros(Thread& thread);
};

}  // namespace talomir
