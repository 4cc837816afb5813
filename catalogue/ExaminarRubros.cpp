/*
 * Lists the rubros in one of two orders, by description or by their place in the printed price
 * list, and the selected tab decides which. The constructor adds the columns, then two tabs, then
 * two sort orders, and finally ties the tabs to the orders. The order tab comes from the base
 * class, which these browses share for the OrdenListaPrecios field.
 */
#include "catalogue/ExaminarRubros.h"

#include <QCheckBox>
#include <QLabel>
#include <QTabWidget>

#include "ui/Procedures.h"

namespace talomir {

ExaminarRubros::ExaminarRubros(Thread& thread)
    : OrdenListaBrowse(thread, QStringLiteral("ExaminarRubros"), QStringLiteral("Rubros"),
                       QStringLiteral("Examinando el archivo de Rubros")) {
  activeOnlyBox(QStringLiteral("Solo Rubros Activos"), QStringLiteral("RUB:Inactivo = 0"));
  setOpenRelated(true);
  setUpdateProcedure(QStringLiteral("FormularioRubros"));
  ListBrowser* b = browser();
  const auto right = Qt::AlignRight | Qt::AlignVCenter;
  b->addColumn(QStringLiteral("Cod."), QStringLiteral("RUB:Cod_Rubro"), QStringLiteral("@n6"), 0, right);
  b->addColumn(QStringLiteral("Orden"), QStringLiteral("RUB:OrdenListaPrecios"), QStringLiteral("@n6"), 0, right);
  // addColumn() returns the column's index, here 2 as the third column, so the icon and tip follow
  // if columns are moved.
  int omite = b->addColumn(QStringLiteral("O"), QStringLiteral("RUB:OmiteListaPrecios"), QStringLiteral("@n3"));
  b->setIconColumn(omite);
  b->setColumnTip(omite, QStringLiteral("Omite de la Lista de Precios"));
  b->addColumn(QStringLiteral("Descripción"), QStringLiteral("RUB:Descripcion"), QStringLiteral("@s80"));

  QTabWidget* tabs = sheet();
  QLabel* display = locatorDisplay();
  tabs->addTab(descriptionTab(QStringLiteral("Descripción:"), display), QStringLiteral("Por Descripción"));
  tabs->addTab(orderTab(QStringLiteral("Inicializar...")), QStringLiteral("Por Orden en Lista de Precios"));

  b->addSortOrder(QStringLiteral("RUB:RUB02"), false, ListBrowser::Locator::TypeAhead,
                  QStringLiteral("RUB:Descripcion"), display);
  b->addSortOrder(QStringLiteral("RUB:RUB04"));
  // Tabs and sort orders pair up by position: the first tab uses RUB02 and the second RUB04.
  // Adding or moving a tab needs the same change among the addSortOrder() calls.
  b->setSortSelector(tabs);

  sheetLayout(tabs);
}

static const ProcedureRegistration registration(QStringLiteral("ExaminarRubros"),
                                                WindowFactory([](Thread& t) -> QWidget* { return new ExaminarRubros(t); }));
static const BrowseFeatures features(QStringLiteral("ExaminarRubros"), BrowseSearchEntry{},
                                     BrowseExportSite{.instance = 7, .preset = "1,2,3,5,"});

}  // namespace talomir
