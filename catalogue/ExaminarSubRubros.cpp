/*
 * Lists the sub-rubros by description or by price-list position, depending on the selected tab.
 * The constructor follows the same steps as the rubros browse, but both orders locate by first
 * letter and have no display label. The label on the first tab is therefore fed by the browser's
 * currentChanged signal and shows the highlighted row.
 */
#include "catalogue/ExaminarSubRubros.h"

#include <QCheckBox>
#include <QLabel>
#include <QTabWidget>

#include "ui/Procedures.h"
#include "platform/windows/ListBrowser.h"

namespace talomir {

ExaminarSubRubros::ExaminarSubRubros(Thread& thread)
    : OrdenListaBrowse(thread, QStringLiteral("ExaminarSubRubros"), QStringLiteral("SubRubros"),
                       QStringLiteral("Examinando el archivo de Sub Rubros")) {
  activeOnlyBox(QStringLiteral("Solo SubRubros Activos"), QStringLiteral("SRB:Inactivo = 0"));
  setUpdateProcedure(QStringLiteral("FormularioSubRubros"));
  ListBrowser* b = browser();
  const auto right = Qt::AlignRight | Qt::AlignVCenter;
  b->addColumn(QStringLiteral("Cod."), QStringLiteral("SRB:Cod_Subrubro"), QStringLiteral("@n6"), 0, right);
  int omite = b->addColumn(QStringLiteral("O mite de Lista de Precios"), QStringLiteral("SRB:OmiteListaPrecios"),
                           QStringLiteral("@n3"));
  // The index is 1 here, since this column is added second; taking it from addColumn() avoids a
  // fixed number.
  b->setIconColumn(omite);
  b->addColumn(QStringLiteral("Orden"), QStringLiteral("SRB:OrdenListaPrecios"), QStringLiteral("@n6"), 0, right);
  b->addColumn(QStringLiteral("Descripción"), QStringLiteral("SRB:Descripcion"), QStringLiteral("@s80"));

  QTabWidget* tabs = sheet();
  // Beside "Descripción:" the highlighted row's description (the locator echoes nothing).
  auto* descripcion = new QLabel;
  descripcion->setObjectName(QStringLiteral("SRB:Descripcion"));
  // The label is the connection's context object, so Qt drops the connection when the label is
  // destroyed and the lambda cannot write to a dead pointer.
  connect(b, &ListBrowser::currentChanged, descripcion, [b, descripcion] {
    // Null when no row is current, for instance in an empty list; the label is then cleared.
    const BrowseRow* r = b->currentRow();
    descripcion->setText(r ? r->row.primary.s(u"Descripcion") : QString());
  });
  tabs->addTab(descriptionTab(QStringLiteral("Descripción:"), descripcion), QStringLiteral("Por Descripción"));
  tabs->addTab(orderTab(QStringLiteral("Inicializar")), QStringLiteral("Por Orden de Lista de Precios"));

  b->addSortOrder(QStringLiteral("SRB:SRB02"), false, ListBrowser::Locator::FirstLetter,
                  QStringLiteral("SRB:Descripcion"));
  b->addSortOrder(QStringLiteral("SRB:SRB03"), false, ListBrowser::Locator::FirstLetter,
                  QStringLiteral("SRB:OrdenListaPrecios"));
  // Pairs tabs and orders by position, SRB02 with the first tab and SRB03 with the second, so both
  // sequences must change together.
  b->setSortSelector(tabs);

  sheetLayout(tabs);
}

static const ProcedureRegistration registration(QStringLiteral("ExaminarSubRubros"),
                                                WindowFactory([](Thread& t) -> QWidget* { return new ExaminarSubRubros(t); }));
static const BrowseFeatures features(QStringLiteral("ExaminarSubRubros"), BrowseSearchEntry{},
                                     BrowseExportSite{.instance = 7, .preset = "1,2,4,5,"});

}  // namespace talomir
