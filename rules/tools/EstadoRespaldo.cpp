/*
 * Stores the state of the last backup as text under one ini section; reader and writer share the
 * key constants, and FaltaRespaldo judges the day read back.
 */
#include "rules/tools/EstadoRespaldo.h"

#include <QDir>

#include "platform/settings/IniFile.h"

namespace talomir {

namespace {
const QString kSeccion = QStringLiteral("Respaldo");
const QString kDestino = QStringLiteral("Destino");
const QString kDia = QStringLiteral("Dia");
const QString kHora = QStringLiteral("Hora");
}  // namespace

QString archivoEstadoRespaldo(const QString& datos) { return QDir(datos).filePath(QStringLiteral("respaldo.ini")); }

EstadoRespaldo LeeEstadoRespaldo(const QString& archivo) {
  EstadoRespaldo e;
  e.destino = getIni(kSeccion, kDestino, {}, archivo);
  // Text that is not a whole number becomes 0, which FaltaRespaldo takes as no backup.
  e.dia = getIni(kSeccion, kDia, QStringLiteral("0"), archivo).trimmed().toLongLong();
  e.hora = getIni(kSeccion, kHora, QStringLiteral("0"), archivo).trimmed().toLongLong();
  return e;
}

bool AnotaEstadoRespaldo(const QString& archivo, const EstadoRespaldo& estado) {
  IniFile f(archivo);
  // The first key that fails ends the chain, so the later ones are not tried.
  return f.setValue(kSeccion, kDestino, estado.destino) && f.setValue(kSeccion, kDia, QString::number(estado.dia)) &&
         f.setValue(kSeccion, kHora, QString::number(estado.hora));
}

// With hoy 1000, dia 999 gives false and 998 true; a dia after hoy gives a negative difference, so
// false.
bool FaltaRespaldo(const EstadoRespaldo& estado, long long hoy) { return estado.dia == 0 || hoy - estado.dia > 1; }

}  // namespace talomir
