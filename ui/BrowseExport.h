#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "platform/export/ExportLib.h"

class QPushButton;
class QWidget;

namespace talomir {

class ListBrowser;

// What one exporting window brings besides its list: the instance number
// appended to its procedure name in the context, the preset column list, (the
// two forms) a fixed title, and the titles the export gives where they differ
// from the list's own (`titles`: list title, export title). Every other title
// and picture is the list's.
struct BrowseExportSite {
  int instance = 0;
  const char* preset = "";
  const char* fixedTitle = nullptr;  // null: the window's text
  std::vector<std::pair<const char*, const char*>> titles;
};

// Registers the export of `procedure`'s list (at load, beside the procedure).
void registerBrowseExport(const QString& procedure, BrowseExportSite site);
// The entry of a procedure (null when it does not export).
const BrowseExportSite* browseExportSite(const QString& procedure);

// The columns handed over for `browser`'s list: one per list column, its title
// (or the site's own for it) and picture, the width in the export's units.
// A site title naming no list column ends the program: the declaration and the
// list disagree.
QList<ExportLib::ExportColumn> exportColumns(const ListBrowser& browser, const BrowseExportSite& site);

// One hand-over to the export library, as the window makes it.
struct ExportCall {
  QList<ExportLib::ExportColumn> columns;
  QList<QStringList> rows;
  QStringList parameters;
  int zero = 0;
  QString title;
  ExportLib::ExportContext context;
  QWidget* parent = nullptr;
};
// Test hook in place of ExportLib::Exportar (empty: the library).
void setExportHook(std::function<void(const ExportCall&)> hook);

// The parameter entries every export passes, in order.
QStringList exportParameters(const QString& preset, qint32 pageNumber = 0);

// ExportarLista: hands every row the list's view yields (current order and
// filters, as the list shows them) and its columns to the export library, then
// puts the current folder back. The list keeps its page and highlighted row. A
// read error part way exports nothing (ExportacionIncompleta).
// `procedureName`: the name the error reporter holds.
void ExportarLista(ListBrowser& browser, const BrowseExportSite& entry, QWidget* window,
                   const QString& procedureName);
// A list that could not be read whole is not exported: says so, naming the file.
void ExportacionIncompleta(const QString& file);
// The hand-over itself, for rows a window gathers without a ListBrowser.
void ExportarFilas(QList<ExportLib::ExportColumn> columns, QList<QStringList> rows, const BrowseExportSite& entry,
                   QWidget* window, const QString& procedureName);

// The "E&xportar" button (objectName EVOEXPORTAR, icon "export.ico").
QPushButton* makeExportButton(QWidget* parent);

}  // namespace talomir
