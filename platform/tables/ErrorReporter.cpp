/*
 * Turns message numbers into message boxes and reports back how each one was answered. A number is
 * looked up first in the reporter's own entries, which start from a built-in Spanish set, and then
 * in a set common to the reporters. The file, field, message and error texts held by the reporter
 * are filled in when showMessage runs, so they must be set before it. While a Deferral lives on
 * the thread, plain notices are queued and appear when the outermost one ends; questions and fatal
 * messages still appear at once.
 */
#include "platform/tables/ErrorReporter.h"

#include <memory>
#include <vector>

#include "platform/runtime/Locale.h"
#include "platform/runtime/Message.h"
#include "platform/store/Store.h"

namespace talomir {

// Loads the default texts through addMessage, so a later addMessage with the same id replaces the
// default for this reporter alone.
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
  // The literals hold UTF-8 text such as "¿" and "ó", so they go through fromUtf8; reading them as
  // Latin-1 would split each of those into two characters.
  for (const E& e : table)
    addMessage(e.id, e.level, QString::fromUtf8(e.title), QString::fromUtf8(e.text));
}

namespace {
// A function-local static is built on first use, so messages can be added even while other globals
// are still being initialised.
QHash<int, ErrorReporter::Entry>& commonMessages() {
  static QHash<int, ErrorReporter::Entry> m;
  return m;
}
// Notices kept while a Deferral runs on this OS thread (each Thread object and its
// transactions live on one OS thread).
struct Deferred {
  // Not owned: the reporter must outlive the outermost Deferral on its thread, which calls show on
  // it.
  ErrorReporter* reporter;
  ErrorReporter::Entry entry;
  QString text;
};
// Null means no Deferral is active on this thread, and notices are shown directly.
thread_local std::vector<Deferred>* deferred = nullptr;
}  // namespace

void ErrorReporter::addCommonMessage(int id, int level, const QString& title, const QString& text) {
  commonMessages().insert(id, Entry{id, level, title, text});
}

// Only the first Deferral on a thread creates the queue; nested ones find it in place and leave it
// to the outer one.
ErrorReporter::Deferral::Deferral() : outer_(deferred == nullptr) {
  if (outer_) deferred = new std::vector<Deferred>;
}

ErrorReporter::Deferral::~Deferral() {
  if (!outer_) return;
  std::unique_ptr<std::vector<Deferred>> kept(deferred);
  // Cleared before the loop so that a notice raised while these are being shown is displayed
  // directly, not pushed into the vector being iterated.
  deferred = nullptr;
  for (const Deferred& d : *kept) d.reporter->show(d.entry, d.text);
}

ErrorReporter& ErrorReporter::shared() {
  static ErrorReporter r;
  return r;
}

void ErrorReporter::addMessage(int id, int level, const QString& title, const QString& text) {
  entries_.insert(id, Entry{id, level, title, text});
}

// An own entry hides a common one with the same id. The result is null for an unknown id and
// otherwise points into a hash, so it should not be kept across a later insert.
const ErrorReporter::Entry* ErrorReporter::entry(int id) const {
  auto it = entries_.constFind(id);
  if (it != entries_.cend()) return &*it;
  const auto& common = commonMessages();
  auto c = common.constFind(id);
  return c == common.cend() ? nullptr : &*c;
}

// With field_ "Ciudad" and message_ "Ciudades", id 16 gives "El valor de Ciudad debe existir en
// tabla Ciudades." An unknown id gives an empty string.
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

ErrorReporter::Answer ErrorReporter::showMessage(int id) {
  const Entry* e = entry(id);
  // Stands in for an id found in neither set, so the user still sees something: id 99 shows "Error
  // 99" with an empty title.
  Entry unknown{id, Notify, QString(), QStringLiteral("Error %1").arg(id)};
  if (!e) e = &unknown;
  QString text = e == &unknown ? unknown.text : format(id);
  lastId_ = id;
  switch (e->level) {
    case Question: {
      lastText_ = text;
      long answer = Message(text, e->title, Icon::Question, Button::Yes | Button::No, Button::Yes);
      // Anything other than Yes counts as No.
      return answer == Button::Yes ? Answer::Yes : Answer::No;
    }
    case Halt:
    case Fatal: {
      // The program goes on: only the file named fails to open, and the window
      // that asked for it closes as on any failed open. Ending here would throw
      // away what the other windows hold.
      lastText_ = text;
      Message(text, e->title, Icon::Hand, Button::Ok);
      // The handler is optional and runs after the user has dismissed the box.
      if (fatal_) fatal_(id, text);
      return Answer::Stopped;
    }
    default:
      // The entry and the finished text are copied, so later changes to the reporter's file or
      // field don't alter a queued notice. The caller gets its answer now, before the user has
      // seen anything, and lastText_ changes only when show runs.
      if (deferred) deferred->push_back(Deferred{this, *e, text});
      else show(*e, text);
      return e->level == Benign ? Answer::Yes : Answer::Noticed;
  }
}

void ErrorReporter::show(const Entry& e, const QString& text) {
  // Set again here because a queued notice may appear after other messages have changed lastId_.
  lastId_ = e.id;
  lastText_ = text;
  Message(text, e.title, Icon::Exclamation, Button::Ok);
}

// Two store codes have their own wording here; the others go to the runtime's texts.
QString ErrorReporter::errorText(store::Err code) {
  if (code == store::Err::NumberingFull) return QStringLiteral("No quedan números libres para la clave");
  if (code == store::Err::DiskFull) return QStringLiteral("No hay espacio en el disco");
  return runtimeErrorText(store::code(code));
}

// The cast picks the overload above, so raw codes get the same two special wordings.
QString ErrorReporter::errorText(int code) { return errorText(static_cast<store::Err>(code)); }

}  // namespace talomir
