#include "platform/windows/WindowController.h"

#include <QApplication>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPushButton>

#include "platform/windows/WindowBehaviour.h"

namespace talomir {

namespace {

// Values of the history fields at the last completion of each window, by window
// and control name; they outlive the window so the next call can recall them.
QHash<QString, QVariant>& historyStore() {
  static QHash<QString, QVariant> store;
  return store;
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

WindowController::WindowController(QWidget* parent) : QDialog(parent) {}

WindowController::~WindowController() = default;

int WindowController::exec() {
  // A window whose Execute is already running has its loop in RunEventLoop;
  // a second skeleton inside it would recurse without end.
  if (executing_) return QDialog::exec();
  return Execute();
}

int WindowController::Execute() {
  executing_ = true;
  if (int r = Setup(); r != ResultOk) {
    if (RESPONSE == ResponseNone) RESPONSE = ResponseCancelled;
    executing_ = false;
    return RESPONSE;
  }
  RunEventLoop();
  if (RESPONSE == ResponseNone) RESPONSE = ResponseCancelled;
  Cleanup();
  executing_ = false;
  return RESPONSE;
}

int WindowController::Setup() {
  if (setUp_) return ResultOk;
  setUp_ = true;
  AlertKey(QKeyCombination(Qt::Key_Return));
  // Only a button the window marks as default is one: Enter on a focused button
  // presses that button, Enter on a list presses the marked default.
  for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
  for (QWidget* w : findChildren<QWidget*>()) connectAccepted(w);
  skipReadOnlyEntries(this);
  installKeyHook(this, [this](QKeyEvent* e) { return takeKey(e); });
  if (FontStep()) FontStep()(*this);
  return ResultOk;
}

int WindowController::RunEventLoop() {
  if (captionByRequest_) TituloSegunPedido(this, REQUEST);
  setWindowModality(Qt::ApplicationModal);
  show();
  if (QWidget* first = firstField()) first->setFocus(Qt::TabFocusReason);
  return QDialog::exec();
}

QWidget* WindowController::firstField() const {
  auto usable = [this](QWidget* w) {
    return (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(this);
  };
  if (FIRSTFIELD && usable(FIRSTFIELD)) return FIRSTFIELD;
  QWidget* first = nextInFocusChain();
  while (first && first != this && !usable(first)) first = first->nextInFocusChain();
  return first == this ? nullptr : first;
}

int WindowController::Cleanup() {
  if (FontRestore()) FontRestore()(*this);
  return ResultOk;
}

int WindowController::HandleEvent(QKeyEvent* event) {
  if (escToOk_ && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    QWidget* to = escTarget_ ? escTarget_.data() : okButton(this);
    if (to) to->setFocus(Qt::OtherFocusReason);
    return ResultHandled;
  }
  return ResultOk;
}

int WindowController::HandleFieldEvent(QWidget* control, QKeyEvent* event) {
  if (HISTORYKEY == HistoryKeyCode && normalised(event->keyCombination()) == historyKey()) {
    for (const auto& f : historyFields_)
      if (f == control) {
        recallHistory(control);
        return ResultHandled;
      }
  }
  return ResultOk;
}

int WindowController::HandleWindowEvent(QKeyEvent* event) {
  if (isEnterKey(event) && EnterComoTab(this)) return ResultHandled;
  return ResultOk;
}

int WindowController::HandleAccepted(QWidget* control) {
  for (const auto& [button, response] : closeButtons_)
    if (button == control) {
      closeWith(response);
      return ResultHandled;
    }
  return ResultOk;
}

int WindowController::HandleCompleted() {
  saveHistory();
  closeWith(ResponseCompleted);
  return ResultOk;
}

void WindowController::RefreshWindow() {}

int WindowController::PrepareRequest() {
  if (REQUEST == RequestInsert) return PrimeNewRecord();
  return ResultOk;
}

int WindowController::PrimeNewRecord() { return ResultOk; }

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
  closeDisabled_ = true;
  if (!isVisible())
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                    Qt::WindowSystemMenuHint) &
                   ~Qt::WindowCloseButtonHint);
}

void WindowController::closeWith(int response) {
  RESPONSE = response;
  closingByCode_ = true;
  done(response == ResponseCompleted ? QDialog::Accepted : QDialog::Rejected);
  closingByCode_ = false;
}

void WindowController::closeEvent(QCloseEvent* event) {
  if (closeDisabled_ && !closingByCode_) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

bool WindowController::takeKey(QKeyEvent* event) {
  QKeyCombination key = normalised(event->keyCombination());
  bool history = HISTORYKEY == HistoryKeyCode && key == historyKey();
  if (!history && !alerted_.contains(key)) return false;
  if (HandleEvent(event) == ResultHandled) return true;
  if (QWidget* focus = focusWidget(); focus && HandleFieldEvent(focus, event) == ResultHandled)
    return true;
  return HandleWindowEvent(event) == ResultHandled;
}

void WindowController::connectAccepted(QWidget* w) {
  auto accepted = [this, w] {
    HandleAccepted(w);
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
