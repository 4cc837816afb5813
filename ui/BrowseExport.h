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

// What one exporting window brings: the instance number appended to its
// procedure name in the context, the preset column list, the titles and
// pictures of its list columns in list order, and (the two forms) a fixed title.
struct BrowseExportSite {
  const char* procedure;
  int instance;
  const char* preset;
  std::vector<std::pair<const char*, const char*>> columns;  // title, picture
  const char* fixedTitle = nullptr;                          // null: the window's text
};

// The entry of a procedure (null when it does not export).
const BrowseExportSite* browseExportSite(const QString& procedure);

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
// puts the current folder back. The list keeps its page and highlighted row.
// `procedureName`: the name the error reporter holds (empty: entry.procedure).
void ExportarLista(ListBrowser& browser, const BrowseExportSite& entry, QWidget* window,
                   const QString& procedureName = {});

// The "E&xportar" button (objectName EVOEXPORTAR, icon "export.ico").
QPushButton* makeExportButton(QWidget* parent);

}  // namespace talomir
