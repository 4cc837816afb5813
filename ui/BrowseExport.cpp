#include "ui/BrowseExport.h"

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "platform/runtime/Picture.h"
#include "platform/windows/ListBrowser.h"

namespace talomir {

namespace {

// clang-format off
const BrowseExportSite kSites[] = {
    {"ExaminarConceptosMovStock", 8, "1,2,3,", {{"Cod.", "@n6"}, {"T", "@s1"}, {"Descripción", "@s60"}}},
    {"ExaminarSubRubros", 7, "1,2,4,5,",
     {{"Cod.", "@n6"}, {"O mite de Lista de Precios", "@n3"}, {"Orden", "@n6"}, {"Descripción", "@s80"}}},
    {"ExaminarFamilias", 7, "1,2,", {{"Cod.", "@n6"}, {"Descripción", "@s80"}}},
    {"ExaminarRubros", 7, "1,2,3,5,", {{"Cod.", "@n6"}, {"Orden", "@n6"}, {"O", "@n3"}, {"Descripción", "@s80"}}},
    {"ExaminarAgendaDirecciones", 8, "1,2,3,4,5,6,",
     {{"Nombre", "@s40"}, {"Domicilio", "@s40"}, {"Localidad", "@s50"}, {"Telefono:", "@s20"}, {"Contacto", "@s60"},
      {"Descripcion", "@s60"}}},
    {"ExaminarTemas", 3, "1,6,11,16,", {{"Fecha", "@d5"}, {"Hora", "@t7"}, {"Asunto", "@s120"}, {"Notas", "@s255"}}},
    {"ExaminarArticulos", 10, "1,2,7,8,9,10,11,12,13,",
     {{"Cod.", "@n8"}, {"Descripción", "@s80"}, {"T ipo", "@s1"}, {"P. Venta", "@N$(15.3)"}, {"Rubro", "@s80"},
      {"Sub Rubro", "@s80"}, {"Familia", "@s80"}, {"Marca", "@s80"}, {"Stock", "@n-10"}}},
    {"ExaminarCategIVA", 7, "1,3,9,12,15,",
     {{"Cód.", "@N2"}, {"Descripción", "@s30"}, {"D", "@n3"}, {"A", "@n3"}, {"Alicuota", "@n_5.2"}}},
    {"ExaminarMarcas", 7, "1,2,", {{"Cod", "@n6"}, {"Descripcion", "@s80"}}},
    {"ExaminarPresentaciones", 8, "1,2,", {{"Cod.", "@n6"}, {"Descripcion", "@s20"}}},
    {"ExaminarCopiaListasPrecios", 5, "1,2,4,", {{"Cod.", "@n6"}, {"B", "@n3"}, {"Descripcion", "@s100"}}},
    {"FormularioListasPrecios", 16, "1,2,3,4,5,6,7,",
     {{"Cod.", "@n13"}, {"Ult. Act.", "@d5"}, {"Artículo", "@s80"}, {"Dcto Max.", "@n-10.3"}, {"P. Costo", "@N$(15.3)"},
      {"% Ut.", "@N~%~-10.`3"}, {"P. Venta", "@N$(15.3)"}},
     "Administrator the Precios"},
    {"ExaminarListasPrecios", 8, "1,2,4,5,",
     {{"Cod.", "@n6"}, {"B", "@n3"}, {"Descripcion", "@s100"}, {"Basada En...", "@s100"}}},
    {"FormularioRemitoMovStock", 14, "", {{"Cod.", "@n8"}, {"Descripcion", "@s80"}, {"Un.", "@n-18.2"}},
     "Administrator the DetalleRemitoMovStock"},
    {"ExaminarRemitosMovStock", 7, "1,2,3,4,5,6,7,",
     {{"En Edicion", "@n3"}, {"Nº", "@n8"}, {"Fecha", "@D6"}, {"Hora", "@T1"}, {"Concepto", "@s60"},
      {"Usuario", "@s60"}, {"Encabezado Cerrado", "@n3"}}},
};
// clang-format on

std::function<void(const ExportCall&)>& hookSlot() {
  static std::function<void(const ExportCall&)> hook;
  return hook;
}

// "Preparando datos para Exportacion" while the whole view is read.
class ExportProgress : public QWidget {
 public:
  explicit ExportProgress(QWidget* parent) : QWidget(parent, Qt::Dialog) {
    setObjectName(QStringLiteral("ProgresoExportar"));
    auto* lay = new QVBoxLayout(this);
    auto* clock = new QLabel(this);
    clock->setPixmap(QIcon(QStringLiteral("clock.ico")).pixmap(32, 32));
    lay->addWidget(clock, 0, Qt::AlignHCenter);
    lay->addWidget(new QLabel(QStringLiteral("Preparando datos para Exportacion"), this));
    lay->addWidget(new QLabel(QStringLiteral("Aguarde un instante por Favor..."), this));
  }
};

}  // namespace

const BrowseExportSite* browseExportSite(const QString& procedure) {
  for (const BrowseExportSite& s : kSites)
    if (procedure.compare(QLatin1StringView(s.procedure), Qt::CaseInsensitive) == 0) return &s;
  return nullptr;
}

void setExportHook(std::function<void(const ExportCall&)> hook) { hookSlot() = std::move(hook); }

QStringList exportParameters(const QString& preset, qint32 pageNumber) {
  return {preset,
          QStringLiteral(";"),
          QStringLiteral("Spanish"),
          QString(),
          QStringLiteral("1"),
          QString(),
          QStringLiteral("1"),
          QStringLiteral("HTML|EXCEL|WORD|ASCII|XML|PRT|"),
          QStringLiteral("All"),
          QStringLiteral(" 0"),
          QStringLiteral("0"),
          QStringLiteral("1"),
          QString(),
          QString(),
          QString(),
          QStringLiteral("16"),
          QStringLiteral("1"),
          QStringLiteral("2"),
          QStringLiteral("2"),
          QStringLiteral("12"),
          QStringLiteral("0"),
          QString::number(pageNumber),
          QString(),
          QStringLiteral("0")};
}

QPushButton* makeExportButton(QWidget* parent) {
  auto* b = new QPushButton(QIcon(QStringLiteral("export.ico")), QStringLiteral("E&xportar"), parent);
  b->setObjectName(QStringLiteral("EVOEXPORTAR"));
  return b;
}

void ExportarLista(ListBrowser& browser, const BrowseExportSite& entry, QWidget* window, const QString& procedureName) {
  // Every row of the view, read apart from the list's page, so the list keeps
  // showing what it showed.
  QList<QStringList> rows;
  {
    ExportProgress progress(window);
    progress.show();
    progress.repaint();
    if (window) window->activateWindow();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto& cols = browser.columns();
    browser.forEachRow([&](const BrowseRow& r) {
      QStringList cells;
      cells.reserve(qsizetype(r.cells.size()));
      for (size_t i = 0; i < r.cells.size(); ++i) {
        QString text = r.cells[i].text;
        // Numbers are padded to the list's width; the export aligns them itself.
        if (i < cols.size() && pictureKind(cols[i].picture) != PictureKind::String) text = text.trimmed();
        cells << text;
      }
      rows << cells;
      return true;
    });
    QApplication::restoreOverrideCursor();
  }

  ExportCall call;
  call.context.app = QStringLiteral("TALOMIR");
  QString name = procedureName.isEmpty() ? QString::fromUtf8(entry.procedure) : procedureName;
  call.context.procedure = name + QString::number(entry.instance);
  call.context.pageNumber = 0;
  call.parameters = exportParameters(QString::fromUtf8(entry.preset), call.context.pageNumber);

  // One entry per list column; a column beyond the site's table keeps the list's own title.
  QTableView* list = browser.list();
  const int dialogUnit = std::max(1, QFontMetrics(list->font()).averageCharWidth());
  const auto& cols = browser.columns();
  for (size_t n = 0; n < cols.size(); ++n) {
    ExportLib::ExportColumn c;
    c.id = int(n) + 1;
    if (n < entry.columns.size()) {
      c.title = QString::fromUtf8(entry.columns[n].first);
      c.picture = QString::fromUtf8(entry.columns[n].second);
    } else {
      c.title = cols[n].title;
      c.picture = cols[n].picture;
    }
    // The list's width in dialog units (four to a character), halved.
    int pixels = list->horizontalHeader()->sectionSize(int(n));
    c.width = pixels * 4 / dialogUnit / 2;
    c.total = false;
    call.columns << c;
  }
  call.rows = std::move(rows);
  call.zero = 0;
  call.title = entry.fixedTitle ? QString::fromUtf8(entry.fixedTitle) : (window ? window->windowTitle() : QString());
  call.parent = window;

  const QString folder = QDir::currentPath();
  if (hookSlot()) hookSlot()(call);
  else ExportLib::Exportar(call.columns, call.rows, call.parameters, call.zero, call.title, call.context, call.parent);
  QDir::setCurrent(folder);
}

}  // namespace talomir
