#pragma once
#include "catalogue/Clasificaciones.h"

class QLineEdit;

namespace talomir {

// One row of the quick price editor: cost, margin and sale price of one article,
// the figure not typed recomputed from the others by the mode of the editor that
// opens it (`modo`): "C" cost and margin give the price, "V" and "U" the price and
// cost give the margin. Only changes (and views) are accepted.
class FormularioActualizacionRapidaPrecios : public ClasificacionForm {
  Q_OBJECT

 public:
  FormularioActualizacionRapidaPrecios(Thread& thread, const QString& modo);

  WindowResult Setup() override;
  WindowResult AcceptControl(QWidget* control) override;
  WindowResult TakeCancel() override;

 private:
  QLineEdit *codigo_ = nullptr, *descripcion_ = nullptr, *costo_ = nullptr, *alicuota_ = nullptr,
            *margen_ = nullptr, *precio_ = nullptr;
  QString modo_;
};

}  // namespace talomir
