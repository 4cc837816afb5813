#pragma once
#include <QDialog>
#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QPointer>
#include <functional>

#include "platform/tables/Request.h"

class QAbstractButton;
class QKeyEvent;

namespace talomir {

// What a window's step answers: Ok goes on (the next handler, the next step);
// Handled means the step took the event, or refused, and nothing after it runs.
// Its own type, so neither a number nor a store or table code passes for it.
enum class [[nodiscard]] WindowResult { Ok, Handled };

// Base of every window procedure's window. Execute runs Setup, the event loop
// (application-modal exec) and Cleanup; the window's own class overrides the steps
// it needs and calls the base. The table layer plugs in through the overrides:
// Setup opens the tables and calls PrepareRequest, HandleAccepted completes the
// request on OK, Cleanup closes the tables.
//
// Events reach the overrides this way:
//  - an alerted key pressed in the window: HandleEvent, then HandleFieldEvent (with
//    the focused control), then HandleWindowEvent; the first WindowResult::Handled
//    consumes the key. Enter is alerted in every window (Enter as Tab in the base
//    HandleWindowEvent); Esc when setEscToOk is on and Ctrl+F4 (close as Cancel)
//    in every window (base HandleEvent). Inside the frame's child windows too.
//  - a control accepted (button clicked, entry edited and left, choice made from
//    a drop-down): HandleAccepted, then RefreshWindow.
class WindowController : public QDialog {
  Q_OBJECT

 public:
  using Request = talomir::Request;
  using Response = talomir::Response;
  using enum talomir::Request;
  using enum talomir::Response;

  explicit WindowController(QWidget* parent = nullptr);
  ~WindowController() override;

  // Skeleton. Execute: Setup (a Handled result ends it at once, no window shown),
  // RunEventLoop, Cleanup; returns RESPONSE.
  virtual int Execute();
  // exec() runs the whole skeleton (Execute), so a window called like any dialog
  // still sets up and cleans up; the skeleton's own loop never comes back here.
  int exec() override;
  virtual WindowResult Setup();
  virtual int RunEventLoop();
  virtual WindowResult Cleanup();

  virtual WindowResult HandleEvent(QKeyEvent* event);
  virtual WindowResult HandleFieldEvent(QWidget* control, QKeyEvent* event);
  virtual WindowResult HandleWindowEvent(QKeyEvent* event);
  virtual WindowResult HandleAccepted(QWidget* control);
  // Completes the window: RESPONSE := ResponseCompleted, the history fields keep
  // their values for the recall key, and the window closes.
  virtual WindowResult HandleCompleted();
  virtual void RefreshWindow();
  // Base: RequestInsert primes a new record; the table forms override both.
  virtual WindowResult PrepareRequest();
  virtual WindowResult PrimeNewRecord();

  // Set-up helpers.
  void AlertKey(QKeyCombination key);
  bool isAlerted(QKeyCombination key) const;
  // A button that closes the window answering `response` (Cancel, Close).
  void AddCloseButton(QAbstractButton* button, int response);
  // A control whose value the recall key (HISTORYKEY) puts back to the value it
  // had when this window was last completed.
  void AddHistoryField(QWidget* control);
  // Esc moves the focus to `target` (null: the "&OK" button) and never closes.
  void setEscToOk(bool on, QWidget* target = nullptr);
  // Greyed Close item: a window without a Cancel or Close button of its own then
  // cannot be closed from outside (MotivoNoCierra says so).
  void DeshabilitarCerrar();
  // Caption by request, for the forms that set it (called by RunEventLoop when on).
  void setCaptionByRequest(bool on) { captionByRequest_ = on; }
  // Closes the window with `response` (also when its Close item is greyed).
  void closeWith(int response);
  // The close box, Ctrl+F4 and the frame's "Salir": what the window's "Cancelar"
  // (or "Cerrar") would do. A window that cannot close now says why, and stays.
  void CerrarDesdeAfuera();
  // Why the window cannot close from outside now; empty when it can.
  virtual QString MotivoNoCierra() const;
  // What the user typed here and has not stored, which closing would lose: the
  // frame's "Salir" names every such window at once and offers to go back to them.
  virtual bool CambiosSinGuardar();
  // "Salir sin guardar" chosen: the close that follows stores nothing and asks
  // nothing about what was typed.
  virtual void DescartarCambios();
  // The button that closes the window as Cancel: the first registered close
  // button, else the window's "Cancelar" or "Cerrar"; null when it has none.
  QAbstractButton* closeControl() const;

  // The frame's standard toolbar buttons (3001 to 3013), for the window they reach.
  // ToolbarApplies: whether button `id` can act on this window now;
  // ToolbarButton: acts (false when it does not apply). The base takes
  // "Valor anterior" (3012) into a recall field holding the focus and "Obtener
  // ayuda" (3013) when the window has help; browses add the others.
  enum ToolbarId : int {
    ToolbarInsert = 3001, ToolbarChange, ToolbarDelete, ToolbarSelect, ToolbarBottom, ToolbarTop,
    ToolbarPageDown, ToolbarPageUp, ToolbarDown, ToolbarUp, ToolbarLocate, ToolbarHistory, ToolbarHelp
  };
  virtual bool ToolbarApplies(int id) const;
  Q_INVOKABLE virtual bool ToolbarButton(int id);
  // The window's help; the base has none.
  virtual bool HasHelp() const { return false; }
  virtual void ShowHelp() {}
  // The cursor to the control the window opens with (FIRSTFIELD, else its first
  // enabled entry in tab order).
  void FocusFirstField();

 signals:
  // What the toolbar can do on this window may have changed (rows, focus, mode).
  void toolbarStateChanged();

 public:

  // The font step of every window, installed by the application layer (the window
  // font service lives above platform/). FontStep runs at the end of the base
  // Setup, once the window's controls exist; FontRestore first thing in the base
  // Cleanup, so the window closes with its design geometry. Empty: no font step.
  static std::function<void(WindowController&)>& FontStep();
  static std::function<void(WindowController&)>& FontRestore();
  // The window's place, installed by the application layer: PlaceStep puts a
  // window about to show at its saved place inside the frame's work area;
  // PlaceSave keeps its place at clean-up. Empty: the window system places it.
  static std::function<void(WindowController&)>& PlaceStep();
  static std::function<void(WindowController&)>& PlaceSave();
  // Runs as any window cleans up (the browses re-read what it may have written).
  static std::function<void(WindowController&)>& ClosedStep();
  // The frame brought this window to the front again.
  virtual void AlVolverAlFrente() {}

  // Controller members, as the window procedures use them.
  int REQUEST = RequestNone;
  int RESPONSE = ResponseNone;
  QPointer<QWidget> FIRSTFIELD;  // null: the first control in tab order
  bool FILESOPENED = false;
  int HISTORYKEY = 0;            // HistoryKeyCode (734) turns the recall on

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Keeps the history fields' values for the recall key.
  void saveHistory();
  // The first control that can take the focus now, in tab order from `from`
  // (default FIRSTFIELD, else the first entry: a control taking typed text):
  // a disabled one passes it on.
  QWidget* firstField(QWidget* from = nullptr) const;
  // A history field holding the focus: its value recalled.
  bool recallFocused();

 private:
  bool takeKey(QKeyEvent* event);
  void recallHistory(QWidget* control);
  void connectAccepted(QWidget* control);
  QString historyKeyOf(const QWidget* control) const;

  QList<QKeyCombination> alerted_;
  QList<QPair<QPointer<QAbstractButton>, int>> closeButtons_;
  QList<QPointer<QWidget>> historyFields_;
  bool escToOk_ = false;
  QPointer<QWidget> escTarget_;
  bool captionByRequest_ = false;
  bool closeDisabled_ = false;
  bool closingByCode_ = false;
  bool setUp_ = false;
  bool executing_ = false;
};

}  // namespace talomir
