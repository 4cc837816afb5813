#pragma once
#include <QString>

namespace talomir {

// "respaldo.ini" of a data folder: the destination and the day and time of the
// last good backup, section [Respaldo]. Read and written only here.
struct EstadoRespaldo {
  QString destino;    // "Destino"
  long long dia = 0;  // "Dia": standard date, 0 when none was made
  long long hora = 0; // "Hora": standard time
};

// Path of "respaldo.ini" in the data folder `datos`.
QString archivoEstadoRespaldo(const QString& datos);
// What a respaldo.ini holds (blank and zeros for what it lacks or cannot be read).
EstadoRespaldo LeeEstadoRespaldo(const QString& archivo);
// Writes all three keys into `archivo`; false when the file would not take them all.
[[nodiscard]] bool AnotaEstadoRespaldo(const QString& archivo, const EstadoRespaldo& estado);
// The last good backup is older than yesterday (or there is none): with the
// automatic control on, the program asks for one at start.
bool FaltaRespaldo(const EstadoRespaldo& estado, long long hoy);

}  // namespace talomir
