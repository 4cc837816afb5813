/*
 * Lists the address-book categories by code and description, sorted and searched by description.
 * The constructor sets up buttons, columns and sort tab, and the static objects below register the
 * factory and the search options under the window's name.
 */
#include "ui/BrowseWindow.h"
#include "ui/Procedures.h"
#include "data/Thread.h"
#include "tools/Ficha.h"

namespace talomir {

namespace {

class ExaminarRubrosAgenda : public BrowseWindow {
 public:
  explicit ExaminarRubrosAgenda(Thread& thread)
      : BrowseWindow(thread, QStringLiteral("ExaminarRubrosAgenda"), QStringLiteral("RubrosAgenda")) {
    setWindowTitle(QStringLiteral("Examinar los Rubros para la Agenda"));
    queryButton(QStringLiteral("C&onsulta"));
    copyButton();
    setUpdateProcedure(QStringLiteral("FormularioRubrosAgenda"));
    setOpenRelated(true);
    ListBrowser* b = browser();
    b->addColumn(QStringLiteral("Cód."), QStringLiteral("RAG:Cod_RubroAgenda"), QStringLiteral("@n6"));
    b->addColumn(QStringLiteral("Descripción"), QStringLiteral("RAG:Descripcion"), QStringLiteral("@s60"));
    standardLayout(pestanaOrden(*this, QStringLiteral("Por Descripción:"), QStringLiteral("Descripción:"),
                                QStringLiteral("RAG:RAG02"), QStringLiteral("RAG:Descripcion")));
  }
};

}  // namespace

// The F3 lookup of the address-book form names this window as its list, so both texts have to
// change together.
static const ProcedureRegistration registration(QStringLiteral("ExaminarRubrosAgenda"),
                                                WindowFactory([](Thread& t) -> QWidget* { return new ExaminarRubrosAgenda(t); }));
static const BrowseFeatures features(
    QStringLiteral("ExaminarRubrosAgenda"),
    BrowseSearchEntry{.key = Qt::Key_F, .filterKey = false, .endMessage = kSearchEndDot, .emptyCaption = "Buscar"});

}  // namespace talomir
