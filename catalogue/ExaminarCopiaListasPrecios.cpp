/*
 * Lets the user pick a price list from the Copia_ListasPrecios view without editing it. The
 * constructor reuses BrowseListasPrecios from the main price-list browse, with its icons turned
 * off, and builds its own tab with only the query button and, if there is one, the export button.
 * Fields carry the C_LIS prefix throughout, so the choice does not touch the LIS buffer of a form
 * that is using ListasPrecios at the same time.
 */
#include "catalogue/ExaminarCopiaListasPrecios.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ui/Procedures.h"
#include "catalogue/ExaminarListasPrecios.h"
#include "data/Thread.h"

namespace talomir {

ExaminarCopiaListasPrecios::ExaminarCopiaListasPrecios(Thread& thread, QWidget* parent)
    : ClasificacionBrowse(thread, QStringLiteral("ExaminarCopiaListasPrecios"),
                          QStringLiteral("Copia_ListasPrecios"),
                          QStringLiteral("Examinando el archivo de Listas de Precios"),
                          new BrowseListasPrecios(thread.access(u"Copia_ListasPrecios"))) {
  // Passing windowFlags() keeps this a separate window; setParent() with the parent alone would
  // clear the window type and embed it in the parent.
  if (parent) setParent(parent, windowFlags());
  // The cast holds because the initialiser above hands the base a BrowseListasPrecios.
  auto* list = static_cast<BrowseListasPrecios*>(browser());
  // With this false, LoadRowFromRecord() sets icon 0 and does not read Lista_Base, so column B
  // shows the ListaDirecta value itself.
  list->iconos = false;
  activeOnlyBox(QStringLiteral("Solo Listas Activas"), QStringLiteral("C_LIS:Inactivo = 0"));
  setEditViaPopup(false);
  const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
  list->addColumn(QStringLiteral("Cod."), QStringLiteral("C_LIS:Cod_Lista"), QStringLiteral("@n6"), 0, right);
  list->baseColumn =
      list->addColumn(QStringLiteral("B"), QStringLiteral("C_LIS:ListaDirecta"), QStringLiteral("@n3"), 0, right);
  list->addColumn(QStringLiteral("Descripcion"), QStringLiteral("C_LIS:Descripcion"), QStringLiteral("@s100"), 40);

  QTabWidget* tabs = sheet();
  auto* porDescripcion = new QWidget;
  porDescripcion->setObjectName(QStringLiteral("Tab:1"));
  QLabel* display = locatorDisplay();
  auto* first = new QVBoxLayout(porDescripcion);
  auto* locator = new QHBoxLayout;
  locator->addWidget(new QLabel(QStringLiteral("Descripcion:")));
  locator->addWidget(display, 1);
  first->addLayout(locator);
  auto* row = new QHBoxLayout;
  row->addWidget(queryButton());
  // exportButton() can return null, in which case the row holds just the query button.
  if (QPushButton* e = exportButton()) row->addWidget(e);
  row->addStretch();
  first->addLayout(row);
  tabs->addTab(porDescripcion, QStringLiteral("Por Descripción"));
  list->addSortOrder(QStringLiteral("C_LIS:LIS02"), false, ListBrowser::Locator::TypeAhead,
                     QStringLiteral("C_LIS:Descripcion"), display);
  // Select only: no editing buttons.
  for (QPushButton* b : {insertButton(), changeButton(), deleteButton()}) {
    // The three buttons are also left out of the layouts; disabling them as well means that a
    // click() made from code does nothing.
    b->hide();
    b->setEnabled(false);
  }

  auto* lay = new QVBoxLayout(this);
  lay->addWidget(activeBox());
  lay->addWidget(sizedList(), 1);
  lay->addWidget(tabs);
  lay->addLayout(closingRow());
}

static const ProcedureRegistration registration(QStringLiteral("ExaminarCopiaListasPrecios"),
                                                WindowFactory([](Thread& t) -> QWidget* {
                                                  return new ExaminarCopiaListasPrecios(t);
                                                }));
static const BrowseFeatures features(QStringLiteral("ExaminarCopiaListasPrecios"), BrowseSearchEntry{},
                                     BrowseExportSite{.instance = 5, .preset = "1,2,4,"});

}  // namespace talomir
