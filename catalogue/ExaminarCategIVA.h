#pragma once
#include "catalogue/Clasificaciones.h"

namespace talomir {

// The VAT categories: customer tax categories and article VAT rates, the rates
// ("A" ticked) in one colour, the customer categories in another.
class ExaminarCategIVA : public ClasificacionBrowse {
  Q_OBJECT

 public:
  explicit ExaminarCategIVA(Thread& thread);

  // Text colours (BGR) of the description.
  static constexpr long ColourCliente = 0x404080;
  static constexpr long ColourArticulo = 0x804000;
};

}  // namespace talomir
