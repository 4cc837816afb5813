#pragma once
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/runtime/Resultado.h"
#include "tools/ToolWindow.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace talomir {

class Thread;

// The backup of the data folder: every settings file (*.ini) and data file (*.tps)
// into one ZIP archive "Dorvane-yyyymmdd-hhmm.zip" in a folder the user chooses;
// "respaldo.ini" of the data folder keeps the destination and the date and time of
// the last good backup. Registered as "Respaldo".
// When !ok, `codigo` is the zip message's code (MensajeErrorZip) and `mensaje`
// that message with `detail` on its second line.
struct ResultadoRespaldo : Resultado {
  QString archive;     // the archive's path
  QString detail;      // what failed
  QStringList crudos;  // data files SQLite could not read, copied as they lie: "name: reason"
  QStringList danados; // every damaged data file, those of `crudos` included: "name: reason"
  long long dia = 0;   // day and time of this backup (the archive's respaldo.ini holds them)
  long long hora = 0;
  // The archive was written and every data file in it is sound: the backup counts.
  bool bueno() const { return ok && danados.isEmpty(); }
};
// Bytes done and bytes in all (copy and compression), from the thread that works.
using ProgresoRespaldo = std::function<void(long long done, long long total)>;
// Checks the destination and the room for the copies, removes what a stopped
// backup left, copies every data file as of one moment (a file SQLite cannot read
// as its bytes), checks every copy, zips the copies and the settings files under a
// temporary name, verifies the archive and renames it into place. The archive's
// respaldo.ini holds this backup's "Destino", "Dia" and "Hora", unless a file was
// damaged: then it is the folder's own, as it lies. Nothing is written when the
// destination is unusable. Writes nothing into the folder's respaldo.ini. May run
// on a worker thread.
ResultadoRespaldo GeneraRespaldo(const QString& destino, const QString& usuario, const ProgresoRespaldo& progreso = {});
// Removes the work files of backups of stopped programs: copy folders in the
// system's temporary folder and hidden partial archives in `destino`. Returns how many.
int LimpiaRestosRespaldo(const QString& destino = {});
// True when the destination is the data folder or lies inside it (links followed).
bool DestinoDentroDeDatos(const QString& destino);
// Tests: the free room of a folder (bytes) as the backup sees it; empty restores it.
void setLugarLibreParaPruebas(std::function<long long(const QString& folder)> lugar);
// Path of "respaldo.ini" in the data folder.
QString archivoEstadoRespaldo();

// Window objectNames: CAMINOPARARESPALDO, LOOKUPFILE, FECHA, HORA, OKBUTTON, CANCELBUTTON,
// PROGRESO (the bar shown while a backup runs).
class RespaldoWindow : public ToolWindow {
  Q_OBJECT

 public:
  explicit RespaldoWindow(Thread& thread, QWidget* parent = nullptr);
  int Setup() override;
  int HandleAccepted(QWidget* control) override;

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
