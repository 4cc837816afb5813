/*
 * Edits the cost, margin and sale price of one article row, where a mode letter decides which
 * figures are typed and which is derived. The constructor builds the entries, then Setup turns
 * away inserts and deletes and locks the figures the mode does not open. An accepted figure goes
 * through the base form into RecalculaCifras, and margin and price come back to the record and the
 * screen only when the result is in range. TakeCancel asks before changes are dropped, and the
 * registration at the end opens the window by name.
 */
#include "catalogue/FormularioActualizacionRapidaPrecios.h"

#include <QLineEdit>
#include <QPushButton>

#include "ui/Procedures.h"
#include "rules/prices/MotorPrecios.h"
#include "data/Thread.h"
#include "platform/runtime/Message.h"

namespace talomir {

// The mode is trimmed and put in capitals here because Setup compares it with exact capitals: " c
// " works as "C".
FormularioActualizacionRapidaPrecios::FormularioActualizacionRapidaPrecios(Thread& thread, const QString& modo)
    : ClasificacionForm(thread, QStringLiteral("FormularioActualizacionRapidaPrecios"),
                        QStringLiteral("TMPEdicionPreciosArticulos"),
                        QStringLiteral("Actualizando un Registro de Precios de Articulos")),
      modo_(modo.trimmed().toUpper()) {
  setCaptionByRequest(true);
  okButton()->setText(QStringLiteral("&Ok"));
  okButton()->setToolTip(QStringLiteral("Aceptar los datos y cerrar la ventana"));
  cancelButton()->setToolTip(QStringLiteral("Cancelar la operación"));
  codigo_ = entry(QStringLiteral("Artículo:"), QStringLiteral("TMA:COD_ARTICULO"), QStringLiteral("@n13"), true);
  descripcion_ = entry(QString(), QStringLiteral("TMA:DESCRIPCION"), QStringLiteral("@s80"), true);
  costo_ = entry(QStringLiteral("Costo:"), QStringLiteral("TMA:PRECIOCOSTO"), QStringLiteral("@N$(15.3)"));
  alicuota_ = entry(QString(), QStringLiteral("TMA:ALICUOTA1"), QStringLiteral("@N~%~-7.`2"), true);
  margen_ = entry(QStringLiteral("Margen:"), QStringLiteral("TMA:MARGEN"), QStringLiteral("@N~%~-9.`3"));
  precio_ = entry(QStringLiteral("P. Venta:"), QStringLiteral("TMA:PRECIOVENTA"), QStringLiteral("@N$(15.3)"));
  // Scaled by 3 decimals the upper limit is 9,999,999,999.999, and a negative cost or price is
  // refused. The margin gets no range here; AcceptControl reports one that RecalculaCifras finds
  // out of bounds.
  setRange(costo_, Decimal(0), Decimal::fromScaled(9999999999999LL, 3));
  setRange(precio_, Decimal(0), Decimal::fromScaled(9999999999999LL, 3));
}

WindowResult FormularioActualizacionRapidaPrecios::Setup() {
  const int request = thread().ThreadRequest;
  // This test stands before the base Setup, so a refused insert or delete leaves without any of
  // the base set-up. The request is cleared and the response set to cancelled, which tells the
  // caller that nothing was done.
  if (request == RequestInsert || request == RequestDelete) {
    Message(request == RequestInsert ? QStringLiteral("Esta Ficha no puede ser usada para insertar un registro")
                                     : QStringLiteral("Esta Ficha no puede ser usada para Borrar un registro"),
            QStringLiteral("Pedido Inválido"), Icon::Exclamation, Button::Ok);
    thread().ThreadRequest = RequestNone;
    RESPONSE = ResponseCancelled;
    return WindowResult::Handled;
  }
  if (WindowResult r = ClasificacionForm::Setup(); r != WindowResult::Ok) return r;
  // Which figures the user types, by request and mode; the others are computed.
  const bool view = REQUEST == RequestView;
  // "C" opens cost and margin, "U" the cost alone and "V" the price alone. A view, or any other
  // letter, leaves all three locked.
  const bool costo = !view && (modo_ == u"C" || modo_ == u"U");
  const bool margen = !view && modo_ == u"C";
  const bool precio = !view && modo_ == u"V";
  for (auto [e, open] : {std::pair{costo_, costo}, {margen_, margen}, {precio_, precio}})
    if (!open) setReadOnlyEntry(e);
  setEscToOk(true);
  return WindowResult::Ok;
}

WindowResult FormularioActualizacionRapidaPrecios::AcceptControl(QWidget* control) {
  if (control != costo_ && control != margen_ && control != precio_) return ClasificacionForm::AcceptControl(control);
  // The base form must accept the entry first, because the figures below are read from the record
  // and not from the screen.
  if (WindowResult r = ClasificacionForm::AcceptControl(control); r != WindowResult::Ok) return r;
  Record& r = record();
  CifrasPrecio cifras{r.d(u"PRECIOCOSTO"), r.d(u"MARGEN"), r.d(u"PRECIOVENTA")};
  // The calculation works on a copy of the three figures. When it reports a figure out of range,
  // this method leaves before writing margin or price to the record.
  if (const FueraDeRango fuera = RecalculaCifras(cifras, ModoPreciosDeLetra(modo_))) {
    const QString cifra = fuera.campo == FueraDeRango::Precio
                              ? QStringLiteral("el precio (%1)").arg(fuera.valor.toString(3))
                              : QStringLiteral("el margen (%1 %)").arg(fuera.valor.toString(3));
    Message(QStringLiteral("Con este valor %1 del artículo %2 \"%3\" queda fuera del rango permitido.")
                .arg(cifra)
                .arg(r.i(u"COD_ARTICULO"))
                .arg(r.s(u"DESCRIPCION").trimmed()),
            windowTitle(), Icon::Exclamation, Button::Ok);
    return WindowResult::Handled;
  }
  r.set(u"MARGEN", cifras.margen);
  r.set(u"PRECIOVENTA", cifras.precio);
  bindings().toControl(margen_);
  bindings().toControl(precio_);
  return WindowResult::Ok;
}

WindowResult FormularioActualizacionRapidaPrecios::TakeCancel() {
  // The tests run from left to right, so a view or an unchanged record closes without a question.
  // No is the default button, so a hasty Enter keeps the window open.
  if (REQUEST == RequestChange && recordChanged() &&
      Message(QStringLiteral("¿Desea Ud.cancelar?"), QStringLiteral("Cambios no seran Realizados!"), Icon::Question,
              Button::Yes | Button::No, Button::No) != Button::Yes)
    return WindowResult::Handled;
  closeWith(ResponseCancelled);
  return WindowResult::Ok;
}

// Called by name, the editor's mode letter is the parameter.
static const ProcedureRegistration registration(
    QStringLiteral("FormularioActualizacionRapidaPrecios"),
    WindowFactoryP([](Thread& t, const QStringList& p) -> QWidget* {
      return new FormularioActualizacionRapidaPrecios(t, Procedures::param(p, 0));
    }));

}  // namespace talomir
