/*
 * Lists the Agenda table with each entry's category and town, sorted and searched by name. The
 * constructor does all the set-up: it adds the joins, then the columns that read the joined
 * fields, and last the sort tab that pestanaOrden builds and standardLayout places. The static
 * objects at the end tie this window to its name, first with a factory that creates it and then
 * with its search and export options.
 */
#include "ui/BrowseWindow.h"
#include "ui/Procedures.h"
#include "data/Thread.h"
#include "tools/Ficha.h"

namespace talomir {

namespace {

class ExaminarAgendaDirecciones : public BrowseWindow {
 public:
  explicit ExaminarAgendaDirecciones(Thread& thread)
      : BrowseWindow(thread, QStringLiteral("ExaminarAgendaDirecciones"), QStringLiteral("Agenda")) {
    setWindowTitle(QStringLiteral("Examinar la Agenda de Contactos"));
    queryButton(QStringLiteral("C&onsulta"));
    activeOnlyBox(QStringLiteral("Solo Entradas Activas"), QStringLiteral("AGE:Inactivo = 0"));
    // The form is found by this text, which has to equal the name FormularioAgendaDirecciones.cpp
    // registers; the compiler cannot notice a difference.
    setUpdateProcedure(QStringLiteral("FormularioAgendaDirecciones"));
    setOpenRelated(true);
    ListBrowser* b = browser();
    // Entries without category or town are listed with those columns blank.
    b->addJoin(thread.access(u"RubrosAgenda"), QStringLiteral("RAG:RAG01"), {QStringLiteral("AGE:COD_RUBROAGENDA")});
    // LOC:LOC01 is also the key the update form's town lookup uses, so list and form resolve a
    // postal code in the same way.
    b->addJoin(thread.access(u"Localidades"), QStringLiteral("LOC:LOC01"), {QStringLiteral("AGE:COD_POSTAL")});
    // The name takes the width the list has to spare.
    b->setStretchColumn(b->addColumn(QStringLiteral("Nombre"), QStringLiteral("AGE:Nombre"), QStringLiteral("@s40")));
    b->addColumn(QStringLiteral("Domicilio"), QStringLiteral("AGE:Domicilio"), QStringLiteral("@s40"));
    b->addColumn(QStringLiteral("Localidad"), QStringLiteral("LOC:NombreLocalidad"), QStringLiteral("@s50"));
    b->addColumn(QStringLiteral("Teléfono"), QStringLiteral("AGE:Telefono1"), QStringLiteral("@s20"), 0,
                 Qt::AlignRight | Qt::AlignVCenter);
    b->addColumn(QStringLiteral("Contacto"), QStringLiteral("AGE:NombreContacto"), QStringLiteral("@s60"));
    b->addColumn(QStringLiteral("Descripción"), QStringLiteral("RAG:Descripcion"), QStringLiteral("@s60"));
    standardLayout(pestanaOrden(*this, QStringLiteral("Por Nombre:"), QStringLiteral("Nombre:"),
                                QStringLiteral("AGE:AGE02"), QStringLiteral("AGE:Nombre")));
  }
};

}  // namespace

static const ProcedureRegistration registration(QStringLiteral("ExaminarAgendaDirecciones"),
                                                WindowFactory([](Thread& t) -> QWidget* {
                                                  return new ExaminarAgendaDirecciones(t);
                                                }));
// The first text of each titles pair repeats a column heading from the constructor, accents
// included, so a heading renamed there has to be renamed here too.
static const BrowseFeatures features(
    QStringLiteral("ExaminarAgendaDirecciones"),
    BrowseSearchEntry{.filterKey = false, .endMessage = kSearchEndDot, .emptyText = kSearchNoCriteria},
    BrowseExportSite{.instance = 8,
                     .preset = "1,2,3,4,5,6,",
                     .titles = {{"Teléfono", "Telefono:"}, {"Descripción", "Descripcion"}}});

}  // namespace talomir
