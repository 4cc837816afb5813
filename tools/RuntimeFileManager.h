#pragma once
#include <QList>
#include <QString>

#include "rules/tools/ArchivosDatos.h"
#include "tools/ToolWindow.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace talomir {

class Thread;
struct TableDecl;

// The maintenance window of the data files ("Administrador de Versiones de Bases de
// Datos"): the system's tables, each action run over the tagged ones. Registered
// as "RuntimeFileManager".
// objectNames: LIST (columns: tag, "Archivo", "Registros", "Nombre en el Disco"),
// MARCARTODAS, DESMARCARTODAS, RECONSTRUIR, COMPACTAR, LIBERAR, ARREGLAR, REFRESCAR,
// INFORMACION, CREAR, LISTO; the progress window "Progress" with CurrentFile,
// Action, ProgressBar, FilesLeft and CANCEL.
class RuntimeFileManagerWindow : public ToolWindow {
  Q_OBJECT

 public:
  using Accion = AccionArchivo;
  struct Fila {
    bool tagged = false;
    QString label;        // LQ:FILEDESC / LQ:FILENAME
    QString records = QStringLiteral("?");
    QString diskName;
    QString path;
    const TableDecl* decl = nullptr;
  };

  explicit RuntimeFileManagerWindow(Thread& thread, QWidget* parent = nullptr);
  WindowResult Setup() override;
  WindowResult HandleAccepted(QWidget* control) override;
  WindowResult HandleFieldEvent(QWidget* control, QKeyEvent* event) override;

  const QList<Fila>& filas() const { return filas_; }
  // The tables listed, by label.
  static const QStringList& tablas();

 private:
  void CargaListaArchivos();
  void VerificaArchivoDanado();
  void HabilitaAcciones();
  void ProcesaArchivosMarcados(Accion accion);
  void EjecutaAccionArchivo(Fila& fila, Accion accion);
  void muestraEstado(Fila& fila, const EstadoArchivo& estado);
  void ArreglaArchivoDatos(Fila& fila, ResultadoAccionArchivo& reparacion);
  void MensajeAccesoExclusivo(store::Err code, const QString& detail);
  void toggle(int row);
  void showRow(int row);

  Thread* thread_;
  QTreeWidget* list_;
  QList<QPushButton*> acciones_;
  QPushButton *marcar_, *desmarcar_, *listo_;
  QList<Fila> filas_;
  QStringList arreglos_;  // the outcome of each repair of one run
  QProgressBar* barra_ = nullptr;  // the progress window's bar while an action runs
};

}  // namespace talomir
