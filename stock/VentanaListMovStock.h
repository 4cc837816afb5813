#pragma once
#include <memory>

#include "stock/OpcionesListado.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace talomir {

// "Listado de Movimientos de Stock en Periodo": the article, all concepts or one,
// and the period; "&Imprimir" runs the listing and the window stays open.
class VentanaListMovStock : public VentanaOpcionesListado {
  Q_OBJECT

 public:
  explicit VentanaListMovStock(Thread& thread, QWidget* parent = nullptr);
  ~VentanaListMovStock() override;
  WindowResult HandleAccepted(QWidget* control) override;
  void RefreshWindow() override;

 private:
  std::unique_ptr<EntradaCodigo> articulo_, concepto_;
  QCheckBox* todos_;
  QLineEdit *inicio_, *final_;
  QPushButton *calInicio_, *calFinal_;
};

}  // namespace talomir
