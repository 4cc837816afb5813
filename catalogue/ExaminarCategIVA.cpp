/*
 * Lists the VAT categories, tinting each description according to the record's SoloArticulos
 * field. The constructor gives the base window a browser of the local subclass, then adds the
 * columns, icons, tips and a single sort order. The subclass takes part later, setting the tint
 * whenever a row is loaded. Two static objects at the end register the window and its search and
 * export settings under the same name, and that name has to stay equal in both.
 */
#include "catalogue/ExaminarCategIVA.h"

#include <QLabel>
#include <QTabWidget>

#include "ui/Procedures.h"
#include "data/Thread.h"
#include "platform/windows/ListBrowser.h"

namespace talomir {

namespace {

// Column indexes, in the order of the addColumn() calls below: Discrimina is 2 because it is the
// third column added. Inserting or moving a column means changing these values too, or icons, tips
// and the colour land on the wrong column.
enum Columna { Codigo = 0, Descripcion = 1, Discrimina = 2, SoloArticulos = 3, Alicuota = 4 };

class BrowseCategIVA : public ListBrowser {
 public:
  using ListBrowser::ListBrowser;
  void LoadRowFromRecord(const ViewRow& row, BrowseRow& out) override {
    // Has to run first, since the colour is written to a cell by index without a bounds check.
    ListBrowser::LoadRowFromRecord(row, out);
    // For example, 1 gives ColourArticulo, 0x804000, which in BGR order is blue 0x80, green 0x40
    // and red 0. Values other than 0 and 1 give -1 instead of one of the two colours.
    const long long solo = row.primary.i(u"SoloArticulos");
    out.cells[Descripcion].colours[TextColour] = solo == 0   ? ExaminarCategIVA::ColourCliente
                                                 : solo == 1 ? ExaminarCategIVA::ColourArticulo
                                                             : -1;
  }
};

}  // namespace

ExaminarCategIVA::ExaminarCategIVA(Thread& thread)
    : ClasificacionBrowse(thread, QStringLiteral("ExaminarCategIVA"), QStringLiteral("CategIVA"),
                          QStringLiteral("Examinando el archivo de Cat. de I.V.A."),
                          new BrowseCategIVA(thread.access(u"CategIVA"))) {
  setEditViaPopup(false);
  setUpdateProcedure(QStringLiteral("FormularioCategIVA"));
  ListBrowser* b = browser();
  const auto right = Qt::AlignRight | Qt::AlignVCenter;
  b->addColumn(QStringLiteral("Cód."), QStringLiteral("IVA:Cod_Iva"), QStringLiteral("N2"), 0, right);
  b->addColumn(QStringLiteral("Descripción"), QStringLiteral("IVA:Descripcion"), QStringLiteral("s30"));
  b->addColumn(QStringLiteral("D"), QStringLiteral("IVA:DiscriminaIVA"), QStringLiteral("n3"));
  b->addColumn(QStringLiteral("A"), QStringLiteral("IVA:SoloArticulos"), QStringLiteral("n3"));
  b->addColumn(QStringLiteral("Alícuota"), QStringLiteral("IVA:Alicuota1"), QStringLiteral("n_5.2"), 0, right);
  b->setIconColumn(Discrimina);
  b->setIconColumn(SoloArticulos);
  b->setColumnTip(Codigo, QStringLiteral("Codigo"));
  b->setColumnTip(Descripcion, QStringLiteral("Descripción"));
  b->setColumnTip(Discrimina, QStringLiteral("Discrimina IVA?"));
  b->setColumnTip(SoloArticulos, QStringLiteral("Solo para Articulos"));
  b->setColumnTip(Alicuota, QStringLiteral("% de Alicuota de IVA"));

  QTabWidget* tabs = sheet();
  // One label serves both the tab and the sort order, so the text typed to locate a row appears
  // beside the caption.
  QLabel* display = locatorDisplay();
  tabs->addTab(descriptionTab(QStringLiteral("Descripción:"), display), QStringLiteral("Por Descripción:"));
  b->addSortOrder(QStringLiteral("IVA:IVA02"), false, ListBrowser::Locator::TypeAhead,
                  QStringLiteral("IVA:Descripcion"), display);

  sheetLayout(tabs);
}

static const ProcedureRegistration registration(QStringLiteral("ExaminarCategIVA"),
                                                WindowFactory([](Thread& t) -> QWidget* { return new ExaminarCategIVA(t); }));
static const BrowseFeatures features(QStringLiteral("ExaminarCategIVA"), BrowseSearchEntry{},
                                     BrowseExportSite{.instance = 7,
                                                      .preset = "1,3,9,12,15,",
                                                      .titles = {{"Alícuota", "Alicuota"}}});

}  // namespace talomir
