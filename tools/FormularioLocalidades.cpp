/*
 * Builds the edit form for one town record: postal code, town name and a province chosen through a
 * lookup list. The constructor creates the controls in the order they are shown, and the opening,
 * saving and closing are left to FichaForm. TakeCompleted adds one step after the base class: when
 * the form did not complete because of an unknown province, it says so and puts the focus back
 * there. The registration at the end ties the form's name to a factory that builds it.
 */
#include <QLineEdit>

#include "ui/CodeLookup.h"
#include "ui/Procedures.h"
#include "platform/runtime/Message.h"
#include "tools/Ficha.h"

namespace talomir {

namespace {

class FormularioLocalidades : public FichaForm {
 public:
  explicit FormularioLocalidades(Thread& thread)
      : FichaForm(thread, QStringLiteral("FormularioLocalidades"), QStringLiteral("Localidades"),
                  QStringLiteral("Actualizando un registro de Localidades")) {
    QLineEdit* postal = entry(QStringLiteral("Código Postal:"), QStringLiteral("LOC:Cod_Postal"),
                              QStringLiteral("@S10"), QStringLiteral("Código Postal de la localidad"));
    setRequired(postal);
    marcaEntrada(postal);
    QLineEdit* nombre = entry(QStringLiteral("Localidad:"), QStringLiteral("LOC:NombreLocalidad"),
                              QStringLiteral("@s50"), QStringLiteral("Nombre de la Localidad"));
    setRequired(nombre);
    marcaEntrada(nombre);
    // The town holds its province's number as two characters of text.
    provincia_ = lookup(QStringLiteral("Provincia:"), QStringLiteral("LOC:COD_PROVINCIA"), QStringLiteral("@n2"),
                        QStringLiteral("F2"), QStringLiteral("ExaminarProvincia"), QStringLiteral("Provincias"),
                        QStringLiteral("PRV:PRV01"), QStringLiteral("PRV:Provincia"), true,
                        QStringLiteral("Código de Provincia"));
    marcaEntrada(provincia_->entry());
  }

  // A town is never stored naming a province that does not exist: the list
  // opens again on OK, and a cancel there keeps the form open with a word why.
  WindowResult TakeCompleted() override {
    // The base class decides first and its result is returned unchanged, so the message below
    // explains a refusal but never causes one.
    const WindowResult r = FichaForm::TakeCompleted();
    // Nothing is said when the window is already hidden, when a record is being deleted, or when
    // the province is blank, as the message would then have no number to show.
    if (r != WindowResult::Ok && isVisible() && REQUEST != RequestDelete && !provincia_->namesRow() &&
        !record().s(u"COD_PROVINCIA").trimmed().isEmpty()) {
      Message(QStringLiteral("La provincia %1 no existe. Elija una provincia de la lista (F2) para grabar la "
                             "localidad.")
                  .arg(record().s(u"COD_PROVINCIA").trimmed()),
              windowTitle(), Icon::Exclamation);
      provincia_->entry()->setFocus(Qt::OtherFocusReason);
    }
    return r;
  }

 private:
  CodeLookup* provincia_;
};

}  // namespace

static const ProcedureRegistration registration(QStringLiteral("FormularioLocalidades"),
                                                WindowFactory([](Thread& t) -> QWidget* { return new FormularioLocalidades(t); }));

}  // namespace talomir
