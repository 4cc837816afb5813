/*
 * Builds the edit form for sub-rubros from ClasificacionForm's control helpers, one control per
 * SRB field, and registers it by name as a window.
 */
#include "catalogue/FormularioSubRubros.h"

#include "ui/Procedures.h"

namespace talomir {

FormularioSubRubros::FormularioSubRubros(Thread& thread)
    : ClasificacionForm(thread, QStringLiteral("FormularioSubRubros"), QStringLiteral("SubRubros"),
                        QStringLiteral("Actualizando un registro de Sub Rubros")) {
  entry(QStringLiteral("Código:"), QStringLiteral("SRB:Cod_Subrubro"), QStringLiteral("@n6"), true);
  check(QStringLiteral("Inactivo?"), QStringLiteral("SRB:Inactivo"));
  entry(QStringLiteral("Descripción:"), QStringLiteral("SRB:Descripcion"), QStringLiteral("@s80"));
  // ListaPrecios sorts by this after the rubro's own order.
  spin(QStringLiteral("Orden en la Lista de Precios:"), QStringLiteral("SRB:OrdenListaPrecios"));
  // Not zero keeps the sub-rubro's articles out of ListaPrecios, even when their rubro is listed.
  check(QStringLiteral("Omite de la Lista de Precios"), QStringLiteral("SRB:OmiteListaPrecios"));
  notes(QStringLiteral("SRB:Notas"));
}

static const ProcedureRegistration registration(QStringLiteral("FormularioSubRubros"),
                                                WindowFactory([](Thread& t) -> QWidget* { return new FormularioSubRubros(t); }));

}  // namespace talomir
