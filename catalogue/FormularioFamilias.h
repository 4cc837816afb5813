/*
 * Declares a form that differs from ClasificacionForm only in its constructor.
 */
#pragma once
#include "catalogue/Clasificaciones.h"

namespace talomir {

class FormularioFamilias : public ClasificacionForm {
  Q_OBJECT

 public:
  explicit FormularioFamilias(Thread& thread);
};

}  // namespace talomir
