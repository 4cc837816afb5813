#pragma once
#include <QString>

class QLineEdit;
class QWidget;

namespace talomir {

// What the stock browses show above their list: the order's tab, the search
// hint, and the locator entry with its label.
struct BrowsePanel {
  QWidget* widget;
  QLineEdit* locator;  // objectName `locatorName`
};

BrowsePanel browsePanel(QWidget* parent, const QString& tabCaption, const QString& label,
                        const QString& locatorName);

}  // namespace talomir
