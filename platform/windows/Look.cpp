/*
 * Gives controls and windows a common look: it recolours read-only entries, loads icons, measures
 * picture text, sizes entries and keeps top-level windows inside an area. showReadOnlyAsSuch()
 * leaves an event filter on each entry, and placeFramedInside() leaves a short-lived keeper on the
 * window; both helpers are children of that window and die with it at the latest. Text widths go
 * through one process-wide cache that is emptied when the fonts change. As widgets and the cache
 * are used without locks, call this from the GUI thread.
 */
#include "platform/windows/Look.h"

#include <QAbstractSpinBox>
#include <algorithm>
#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHash>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextEdit>
#include <QTimer>

#include "platform/runtime/Picture.h"

namespace talomir {

namespace {

bool isReadOnly(const QWidget* w) {
  if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->isReadOnly();
  if (auto* s = qobject_cast<const QAbstractSpinBox*>(w)) return s->isReadOnly();
  if (auto* p = qobject_cast<const QPlainTextEdit*>(w)) return p->isReadOnly();
  if (auto* t = qobject_cast<const QTextEdit*>(w)) return t->isReadOnly();
  return false;
}

bool isEntry(const QWidget* w) {
  if (qobject_cast<const QLineEdit*>(w))
    return !qobject_cast<const QAbstractSpinBox*>(w->parentWidget());  // the spin box itself counts
  return qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
         qobject_cast<const QTextEdit*>(w);
}

// Both colours come from the application's palette for this widget, not from its present one, so
// an entry that becomes editable again gets its normal base back. The Disabled group is left as it
// is.
void paintReadOnly(QWidget* w) {
  QPalette p = w->palette();
  const QPalette normal = QApplication::palette(w);
  for (auto group : {QPalette::Active, QPalette::Inactive}) {
    const QColor base = isReadOnly(w) ? normal.color(group, QPalette::Window) : normal.color(group, QPalette::Base);
    if (p.color(group, QPalette::Base) != base) p.setColor(group, QPalette::Base, base);
  }
  w->setPalette(p);
}

class ReadOnlyLook : public QObject {
 public:
  using QObject::QObject;

 protected:
  // Qt sends ReadOnlyChange after the flag has changed, so paintReadOnly() sees the new state.
  // Returning false lets the widget handle the event as well.
  bool eventFilter(QObject* obj, QEvent* ev) override {
    if (ev->type() == QEvent::ReadOnlyChange && obj->isWidgetType()) paintReadOnly(static_cast<QWidget*>(obj));
    return false;
  }
};

}  // namespace

void showReadOnlyAsSuch(QWidget* window) {
  // A second call does nothing, so entries are not watched twice. Only entries that exist at the
  // first call are found: build the controls before calling.
  if (window->property("talomirReadOnlyLook").toBool()) return;
  window->setProperty("talomirReadOnlyLook", true);
  auto* look = new ReadOnlyLook(window);
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!isEntry(w)) continue;
    w->installEventFilter(look);
    if (isReadOnly(w)) paintReadOnly(w);
  }
}

QIcon fileIcon(const QString& fileName) { return QFileInfo::exists(fileName) ? QIcon(fileName) : QIcon(); }

QIcon programIcon(const QString& name) {
  QIcon icon;
  // For "go-up" at size 24 the path is ":/icons/24/go-up.png".
  for (int size : {16, 24, 32}) icon.addFile(QStringLiteral(":/icons/%1/%2.png").arg(size).arg(name), QSize(size, size));
  return icon;
}

int pictureTextWidth(const QFontMetrics& fm, const QString& picture, int chars) {
  if (chars <= 0) return 0;
  const PictureKind kind = pictureKind(picture);
  // An invalid picture is measured as text, not refused.
  if (kind == PictureKind::String || kind == PictureKind::Invalid) return fm.averageCharWidth() * chars;
  return fm.horizontalAdvance(QString(chars, u'0'));
}

namespace {

// Advances by screen resolution, font and text; exact (QFontMetricsF) and whole
// pixels (QFontMetrics) apart, as each rounds in its own way.
struct Advances {
  QHash<int, QHash<QFont, QHash<QString, int>>> whole;
  QHash<int, QHash<QFont, QHash<QString, double>>> exact;
};

Advances& advances() {
  // The cache and its connection are set up once, on the first call. Later calls only return the
  // reference.
  static Advances a;
  static const bool watched = [] {
    if (qGuiApp)
      QObject::connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, qGuiApp, [] {
        // Widths measured with the old set of fonts may no longer hold, so everything is measured
        // again on demand.
        a.whole.clear();
        a.exact.clear();
      });
    return true;
  }();
  Q_UNUSED(watched);
  return a;
}

}  // namespace

int textAdvance(const QWidget* w, const QFont& font, const QString& text) {
  QHash<QString, int>& texts = advances().whole[w->logicalDpiY()][font];
  // A text is shaped only on its first request for this resolution and font; after that it costs
  // lookups alone.
  auto it = texts.constFind(text);
  if (it == texts.constEnd()) it = texts.insert(text, QFontMetrics(font).horizontalAdvance(text));
  return *it;
}

double textAdvanceF(const QWidget* w, const QFont& font, const QString& text) {
  QHash<QString, double>& texts = advances().exact[w->logicalDpiY()][font];
  auto it = texts.constFind(text);
  if (it == texts.constEnd()) it = texts.insert(text, QFontMetricsF(font).horizontalAdvance(text));
  return *it;
}

int pictureTextWidth(const QWidget* w, const QFont& font, const QString& picture, int chars) {
  if (chars <= 0) return 0;
  const PictureKind kind = pictureKind(picture);
  if (kind == PictureKind::String || kind == PictureKind::Invalid) return QFontMetrics(font).averageCharWidth() * chars;
  // Digits go through the cache: 6 characters are looked up as "000000".
  return textAdvance(w, font, QString(chars, u'0'));
}

// One character of slack is added to the picture's width. Text gets only a minimum, capped at 12
// characters: a width of 80 asks for 12, a width of 5 for 6. Other kinds get equal minimum and
// maximum, which fixes the width. An invalid picture leaves the entry unchanged.
void fitEntryToPicture(QLineEdit* entry, const QString& picture) {
  const PictureKind kind = pictureKind(picture);
  if (kind == PictureKind::Invalid) return;
  constexpr int kTextEntryChars = 12;
  auto widthFor = [&](int chars) {
    QStyleOptionFrame o;
    o.initFrom(entry);
    const QSize text(pictureTextWidth(entry->fontMetrics(), picture, chars), entry->fontMetrics().height());
    // The style adds its frame and padding to the bare text size.
    return entry->style()->sizeFromContents(QStyle::CT_LineEdit, &o, text, entry).width();
  };
  const int chars = pictureWidth(picture);
  if (kind == PictureKind::String) {
    entry->setMinimumWidth(widthFor(std::min(chars + 1, kTextEntryChars)));
    return;
  }
  const int width = std::max(entry->minimumSizeHint().width(), widthFor(chars + 1));
  entry->setMinimumWidth(width);
  entry->setMaximumWidth(width);
}

namespace {

// All four are zero while the window system has not framed the window, which callers take as "not
// framed yet".
QMargins marginsOf(const QWidget* w) {
  const QRect g = w->geometry(), f = w->frameGeometry();
  return {g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom()};
}

// Title bar and borders of the program's framed windows (the widest of each side),
// or none while no window is framed yet.
QMargins framesOfOthers(const QWidget* window) {
  QMargins m;
  for (const QWidget* top : QApplication::topLevelWidgets()) {
    if (top == window || !top->isVisible() || (top->windowFlags() & Qt::FramelessWindowHint)) continue;
    const Qt::WindowType type = top->windowType();
    if (type != Qt::Window && type != Qt::Dialog) continue;
    const QMargins t = marginsOf(top);
    m = QMargins(std::max(m.left(), t.left()), std::max(m.top(), t.top()), std::max(m.right(), t.right()),
                 std::max(m.bottom(), t.bottom()));
  }
  return m;
}

// Brings the window's frame inside the area whenever the window system moves or
// frames it, for the moments after it shows; then the user places it.
class KeepFramedInside : public QObject {
 public:
  static constexpr const char* kName = "talomirKeepFramedInside";
  KeepFramedInside(QWidget* window, const QRect& area) : QObject(window), window_(window), area_(area) {
    setObjectName(QLatin1String(kName));
    window->installEventFilter(this);
    // Some window managers frame a window without moving it: no event tells.
    for (int ms : {100, 300, 700, 1500}) QTimer::singleShot(ms, this, [this] { check(); });
    QTimer::singleShot(2000, this, [this] { deleteLater(); });
  }

 protected:
  bool eventFilter(QObject* obj, QEvent* ev) override {
    // The check waits until the event has been delivered, because it may call setGeometry() and so
    // cause further move and resize events.
    if (obj == window_ && (ev->type() == QEvent::Move || ev->type() == QEvent::Resize || ev->type() == QEvent::Show))
      QTimer::singleShot(0, this, [this] { check(); });
    return false;
  }

 private:
  void check() {
    if (!window_->isVisible() || window_->isMaximized() || window_->isFullScreen()) return;
    const QMargins frame = marginsOf(window_);
    const QRect g = window_->geometry();
    // The geometry excludes the frame, so the frame is taken off the area first. With an area from
    // (0,0) and a frame of 8 left and 30 on top, a window at (0,0) moves to (8,30).
    const QRect in = placeInside(g, area_.marginsRemoved(frame));
    if (in != g) window_->setGeometry(in);
    if (!frame.isNull()) deleteLater();  // framed and inside: from now on the user places it
  }

  QWidget* window_;
  QRect area_;
};

}  // namespace

void placeFramedInside(QWidget* window, const QRect& want, const QRect& area) {
  if (!area.isValid()) {
    window->setGeometry(want);
    return;
  }
  // The window's own frame is preferred; the others' frames are only an estimate until it has one.
  const QMargins own = window->isVisible() ? marginsOf(window) : QMargins();
  const QMargins frame = own.isNull() ? framesOfOthers(window) : own;
  window->setGeometry(placeInside(want, area.marginsRemoved(frame)));
  // One keeper a window (no meta-object of its own: found by its name).
  for (QObject* old : window->findChildren<QObject*>(QLatin1String(KeepFramedInside::kName), Qt::FindDirectChildrenOnly))
    delete old;
  new KeepFramedInside(window, area);
}

QRect placeInside(QRect want, const QRect& area) {
  if (!area.isValid()) return want;
  // Shrinking comes first, so that the moves below can satisfy opposite edges at once. With an
  // area 800 wide from 0, a window 300 wide at 700 moves to 500, and one 1000 wide at 50 becomes
  // 800 wide at 0.
  want.setWidth(std::min(want.width(), area.width()));
  want.setHeight(std::min(want.height(), area.height()));
  if (want.right() > area.right()) want.moveRight(area.right());
  if (want.bottom() > area.bottom()) want.moveBottom(area.bottom());
  if (want.left() < area.left()) want.moveLeft(area.left());
  if (want.top() < area.top()) want.moveTop(area.top());
  return want;
}

}  // namespace talomir
