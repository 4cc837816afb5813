/*
 * Builds the update form for a Familias record: four field rows bound by FAM: names, with loading,
 * saving and closing left to ClasificacionForm.
 */
#include "catalogue/FormularioFamilias.h"

#include "ui/Procedures.h"

namespace talomir {

FormularioFamilias::FormularioFamilias(Thread& thread)
    : ClasificacionForm(thread, QStringLiteral("FormularioFamilias"), QStringLiteral("Familias"),
                        QStringLiteral("Actualizando un registro de Familias")) {
  entry(QStringLiteral("Código:"), QStringLiteral("FAM:Cod_Familia"), QStringLiteral("@n6"), true);
  check(QStringLiteral("Inactivo?"), QStringLiteral("FAM:Inactiva"));
  entry(QStringLiteral("Descripción:"), QStringLiteral("FAM:Descripcion"), QStringLiteral("@s80"));
  notes(QStringLiteral("FAM:Notas"));
}

// Constructed during static initialization, before any window is asked for by name; the lambda
// makes a new form for the calling thread at each request.
static const ProcedureRegistration registration(QStringLiteral("FormularioFamilias"),
                                                WindowFactory([](Thread& t) -> QWidget* { return new FormularioFamilias(t); }));

}  // namespace talomir
