#pragma once
#include <array>
#include <memory>

#include "platform/windows/WindowController.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace talomir {

class EntradaCodigo;
class Thread;
struct OpcionesStockAFecha;

// "Listado de Stock a Fecha": the date, the family, rubro and sub-rubro (or all),
// only the articles whose stock is kept, the valuation and the kind of listing;
// "&Imprimir" runs it and the window stays open for another.
class VentanaListadoStockAFecha2 : public WindowController {
  Q_OBJECT

 public:
  explicit VentanaListadoStockAFecha2(Thread& thread, QWidget* parent = nullptr);
  ~VentanaListadoStockAFecha2() override;
  int Setup() override;
  int Cleanup() override;
  int HandleAccepted(QWidget* control) override;
  void RefreshWindow() override;
  OpcionesStockAFecha opciones() const;

 private:
  Thread* thread_;
  QLineEdit* fecha_;
  QPushButton *calendario_, *imprimir_, *cancelar_;
  std::array<QCheckBox*, 3> todos_{};
  std::array<std::unique_ptr<EntradaCodigo>, 3> codigos_;
  QCheckBox* soloStock_;
  QComboBox* valorizacion_;
  QButtonGroup* tipo_;
};

}  // namespace talomir
