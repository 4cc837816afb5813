/*
 * Builds the pieces of the stock listings' options windows: a code entry tied to a table row, date
 * entries, and a window frame with a page and two buttons. The entry's text is the only copy of
 * the code, parsed by value() and written by setValue() through the same picture. Leaving the
 * entry goes through aceptar() and the lookup button through examinar(); both reach the browse by
 * way of seleccionar(). aceptar() leaves the description as it was, and refrescar() updates it.
 */
#include "stock/OpcionesListado.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ui/Procedures.h"
#include "ui/WindowCalendario.h"
#include "data/Thread.h"
#include "platform/runtime/Picture.h"
#include "platform/tables/ErrorReporter.h"
#include "platform/windows/Look.h"

namespace talomir {

EntradaCodigo::EntradaCodigo(QWidget* parent, const char* nombre, const char* picture, const QString& tabla,
                             const QString& clave, const QString& campo, const QString& examinar,
                             const QString& descripcion, const char* nombreBoton, const QString& textoBoton)
    : picture_(QString::fromLatin1(picture)),
      tabla_(tabla),
      clave_(clave),
      campo_(campo),
      examinar_(examinar),
      descripcion_(descripcion) {
  entry_ = new QLineEdit(parent);
  entry_->setObjectName(QString::fromLatin1(nombre));
  entry_->setAlignment(Qt::AlignRight);
  fitEntryToPicture(entry_, picture_);
  button_ = botonOpciones(parent, nombreBoton, textoBoton);
  label_ = new QLabel(parent);
  setValue(0);
}

long long EntradaCodigo::value() const {
  // Text the picture cannot parse counts as 0, the same as no code.
  const auto v = deformat(picture_, entry_->text());
  return v ? (long long)v->scaledTo(0) : 0;
}

void EntradaCodigo::setValue(long long v) { entry_->setText(formatPicture(picture_, v)); }

// Looks the code up by key in a cleared buffer, so what the table's buffer held before is lost. A
// table that cannot be opened counts as no row found, which sends aceptar() on to the browse.
bool EntradaCodigo::existe(Thread& t) {
  TableManager& m = t.access(tabla_);
  if (m.Open() != TableResult::Ok) return false;
  m.buffer().clear();
  m.buffer().set(campo_, value());
  const bool hay = m.TryFetch(m.decl().keyIndex(clave_)) == TableResult::Ok;
  m.Close();
  return hay;
}

bool EntradaCodigo::seleccionar(Thread& t) {
  t.buffer(tabla_).set(campo_, value());
  t.ThreadRequest = WindowController::RequestSelect;
  // Reset first, so a completed response left by an earlier procedure is not taken for a selection
  // in this browse.
  t.ThreadResponse = ResponseNone;
  const bool llamado = Procedures::call(examinar_, t);
  // Cleared before the outcome is tested, so a cancelled browse leaves no selection request behind
  // either.
  t.ThreadRequest = RequestNone;
  if (!llamado || t.ThreadResponse != WindowController::ResponseCompleted) return false;
  setValue(t.buffer(tabla_).i(campo_));
  return true;
}

bool EntradaCodigo::aceptar(Thread& t) {
  // Rewrites the text as the number understood from it, so the user sees the code that is about to
  // be checked.
  setValue(value());
  if (value() == 0 || existe(t)) return true;
  if (seleccionar(t)) return true;
  entry_->setFocus(Qt::OtherFocusReason);
  return false;
}

void EntradaCodigo::examinar(Thread& t) {
  // The result can be ignored: a cancelled browse leaves the entry unchanged, and its description
  // is simply read again.
  seleccionar(t);
  refrescar(t);
}

void EntradaCodigo::refrescar(Thread& t) {
  QString texto;
  TableManager& m = t.access(tabla_);
  // Named at the first refresh because the prefix comes from the table's declaration, which needs
  // a Thread, and the constructor has none.
  if (label_->objectName().isEmpty()) label_->setObjectName(m.decl().prefix + u':' + descripcion_);
  if (value() != 0 && m.Open() == TableResult::Ok) {
    m.buffer().clear();
    m.buffer().set(campo_, value());
    if (m.TryFetch(m.decl().keyIndex(clave_)) == TableResult::Ok) texto = m.buffer().s(descripcion_);
    m.Close();
  }
  label_->setText(texto);
}

void EntradaCodigo::habilitar(bool on) {
  entry_->setEnabled(on);
  button_->setEnabled(on);
}

VentanaOpcionesListado::VentanaOpcionesListado(Thread& thread, const QString& procedimiento, const QString& titulo,
                                               const QString& tabla, QWidget* parent)
    : WindowController(parent), thread_(&thread), tabla_(tabla) {
  setObjectName(procedimiento);
  setWindowTitle(titulo);
  auto* tabs = new QTabWidget(this);
  pagina_ = new QWidget(tabs);
  tabs->addTab(pagina_, QStringLiteral("General:"));
  imprimir_ = botonOpciones(this, "Imprimir", QStringLiteral("&Imprimir"));
  cancelar_ = botonOpciones(this, "Cancelar", QStringLiteral("Cancelar"));
  // Only the cancel button gets its action here; a derived window reaches the other through
  // imprimir() to connect it.
  AddCloseButton(cancelar_, ResponseCancelled);
  auto* botones = new QHBoxLayout;
  botones->addStretch();
  botones->addWidget(imprimir_);
  botones->addWidget(cancelar_);
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(tabs);
  lay->addLayout(botones);
}

WindowResult VentanaOpcionesListado::Setup() {
  if (WindowResult r = WindowController::Setup(); r != WindowResult::Ok) return r;
  // Added only once the base Setup has succeeded. Cleanup() takes the name off again, so the two
  // calls must be paired.
  thread_->access(tabla_).errors().SetProcedureName(objectName());
  RefreshWindow();
  return WindowResult::Ok;
}

WindowResult VentanaOpcionesListado::Cleanup() {
  thread_->access(tabla_).errors().RemoveProcedureName();
  return WindowController::Cleanup();
}

QPushButton* botonOpciones(QWidget* parent, const char* nombre, const QString& texto, const QString& tip) {
  auto* b = new QPushButton(texto, parent);
  b->setObjectName(QString::fromLatin1(nombre));
  b->setToolTip(tip);
  // In a QDialog, Enter typed in an entry can press an auto-default button; this keeps it from
  // doing so.
  b->setAutoDefault(false);
  return b;
}

QLineEdit* entradaFecha(QWidget* parent, const char* nombre) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(nombre));
  fitEntryToPicture(e, QStringLiteral("@d17"));
  return e;
}

long long fechaDe(const QLineEdit* e) {
  const auto v = deformat(u"@d17", e->text());
  return v ? (long long)v->scaledTo(0) : 0;
}

// Date 0 is shown as blank, which fechaDe() reads back as 0.
void ponerFecha(QLineEdit* e, long long fecha) { e->setText(fecha ? formatPicture(u"@d17", fecha) : QString()); }

void elegirFecha(QLineEdit* e, const QString& titulo) {
  e->setFocus(Qt::OtherFocusReason);
  const QPoint p = QCursor::pos();
  const long elegida = WindowCalendario(fechaDe(e), titulo, 0, p.x(), p.y(), 0);
  // 0 from the calendar means no date was chosen, and the entry keeps its text.
  if (elegida != 0) ponerFecha(e, elegida);
  e->selectAll();
}

}  // namespace talomir
