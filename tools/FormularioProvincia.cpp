/*
 * Builds the edit form for one province, made of a code and a required name, and registers it by
 * name; loading and saving are left to FichaForm.
 */
#include <QLineEdit>

#include "ui/Procedures.h"
#include "tools/Ficha.h"

namespace talomir {

namespace {

class FormularioProvincia : public FichaForm {
 public:
  explicit FormularioProvincia(Thread& thread)
      : FichaForm(thread, QStringLiteral("FormularioProvincia"), QStringLiteral("Provincias"),
                  QStringLiteral("Actualizando un registro de Provincias")) {
    // The code goes through numbered and not entry, and unlike the name below it is not marked as
    // required here.
    numbered(QStringLiteral("Código:"), QStringLiteral("PRV:Cod_Provincia"), QStringLiteral("@n2_"),
             QStringLiteral("Código de Provincias"));
    QLineEdit* nombre = entry(QStringLiteral("Provincia:"), QStringLiteral("PRV:Provincia"), QStringLiteral("@s30"),
                              QStringLiteral("Nombre de la Provincia"));
    setRequired(nombre);
    marcaEntrada(nombre);
  }
};

}  // namespace

static const ProcedureRegistration registration(QStringLiteral("FormularioProvincia"),
                                                WindowFactory([](Thread& t) -> QWidget* { return new FormularioProvincia(t); }));

}  // namespace talomir
