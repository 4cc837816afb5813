#pragma once
#include "catalogue/Clasificaciones.h"

class QLabel;
class QLineEdit;

namespace talomir {

// The update form of one Precios row. A changed price keeps the old one as the
// previous price with today's date; a row of price list 1 (the articles' own
// prices) also writes ART:PrecioVenta, in the same transaction as the row.
class FormularioPreciosArticulosListas : public ClasificacionForm {
  Q_OBJECT

 public:
  explicit FormularioPreciosArticulosListas(Thread& thread);

  WindowResult Setup() override;
  WindowResult Cleanup() override;
  void RefreshWindow() override;
  WindowResult HandleAccepted(QWidget* control) override;
  WindowResult TakeCompleted() override;
  TableResult WriteRecord() override;

  QLabel* margen() const { return margen_; }

 private:
  void muestraFechaYAnterior();

  QLabel *artCodigo_ = nullptr, *artDesc_ = nullptr, *lista_ = nullptr, *fecha_ = nullptr, *margen_ = nullptr;
  QLineEdit *precio_ = nullptr, *anterior_ = nullptr;
  Decimal guardado_;
  bool opened_ = false;
};

}  // namespace talomir
