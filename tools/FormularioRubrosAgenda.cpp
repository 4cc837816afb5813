/*
 * Builds the edit form for one agenda category, with a code, a required description and a
 * captioned memo, and registers it by name; the rest of its behaviour comes from FichaForm.
 */
#include <QLineEdit>

#include "ui/Procedures.h"
#include "tools/Ficha.h"

namespace talomir {

namespace {

class FormularioRubrosAgenda : public FichaForm {
 public:
  explicit FormularioRubrosAgenda(Thread& thread)
      : FichaForm(thread, QStringLiteral("FormularioRubrosAgenda"), QStringLiteral("RubrosAgenda"),
                  QStringLiteral("Actualizando un Rubro para la Agenda")) {
    // Both settings are made in the constructor, before the form can be set up or shown.
    setOpenRelated(true);
    // Esc cancels this form, and its Close item stays.
    setStandardCloseBehaviour(false);
    numbered(QStringLiteral("Código:"), QStringLiteral("RAG:Cod_RubroAgenda"), QStringLiteral("@n6"),
             QStringLiteral("Código interno del Rubro"));
    QLineEdit* descripcion = entry(QStringLiteral("Descripción:"), QStringLiteral("RAG:Descripcion"),
                                   QStringLiteral("@s60"), QStringLiteral("Descripción del Rubro"));
    setRequired(descripcion);
    marcaEntrada(descripcion);
    // The memo gets its own caption here, where FormularioNotas passes an empty one.
    memo(QStringLiteral("Notas:"));
  }
};

}  // namespace

static const ProcedureRegistration registration(QStringLiteral("FormularioRubrosAgenda"),
                                                WindowFactory([](Thread& t) -> QWidget* { return new FormularioRubrosAgenda(t); }));

}  // namespace talomir
