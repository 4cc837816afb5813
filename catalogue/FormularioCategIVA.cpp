/*
 * Edits one VAT category: a code, a required description, two rates with the same limits, a check
 * box and notes. The constructor lays out and binds the entries in the order they appear,
 * PrimeNewRecord adds a value that has no entry here, and the registration opens the form by name.
 */
#include "catalogue/FormularioCategIVA.h"

#include <QCheckBox>
#include <QLineEdit>

#include "ui/Procedures.h"

namespace talomir {

FormularioCategIVA::FormularioCategIVA(Thread& thread)
    : ClasificacionForm(thread, QStringLiteral("FormularioCategIVA"), QStringLiteral("CategIVA"),
                        QStringLiteral("Actualizando un registro de Categoría de IVA")) {
  entry(QStringLiteral("Código:"), QStringLiteral("IVA:Cod_Iva"), QStringLiteral("N2"), true);
  QLineEdit* descripcion = entry(QStringLiteral("Descripción:"), QStringLiteral("IVA:Descripcion"), QStringLiteral("s30"));
  descripcion->setToolTip(QStringLiteral("Descripción de categoría de IVA"));
  setRequired(descripcion);
  // A rate is shown in "%99.99": what does not fit there is refused, and so is a negative rate.
  const Decimal lowest(0LL), highest = Decimal::fromScaled(9999, 2);
  QLineEdit* alicuota1 = entry(QStringLiteral("Alícuota:"), QStringLiteral("IVA:Alicuota1"), QStringLiteral("N~%~_6.2"));
  alicuota1->setToolTip(QStringLiteral("Primer porcentaje de alicuota"));
  setRange(alicuota1, lowest, highest);
  QCheckBox* discrimina = check(QStringLiteral("Discrimina IVA"), QStringLiteral("IVA:DiscriminaIVA"));
  discrimina->setToolTip(QStringLiteral("Indica que la categoria discrimina IVA por la primer alicuota"));
  QLineEdit* alicuota2 = entry(QStringLiteral("Alícuota:"), QStringLiteral("IVA:ALICUOTA2"), QStringLiteral("N~%~_6.2"));
  alicuota2->setToolTip(QStringLiteral("Segundo porcentaje de alicuota"));
  setRange(alicuota2, lowest, highest);
  notes(QStringLiteral("IVA:Notas"));
}

WindowResult FormularioCategIVA::PrimeNewRecord() {
  if (WindowResult r = ClasificacionForm::PrimeNewRecord(); r != WindowResult::Ok) return r;
  // This field is not on the form, so it is set here for new records only, after the base form has
  // primed the record; existing ones keep their value.
  record().set(u"SoloArticulos", 1);
  return WindowResult::Ok;
}

static const ProcedureRegistration registration(QStringLiteral("FormularioCategIVA"),
                                                WindowFactory([](Thread& t) -> QWidget* { return new FormularioCategIVA(t); }));

}  // namespace talomir
