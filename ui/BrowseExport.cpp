/*
 * Hands the rows and columns of a list window to the export library. Each exporting procedure
 * registers a site under its name in a process-wide map. ExportarLista reads the whole view behind
 * a progress window and stops with a message if the read failed; otherwise it passes the rows and
 * the result of exportColumns to ExportarFilas. That step packs everything into one ExportCall and
 * gives it to the hook when one is set, or else to ExportLib.
 */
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
#include <map>

#include "platform/runtime/Message.h"
#include "platform/runtime/Picture.h"
#include "platform/windows/ListBrowser.h"
#include "platform/windows/Look.h"

namespace talomir {

namespace {

// By procedure name in lower case; a map, so a caller may hold its site by reference.
std::map<QString, BrowseExportSite>& sites() {
  // A static inside the function is built on first use, so registrations that run while other
  // files' statics are being set up find a ready map.
  static std::map<QString, BrowseExportSite> s;
  return s;
}

std::function<void(const ExportCall&)>& hookSlot() {
  // An empty function means no hook; ExportarFilas tests for that at each hand-over.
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
    clock->setPixmap(fileIcon(QStringLiteral("clock.ico")).pixmap(32, 32));
    lay->addWidget(clock, 0, Qt::AlignHCenter);
    lay->addWidget(new QLabel(QStringLiteral("Preparando datos para Exportacion"), this));
    lay->addWidget(new QLabel(QStringLiteral("Aguarde un instante por Favor..."), this));
  }
};

}  // namespace

void registerBrowseExport(const QString& procedure, BrowseExportSite site) {
  // Registering a name again, in whatever case, overwrites the entry in place: pointers handed out
  // earlier stay valid but see the new settings.
  sites().insert_or_assign(procedure.toLower(), std::move(site));
}

const BrowseExportSite* browseExportSite(const QString& procedure) {
  auto it = sites().find(procedure.toLower());
  return it == sites().end() ? nullptr : &it->second;
}

QList<ExportLib::ExportColumn> exportColumns(const ListBrowser& browser, const BrowseExportSite& site) {
  const auto& cols = browser.columns();
  QHash<QString, QString> titles;
  for (const auto& [listTitle, exportTitle] : site.titles) {
    if (browser.columnOf(QString::fromUtf8(listTitle)) < 0)
      qFatal("Exportar: la lista no tiene la columna %s", listTitle);
    titles.insert(QString::fromUtf8(listTitle), QString::fromUtf8(exportTitle));
  }
  QTableView* list = browser.list();
  // At least 1, because the width below is divided by it.
  const int dialogUnit = std::max(1, QFontMetrics(list->font()).averageCharWidth());
  QList<ExportLib::ExportColumn> out;
  for (size_t n = 0; n < cols.size(); ++n) {
    ExportLib::ExportColumn c;
    // Column ids count from 1, the loop from 0.
    c.id = int(n) + 1;
    // A title the site does not rename falls back to the list's own.
    c.title = titles.value(cols[n].title, cols[n].title);
    c.picture = cols[n].fullPicture();
    // The list's width in dialog units (four to a character), halved.
    int pixels = list->horizontalHeader()->sectionSize(int(n));
    // Integer steps from left to right: 75 pixels at 7 pixels a character give 300 / 7 = 42, then
    // 42 / 2 = 21.
    c.width = pixels * 4 / dialogUnit / 2;
    c.total = false;
    out << c;
  }
  return out;
}

void setExportHook(std::function<void(const ExportCall&)> hook) { hookSlot() = std::move(hook); }

QStringList exportParameters(const QString& preset, qint32 pageNumber) {
  // The entries go by position, so the empty ones must stay: the page number is the 22nd of 24,
  // and dropping one before it would shift it.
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
  auto* b = new QPushButton(fileIcon(QStringLiteral("export.ico")), QStringLiteral("E&xportar"), parent);
  b->setObjectName(QStringLiteral("EVOEXPORTAR"));
  return b;
}

void ExportarLista(ListBrowser& browser, const BrowseExportSite& entry, QWidget* window, const QString& procedureName) {
  // Every row of the view, read apart from the list's page, so the list keeps
  // showing what it showed.
  QList<QStringList> rows;
  Step leidas = Step::Failed;
  {
    // The inner block destroys the progress window before a message or the export itself can open.
    ExportProgress progress(window);
    progress.show();
    // repaint() draws at once; show() alone leaves the drawing to the event loop, which this
    // function does not return to before the read ends.
    progress.repaint();
    if (window) window->activateWindow();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto& cols = browser.columns();
    leidas = browser.forEachRow([&](const BrowseRow& r) {
      QStringList cells;
      cells.reserve(qsizetype(r.cells.size()));
      for (size_t i = 0; i < r.cells.size(); ++i) {
        // A cell beyond the last column is passed on as it is; the size test below also keeps the
        // column lookup in range.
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
  // The rows gathered before the failure are dropped. When the view names no file, the message
  // names the primary table's.
  if (leidas == Step::Failed) {
    const QString file = browser.view().lastErrorFile();
    return ExportacionIncompleta(file.isEmpty() ? browser.primary().fileName() : file);
  }

  ExportarFilas(exportColumns(browser, entry), std::move(rows), entry, window, procedureName);
}

void ExportacionIncompleta(const QString& file) {
  Message(QStringLiteral("No se exportó la lista: el archivo %1 está dañado y no se pudo leer entero.").arg(file),
          QStringLiteral("Exportar"), Icon::Exclamation, Button::Ok);
}

void ExportarFilas(QList<ExportLib::ExportColumn> columns, QList<QStringList> rows, const BrowseExportSite& entry,
                   QWidget* window, const QString& procedureName) {
  ExportCall call;
  call.context.app = QStringLiteral("TALOMIR");
  // Instance 7 of ExaminarMarcas gives "ExaminarMarcas7".
  call.context.procedure = procedureName + QString::number(entry.instance);
  call.context.pageNumber = 0;
  call.parameters = exportParameters(QString::fromUtf8(entry.preset), call.context.pageNumber);
  call.columns = std::move(columns);
  call.rows = std::move(rows);
  call.zero = 0;
  // Without a fixed title the window's text is read at this moment; with no window either, the
  // title is empty.
  call.title = entry.fixedTitle ? QString::fromUtf8(entry.fixedTitle) : (window ? window->windowTitle() : QString());
  call.parent = window;

  // The current folder belongs to the whole process, so a change made during the hand-over would
  // redirect relative paths elsewhere.
  const QString folder = QDir::currentPath();
  if (hookSlot()) hookSlot()(call);
  else ExportLib::Exportar(call.columns, call.rows, call.parameters, call.zero, call.title, call.context, call.parent);
  QDir::setCurrent(folder);
}

}  // namespace talomir
