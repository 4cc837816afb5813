/*
 * Supplies fixed Spanish texts for months, runtime errors and message-box buttons. Each table is a
 * function-local static, built at the first call and kept from then on, so callers may hold the
 * returned list references while the program runs. Position carries the meaning in the lists,
 * while error texts are found by code.
 */
#include "platform/runtime/Locale.h"

#include <QHash>

namespace talomir {

const QStringList& monthNames() {
  // One literal split at its commas, so no entry may hold a comma, and the order must stay January
  // to December for monthName to index it.
  static const QStringList names = QStringLiteral(
      "Enero,Febrero,Marzo,Abril,Mayo,Junio,Julio,Agosto,Septiembre,Octubre,Noviembre,Diciembre")
                                       .split(u',');
  return names;
}

const QStringList& monthAbbreviations() {
  static const QStringList names =
      QStringLiteral("Ene,Feb,Mar,Abr,May,Jun,Jul,Ago,Sep,Oct,Nov,Dic").split(u',');
  return names;
}

QString monthName(int month) {
  // The list counts from 0: month 3 reads index 2, "Marzo". The range test comes first because
  // at() must not get an index outside the list.
  return month >= 1 && month <= 12 ? monthNames().at(month - 1) : QString();
}

QString monthAbbreviation(int month) {
  return month >= 1 && month <= 12 ? monthAbbreviations().at(month - 1) : QString();
}

QString runtimeErrorText(int code) {
  // The codes have gaps, so a hash holds them instead of a list.
  static const QHash<int, QString> texts = {
      {2, QStringLiteral("No se encontró el archivo")},
      {3, QStringLiteral("No se encontró el camino")},
      {4, QStringLiteral("Demasiados archivos abiertos")},
      {5, QStringLiteral("Acceso denegado")},
      {7, QStringLiteral("Corrupción de la Memoria")},
      {8, QStringLiteral("Insuficiente Memoria")},
      {30, QStringLiteral("No se encuentra la entrada")},
      {32, QStringLiteral("El archivo aún esta retenido")},
      {33, QStringLiteral("Registro no disponible")},
      {35, QStringLiteral("Registro no encontrado")},
      {36, QStringLiteral("Archivo de datos no válido")},
      {37, QStringLiteral("El archivo no esta abierto")},
      {38, QStringLiteral("Archivo de índice no válido")},
      {40, QStringLiteral("Crea índice duplicado")},
      {43, QStringLiteral("El registro aún esta retenido")},
      {45, QStringLiteral("Nombre de archivo no válido")},
      {46, QStringLiteral("El archivo índice tiene que ser reconstruido")},
      {47, QStringLiteral("Declaración del registro no válida")},
      {48, QStringLiteral("No se puede guardar la transacción")},
      {52, QStringLiteral("El archivo ya se encuentra abierto")},
      {53, QStringLiteral("Archivo no valido para Ostrel")},
      {54, QStringLiteral("No tiene el atributo de creación")},
      {56, QStringLiteral("Ya hay una transacción en progreso")},
      {57, QStringLiteral("Archivo Memo no valido")},
      {63, QStringLiteral("Acceso exclusivo denegado")},
      {64, QStringLiteral("Violación al compartir")},
      {65, QStringLiteral("No se puede deshacer la transacción")},
      {73, QStringLiteral("Archivo Memo perdido")},
      {75, QStringLiteral("Descripción del tipo de campo no válida")},
      {76, QStringLiteral("Cadena del Índice no válida")},
      {77, QStringLiteral("Imposible acceder al Indice")},
      {78, QStringLiteral("Cantidad de parámetros no válida")},
      {79, QStringLiteral("Tipo de dato no soportado por el archivo")},
      {80, QStringLiteral("Función no soportada por el Driver")},
      {81, QStringLiteral("Error desconocido")},
      {88, QStringLiteral("Longitud del índice no válida")},
      {89, QStringLiteral("El registro fue cambiado por otra estación")},
      {90, QStringLiteral("Error del Driver")},
      {800, QStringLiteral("La expresión no es sintácticamente correcta")},
      {801, QStringLiteral("No se encontró la variable")},
  };
  auto it = texts.constFind(code);
  if (it != texts.constEnd()) return *it;
  // Code 6 has no entry and gives "Error desconocido (6)"; code 81 has its own entry with the same
  // words but no number.
  return QStringLiteral("Error desconocido (%1)").arg(code);
}

const QStringList& startupButtonCaptions() {
  // Entry i belongs to bit 1 << i of the Button constants in Message.h: "Cancelar" is entry 6, bit
  // 64. The '&' marks the keyboard shortcut letter.
  static const QStringList captions =
      QStringLiteral("Continuar,&Si,&No,&Abortar,&Reintentar,&Ignorar,Cancelar,&Ayuda").split(u',');
  return captions;
}

const QStringList& buttonCaptions() {
  // Only the first entry differs from startupButtonCaptions; the order must match, since positions
  // stand for the same bits.
  static const QStringList captions =
      QStringLiteral("Aceptar,&Si,&No,&Abortar,&Reintentar,&Ignorar,Cancelar,&Ayuda").split(u',');
  return captions;
}

}  // namespace talomir
