#pragma once
#include <memory>

#include "ui/UpdateForm.h"

class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

namespace talomir {

// The update form of Usuarios, "Actualizando un registro de Usuarios".
// Name, login and password are editable on the logged user's own row or at level
// 9; the access level at level 9 only; only level 9 adds or deletes users. The
// levels are read at set-up and the same rules hold when the record is written.
// The password entry starts blank and never shows what is stored: left blank, the
// stored password stays; typed (20 characters at most), it replaces it and the
// Usuarios manager stores its hash. Registered as "FormularioUsuario".
class FormularioUsuario : public UpdateForm {
  Q_OBJECT

 public:
  explicit FormularioUsuario(Thread& thread, QWidget* parent = nullptr);
  ~FormularioUsuario() override;

  WindowResult Setup() override;
  WindowResult PrepareRequest() override;
  WindowResult AcceptControl(QWidget* control) override;
  WindowResult TakeCompleted() override;
  WindowResult TakeCancel() override;

 private:
  bool allowed(int request) const;
  void keepAsOpened(QWidget* control, const char16_t* field);

  QLineEdit* codigo_;
  QLineEdit* nombre_;
  QLineEdit* login_;
  QLineEdit* password_;
  QSpinBox* nivel_;
  QPlainTextEdit* notas_;
  bool administrador_ = false;  // level 9 at set-up
  bool propio_ = false;         // the logged user's own row
  std::unique_ptr<Record> opened_;  // the row as the form opened it
};

}  // namespace talomir
