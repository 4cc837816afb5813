/*
 * Builds the edit form for rubros by handing its names to ClasificacionForm and adding one control
 * per RUB field, then registers it by name as a window.
 */
#include "catalogue/FormularioRubros.h"

#include <QPushButton>

#include "ui/Procedures.h"

namespace talomir {

FormularioRubros::FormularioRubros(Thread& thread)
    : ClasificacionForm(thread, QStringLiteral("FormularioRubros"), QStringLiteral("Rubros"),
                        QStringLiteral("Actualizando un registro de Rubros")) {
  setOpenRelated(true);
  entry(QStringLiteral("Código:"), QStringLiteral("RUB:Cod_Rubro"), QStringLiteral("@n6"), true);
  check(QStringLiteral("Inactivo?"), QStringLiteral("RUB:Inactivo"));
  entry(QStringLiteral("Descripción:"), QStringLiteral("RUB:Descripcion"), QStringLiteral("@s80"));
  spin(QStringLiteral("Orden en la Lista de Precios:"), QStringLiteral("RUB:OrdenListaPrecios"));
  // ListaPrecios leaves out every article of a rubro where this is not zero.
  check(QStringLiteral("Omite de la Lista de Precios?"), QStringLiteral("RUB:OmiteListaPrecios"));
  notes(QStringLiteral("RUB:Notas"));
  okButton()->setText(QStringLiteral("&Ok"));
}

// Runs during static initialisation, so the window can be found by name without its header.
static const ProcedureRegistration registration(QStringLiteral("FormularioRubros"),
                                                WindowFactory([](Thread& t) -> QWidget* { return new FormularioRubros(t); }));

}  // namespace talomir
