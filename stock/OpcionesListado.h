#pragma once
#include <QString>

#include "platform/windows/WindowController.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace talomir {

class Thread;

// The pieces the options windows of the stock listings share: a code entry with
// its lookup button and the description of the row it names, and date entries.
class EntradaCodigo {
 public:
  // `tabla` read by its key `clave` on `campo`; `examinar` is the browse that
  // selects a row; `descripcion` the field shown beside the entry.
  EntradaCodigo(QWidget* parent, const char* nombre, const char* picture, const QString& tabla, const QString& clave,
                const QString& campo, const QString& examinar, const QString& descripcion, const char* nombreBoton,
                const QString& textoBoton);
  QLineEdit* entry() const { return entry_; }
  QPushButton* button() const { return button_; }
  QLabel* description() const { return label_; }
  long long value() const;
  void setValue(long long v);
  // The entry left: a code other than 0 that names no row opens the browse; a
  // completed selection takes its code. False when the selection was cancelled.
  bool aceptar(Thread& t);
  // The lookup button: the browse from the current code.
  void examinar(Thread& t);
  void refrescar(Thread& t);  // the description of the code now in the entry
  void habilitar(bool on);     // entry and button

 private:
  bool existe(Thread& t);
  bool seleccionar(Thread& t);
  QLineEdit* entry_;
  QPushButton* button_;
  QLabel* label_;
  QString picture_, tabla_, clave_, campo_, examinar_, descripcion_;
};

// The options window of a listing: one tab "General:" that the window fills,
// "&Imprimir" (runs the listing; the window stays) and "Cancelar". The procedure's
// name is on the error reporter of `tabla` while the window is open.
class VentanaOpcionesListado : public WindowController {
  Q_OBJECT

 public:
  VentanaOpcionesListado(Thread& thread, const QString& procedimiento, const QString& titulo, const QString& tabla,
                         QWidget* parent = nullptr);
  WindowResult Setup() override;
  WindowResult Cleanup() override;

 protected:
  QWidget* pagina() const { return pagina_; }
  QPushButton* imprimir() const { return imprimir_; }
  Thread& thread() const { return *thread_; }

 private:
  Thread* thread_;
  QString tabla_;
  QWidget* pagina_;
  QPushButton *imprimir_, *cancelar_;
};

QPushButton* botonOpciones(QWidget* parent, const char* nombre, const QString& texto, const QString& tip = {});
QLineEdit* entradaFecha(QWidget* parent, const char* nombre);
long long fechaDe(const QLineEdit* e);  // 0 when blank or not a date
void ponerFecha(QLineEdit* e, long long fecha);
// The calendar from the date in `e`, under `titulo`; the date chosen goes into the entry.
void elegirFecha(QLineEdit* e, const QString& titulo);

}  // namespace talomir
