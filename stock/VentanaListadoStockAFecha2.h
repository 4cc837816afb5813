#pragma once
#include <array>
#include <memory>

#include "stock/OpcionesListado.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace talomir {

struct OpcionesStockAFecha;
class StockAFecha;

// "Listado de Stock a Fecha": the date, the family, rubro and sub-rubro (or all),
// only the articles whose stock is kept, the valuation and the kind of listing;
// "&Imprimir" runs it and the window stays open for another.
class VentanaListadoStockAFecha2 : public VentanaOpcionesListado {
  Q_OBJECT

 public:
  explicit VentanaListadoStockAFecha2(Thread& thread, QWidget* parent = nullptr);
  ~VentanaListadoStockAFecha2() override;
  WindowResult Setup() override;
  WindowResult HandleAccepted(QWidget* control) override;
  void RefreshWindow() override;
  OpcionesStockAFecha opciones() const;

 private:
  QLineEdit* fecha_;
  QPushButton* calendario_;
  std::array<QCheckBox*, 3> todos_{};
  std::array<std::unique_ptr<EntradaCodigo>, 3> codigos_;
  QCheckBox* soloStock_;
  QComboBox* valorizacion_;
  QButtonGroup* tipo_;
  std::unique_ptr<StockAFecha> stock_;  // its files stay open between listings
};

}  // namespace talomir
