#include "platform/windows/Look.h"

#include <QAbstractSpinBox>
#include <algorithm>
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextEdit>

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
  bool eventFilter(QObject* obj, QEvent* ev) override {
    if (ev->type() == QEvent::ReadOnlyChange && obj->isWidgetType()) paintReadOnly(static_cast<QWidget*>(obj));
    return false;
  }
};

}  // namespace

void showReadOnlyAsSuch(QWidget* window) {
  if (window->property("talomirReadOnlyLook").toBool()) return;
  window->setProperty("talomirReadOnlyLook", true);
  auto* look = new ReadOnlyLook(window);
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!isEntry(w)) continue;
    w->installEventFilter(look);
    if (isReadOnly(w)) paintReadOnly(w);
  }
}

QIcon programIcon(const QString& name) {
  QIcon icon;
  for (int size : {16, 24, 32}) icon.addFile(QStringLiteral(":/icons/%1/%2.png").arg(size).arg(name), QSize(size, size));
  return icon;
}

int pictureTextWidth(const QFontMetrics& fm, const QString& picture, int chars) {
  if (chars <= 0) return 0;
  const PictureKind kind = pictureKind(picture);
  if (kind == PictureKind::String || kind == PictureKind::Invalid) return fm.averageCharWidth() * chars;
  return fm.horizontalAdvance(QString(chars, u'0'));
}

void fitEntryToPicture(QLineEdit* entry, const QString& picture) {
  const PictureKind kind = pictureKind(picture);
  if (kind == PictureKind::Invalid) return;
  constexpr int kTextEntryChars = 12;
  auto widthFor = [&](int chars) {
    QStyleOptionFrame o;
    o.initFrom(entry);
    const QSize text(pictureTextWidth(entry->fontMetrics(), picture, chars), entry->fontMetrics().height());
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

QRect placeInside(QRect want, const QRect& area) {
  if (!area.isValid()) return want;
  want.setWidth(std::min(want.width(), area.width()));
  want.setHeight(std::min(want.height(), area.height()));
  if (want.right() > area.right()) want.moveRight(area.right());
  if (want.bottom() > area.bottom()) want.moveBottom(area.bottom());
  if (want.left() < area.left()) want.moveLeft(area.left());
  if (want.top() < area.top()) want.moveTop(area.top());
  return want;
}

}  // namespace talomir
