#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/runtime/Resultado.h"
#include "platform/zip/ZipArchive.h"

namespace talomir {

// The backup of a data folder: every settings file (*.ini) and data file (*.tps)
// into one ZIP archive "Dorvane-yyyymmdd-hhmm.zip" in a folder the user chooses.
struct PedidoRespaldo {
  QString datos;      // the data folder
  QString destino;    // as the user gave it: the archive's respaldo.ini keeps it so
  QString usuario;    // named in the archive's comment
  QDateTime momento;  // names the archive; its day and time are the backup's
};

// When !ok, `codigo` is the zip message's code (MensajeErrorZip) and `mensaje`
// that message with `detail` on its second line.
struct ResultadoRespaldo : Resultado {
  zip::Code codigo = zip::Code::Ok;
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
ResultadoRespaldo GeneraRespaldo(const PedidoRespaldo& pedido, const ProgresoRespaldo& progreso = {});
// Removes the work files of backups of stopped programs: copy folders in the
// system's temporary folder and hidden partial archives in `destino`. Returns how many.
int LimpiaRestosRespaldo(const QString& destino = {});
// True when the destination is the data folder `datos` or lies inside it (links followed).
bool DestinoDentroDeDatos(const QString& destino, const QString& datos);
// Tests: the free room of a folder (bytes) as the backup sees it; empty restores it.
void setLugarLibreParaPruebas(std::function<long long(const QString& folder)> lugar);

}  // namespace talomir
