/*
 * Lists the towns with their postal code and province, sorted and searched by town name. The
 * constructor joins the province table before adding the column that shows its name, then hands
 * the sort tab to standardLayout. The static objects below make the window available by name and
 * set its search options.
 */
#include "ui/BrowseWindow.h"
#include "ui/Procedures.h"
#include "data/Thread.h"
#include "tools/Ficha.h"

namespace talomir {

namespace {

class ExaminarLocalidades : public BrowseWindow {
 public:
  explicit ExaminarLocalidades(Thread& thread)
      : BrowseWindow(thread, QStringLiteral("ExaminarLocalidades"), QStringLiteral("Localidades")) {
    setWindowTitle(QStringLiteral("Examinando el archivo de Localidades"));
    queryButton(QStringLiteral("C&onsulta"));
    setUpdateProcedure(QStringLiteral("FormularioLocalidades"));
    setOpenRelated(true);
    ListBrowser* b = browser();
    // A town whose province is missing is listed with a blank province.
    b->addJoin(thread.access(u"Provincias"), QStringLiteral("PRV:PRV01"), {QStringLiteral("LOC:COD_PROVINCIA")});
    b->addColumn(QStringLiteral("Cód. Pos."), QStringLiteral("LOC:Cod_Postal"), QStringLiteral("@S10"), 0,
                 Qt::AlignRight | Qt::AlignVCenter);
    b->addColumn(QStringLiteral("Localidad"), QStringLiteral("LOC:NombreLocalidad"), QStringLiteral("@s50"));
    b->addColumn(QStringLiteral("Provincia"), QStringLiteral("PRV:Provincia"), QStringLiteral("@s30"));
    // pestanaOrden does more than build a widget: it also adds LOC:LOC03 as a sort order on this
    // browser. The type-ahead locator works on the field given with that key, so change the two
    // together.
    standardLayout(pestanaOrden(*this, QStringLiteral("Por Localidad:"), QStringLiteral("Localidad:"),
                                QStringLiteral("LOC:LOC03"), QStringLiteral("LOC:NombreLocalidad")));
  }
};

}  // namespace

// The F2 lookup of the address-book form opens this window by the same text, so a new name here
// has to be carried over there.
static const ProcedureRegistration registration(QStringLiteral("ExaminarLocalidades"),
                                                WindowFactory([](Thread& t) -> QWidget* { return new ExaminarLocalidades(t); }));
static const BrowseFeatures features(QStringLiteral("ExaminarLocalidades"),
                                     BrowseSearchEntry{.filterKey = false,
                                                       .endMessage = kSearchEndPlain,
                                                       .emptyText = kSearchNoCriteria});

}  // namespace talomir
