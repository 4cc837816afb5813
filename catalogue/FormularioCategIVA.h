#pragma once
#include "catalogue/Clasificaciones.h"

namespace talomir {

// A VAT category. A new one is an article VAT rate (SoloArticulos := 1). Both
// rates accept 0: exempt and single-rate categories hold 0 there.
class FormularioCategIVA : public ClasificacionForm {
  Q_OBJECT

 public:
  explicit FormularioCategIVA(Thread& thread);
  WindowResult PrimeNewRecord() override;
};

}  // namespace talomir
