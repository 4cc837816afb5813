#pragma once
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>

class QAbstractButton;
class QMenu;
class QPoint;
class QWidget;

namespace talomir {

// The popup menu of a browse list: one item per button it mirrors (same text,
// enabled and shown as the button is when the menu opens, choosing it presses the
// button) and items of its own.
class PopupMenu {
 public:
  void addButton(QAbstractButton* button);
  void addItem(const QString& text, std::function<void()> action, std::function<bool()> enabled = {});
  void addSeparator();
  void clear() { items_.clear(); }
  bool isEmpty() const { return items_.isEmpty(); }
  // Builds the menu as things stand now (tests open it without showing).
  QMenu* build(QWidget* parent) const;
  void exec(QWidget* parent, const QPoint& globalPos) const;

 private:
  struct Item {
    QPointer<QAbstractButton> button;
    QString text;
    std::function<void()> action;
    std::function<bool()> enabled;
    bool separator = false;
  };
  QList<Item> items_;
};

}  // namespace talomir
