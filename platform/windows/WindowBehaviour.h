#pragma once
#include <QKeySequence>
#include <QPointer>
#include <QString>
#include <functional>

class QAbstractButton;
class QKeyEvent;
class QMdiSubWindow;
class QObject;
class QWidget;

namespace talomir {

// Window behaviours shared by most windows. Each installer works on any top-level
// widget (a WindowController or a plain QDialog) and lives as long as the window.

// The window `w` belongs to: its top-level window, or the window shown inside a
// child frame of the main window (QWidget::window() would give the main window).
QWidget* windowOf(const QWidget* w);

// The window in front and its focused control when a window opens over them
// (a message, a form): given back the front and the focus when it closes, also
// inside the frame, where the child window that asked comes back to the front.
class FocoDevuelto {
 public:
  FocoDevuelto();
  ~FocoDevuelto();
  FocoDevuelto(const FocoDevuelto&) = delete;
  FocoDevuelto& operator=(const FocoDevuelto&) = delete;

 private:
  QPointer<QWidget> window_, focus_;
  QPointer<QMdiSubWindow> child_;
};

// Calls `fn` for every key press meant for `window`: the press reaches `fn` before
// the focused control sees it; `fn` returns true to consume it. Presses meant for
// another window (a message box, a combo's popup) never reach it.
QObject* installKeyHook(QWidget* window, std::function<bool(QKeyEvent*)> fn);

// Alt with a letter that matches no mnemonic or shortcut types nothing, in every
// window of the program. Installed once; later calls do nothing.
void installAltLetterGuard();

// Enter as Tab, applied once to the focused control of `window`:
//  - a list (not a drop-down): presses the window's default button, if any;
//  - a push button: presses it;
//  - a multi-line text: not handled here (the text inserts its line break);
//  - any other control (a check box, an option button too): the focus moves to the next control, as with Tab.
// Returns true when the key was used.
bool EnterComoTab(QWidget* window);
bool isEnterKey(const QKeyEvent* e);
// Also turns off the auto-default of the window's buttons, so that only a button
// marked default (setDefault) is one.
void installEnterComoTab(QWidget* window);

// The window's "&OK" button (first in control order), or null.
QAbstractButton* okButton(QWidget* window);
// The first button of the window marked as its default button, or null.
QAbstractButton* defaultButton(QWidget* window);

// Esc moves the focus to `target` (the "&OK" button when null) and never closes the
// window.
void installEscToOk(QWidget* window, QWidget* target = nullptr);

// Greyed Close: the title bar's close box and the system Close command do not
// close the window; it closes only through its own buttons (QDialog::done) or
// through closeByCode.
void DeshabilitarCerrar(QWidget* window);
bool closeByCode(QWidget* window);

// Read-only entries show values the system sets: Tab skips them (a click still
// focuses them, so their text can be selected and copied).
void skipReadOnlyEntries(QWidget* window);

// The text of a one-line entry (line edit, spin box, editable combo) selected, as
// Tab leaves it; other controls are left as they are.
void selectEntryText(QWidget* w);

// The small lookup and calendar buttons beside an entry ("F2", "...", or named as
// a lookup or calendar): pressed with their function key or the mouse, never
// reached by Tab or Enter, so what is typed next goes to the next entry.
// markFieldButton makes any other button beside an entry one of them.
bool isFieldButton(const QAbstractButton* b);
void markFieldButton(QAbstractButton* b);
void fieldButtonsTakeNoFocus(QWidget* window);

// Caption by request: "Ver Registro", "Agregando Registro", "Modificando Registro";
// other requests leave the caption as it is.
QString captionForRequest(int request);
void TituloSegunPedido(QWidget* window, int request);

// The key that recalls a field's previous value (key code 734 of the forms that
// offer it): Ctrl+'.
constexpr int HistoryKeyCode = 734;
QKeyCombination historyKey();

}  // namespace talomir
