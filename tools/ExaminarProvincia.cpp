/*
 * Lists the provinces by code and name, sorted and searched by name. Both columns come from the
 * province table itself, so the constructor needs no join and goes from columns straight to the
 * sort tab. The static objects below register the window's factory and its search options under
 * one name.
 */
#include "ui/BrowseWindow.h"
#include "ui/Procedures.h"
#include "data/Thread.h"
#include "tools/Ficha.h"

namespace talomir {

namespace {

class ExaminarProvincia : public BrowseWindow {
 public:
  explicit ExaminarProvincia(Thread& thread) : BrowseWindow(thread, QStringLiteral("ExaminarProvincia"), QStringLiteral("Provincias")) {
    setWindowTitle(QStringLiteral("Examinando el archivo de Provincias"));
    queryButton(QStringLiteral("C&onsulta"));
    setUpdateProcedure(QStringLiteral("FormularioProvincia"));
    ListBrowser* b = browser();
    b->addColumn(QStringLiteral("Código"), QStringLiteral("PRV:Cod_Provincia"), QStringLiteral("@n2_"));
    b->addColumn(QStringLiteral("Provincia"), QStringLiteral("PRV:Provincia"), QStringLiteral("@s30"));
    standardLayout(pestanaOrden(*this, QStringLiteral("Por Provincia:"), QStringLiteral("Provincia:"),
                                QStringLiteral("PRV:PRV02"), QStringLiteral("PRV:Provincia")));
  }
};

}  // namespace

static const ProcedureRegistration registration(QStringLiteral("ExaminarProvincia"),
                                                WindowFactory([](Thread& t) -> QWidget* { return new ExaminarProvincia(t); }));
// The name has to stay equal to the one given to the registration above, since it is the only
// thing that links these options to the window.
static const BrowseFeatures features(QStringLiteral("ExaminarProvincia"),
                                     BrowseSearchEntry{.filterKey = false,
                                                       .endMessage = kSearchEndPlain,
                                                       .emptyText = kSearchNoCriteria});

}  // namespace talomir
