/*
 * Lists the product families in description order, with a box that limits the list to active ones.
 * The constructor does all the work: it sets the filter and the editing form, adds the columns,
 * then builds the tab and its sort order, and lays the window out last. The form is named by a
 * string, so it is looked up by name and not linked to here.
 */
#include "catalogue/ExaminarFamilias.h"

#include <QCheckBox>
#include <QLabel>
#include <QTabWidget>

#include "ui/Procedures.h"

namespace talomir {

ExaminarFamilias::ExaminarFamilias(Thread& thread)
    : ClasificacionBrowse(thread, QStringLiteral("ExaminarFamilias"), QStringLiteral("Familias"),
                          QStringLiteral("Examinando el archivo de Familias")) {
  // The field is Inactiva here, while the similar browses of brands and rubros use Inactivo.
  activeOnlyBox(QStringLiteral("Solo Familias Activos"), QStringLiteral("FAM:Inactiva = 0"));
  setEditViaPopup(false);
  setUpdateProcedure(QStringLiteral("FormularioFamilias"));
  ListBrowser* b = browser();
  b->addColumn(QStringLiteral("Cod."), QStringLiteral("FAM:Cod_Familia"), QStringLiteral("@n6"), 0,
               Qt::AlignRight | Qt::AlignVCenter);
  b->addColumn(QStringLiteral("Descripción"), QStringLiteral("FAM:Descripcion"), QStringLiteral("@s80"));

  QTabWidget* tabs = sheet();
  // The same label goes to the tab and to the sort order, which shows the typed search text in it.
  QLabel* display = locatorDisplay();
  tabs->addTab(descriptionTab(QStringLiteral("Descripción:"), display), QStringLiteral("Por Descripción:"));
  // Text order: the scroll thumb stands for a letter.
  b->addSortOrder(QStringLiteral("FAM:FAM02"), false, ListBrowser::Locator::TypeAhead,
                  QStringLiteral("FAM:Descripcion"), display);

  sheetLayout(tabs);
}

static const ProcedureRegistration registration(QStringLiteral("ExaminarFamilias"),
                                                WindowFactory([](Thread& t) -> QWidget* { return new ExaminarFamilias(t); }));
static const BrowseFeatures features(QStringLiteral("ExaminarFamilias"), BrowseSearchEntry{},
                                     BrowseExportSite{.instance = 7, .preset = "1,2,"});

}  // namespace talomir
