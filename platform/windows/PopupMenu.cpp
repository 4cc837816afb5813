/*
 * Collects entries in the order they are added and turns them into a QMenu. Texts, visibility and
 * enabled states are read in build(), and exec() builds a new menu for each showing, so the menu
 * reflects the buttons as they are at that moment.
 */
#include "platform/windows/PopupMenu.h"

#include <QAbstractButton>
#include <QMenu>

namespace talomir {

void PopupMenu::addButton(QAbstractButton* button) { items_.append(Item{button, {}, {}, {}, false}); }

void PopupMenu::addItem(const QString& text, std::function<void()> action, std::function<bool()> enabled) {
  items_.append(Item{nullptr, text, std::move(action), std::move(enabled), false});
}

void PopupMenu::addSeparator() { items_.append(Item{nullptr, {}, {}, {}, true}); }

QMenu* PopupMenu::build(QWidget* parent) const {
  auto* menu = new QMenu(parent);
  menu->setObjectName(QStringLiteral("POPUP"));
  for (const Item& it : items_) {
    if (it.separator) {
      menu->addSeparator();
      continue;
    }
    if (it.button) {
      QPointer<QAbstractButton> b = it.button;
      // Asks whether the button would show within its window, which holds even while the window
      // itself is hidden.
      if (!b->isVisibleTo(b->window())) continue;
      QAction* a = menu->addAction(b->text(), [b] {
        // The button may have been destroyed or disabled since the menu was built.
        if (b && b->isEnabled()) b->click();
      });
      a->setEnabled(b->isEnabled());
    } else if (!it.button && it.action) {
      QAction* a = menu->addAction(it.text, it.action);
      if (it.enabled) a->setEnabled(it.enabled());
    }
  }
  return menu;
}

void PopupMenu::exec(QWidget* parent, const QPoint& globalPos) const {
  if (items_.isEmpty()) return;
  QMenu* menu = build(parent);
  menu->exec(globalPos);
  delete menu;
}

}  // namespace talomir
