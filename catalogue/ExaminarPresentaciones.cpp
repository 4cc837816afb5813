/*
 * Lists the commercial units in description order, with editing allowed from the popup menu as
 * well. Unlike browses that call sheetLayout(), this one arranges itself: the list, the locator
 * and the editing buttons all sit inside the single tab, and only the closing row lies outside.
 * There is no active-only box.
 */
#include "catalogue/ExaminarPresentaciones.h"

#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ui/Procedures.h"

namespace talomir {

ExaminarPresentaciones::ExaminarPresentaciones(Thread& thread)
    : ClasificacionBrowse(thread, QStringLiteral("ExaminarPresentaciones"), QStringLiteral("Presentaciones"),
                          QStringLiteral("Examinando el archivo de  Unidades Comerciales")) {
  // All rows are always shown; editing also from the list's popup menu and keys.
  setOpenRelated(true);
  setEditViaPopup(true);
  setUpdateProcedure(QStringLiteral("FormularioPresentaciones"));
  ListBrowser* b = browser();
  b->addColumn(QStringLiteral("Cod."), QStringLiteral("PRS:Cod_Presentacion"), QStringLiteral("@n6"), 0,
               Qt::AlignRight | Qt::AlignVCenter);
  b->addColumn(QStringLiteral("Descripcion"), QStringLiteral("PRS:Descripcion"), QStringLiteral("@s20"));

  QTabWidget* tabs = sheet();
  auto* tab = new QWidget;
  tab->setObjectName(QStringLiteral("Tab:1"));
  QLabel* display = locatorDisplay();
  auto* inner = new QVBoxLayout(tab);
  // Stretch 1 gives the list the spare height, so the locator and buttons below it keep theirs.
  inner->addWidget(sizedList(), 1);  // the list lies on the tab
  auto* locator = new QHBoxLayout;
  locator->addWidget(new QLabel(QStringLiteral("Descripción:")));
  locator->addWidget(display, 1);
  inner->addLayout(locator);
  inner->addLayout(editingRow());
  tabs->addTab(tab, QStringLiteral("Descripción:"));
  b->addSortOrder(QStringLiteral("PRS:PRS02"), false, ListBrowser::Locator::TypeAhead,
                  QStringLiteral("PRS:Descripcion"), display);

  // This layout must be complete before sizeHint() is read below, because the hint is computed
  // from it and becomes the minimum size.
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(tabs, 1);
  lay->addLayout(closingRow());
  // The controls follow the window's size; it never gets smaller than designed.
  setMinimumSize(sizeHint());
}

static const ProcedureRegistration registration(QStringLiteral("ExaminarPresentaciones"),
                                                WindowFactory([](Thread& t) -> QWidget* {
                                                  return new ExaminarPresentaciones(t);
                                                }));
// Sets its own search options, with F as the key, where the sibling browses pass a default
// BrowseSearchEntry.
static const BrowseFeatures features(
    QStringLiteral("ExaminarPresentaciones"),
    BrowseSearchEntry{.key = Qt::Key_F, .filterKey = false, .endMessage = kSearchEndDot, .emptyCaption = "Buscar"},
    BrowseExportSite{.instance = 8, .preset = "1,2,"});

}  // namespace talomir
