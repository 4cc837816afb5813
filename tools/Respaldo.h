#pragma once
#include "tools/ToolWindow.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace talomir {

class Thread;

// The window of the backup of the data folder (rules/tools/Respaldo): the
// destination, the last good backup as respaldo.ini tells it, OK to make one.
// Registered as "Respaldo".
// Window objectNames: CAMINOPARARESPALDO, LOOKUPFILE, FECHA, HORA, OKBUTTON, CANCELBUTTON,
// PROGRESO (the bar shown while a backup runs).
class RespaldoWindow : public ToolWindow {
  Q_OBJECT

 public:
  explicit RespaldoWindow(Thread& thread, QWidget* parent = nullptr);
  WindowResult Setup() override;
  WindowResult HandleAccepted(QWidget* control) override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void GeneraArchivoRespaldo();
  void ElegirCarpeta();

  QLineEdit* destino_;
  QLabel* fecha_;
  QLabel* hora_;
  QPushButton* lookup_;
  QPushButton* ok_;
  QPushButton* cancel_;
  QProgressBar* progreso_;
  bool ocupado_ = false;
};

}  // namespace talomir
