/*
 * Builds the strip of widgets that the stock browses put above their list. Everything hangs from
 * one container, so the caller lays out a single widget and keeps the returned entry to pass to
 * its sort order.
 */
#include "stock/BrowsePanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QVBoxLayout>

namespace talomir {

BrowsePanel browsePanel(QWidget* parent, const QString& tabCaption, const QString& label,
                        const QString& locatorName) {
  auto* above = new QWidget(parent);
  auto* lay = new QVBoxLayout(above);
  lay->setContentsMargins(0, 0, 0, 0);
  auto* tabs = new QTabBar(above);
  tabs->setObjectName(QStringLiteral("Tab1"));
  tabs->addTab(tabCaption);
  lay->addWidget(tabs);
  auto* hint = new QLabel(QStringLiteral("Ctrl-B: Buscar - F3: Próximo..."), above);
  hint->setObjectName(QStringLiteral("HINT"));
  lay->addWidget(hint);
  // Made without a parent: addLayout below hands it to the outer layout, which then owns it.
  auto* row = new QHBoxLayout;
  auto* locator = new QLineEdit(above);
  locator->setObjectName(locatorName);
  auto* caption = new QLabel(label, above);
  caption->setBuddy(locator);
  row->addWidget(caption);
  row->addWidget(locator);
  lay->addLayout(row);
  return BrowsePanel{above, locator};
}

}  // namespace talomir
