#pragma once
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

#include "app/IdleClock.h"
#include "ui/FrameService.h"

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTimer;
class QToolBar;

namespace talomir {

class Thread;

// The program's multiple-document frame. Every menu item and toolbar button that
// opens a procedure START s it (a new Thread, its window a non-modal child of the
// frame); items whose procedure is not registered are shown disabled.
//
// Standard toolbar buttons (3001 to 3013) are handed to the current child window
// through WindowController::ToolbarButton (posted, as an accepted event would be);
// each button is enabled only while it applies to that window, so with no child
// window, or one that cannot use it, nothing happens.
class Principal : public QMainWindow, public FrameService {
  Q_OBJECT

 public:
  // Builds the Thread of a START and of the frame itself; without one, START is
  // refused. The default builds a plain Thread.
  using ThreadFactory = std::function<std::shared_ptr<Thread>()>;
  static void setThreadFactory(ThreadFactory factory);

  explicit Principal(QWidget* parent = nullptr);
  ~Principal() override;

  // The procedure as the start-up runs it (registered as "Principal"): set-up,
  // window, event loop on the main Thread; returns when the frame closes (or the
  // idle shut-down ends the run). Without a Thread the frame builds its own.
  static int Ejecutar(Thread* mainThread = nullptr);

  // Set-up before the window shows: message window, parameters file, globals,
  // menus and toolbar.
  int Setup();
  // The open event's sequence (backup reminder, login, caption, first-run notice);
  // runs once, right after the window is first shown.
  void AlAbrir();

  void ActualizaTitulo();
  bool HayVentanasAbiertas() const;
  void ControlRespaldo();
  void ReseteaPosicionVentanas();
  // Enables each item and button by whether its procedure is registered.
  void ActualizaMenus();
  // The procedures of the menu items and toolbar buttons enabled now, each once,
  // in menu order, with whether the frame STARTs it (else calls it on its thread).
  QList<QPair<QString, bool>> procedimientosHabilitados() const;
  // Shows the frame: maximised the first time, then at its saved place and size.
  void Mostrar();
  // "Ventanas": tile and cascade that keep every window at least at its minimum
  // size and inside the work area.
  void Mosaico();
  void Cascada();

  // START: the procedure's window as a non-modal child, on a new Thread that lives
  // as long as the window. False when it cannot start.
  bool Iniciar(const QString& procedure, const QStringList& params = {});
  // Runs a procedure on the frame's own Thread and waits for it.
  bool Llamar(const QString& procedure, const QStringList& params = {});

  // A standard toolbar button pressed (3001 to 3013): handed to the current child.
  bool PasarBotonAlHijo(int id);
  // Each standard button enabled as it applies to the current child now.
  void ActualizaBotonesEstandar();

  // Zone 2 of the status bar: the idle time and the texts other procedures write.
  void setZona2(const QString& text);
  QString zona2() const;

  // FrameService
  void avisoProcesando(bool enCurso, const QString& texto) override;
  QList<QWidget*> ventanasAbiertas() const override;

  // The idle check every 30 seconds (tests call it directly).
  void ControlInactividad();
  void setIdleClock(IdleClock::Clock clock);
  // What ends the run after ten idle minutes (tests replace it).
  void setShutDownHook(std::function<void()> hook) { shutDown_ = std::move(hook); }

  QMdiArea* mdiArea() const { return mdi_; }
  QTimer* idleTimer() const { return timer_; }
  QMenu* menuGeneral() const { return general_; }
  Thread* thread() const { return thread_.get(); }

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  struct Item {
    QAction* action;
    QString procedure;
    bool start;  // START on a new thread, else call on the frame's thread
  };
  QAction* addItem(QMenu* menu, const QString& text, const QString& name, const QString& hint,
                   const QString& procedure, std::function<void()> extra = {});
  void buildMenus();
  void buildToolbar();
  void fillWindowsMenu();
  void arrangeIcons();
  void endRun();
  void checkUser();
  void ubicarHijo(QMdiSubWindow* sub, const QString& procedure);
  void guardarPosicion();
  // "Salir" with windows holding unsaved work: one question naming them all.
  // False: the user goes back to them and nothing closes.
  bool SalirConCambiosSinGuardar();

  QMdiArea* mdi_ = nullptr;
  QToolBar* toolbar_ = nullptr;
  QLabel* zona2_ = nullptr;
  QString zonaPrevia_;  // zone 2 before a process notice
  QTimer* timer_ = nullptr;
  QMenu* general_ = nullptr;
  QMenu* ventanas_ = nullptr;
  QAction* configuracion_ = nullptr;
  QAction* tipografia_ = nullptr;
  QList<QAction*> windowItems_;
  QList<QAction*> standardButtons_;
  QList<Item> items_;
  IdleClock idle_;
  std::function<void()> shutDown_;
  std::shared_ptr<Thread> thread_;
  int lastUser_ = 0;
  bool opened_ = false;
  bool altAlone_ = false;
};

}  // namespace talomir
