#pragma once
#include <QPointer>
#include <QString>
#include <QStringList>

#include "platform/runtime/Decimal.h"
#include "platform/windows/WindowController.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace talomir {

class Thread;

// The system-parameters window over morvek.ini (Globals::ARCHIVO_PARAMETROS),
// registered as "VentanaParametrosSistema". Set-up loads the file again into the
// parameter globals and the controls; the controls edit a copy, so "&Cancelar"
// leaves the globals as the file has them. "&OK" checks every value first (a value
// out of range or a code that names no row is refused with a message and the
// window stays open), then writes all keys in one replacement of the file, marks
// the base price list in ListasPrecios in one transaction, puts the saved values
// into the globals and refreshes the frame's caption.
//
// Lookups are called by name on the window's Thread with RequestSelect:
// "ExaminarCategIVA" and "ExaminarListasPrecios" (only a direct list is taken);
// a lookup that is not registered is not offered.
class VentanaParametrosSistema : public WindowController {
  Q_OBJECT

 public:
  explicit VentanaParametrosSistema(Thread& thread, QWidget* parent = nullptr);
  ~VentanaParametrosSistema() override;

  int Execute() override;
  WindowResult Setup() override;
  WindowResult Cleanup() override;
  WindowResult HandleAccepted(QWidget* control) override;
  void RefreshWindow() override;

  // OK: every check, then every write. False when a value was refused or the file
  // could not be written (a message has told the user; the window stays open).
  bool Guardar();
  // A value on screen differs from what the window showed when it opened.
  bool CambiosSinGuardar() override;

 protected:
  void reject() override;

 private:
  enum Lookup { LookupIVA = 1, LookupLista = 2 };
  struct Values {
    int empresa = 0, login = 0, catIva = 0, listaBase = 1, modo = 0, respaldo = 0;
    QString usuario, lineas[5];
    Decimal margen;
  };

  void cargar();
  void mostrar();
  // Reads the entry of a lookup: its code, or refused (message, focus on the entry).
  bool leerCodigo(Lookup which, int& code);
  // Accepts the code entry of a lookup: a code that names no row opens the lookup.
  bool aceptarCodigo(Lookup which);
  // Button: the lookup positioned on the current code.
  void buscar(Lookup which);
  bool llamarBusqueda(Lookup which, int code, int& chosen);
  // Whether `code` names a row; its description in `description`.
  bool existe(Lookup which, int code, QString* description, bool* direct = nullptr);
  bool leerMargen(Decimal& margen);
  bool escribirArchivo(const Values& v, QString& error);
  void aGlobales(const Values& v);
  void rechazar(QWidget* control, const QString& text);
  // Every value on screen, as the user sees it.
  QStringList enPantalla() const;

  Thread* thread_;
  Values values_;
  bool procedureNamed_ = false;
  bool setUpDone_ = false;
  bool busy_ = false;
  int codigoIva_ = 0, codigoLista_ = 0;  // last accepted codes
  QStringList abierta_;  // enPantalla() when the window opened

  QTabWidget* sheet_;
  QLineEdit* usuario_;
  QLineEdit* lineas_[5];
  QCheckBox* login_;
  QCheckBox* respaldo_;
  QLineEdit* iva_;
  QPushButton* buscarIva_;
  QLabel* descIva_;
  QLineEdit* margen_;
  QButtonGroup* modo_;
  QRadioButton* costoMargen_;
  QRadioButton* edicionDirecta_;
  QLineEdit* lista_;
  QPushButton* buscarLista_;
  QLabel* descLista_;
  QPushButton* ok_;
  QPushButton* cancel_;
};

}  // namespace talomir
