#include "platform/windows/WindowBehaviour.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextEdit>
#include <QToolButton>

namespace talomir {

namespace {

const char* const kClosingByCode = "talomirClosingByCode";
const char* const kCloseGuarded = "talomirCloseGuarded";
const char* const kFieldButton = "talomirFieldButton";

// Application-wide filter limited to one window: sees a key press once, when it is
// delivered to the window's focused control (not again while it propagates).
class KeyHook : public QObject {
 public:
  KeyHook(QWidget* window, std::function<bool(QKeyEvent*)> fn)
      : QObject(window), window_(window), fn_(std::move(fn)) {
    qApp->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* obj, QEvent* ev) override {
    if (ev->type() != QEvent::KeyPress || !obj->isWidgetType() || !window_) return false;
    auto* w = static_cast<QWidget*>(obj);
    if (windowOf(w) != window_) return false;
    QWidget* focus = window_->focusWidget();
    if (w != (focus ? focus : window_.data())) return false;
    return fn_(static_cast<QKeyEvent*>(ev));
  }

 private:
  QPointer<QWidget> window_;
  std::function<bool(QKeyEvent*)> fn_;
};

// Alt with a letter that no mnemonic or shortcut took never reaches an entry (nor
// a list's or combo's search), so the letter is not typed. Shortcuts are matched
// before a press is delivered, so one that reaches a control matched nothing;
// it still goes on to the window, which may take the key itself.
class AltLetterGuard : public QObject {
 public:
  explicit AltLetterGuard(QObject* parent) : QObject(parent) { qApp->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* obj, QEvent* ev) override {
    if (ev->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(ev);
    if ((k->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) != Qt::AltModifier) return false;
    if (k->text().isEmpty() || !k->text().at(0).isLetterOrNumber()) return false;
    if (!takesTypedKeys(obj)) return false;
    k->ignore();  // skipped here, passed on to the parent
    return true;
  }

 private:
  static bool takesTypedKeys(const QObject* o) {
    return qobject_cast<const QLineEdit*>(o) || qobject_cast<const QAbstractSpinBox*>(o) ||
           qobject_cast<const QComboBox*>(o) || qobject_cast<const QPlainTextEdit*>(o) ||
           qobject_cast<const QTextEdit*>(o) || qobject_cast<const QAbstractItemView*>(o);
  }
};

class CloseGuard : public QObject {
 public:
  explicit CloseGuard(QWidget* window) : QObject(window) { window->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* obj, QEvent* ev) override {
    if (ev->type() != QEvent::Close || obj != parent()) return false;
    if (obj->property(kClosingByCode).toBool()) return false;
    ev->ignore();
    return true;
  }
};

bool isList(QWidget* w) {
  // A combo's drop-down list lives in its own popup window, so a list view here is
  // always a real list box.
  return qobject_cast<QAbstractItemView*>(w) != nullptr;
}

bool isPushButton(QWidget* w) {
  return qobject_cast<QPushButton*>(w) || qobject_cast<QToolButton*>(w);
}

bool isMultiLineText(QWidget* w) {
  return qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w);
}

}  // namespace

QWidget* windowOf(const QWidget* w) {
  for (QWidget* p = const_cast<QWidget*>(w); p; p = p->parentWidget())
    if (p->isWindow() || qobject_cast<QMdiSubWindow*>(p->parentWidget())) return p;
  return nullptr;
}

FocoDevuelto::FocoDevuelto() : window_(QApplication::activeWindow()), focus_(QApplication::focusWidget()) {
  for (QWidget* w = focus_; w && !child_; w = w->parentWidget()) child_ = qobject_cast<QMdiSubWindow*>(w);
}

FocoDevuelto::~FocoDevuelto() {
  if (!window_ || !window_->isVisible()) return;
  if (child_ && child_->mdiArea() && child_->isVisible()) child_->mdiArea()->setActiveSubWindow(child_);
  window_->activateWindow();
  if (focus_ && focus_->isVisible() && focus_->isEnabled()) focus_->setFocus(Qt::ActiveWindowFocusReason);
}

QObject* installKeyHook(QWidget* window, std::function<bool(QKeyEvent*)> fn) {
  return new KeyHook(window, std::move(fn));
}

void installAltLetterGuard() {
  static QPointer<QObject> guard;
  if (!guard && qApp) guard = new AltLetterGuard(qApp);
}

bool isEnterKey(const QKeyEvent* e) {
  if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter) return false;
  return (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

QAbstractButton* defaultButton(QWidget* window) {
  for (QPushButton* b : window->findChildren<QPushButton*>())
    if (windowOf(b) == window && b->isDefault() && b->isVisible() && b->isEnabled()) return b;
  return nullptr;
}

QAbstractButton* okButton(QWidget* window) {
  for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
    if (windowOf(b) == window && b->text() == QLatin1String("&OK")) return b;
  return nullptr;
}

bool EnterComoTab(QWidget* window) {
  QWidget* focus = window->focusWidget();
  if (!focus) return false;
  if (isList(focus)) {
    if (QAbstractButton* def = defaultButton(window)) def->click();
    return true;  // without a default button Enter does nothing on a list
  }
  // Only a push button is pressed: a check box or an option button takes Enter as
  // Tab, so Enter never flips a choice the user went past.
  if (isPushButton(focus)) {
    static_cast<QAbstractButton*>(focus)->click();
    return true;
  }
  if (isMultiLineText(focus)) return false;  // the text inserts the line break itself
  QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
  QCoreApplication::sendEvent(focus, &tab);
  return true;
}

void installEnterComoTab(QWidget* window) {
  // A dialog otherwise makes its first button the default by itself.
  for (QPushButton* b : window->findChildren<QPushButton*>()) b->setAutoDefault(false);
  installKeyHook(window, [window](QKeyEvent* e) { return isEnterKey(e) && EnterComoTab(window); });
}

void installEscToOk(QWidget* window, QWidget* target) {
  QPointer<QWidget> t(target);
  installKeyHook(window, [window, t](QKeyEvent* e) {
    if (e->key() != Qt::Key_Escape || e->modifiers() != Qt::NoModifier) return false;
    QWidget* to = t ? t.data() : okButton(window);
    if (to) to->setFocus(Qt::OtherFocusReason);
    return true;
  });
}

void DeshabilitarCerrar(QWidget* window) {
  if (window->property(kCloseGuarded).toBool()) return;
  window->setProperty(kCloseGuarded, true);
  new CloseGuard(window);
  // Grey the close box as well where the window system honours the hint; changing
  // flags re-creates a shown window, so only do it before it opens.
  if (!window->isVisible())
    window->setWindowFlags((window->windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint) &
                           ~Qt::WindowCloseButtonHint);
}

bool closeByCode(QWidget* window) {
  window->setProperty(kClosingByCode, true);
  bool closed = window->close();
  window->setProperty(kClosingByCode, false);
  return closed;
}

void skipReadOnlyEntries(QWidget* window) {
  for (QWidget* w : window->findChildren<QWidget*>()) {
    bool readOnly = false;
    if (auto* e = qobject_cast<QLineEdit*>(w)) readOnly = e->isReadOnly();
    else if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) readOnly = s->isReadOnly();
    else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) readOnly = p->isReadOnly();
    else if (auto* t = qobject_cast<QTextEdit*>(w)) readOnly = t->isReadOnly();
    else continue;
    if (readOnly && (w->focusPolicy() & Qt::TabFocus)) w->setFocusPolicy(Qt::ClickFocus);
  }
}

void selectEntryText(QWidget* w) {
  if (auto* e = qobject_cast<QLineEdit*>(w)) e->selectAll();
  else if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) s->selectAll();
  else if (auto* c = qobject_cast<QComboBox*>(w); c && c->lineEdit()) c->lineEdit()->selectAll();
}

bool isFieldButton(const QAbstractButton* b) {
  static const QRegularExpression text(QStringLiteral("^(F([1-9]|1[0-2])|\\.\\.\\.)$"));
  static const QRegularExpression name(QStringLiteral("lookup|calendar"), QRegularExpression::CaseInsensitiveOption);
  return b->property(kFieldButton).toBool() || text.match(QString(b->text()).remove(u'&').trimmed()).hasMatch() ||
         name.match(b->objectName()).hasMatch();
}

void markFieldButton(QAbstractButton* b) {
  b->setProperty(kFieldButton, true);
  b->setFocusPolicy(Qt::NoFocus);
}

void fieldButtonsTakeNoFocus(QWidget* window) {
  for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
    if (isFieldButton(b)) b->setFocusPolicy(Qt::NoFocus);
}

QString captionForRequest(int request) {
  switch (request) {
    case 6: return QStringLiteral("Ver Registro");
    case 1: return QStringLiteral("Agregando Registro");
    case 2: return QStringLiteral("Modificando Registro");
    default: return {};
  }
}

void TituloSegunPedido(QWidget* window, int request) {
  QString caption = captionForRequest(request);
  if (!caption.isEmpty()) window->setWindowTitle(caption.left(40));
}

QKeyCombination historyKey() { return QKeyCombination(Qt::ControlModifier, Qt::Key_Apostrophe); }

}  // namespace talomir
