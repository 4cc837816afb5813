/*
 * Lists the article brands in description order, optionally only the active ones. The constructor
 * sets everything up on the base class's browser: filter and editing form first, then the columns,
 * then the tab with its sort order, and the final layout once those parts exist. Opening the
 * window and editing a record both go through procedure names, so a renamed string has to be
 * changed wherever it is used.
 */
#include "catalogue/ExaminarMarcas.h"

#include <QCheckBox>
#include <QLabel>
#include <QTabWidget>

#include "ui/Procedures.h"

namespace talomir {

ExaminarMarcas::ExaminarMarcas(Thread& thread)
    : ClasificacionBrowse(thread, QStringLiteral("ExaminarMarcas"), QStringLiteral("Marcas"),
                          QStringLiteral("Examinando el archivo de Marcas para Articulos")) {
  activeOnlyBox(QStringLiteral("Solo Registros Activos"), QStringLiteral("MAR:Inactivo = 0"));
  setEditViaPopup(false);
  setUpdateProcedure(QStringLiteral("FormularioMarcas"));
  ListBrowser* b = browser();
  b->addColumn(QStringLiteral("Cod"), QStringLiteral("MAR:Cod_Marca"), QStringLiteral("@n6"), 0,
               Qt::AlignRight | Qt::AlignVCenter);
  b->addColumn(QStringLiteral("Descripcion"), QStringLiteral("MAR:Descripcion"), QStringLiteral("@s80"));

  QTabWidget* tabs = sheet();
  // Shared by the tab and the type-ahead order, so what the user types shows next to
  // "Descripcion:".
  QLabel* display = locatorDisplay();
  tabs->addTab(descriptionTab(QStringLiteral("Descripcion:"), display), QStringLiteral("Por Descripción"));
  b->addSortOrder(QStringLiteral("MAR:MAR02"), false, ListBrowser::Locator::TypeAhead,
                  QStringLiteral("MAR:Descripcion"), display);

  sheetLayout(tabs);
}

static const ProcedureRegistration registration(QStringLiteral("ExaminarMarcas"),
                                                WindowFactory([](Thread& t) -> QWidget* { return new ExaminarMarcas(t); }));
static const BrowseFeatures features(QStringLiteral("ExaminarMarcas"), BrowseSearchEntry{},
                                     BrowseExportSite{.instance = 7, .preset = "1,2,"});

}  // namespace talomir
