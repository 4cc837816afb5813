/*
 * Declares a ClasificacionForm subclass that is built from a Thread alone.
 */
#pragma once
#include "catalogue/Clasificaciones.h"

namespace talomir {

class FormularioPresentaciones : public ClasificacionForm {
  Q_OBJECT

 public:
  explicit FormularioPresentaciones(Thread& thread);
};

}  // namespace talomir
