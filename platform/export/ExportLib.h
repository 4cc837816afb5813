#pragma once
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/export/ExportWriters.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The export library: a window in which the user picks columns, a format and a
// destination, and the writers behind it.
namespace talomir::ExportLib {

// One column of the exported list (ColumnasExportar).
struct ExportColumn {
  int id = 0;         // QHL:ID, the column's number in the list
  QString title;      // QHL:NOMBRE
  int width = 0;      // QHL:LONGITUD, the list width / 2
  QString picture;    // QHL:PICT, "@s80", "@n-10", "@N$(15.3)" ...
  bool total = false; // QHL:TOT
};

// ContextoExportar.
struct ExportContext {
  QString procedure;  // EVO:PROCEDURE, e.g. "ExaminarListasPrecios8"
  QString app;        // EVO:APP, "TALOMIR"
  qint32 pageNumber = 0;  // EVO:NROPAGE
};

// Shows the export window over `rows` (every row of the view, one text per
// column as the list shows it) and returns when the user closes it. Of the
// parameters it reads entry 2 (the delimiter of delimited text, ";" when
// empty) and entry 8 (the offered formats, "HTML|EXCEL|WORD|ASCII|XML|PRT|";
// all of them when empty); the others, the number and the context are
// accepted as the callers pass them. The current folder is the same on return.
void Exportar(const QList<ExportColumn>& columns, const QList<QStringList>& rows, const QStringList& parameters,
              int zero, const QString& title, const ExportContext& context, QWidget* parent = nullptr);

// Test hook in place of the save-file dialog: given the suggested path and the
// file filter, answers the chosen path (empty = cancelled). Empty hook = the dialog.
using SaveFileHook = std::function<QString(const QString& suggested, const QString& filter)>;
void setSaveFileHook(SaveFileHook hook);

// Where a name typed as the destination goes: a relative name into the user's
// Documents folder, the format's extension added when the name has none of it.
// A name that is (or would land on) a data or settings file of the program
// (.tps, .ini in the data folder or profile folder, or any such existing file)
// is refused: empty path and the Spanish reason in `error`.
struct ExportTarget {
  QString path;
  QString error;
};
ExportTarget resolveExportPath(const QString& typed, Format format);

// The user's Documents folder (the home folder when there is none).
QString documentsFolder();
// Tests: another folder in place of Documents (empty: the real one).
void setDocumentsFolderForTest(const QString& folder);

// Writes `table` in `format` to `path` (Print asks for the printer first);
// an error is shown to the user through Message and returned.
WriteResult exportTable(Format format, const QString& path, const ExportTable& table, QChar delimiter,
                        QWidget* parent = nullptr);

// The window (objectName "ExportLib"). Controls: EXPCOLUMNAS (columns, ticked
// to export), EXPFORMATO, EXPARCHIVO (destination), EXPELEGIR (choose the
// file), EXPEXPORTAR, EXPCERRAR, EXPESTADO (result of the last export).
class ExportWindow : public QDialog {
  Q_OBJECT
 public:
  ExportWindow(const QList<ExportColumn>& columns, const QList<QStringList>& rows, const QStringList& parameters,
               const QString& title, QWidget* parent = nullptr);

  // The table of the ticked columns.
  ExportTable selectedTable() const;

 private:
  void chooseFile();
  void formatChanged();
  void exportNow();
  Format currentFormat() const;

  QList<ExportColumn> columns_;
  QList<QStringList> rows_;  // shared with the caller's list, not copied
  QString title_;
  QChar delimiter_ = u';';
  QListWidget* columnList_ = nullptr;
  QComboBox* format_ = nullptr;
  QLineEdit* path_ = nullptr;
  QPushButton* choose_ = nullptr;
  QLabel* status_ = nullptr;
};

}  // namespace talomir::ExportLib
