/*
 * Lists the stock-movement notes with their concept and user, and decides what may be done to the
 * highlighted one. Two tests on the current row, puedeModificar and puedeBorrar, carry the rules.
 * RefreshWindow uses them to show or grey the buttons, and RunUpdateProcedure applies them again
 * before the form is run, so a request that does not come from a button meets the same rules.
 */
#include "stock/ExaminarRemitosMovStock.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "ui/Procedures.h"
#include "data/Globals.h"
#include "data/Thread.h"
#include "platform/runtime/Message.h"
#include "rules/stock/ReglasRemito.h"
#include "stock/BrowsePanel.h"

namespace talomir {

ExaminarRemitosMovStock::ExaminarRemitosMovStock(Thread& thread, QWidget* parent)
    : BrowseWindow(thread, QStringLiteral("ExaminarRemitosMovStock"), QStringLiteral("RemitosMovStock"), parent) {
  setWindowTitle(QStringLiteral("Examinando el archivo de Remitos de Movimientos de Stock"));
  activeOnlyBox(QStringLiteral("Solo Remitos Activos"), QStringLiteral("RMS:Inactivo = 0"))
      ->setToolTip(QStringLiteral("Se muestran solamente los Remitos Activos?"));
  setOpenRelated(true);

  const BrowsePanel panel = browsePanel(this, QStringLiteral("Por Nº de Remito:"), QStringLiteral("Nº Remito"),
                                      QStringLiteral("RMS:Cod_RemitoMovStk"));
  locator_ = panel.locator;

  ListBrowser* b = browser();
  // The joins find the concept and the user by the codes in the note; the CMS: and USU: columns
  // below take their text from those rows.
  b->addJoin(thread.access(u"ConceptosMovStock"), QStringLiteral("CMS:CMS01"), {QStringLiteral("RMS:COD_CONCEPTO")});
  b->addJoin(thread.access(u"Usuarios"), QStringLiteral("USU:USU01"), {QStringLiteral("RMS:COD_USUARIO")});
  const auto right = Qt::AlignRight | Qt::AlignVCenter;
  int enEdicion = b->addColumn(QStringLiteral("En Edicion"), QStringLiteral("RMS:EnEdicion"), QStringLiteral("@n3"));
  b->addColumn(QStringLiteral("Nº"), QStringLiteral("RMS:Cod_RemitoMovStk"), QStringLiteral("@n8"), 8, right);
  b->addColumn(QStringLiteral("Fecha"), QStringLiteral("RMS:Fecha"), QStringLiteral("@D6"), 10, right);
  b->addColumn(QStringLiteral("Hora"), QStringLiteral("RMS:Hora"), QStringLiteral("@T1"), 5, right);
  b->addColumn(QStringLiteral("Concepto"), QStringLiteral("CMS:Descripcion"), QStringLiteral("@s60"), 34);
  b->addColumn(QStringLiteral("Usuario"), QStringLiteral("USU:Nombre_Usuario"), QStringLiteral("@s60"), 20);
  int cerrado = b->addColumn(QStringLiteral("Encabezado Cerrado"), QStringLiteral("RMS:EncabezadoCerrado"),
                             QStringLiteral("@n3"));
  // Hidden through the indexes addColumn returned, so adding or moving columns above does not hide
  // the wrong one.
  b->list()->setColumnHidden(enEdicion, true);
  b->list()->setColumnHidden(cerrado, true);
  b->addSortOrder(QStringLiteral("RMS:RMS01"), false, ListBrowser::Locator::TypeAhead,
                  QStringLiteral("RMS:Cod_RemitoMovStk"), locator_);
  // Notes of the features this system does not offer never show.
  b->setFilter(QStringLiteral("Estandar"), QStringLiteral("RMS:Condicional = 0"));
  queryButton(QStringLiteral("&Consulta"));
  setUpdateProcedure(QStringLiteral("FormularioRemitoMovStock"));
  standardLayout(panel.widget);
}

// False when no row is highlighted, so callers need no separate test for an empty list.
bool ExaminarRemitosMovStock::puedeModificar() const {
  const BrowseRow* r = browser()->currentRow();
  return r && r->row.primary.i(u"EnEdicion") == 0;
}

// Stricter than puedeModificar: the note's header must also be open and the user's level must pass
// PuedeBorrarRemito. The row pointer is tested first because the other conditions read through it.
bool ExaminarRemitosMovStock::puedeBorrar() const {
  const BrowseRow* r = browser()->currentRow();
  return r && r->row.primary.i(u"EnEdicion") == 0 && r->row.primary.i(u"EncabezadoCerrado") == 0 &&
         PuedeBorrarRemito(Globals::instance().NIVEL_ACCESO_USUARIO).ok;
}

// The base runs first, so what is set here has the last word on both buttons. With an empty list
// they stay visible but disabled; with EnEdicion = 1 they disappear; with only EncabezadoCerrado =
// 1 both are visible and just delete is disabled.
void ExaminarRemitosMovStock::RefreshWindow() {
  BrowseWindow::RefreshWindow();
  if (REQUEST == RequestView) return;
  const bool modificar = puedeModificar();
  const bool rows = browser()->rowCount() > 0;
  // A note being edited elsewhere offers neither change nor delete.
  changeButton()->setVisible(!rows || modificar);
  deleteButton()->setVisible(!rows || modificar);
  changeButton()->setEnabled(rows && modificar);
  deleteButton()->setEnabled(rows && puedeBorrar());
}

// A refused request answers ResponseCancelled without running the form. Requests other than view,
// change and delete, such as an insert, go straight to the base.
int ExaminarRemitosMovStock::RunUpdateProcedure(int request) {
  if (request == RequestView) return ResponseCancelled;  // notes are viewed in their form only
  if (request == RequestChange && !puedeModificar()) return ResponseCancelled;
  if (request == RequestDelete && !puedeBorrar()) {
    // Checked here too: a key or toolbar press must not get past the rule.
    if (browser()->currentRow())
      muestraFallo(PuedeBorrarRemito(Globals::instance().NIVEL_ACCESO_USUARIO), QString::fromLatin1(kTituloBorrarRemito));
    return ResponseCancelled;
  }
  return BrowseWindow::RunUpdateProcedure(request);
}

namespace {
const ProcedureRegistration registro(QStringLiteral("ExaminarRemitosMovStock"),
                                     WindowFactory([](Thread& t) -> QWidget* {
                                       return new ExaminarRemitosMovStock(t);
                                     }));
const BrowseFeatures features(QStringLiteral("ExaminarRemitosMovStock"), BrowseSearchEntry{.endMessage = kSearchEndDot},
                              BrowseExportSite{.instance = 7, .preset = "1,2,3,4,5,6,7,"});
}  // namespace

}  // namespace talomir
