#include "platform/tables/ErrorReporter.h"

#include <cstdlib>

#include "platform/runtime/Message.h"

namespace talomir {

ErrorReporter::ErrorReporter() {
  struct E {
    int id, level;
    const char* title;
    const char* text;
  };
  static const E table[] = {
      {1, 5, "Error de Retribución", "Error: (%ErrorText) al intentar acceder al registro de tabla %File .  Regresando a ventana previa."},
      {2, 5, "Acceso Denegado", "No pudo obtener acceso de escritura en Tabla %File"},
      {4, 5, "Error en Agregar", "Un error fue experimentado durante la creación del registro. Error: %ErrorText."},
      {6, 5, "Error de Acceso", "El Archivo %File no puede ser cerrado.  Error: %ErrorText."},
      {7, 5, "Registro no fue Actualizado", "El registro puede haber sido fue modificado por otra estación."},
      {8, 5, "Registro no Actualizado",
       "Este registro fue modificado por otra estación. Los cambios serán mostrados ahora. Use el botón Ditto or Ctrl+' para restaurar sus cambios."},
      {9, 5, "Error al traer el Regisro",
       "Este registro fue modificado por otra estación. Los cambios serán mostrados ahora.|Error: (%ErrorText) "},
      {11, 1, "Confirmar Borrado", "¿ Está seguro que desea eliminar el registro seleccionado?"},
      {12, 3, "Error en creación de Tabla", "Error: (%ErrorText) creando %File."},
      {13, 5, "Registro no fue Borrado", "Un error (%ErrorText) fue experimentado al borrar del Archivo %File ."},
      {15, 5, "Error Clave Duplicada", "Agregar este registro crea una clave duplicada para la clave: %Message"},
      {16, 5, "Error en Contenido de campo", "El valor de %Field debe existir en tabla %Message."},
      {17, 5, "Error en Valor", "El valor del campo %Field debe estar en esta lista : %Message."},
      {18, 5, "Error de Rango", "El valor de %Field debe ser entre %Message."},
      {19, 5, "Error en Rango", "El valor de %Field debe ser menor que %Message."},
      {20, 5, "Error de Rango", "El valor de %Field debe ser mayor que %Message."},
      {21, 5, "Error Carga Archivo", "Archivo %File no pudo cargarse.  Error: %ErrorText."},
      {24, 5, "Transacción Cancelada", "Error: (%ErrorText) al intentar enmarcar una transacción sobre tabla %File."},
      {26, 3, "Error de Acceso", "Archivo (%File) no pudo ser abierto.  Error: %ErrorText."},
      {28, 5, "Registro no fue Actualizado", "Un error (%ErrorText) fue experimentado al realizar cambioses to the %File file."},
      {29, 3, "Clave no fue reconstruida", "Error: (%ErrorText) reparando clave para tabla: %File."},
      {30, 5, "Clave Inválida", "%File : Clave inválida. Clave debe ser reconstruida."},
      {31, 5, "Registro NO leido", "Un registro bloqueado por otra terminal fue encontrado al leer de tabla %File ."},
      {35, 1, "Error AutoNumeración",
       "Los intentos para numerar automaticamente han fallado. Error: %ErrorText. ¿ Intentar nuevamente?"},
      {36, 1, "Error en Borrar Registro", "Un error fue experimentado al borrar el registro. ¿Desea intentar borrar nuevamente?"},
      {37, 1, "Error al Actualizar", "Un error se ha producido al grabar el registro. ¿Desea intentar grabarlo nuevamente?"},
      {43, 5, "Error al Abrir Vista",
       "Error: (%ErrorText) al intentar abrir la vista (VIEW) actual. Filtros y Rangos serán ignorados."},
  };
  for (const E& e : table)
    addMessage(e.id, e.level, QString::fromUtf8(e.title), QString::fromUtf8(e.text));
}

ErrorReporter& ErrorReporter::shared() {
  static ErrorReporter r;
  return r;
}

void ErrorReporter::addMessage(int id, int level, const QString& title, const QString& text) {
  entries_.insert(id, Entry{id, level, title, text});
}

const ErrorReporter::Entry* ErrorReporter::entry(int id) const {
  auto it = entries_.constFind(id);
  return it == entries_.cend() ? nullptr : &*it;
}

QString ErrorReporter::format(int id) const {
  const Entry* e = entry(id);
  if (!e) return {};
  QString t = e->text;
  t.replace(QLatin1String("%File"), file_);
  t.replace(QLatin1String("%Message"), message_);
  t.replace(QLatin1String("%Field"), field_);
  t.replace(QLatin1String("%ErrorText"), errorText_);
  return t;
}

void ErrorReporter::setFatalHandler(FatalHandler handler) { fatal_ = std::move(handler); }

int ErrorReporter::throwMessage(int id) {
  const Entry* e = entry(id);
  Entry unknown{id, Notify, QString(), QStringLiteral("Error %1").arg(id)};
  if (!e) e = &unknown;
  QString text = e == &unknown ? unknown.text : format(id);
  lastId_ = id;
  switch (e->level) {
    case Question: {
      lastText_ = text;
      long answer = Message(text, e->title, Icon::Question, Button::Yes | Button::No, Button::Yes);
      return answer == Button::Yes ? Benign : Cancel;
    }
    case 2:
    case Fatal: {
      text += QStringLiteral("  Press OK to end this application");
      lastText_ = text;
      Message(text, e->title, Icon::Hand, Button::Ok);
      if (fatal_) fatal_(id, text);
      else std::exit(3);
      return Fatal;
    }
    default:
      lastText_ = text;
      Message(text, e->title, Icon::Exclamation, Button::Ok);
      return e->level == Benign ? Benign : Notify;
  }
}

QString ErrorReporter::errorText(int code) {
  static const QHash<int, const char*> texts = {
      {2, "No se encontró el archivo"},
      {3, "No se encontró el camino"},
      {4, "Demasiados archivos abiertos"},
      {5, "Acceso denegado"},
      {7, "Corrupción de la Memoria"},
      {8, "Insuficiente Memoria"},
      {30, "No se encuentra la entrada"},
      {32, "El archivo aún esta retenido"},
      {33, "Registro no disponible"},
      {35, "Registro no encontrado"},
      {36, "Archivo de datos no válido"},
      {37, "El archivo no esta abierto"},
      {38, "Archivo de índice no válido"},
      {40, "Crea índice duplicado"},
      {43, "El registro aún esta retenido"},
      {45, "Nombre de archivo no válido"},
      {46, "El archivo índice tiene que ser reconstruido"},
      {47, "Declaración del registro no válida"},
      {48, "No se puede guardar la transacción"},
      {52, "El archivo ya se encuentra abierto"},
      {53, "Archivo no valido para Ostrel"},
      {54, "No tiene el atributo de creación"},
      {56, "Ya hay una transacción en progreso"},
      {57, "Archivo Memo no valido"},
      {63, "Acceso exclusivo denegado"},
      {64, "Violación al compartir"},
      {65, "No se puede deshacer la transacción"},
      {73, "Archivo Memo perdido"},
      {75, "Descripción del tipo de campo no válida"},
      {76, "Cadena del Índice no válida"},
      {77, "Imposible acceder al Indice"},
      {78, "Cantidad de parámetros no válida"},
      {79, "Tipo de dato no soportado por el archivo"},
      {80, "Función no soportada por el Driver"},
      {81, "Error desconocido"},
      {88, "Longitud del índice no válida"},
      {89, "El registro fue cambiado por otra estación"},
      {90, "Error del Driver"},
      {800, "La expresión no es sintácticamente correcta"},
      {801, "No se encontró la variable"},
  };
  auto it = texts.constFind(code);
  return it == texts.cend() ? QString() : QString::fromUtf8(*it);
}

}  // namespace talomir
