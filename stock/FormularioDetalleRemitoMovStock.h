#pragma once
#include "ui/UpdateForm.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace talomir {

class CodeLookup;

// Update form of one delivery-note line. OK stores the line together with exactly
// one stock movement mirroring it (StockPosting, one transaction); a delete removes
// both; whenever the form closes the stock of the line's article is recomputed.
// The caller leaves the note, stored in its file, in the thread's RemitosMovStock
// buffer.
class FormularioDetalleRemitoMovStock : public UpdateForm {
  Q_OBJECT

 public:
  explicit FormularioDetalleRemitoMovStock(Thread& thread, QWidget* parent = nullptr);

  WindowResult Setup() override;
  WindowResult Cleanup() override;
  WindowResult PrimeNewRecord() override;
  WindowResult HandleAccepted(QWidget* control) override;
  void RefreshWindow() override;
  WindowResult AcceptControl(QWidget* control) override;
  WindowResult TakeCompleted() override;

 private:
  void elegirArticulo();
  WindowResult aceptar(QWidget* control);
  void leer(const char* table, const char* keyLabel, const char* keyField, long long value, bool clearWhenMissing);

  QLabel* aviso_;
  QLineEdit* remito_;
  QLabel* fecha_;
  QLineEdit* articulo_;
  QPushButton* f2_;
  QLabel* descArticulo_;
  QLineEdit* concepto_;
  QLabel* tipoConcepto_;
  QLabel* descConcepto_;
  QLineEdit* cantidad_;
  QCheckBox* devolucion_;
  QPlainTextEdit* notas_;
  CodeLookup* lookupArticulo_ = nullptr;
  bool completando_ = false;
};

}  // namespace talomir
