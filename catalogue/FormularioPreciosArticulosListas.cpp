/*
 * Edits the price of one article in one price list. Setup opens the article and list files,
 * RefreshWindow fetches the two related rows, and the margin is then worked out from the stored
 * price and the article's cost. On completion TakeCompleted stamps a changed price with its date
 * and previous value, and WriteRecord saves through MotorPrecios. The price as first loaded is
 * kept in guardado_ for that comparison.
 */
#include "catalogue/FormularioPreciosArticulosListas.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/Procedures.h"
#include "rules/prices/MotorPrecios.h"
#include "data/Thread.h"
#include "platform/runtime/Message.h"
#include "platform/runtime/Picture.h"
#include "platform/runtime/StdDate.h"
#include "platform/tables/TableManager.h"

namespace talomir {

namespace {
// Makes a label with no parent; the layout it is added to later gives it one, and with it an
// owner.
QLabel* display(const QString& name) {
  auto* l = new QLabel;
  l->setObjectName(name);
  return l;
}
}  // namespace

FormularioPreciosArticulosListas::FormularioPreciosArticulosListas(Thread& thread)
    : ClasificacionForm(thread, QStringLiteral("FormularioPreciosArticulosListas"), QStringLiteral("Precios"),
                        QStringLiteral("Actualizando un registro de Precios de Artículos")) {
  okButton()->setText(QStringLiteral("&Ok"));
  // The form's own rows come first: the article and the list it prices.
  precio_ = entry(QStringLiteral("Precio de Venta:"), QStringLiteral("PRE:PrecioVenta"), QStringLiteral("@N$(15.3)"));
  // Scaled by three decimals, so the upper limit is 9999999999.999.
  setRange(precio_, Decimal(0), Decimal::fromScaled(9999999999999LL, 3));
  auto* form = static_cast<QFormLayout*>(precio_->parentWidget()->layout());
  artCodigo_ = display(QStringLiteral("ART:Cod_Articulo"));
  artDesc_ = display(QStringLiteral("ART:Descripcion"));
  auto* artRow = new QHBoxLayout;
  artRow->addWidget(artCodigo_);
  artRow->addWidget(artDesc_, 1);
  // The price row was added first so that its layout could be reached. Inserting at 0 and then at
  // 1 gives article, list, price.
  form->insertRow(0, QStringLiteral("Artículo:"), artRow);
  lista_ = display(QStringLiteral("LIS:Descripcion"));
  form->insertRow(1, QStringLiteral("Lista de Precios:"), lista_);
  QLineEdit* dcto = entry(QStringLiteral("Dcto Máximo:"), QStringLiteral("PRE:DctoMaximo"), QStringLiteral("@N~%~_6.2"));
  setRange(dcto, Decimal(0), Decimal(100));
  fecha_ = display(QStringLiteral("PRE:Fecha_Ultima_Actualizacion"));
  form->addRow(QStringLiteral("F. Ult. Act.:"), fecha_);
  // Made without entry(), so muestraFechaYAnterior has to fill it; read-only and outside the focus
  // order, it just displays.
  anterior_ = new QLineEdit;
  anterior_->setObjectName(QStringLiteral("PRE:PRECIOVENTAANTERIOR"));
  anterior_->setReadOnly(true);
  anterior_->setFocusPolicy(Qt::NoFocus);
  form->addRow(QStringLiteral("Precio Anterior:"), anterior_);
  margen_ = display(QStringLiteral("PRE:MARGEN"));
  form->addRow(QStringLiteral("Margen: %"), margen_);
  notes(QStringLiteral("PRE:Notas"));
}

// The order matters: files open, related rows fetched, margin computed. Until RefreshWindow has
// run, the article buffer may not hold the cost of this row's article.
WindowResult FormularioPreciosArticulosListas::Setup() {
  if (WindowResult r = ClasificacionForm::Setup(); r != WindowResult::Ok) return r;
  // Shown only: a file that cannot open has said so, and its fields stay blank.
  (void)thread().access(u"Articulos").Open();
  (void)thread().access(u"ListasPrecios").Open();
  // Must be set before the call below, which fetches nothing while it is false.
  opened_ = true;
  RefreshWindow();
  // Kept for changes alone, the one request for which TakeCompleted compares prices.
  if (REQUEST == RequestChange) guardado_ = record().d(u"PrecioVenta");
  // The margin of the stored price over the article's cost as the form opens.
  record().set(u"MARGEN", MargenDePrecio(record().d(u"PrecioVenta"), thread().buffer(u"Articulos").d(u"PrecioCosto")));
  const Decimal shown = record().d(u"MARGEN");
  margen_->setText(formatPicture(u"@N~%~_7.2", shown));
  // Red for a negative margin, blue for a positive one, black for zero.
  const char* colour = shown.sign() < 0 ? "#ff0000" : shown.sign() > 0 ? "#0000ff" : "#000000";
  margen_->setStyleSheet(QStringLiteral("color: %1").arg(QLatin1String(colour)));
  // The same colours with red in the low byte: a margin of -5 gives "#ff0000" above and 0x0000FF
  // here.
  margen_->setProperty("bgr", shown.sign() < 0 ? 0x0000FF : shown.sign() > 0 ? 0xFF0000 : 0);
  muestraFechaYAnterior();
  setEscToOk(true);
  return WindowResult::Ok;
}

WindowResult FormularioPreciosArticulosListas::Cleanup() {
  if (WindowResult r = ClasificacionForm::Cleanup(); r != WindowResult::Ok) return r;
  // Closes just what Setup opened, in reverse order; clearing the flag keeps a later call from
  // closing twice.
  if (opened_) {
    thread().access(u"ListasPrecios").Close();
    thread().access(u"Articulos").Close();
    opened_ = false;
  }
  return WindowResult::Ok;
}

// Copies the two fields from the record to their display widgets. Call it after either one is set
// in code.
void FormularioPreciosArticulosListas::muestraFechaYAnterior() {
  fecha_->setText(formatPicture(u"@d17", record().i(u"Fecha_Ultima_Actualizacion")));
  anterior_->setText(formatPicture(u"@N$(15.3)", record().d(u"PRECIOVENTAANTERIOR")));
}

// Fetches the list and article named by the record, then lets the base class refresh the rest. It
// does no fetch before Setup or after Cleanup, when the files are not open for this form.
void FormularioPreciosArticulosListas::RefreshWindow() {
  if (opened_) {
    TableManager& lis = thread().access(u"ListasPrecios");
    lis.buffer().clear();
    lis.buffer().set(u"Cod_Lista", record().i(u"COD_LISTA"));
    // Clearing after a failed fetch removes the code used as key, so the row shows as blank.
    if (lis.TryFetch(lis.decl().keyIndex(u"LIS01")) != TableResult::Ok) lis.buffer().clear();
    TableManager& art = thread().access(u"Articulos");
    art.buffer().clear();
    art.buffer().set(u"Cod_Articulo", record().i(u"Cod_Articulo"));
    if (art.TryFetch(art.decl().keyIndex(u"ART01")) != TableResult::Ok) art.buffer().clear();
    artCodigo_->setText(formatPicture(u"@n8", art.buffer().i(u"Cod_Articulo")));
    artDesc_->setText(art.buffer().s(u"Descripcion"));
    lista_->setText(lis.buffer().s(u"Descripcion"));
  }
  ClasificacionForm::RefreshWindow();
}

// Ok on a viewed row passes it to CopiaAlArticulo and closes as cancelled, without reaching the
// base class's handling of Ok.
WindowResult FormularioPreciosArticulosListas::HandleAccepted(QWidget* control) {
  if (control && control == okButton() && REQUEST == RequestView) {
    (void)MotorPrecios(thread()).CopiaAlArticulo(record(), true);  // a failed write was shown there
    closeWith(ResponseCancelled);
    return WindowResult::Handled;
  }
  return ClasificacionForm::HandleAccepted(control);
}

WindowResult FormularioPreciosArticulosListas::TakeCompleted() {
  // fromControl runs first so the typed price is the one compared. With 100.000 stored, typing
  // 120.000 records 100.000 as the previous price; typing 100.000 again changes neither date nor
  // previous price.
  if (REQUEST == RequestChange && bindings().fromControl(precio_) && record().d(u"PrecioVenta") != guardado_) {
    record().set(u"Fecha_Ultima_Actualizacion", todayStd());
    record().set(u"PRECIOVENTAANTERIOR", guardado_);
    muestraFechaYAnterior();
  }
  // Called last, so the date and previous price are already in the record when the base class
  // completes the form.
  return ClasificacionForm::TakeCompleted();
}

// A row of list 1 and the article's own price are written together or not at all.
TableResult FormularioPreciosArticulosListas::WriteRecord() {
  QString error;
  // The base write is passed as a callback, which lets GrabaPrecioYArticulo place it and the
  // article's update in one transaction.
  const TableResult rc =
      MotorPrecios(thread()).GrabaPrecioYArticulo(access(), [this] { return ClasificacionForm::WriteRecord(); }, &error);
  // Shown after the call has returned, so the message box does not wait on the user inside it.
  if (!error.isEmpty()) Message(error, windowTitle(), Icon::Hand, Button::Ok);
  return rc;
}

// Lets the price list form open this one by name, with no include between them.
static const ProcedureRegistration registration(QStringLiteral("FormularioPreciosArticulosListas"),
                                                WindowFactory([](Thread& t) -> QWidget* {
                                                  return new FormularioPreciosArticulosListas(t);
                                                }));

}  // namespace talomir
