#include "platform/windows/WindowController.h"

#include <QApplication>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QPushButton>
#include <QRegularExpression>

#include "platform/runtime/Message.h"
#include "platform/windows/Look.h"
#include "platform/windows/WindowBehaviour.h"

namespace talomir {

namespace {

// Values of the history fields at the last completion of each window, by window
// and control name; they outlive the window so the next call can recall them.
QHash<QString, QVariant>& historyStore() {
  static QHash<QString, QVariant> store;
  return store;
}

// A button labelled with a function key ("F2") is pressed by that key.
Qt::Key functionKeyOf(const QAbstractButton* b) {
  QString text = b->text();
  text.remove(u'&');
  static const QRegularExpression fkey(QStringLiteral("^F([1-9]|1[0-2])$"));
  if (!fkey.match(text).hasMatch()) return Qt::Key_unknown;
  return Qt::Key(Qt::Key_F1 + text.mid(1).toInt() - 1);
}

// A control that takes typed text: where a window's cursor starts.
bool isEntry(const QWidget* w) {
  if (auto* e = qobject_cast<const QLineEdit*>(w)) return !e->isReadOnly();
  if (auto* c = qobject_cast<const QComboBox*>(w)) return c->isEditable();
  return qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
         qobject_cast<const QTextEdit*>(w);
}

QString withoutMnemonic(QString text) {
  text.remove(u'&');
  return text.trimmed();
}

QKeyCombination normalised(QKeyCombination k) {
  Qt::Key key = k.key() == Qt::Key_Enter ? Qt::Key_Return : k.key();
  return QKeyCombination(k.keyboardModifiers() & ~Qt::KeypadModifier, key);
}

}  // namespace

// Function-local, so the application layer may install them from its own static
// initialisers whatever the order of initialisation.
std::function<void(WindowController&)>& WindowController::FontStep() {
  static std::function<void(WindowController&)> step;
  return step;
}

std::function<void(WindowController&)>& WindowController::FontRestore() {
  static std::function<void(WindowController&)> restore;
  return restore;
}

std::function<void(WindowController&)>& WindowController::PlaceStep() {
  static std::function<void(WindowController&)> step;
  return step;
}

std::function<void(WindowController&)>& WindowController::ClosedStep() {
  static std::function<void(WindowController&)> step;
  return step;
}

std::function<void(WindowController&)>& WindowController::PlaceSave() {
  static std::function<void(WindowController&)> save;
  return save;
}

WindowController::WindowController(QWidget* parent) : QDialog(parent) { installAltLetterGuard(); }

WindowController::~WindowController() = default;

int WindowController::exec() {
  // A window whose Execute is already running has its loop in RunEventLoop;
  // a second skeleton inside it would recurse without end.
  if (executing_) return QDialog::exec();
  return Execute();
}

int WindowController::Execute() {
  executing_ = true;
  if (WindowResult r = Setup(); r != WindowResult::Ok) {
    if (RESPONSE == ResponseNone) RESPONSE = ResponseCancelled;
    executing_ = false;
    return RESPONSE;
  }
  RunEventLoop();
  if (RESPONSE == ResponseNone) RESPONSE = ResponseCancelled;
  (void)Cleanup();  // the window is done: a clean-up already run answers Handled
  executing_ = false;
  return RESPONSE;
}

WindowResult WindowController::Setup() {
  if (setUp_) return WindowResult::Ok;
  setUp_ = true;
  AlertKey(QKeyCombination(Qt::Key_Return));
  AlertKey(QKeyCombination(Qt::ControlModifier, Qt::Key_F4));
  // Only a button the window marks as default is one: Enter on a focused button
  // presses that button, Enter on a list presses the marked default.
  for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
  for (QWidget* w : findChildren<QWidget*>()) connectAccepted(w);
  for (QPushButton* b : findChildren<QPushButton*>())
    if (Qt::Key k = functionKeyOf(b); k != Qt::Key_unknown) {
      AlertKey(QKeyCombination(k));
      if (b->icon().isNull()) b->setIcon(programIcon(QStringLiteral("edit-find")));  // the lookups' icon
    }
  skipReadOnlyEntries(this);
  fieldButtonsTakeNoFocus(this);
  // Enter in a notes box is its line break; Tab leaves it, as from any control.
  for (QPlainTextEdit* t : findChildren<QPlainTextEdit*>()) t->setTabChangesFocus(true);
  for (QTextEdit* t : findChildren<QTextEdit*>()) t->setTabChangesFocus(true);
  showReadOnlyAsSuch(this);
  installKeyHook(this, [this](QKeyEvent* e) { return takeKey(e); });
  if (FontStep()) FontStep()(*this);
  return WindowResult::Ok;
}

int WindowController::RunEventLoop() {
  if (captionByRequest_) TituloSegunPedido(this, REQUEST);
  setWindowModality(Qt::ApplicationModal);
  if (PlaceStep()) PlaceStep()(*this);
  FocoDevuelto previous;
  show();
  FocusFirstField();
  return QDialog::exec();
}

QWidget* WindowController::firstField(QWidget* from) const {
  // Inside the frame the focus chain runs through every child window: only this
  // window's controls count.
  auto usable = [this](QWidget* w) {
    return isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(this);
  };
  QWidget* w = from ? from : FIRSTFIELD.data();
  if (w) {
    for (; w && w != this; w = w->nextInFocusChain())
      if (usable(w)) return w;
    return nullptr;
  }
  QWidget* any = nullptr;
  for (w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
    if (!usable(w)) continue;
    if (isEntry(w)) return w;
    if (!any) any = w;
  }
  return any;
}

void WindowController::FocusFirstField() {
  QWidget* first = firstField();
  if (!first) return;
  first->setFocus(Qt::TabFocusReason);
  // A window not yet in front gets the focus later, as it activates, and an entry
  // then keeps its text unselected: select it now, as Tab does, so typing replaces it.
  selectEntryText(first);
}

WindowResult WindowController::Cleanup() {
  if (PlaceSave() && testAttribute(Qt::WA_WState_ExplicitShowHide)) PlaceSave()(*this);
  if (FontRestore()) FontRestore()(*this);
  if (ClosedStep()) ClosedStep()(*this);
  return WindowResult::Ok;
}

WindowResult WindowController::HandleEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F4 && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
    CerrarDesdeAfuera();
    return WindowResult::Handled;
  }
  if (escToOk_ && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    QWidget* to = escTarget_ ? escTarget_.data() : okButton(this);
    if (to) to->setFocus(Qt::OtherFocusReason);
    return WindowResult::Handled;
  }
  return WindowResult::Ok;
}

WindowResult WindowController::HandleFieldEvent(QWidget* control, QKeyEvent* event) {
  if (HISTORYKEY == HistoryKeyCode && normalised(event->keyCombination()) == historyKey()) {
    for (const auto& f : historyFields_)
      if (f == control) {
        recallHistory(control);
        return WindowResult::Handled;
      }
  }
  return WindowResult::Ok;
}

bool WindowController::recallFocused() {
  QWidget* focus = focusWidget();
  for (const auto& f : historyFields_)
    if (f && focus && (f == focus || f->isAncestorOf(focus))) {
      recallHistory(f);
      return true;
    }
  return false;
}

bool WindowController::ToolbarApplies(int id) const {
  if (id == ToolbarHistory) return HISTORYKEY == HistoryKeyCode && !historyFields_.isEmpty() && isEnabled();
  if (id == ToolbarHelp) return HasHelp();
  return false;
}

bool WindowController::ToolbarButton(int id) {
  if (!ToolbarApplies(id)) return false;
  if (id == ToolbarHistory) recallFocused();
  else if (id == ToolbarHelp) ShowHelp();
  return true;
}

WindowResult WindowController::HandleWindowEvent(QKeyEvent* event) {
  if (isEnterKey(event) && EnterComoTab(this)) return WindowResult::Handled;
  if (event->modifiers() == Qt::NoModifier && event->key() >= Qt::Key_F1 && event->key() <= Qt::Key_F12)
    for (QPushButton* b : findChildren<QPushButton*>())
      if (windowOf(b) == this && functionKeyOf(b) == event->key() && b->isVisible()) {
        if (b->isEnabled()) b->click();  // a greyed button's key does nothing, like the button
        return WindowResult::Handled;
      }
  return WindowResult::Ok;
}

WindowResult WindowController::HandleAccepted(QWidget* control) {
  for (const auto& [button, response] : closeButtons_)
    if (button == control) {
      closeWith(response);
      return WindowResult::Handled;
    }
  return WindowResult::Ok;
}

WindowResult WindowController::HandleCompleted() {
  saveHistory();
  closeWith(ResponseCompleted);
  return WindowResult::Ok;
}

void WindowController::RefreshWindow() {}

WindowResult WindowController::PrepareRequest() {
  if (REQUEST == RequestInsert) return PrimeNewRecord();
  return WindowResult::Ok;
}

WindowResult WindowController::PrimeNewRecord() { return WindowResult::Ok; }

void WindowController::AlertKey(QKeyCombination key) {
  key = normalised(key);
  if (!alerted_.contains(key)) alerted_.append(key);
}

bool WindowController::isAlerted(QKeyCombination key) const { return alerted_.contains(normalised(key)); }

void WindowController::AddCloseButton(QAbstractButton* button, int response) {
  closeButtons_.append({button, response});
}

void WindowController::AddHistoryField(QWidget* control) {
  historyFields_.append(control);
  if (HISTORYKEY == HistoryKeyCode) AlertKey(historyKey());
}

void WindowController::setEscToOk(bool on, QWidget* target) {
  escToOk_ = on;
  escTarget_ = target;
  if (on) AlertKey(QKeyCombination(Qt::Key_Escape));
}

void WindowController::DeshabilitarCerrar() {
  // The close box stays: it does what the window's own Cancel does (closeEvent).
  closeDisabled_ = true;
}

void WindowController::closeWith(int response) {
  RESPONSE = response;
  closingByCode_ = true;
  done(response == ResponseCompleted ? QDialog::Accepted : QDialog::Rejected);
  closingByCode_ = false;
}

QAbstractButton* WindowController::closeControl() const {
  for (const auto& [button, response] : closeButtons_)
    if (button) return button;
  for (QAbstractButton* b : findChildren<QAbstractButton*>()) {
    const QString t = withoutMnemonic(b->text());
    if (windowOf(b) == this && b->isVisibleTo(this) && (t == u"Cancelar" || t == u"Cerrar")) return b;
  }
  return nullptr;
}

QString WindowController::MotivoNoCierra() const {
  QAbstractButton* c = closeControl();
  if (c && c->isVisibleTo(this) && !c->isEnabled())
    return QStringLiteral("La ventana \"%1\" no se puede cerrar ahora: su botón \"%2\" no está disponible.")
        .arg(windowTitle(), withoutMnemonic(c->text()));
  if (!c && closeDisabled_)
    return QStringLiteral("La ventana \"%1\" se cierra con sus propios botones.").arg(windowTitle());
  return {};
}

bool WindowController::CambiosSinGuardar() { return false; }

void WindowController::DescartarCambios() {}

void WindowController::CerrarDesdeAfuera() {
  if (const QString why = MotivoNoCierra(); !why.isEmpty()) {
    Message(why, windowTitle(), Icon::Exclamation, Button::Ok);
    return;
  }
  if (QAbstractButton* c = closeControl()) c->click();
  else reject();
}

void WindowController::closeEvent(QCloseEvent* event) {
  if (closingByCode_ || !isVisible()) {
    QDialog::closeEvent(event);
    return;
  }
  // The close box (this window's or its frame's in the main window): as Cancel.
  event->ignore();
  CerrarDesdeAfuera();
}

bool WindowController::takeKey(QKeyEvent* event) {
  QKeyCombination key = normalised(event->keyCombination());
  bool history = HISTORYKEY == HistoryKeyCode && key == historyKey();
  if (!history && !alerted_.contains(key)) return false;
  if (HandleEvent(event) == WindowResult::Handled) return true;
  if (QWidget* focus = focusWidget(); focus && HandleFieldEvent(focus, event) == WindowResult::Handled)
    return true;
  return HandleWindowEvent(event) == WindowResult::Handled;
}

void WindowController::connectAccepted(QWidget* w) {
  auto accepted = [this, w] {
    (void)HandleAccepted(w);  // taken or refused, the window shows what it now holds
    if (isVisible()) RefreshWindow();
  };
  if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    connect(b, &QAbstractButton::clicked, this, accepted);
  } else if (auto* c = qobject_cast<QComboBox*>(w)) {
    connect(c, &QComboBox::activated, this, accepted);
  } else {
    // An entry that loses its focus to a window opened over this one (a lookup, a
    // message) is not being left by the user: accepting it then would stack a
    // second lookup over the first. OK accepts every entry again anyway.
    auto left = [this, accepted] {
      QWidget* top = QApplication::activeModalWidget();
      if (isVisible() && top && top != this) return;
      accepted();
    };
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
      if (!qobject_cast<QAbstractSpinBox*>(e->parentWidget()) && !qobject_cast<QComboBox*>(e->parentWidget()))
        connect(e, &QLineEdit::editingFinished, this, left);
    } else if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) {
      connect(s, &QAbstractSpinBox::editingFinished, this, left);
    }
  }
}

QString WindowController::historyKeyOf(const QWidget* control) const {
  QString window = objectName().isEmpty() ? QString::fromLatin1(metaObject()->className()) : objectName();
  return window + u'/' + control->objectName();
}

void WindowController::saveHistory() {
  for (const auto& f : historyFields_) {
    if (!f) continue;
    QMetaProperty p = f->metaObject()->userProperty();
    if (p.isValid()) historyStore().insert(historyKeyOf(f), p.read(f));
  }
}

void WindowController::recallHistory(QWidget* control) {
  auto it = historyStore().constFind(historyKeyOf(control));
  if (it == historyStore().constEnd()) return;
  QMetaProperty p = control->metaObject()->userProperty();
  if (p.isValid() && p.isWritable()) p.write(control, *it);
}

}  // namespace talomir
