/*
 * Declares a form that differs from ClasificacionForm only in its constructor.
 */
#pragma once
#include "catalogue/Clasificaciones.h"

namespace talomir {

class FormularioMarcas : public ClasificacionForm {
  Q_OBJECT

 public:
  explicit FormularioMarcas(Thread& thread);
};

}  // namespace talomir
