#pragma once
#include <QList>

#include "ui/UpdateForm.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace talomir {

class CodeLookup;

// The delivery-note form: the header (number reserved at priming, date, time,
// user, concept) and the list of its lines, each entered in
// FormularioDetalleRemitoMovStock. The header is written to the file before a line
// form runs, so every line and its movement take the note as stored. Once the note
// has lines its header is frozen; a note holds at most 231 lines.
class FormularioRemitoMovStock : public UpdateForm {
  Q_OBJECT

 public:
  static constexpr int MaximoLineasRemito = 231;
  static constexpr int CopiasRemito = 1;

  explicit FormularioRemitoMovStock(Thread& thread, QWidget* parent = nullptr);

  WindowResult Setup() override;
  WindowResult Cleanup() override;
  WindowResult PrimeNewRecord() override;
  WindowResult HandleAccepted(QWidget* control) override;
  void RefreshWindow() override;
  WindowResult AcceptControl(QWidget* control) override;
  WindowResult TakeCompleted() override;
  WindowResult TakeCancel() override;

  int lineasRemito() const { return LineasRemito; }
  // Re-reads the note's lines (counting them) and applies the enabling rules.
  void recargarLineas();

 private:
  struct Linea {
    long long position;
    long long articulo;
    QString descripcion;
    QString cantidad;
  };
  void aplicarReglas();
  int ejecutarLinea(int request);
  bool grabarEncabezado();
  bool encabezadoGrabado();
  void soltarReserva();
  void elegirConcepto();
  void elegirFecha();
  void imprimirRemito();
  WindowResult aceptar(QWidget* control);

  QCheckBox* inactivo_;
  QGroupBox* encabezado_;
  QGroupBox* detalle_;
  QLineEdit* numero_;
  QLineEdit* fecha_;
  QPushButton* calendario_;
  QLineEdit* concepto_;
  QPushButton* f2_;
  QLabel* tipoConcepto_;
  QLabel* descConcepto_;
  QLabel* usuario_;
  QTableWidget* lineas_;
  QPushButton *exportar_, *ver_, *agregar_, *modificar_, *borrar_;
  QPlainTextEdit* notas_;
  QPushButton* imprimir_;
  CodeLookup* lookupConcepto_ = nullptr;
  QList<Linea> filas_;
  int LineasRemito = 0;
  // The file that failed while the lines were read (reported): the list shown is
  // then part of the note, so nothing that counts or changes its lines runs.
  QString lineasDanadas_;
  bool completando_ = false;
  bool articulosAbiertos_ = false;
};

// Tolerance, in days, of a new note's date around today before the form warns
// (GLO:DIAS_TOLERANCIA_REMITO; 0: every other date warns).
extern int DIAS_TOLERANCIA_REMITO;

}  // namespace talomir
