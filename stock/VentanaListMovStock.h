#pragma once
#include <memory>

#include "platform/windows/WindowController.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace talomir {

class EntradaCodigo;
class Thread;

// "Listado de Movimientos de Stock en Periodo": the article, all concepts or one,
// and the period; "&Imprimir" runs the listing and the window stays open.
class VentanaListMovStock : public WindowController {
  Q_OBJECT

 public:
  explicit VentanaListMovStock(Thread& thread, QWidget* parent = nullptr);
  ~VentanaListMovStock() override;
  int Setup() override;
  int Cleanup() override;
  int HandleAccepted(QWidget* control) override;
  void RefreshWindow() override;

 private:
  Thread* thread_;
  std::unique_ptr<EntradaCodigo> articulo_, concepto_;
  QCheckBox* todos_;
  QLineEdit *inicio_, *final_;
  QPushButton *calInicio_, *calFinal_, *imprimir_, *cancelar_;
};

}  // namespace talomir
