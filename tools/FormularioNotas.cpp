/*
 * Builds the edit form for one free text, with a required description of up to 60 characters and a
 * memo, and registers it by name; everything else comes from FichaForm.
 */
#include <QLineEdit>
#include <QTabWidget>

#include "ui/Procedures.h"
#include "tools/Ficha.h"

namespace talomir {

namespace {

class FormularioNotas : public FichaForm {
 public:
  explicit FormularioNotas(Thread& thread)
      : FichaForm(thread, QStringLiteral("FormularioNotas"), QStringLiteral("Notas"),
                  QStringLiteral("Actualizando un registro de Textos")) {
    // The base constructor must already have created the tab widget named CurrentTab, because the
    // result is used without a null test.
    findChild<QTabWidget*>(QStringLiteral("CurrentTab"))->setTabText(0, QStringLiteral("General:"));
    QLineEdit* descripcion = entry(QStringLiteral("Descripción:"), QStringLiteral("TEX:DESCRIPCION"), QStringLiteral("@s60"));
    setRequired(descripcion);
    marcaEntrada(descripcion);
    memo({});
  }
};

}  // namespace

static const ProcedureRegistration registration(QStringLiteral("FormularioNotas"),
                                                WindowFactory([](Thread& t) -> QWidget* { return new FormularioNotas(t); }));

}  // namespace talomir
