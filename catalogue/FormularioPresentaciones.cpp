/*
 * Builds the update form for a Presentaciones record with three field rows bound by PRS: names,
 * after changing some of ClasificacionForm's default behaviour.
 */
#include "catalogue/FormularioPresentaciones.h"

#include "ui/Procedures.h"

namespace talomir {

FormularioPresentaciones::FormularioPresentaciones(Thread& thread)
    : ClasificacionForm(thread, QStringLiteral("FormularioPresentaciones"), QStringLiteral("Presentaciones"),
                        QStringLiteral("Actualizando un Registro de Unidades Comerciales")) {
  // Close stays enabled and Esc keeps its meaning here; the caption tells the request.
  setStandardCloseBehaviour(false);
  // Set before the rows are added, together with the other options, so they are in place when the
  // form is set up.
  setCaptionByRequest(true);
  setOpenRelated(true);
  entry(QStringLiteral("Código:"), QStringLiteral("PRS:Cod_Presentacion"), QStringLiteral("@n6"), true);
  entry(QStringLiteral("Descripcion:"), QStringLiteral("PRS:Descripcion"), QStringLiteral("@s20"));
  notes(QStringLiteral("PRS:Notas"));
}

// Registers the form by name at static initialization; the factory makes a new one per request.
static const ProcedureRegistration registration(QStringLiteral("FormularioPresentaciones"),
                                                WindowFactory([](Thread& t) -> QWidget* {
                                                  return new FormularioPresentaciones(t);
                                                }));

}  // namespace talomir
