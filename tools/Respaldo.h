#pragma once
#include <QString>

#include "tools/ToolWindow.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace talomir {

class Thread;

// The backup of the data folder: every settings file (*.ini) and data file (*.tps)
// into one ZIP archive "Dorvane-yyyymmdd-hhmm.zip" in a folder the user chooses;
// "respaldo.ini" of the data folder keeps the destination and the date and time of
// the last good backup. Registered as "Respaldo".
struct ResultadoRespaldo {
  int code = 0;      // 0 written, else a zip message code (MensajeErrorZip)
  QString archive;   // the archive's path
  QString detail;    // what failed, for the message's second line
};
// Checks the destination, takes a consistent copy of each data file, zips the
// copies and the settings files under a temporary name, verifies the archive and
// renames it into place. Nothing is written when the destination is unusable.
ResultadoRespaldo GeneraRespaldo(const QString& destino, const QString& usuario);
// Path of "respaldo.ini" in the data folder.
QString archivoEstadoRespaldo();

// Window objectNames: CAMINOPARARESPALDO, LOOKUPFILE, FECHA, HORA, OKBUTTON, CANCELBUTTON.
class RespaldoWindow : public ToolWindow {
  Q_OBJECT

 public:
  explicit RespaldoWindow(Thread& thread, QWidget* parent = nullptr);
  int Setup() override;
  int HandleAccepted(QWidget* control) override;

 private:
  void GeneraArchivoRespaldo();
  void ElegirCarpeta();

  QLineEdit* destino_;
  QLabel* fecha_;
  QLabel* hora_;
  QPushButton* lookup_;
  QPushButton* ok_;
  QPushButton* cancel_;
};

}  // namespace talomir
