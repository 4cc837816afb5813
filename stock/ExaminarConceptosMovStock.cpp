/*
 * Sets up the list of movement concepts: an active-only box, three columns and one order by
 * description, searched from the entry above the list. The constructor does all of this and leaves
 * the running of the window to BrowseWindow. The static objects at the end register the window
 * under its procedure name, so callers open it by that name without knowing the class.
 */
#include "stock/ExaminarConceptosMovStock.h"

#include <QCheckBox>
#include <QLineEdit>

#include "ui/Procedures.h"
#include "data/Thread.h"
#include "stock/BrowsePanel.h"

namespace talomir {

ExaminarConceptosMovStock::ExaminarConceptosMovStock(Thread& thread, QWidget* parent)
    : BrowseWindow(thread, QStringLiteral("ExaminarConceptosMovStock"), QStringLiteral("ConceptosMovStock"), parent) {
  setWindowTitle(QStringLiteral("Examinando el archivo de Conceptos para Mov. de Stock"));
  activeOnlyBox(QStringLiteral("Solo Conceptos Activos"), QStringLiteral("CMS:Inactivo = 0"))
      ->setToolTip(QStringLiteral("Se muestran solamente los Conceptos Activos?"));

  // Built before the sort order, which needs the panel's entry as its locator.
  const BrowsePanel panel = browsePanel(this, QStringLiteral("Por Descripción:"), QStringLiteral("Descripción:"),
                                      QStringLiteral("CMS:Descripcion"));
  locator_ = panel.locator;

  ListBrowser* b = browser();
  b->addColumn(QStringLiteral("Cod."), QStringLiteral("CMS:Cod_Concepto"), QStringLiteral("@n6"), 6,
               Qt::AlignRight | Qt::AlignVCenter);
  b->addColumn(QStringLiteral("T"), QStringLiteral("CMS:TipoConcepto"), QStringLiteral("@s1"), 2);
  b->addColumn(QStringLiteral("Descripción"), QStringLiteral("CMS:Descripcion"), QStringLiteral("@s60"), 40);
  b->addSortOrder(QStringLiteral("CMS:CMS02"), false, ListBrowser::Locator::TypeAhead,
                  QStringLiteral("CMS:Descripcion"), locator_);
  queryButton(QStringLiteral("&Consulta"));
  setUpdateProcedure(QStringLiteral("FormularioConceptosMovStock"));
  standardLayout(panel.widget);
}

namespace {
// Registered during static initialisation. The unnamed namespace lets the other windows use the
// name registro too without a clash.
const ProcedureRegistration registro(QStringLiteral("ExaminarConceptosMovStock"),
                                     WindowFactory([](Thread& t) -> QWidget* {
                                       return new ExaminarConceptosMovStock(t);
                                     }));
const BrowseFeatures features(QStringLiteral("ExaminarConceptosMovStock"), BrowseSearchEntry{},
                              BrowseExportSite{.instance = 8, .preset = "1,2,3,"});
}  // namespace

}  // namespace talomir
