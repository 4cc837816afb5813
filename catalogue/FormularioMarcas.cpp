/*
 * Builds the update form for a Marcas record: four field rows bound by MAR: names, with loading,
 * saving and closing left to ClasificacionForm.
 */
#include "catalogue/FormularioMarcas.h"

#include "ui/Procedures.h"

namespace talomir {

FormularioMarcas::FormularioMarcas(Thread& thread)
    : ClasificacionForm(thread, QStringLiteral("FormularioMarcas"), QStringLiteral("Marcas"),
                        QStringLiteral("Actualizando un registro de Marcas de Articulo")) {
  entry(QStringLiteral("Código:"), QStringLiteral("MAR:Cod_Marca"), QStringLiteral("@n6"), true);
  check(QStringLiteral("Inactivo"), QStringLiteral("MAR:Inactivo"));
  entry(QStringLiteral("Descripcion:"), QStringLiteral("MAR:Descripcion"), QStringLiteral("@s80"));
  notes(QStringLiteral("MAR:Notas"));
}

// Registered by name at static initialization, so callers need not include this class; each
// request gets a new form on its own thread.
static const ProcedureRegistration registration(QStringLiteral("FormularioMarcas"),
                                                WindowFactory([](Thread& t) -> QWidget* { return new FormularioMarcas(t); }));

}  // namespace talomir
