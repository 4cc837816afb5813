#pragma once
#include <QList>
#include <QString>
#include <QStringList>

#include "platform/runtime/Resultado.h"

class QPrinter;

// Writers of the browse export, each usable on its own. Every file is written
// whole or not at all: into a temporary file beside the destination, renamed
// into place at the end.
namespace talomir::ExportLib {

enum class Format { Html, Excel, Word, Delimited, Xml, Print };

// What is written: the chosen columns (in list order) and every row as the
// list shows it.
struct ExportTable {
  QString title;
  QStringList headers;
  QList<bool> rightAligned;  // per column; numbers, dates and times right
  QList<int> widths;         // per column, in characters (0 = from the texts)
  QStringList pictures;      // per column, the list's picture; none: the column is text
  QList<QStringList> rows;   // a row shorter than the headers is blank-filled
};

// Whether a file was written; when not, `mensaje` tells the user why.
using WriteResult = Resultado;

// Text columns (@s pictures) align left, everything else right.
bool isRightAlignedPicture(const QString& picture);

// A cell's value as a spreadsheet takes it: numbers (number and pattern pictures)
// as numbers, dates and times as such; text columns, blank cells and texts that
// are no value of their picture ("####") stay text.
struct TypedValue {
  enum Kind { Text, Number, Date, Time } kind = Text;
  double number = 0;  // Number
  QString plain;      // the value in a neutral form: "-1560.5", "2026-12-17", "08:30:00"
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
TypedValue typedValue(const QString& picture, const QString& text);
// The spreadsheet number format that shows values as the picture does
// ("#,##0.00", "$#,##0.000", "dd/mm/yyyy", "hh:mm"); empty for text.
QString spreadsheetFormat(const QString& picture);

// A text that a spreadsheet would take for a formula: it starts with =, +, -,
// @, a tab or a carriage return and is not a plain number ("-10" and "+3,5" are
// numbers and stay as they are).
bool looksLikeFormula(const QString& text);

WriteResult writeHtml(const QString& path, const ExportTable& table);
WriteResult writeXlsx(const QString& path, const ExportTable& table);
WriteResult writeDocx(const QString& path, const ExportTable& table);
// Delimited text, UTF-8 with a byte-order mark, CRLF line ends, a heading line
// of column titles. A field holding the delimiter, a quote or a line break is
// quoted (quotes doubled). A field that looksLikeFormula() gets an apostrophe
// in front, so no spreadsheet runs it.
WriteResult writeDelimited(const QString& path, const ExportTable& table, QChar delimiter = u';');
WriteResult writeXml(const QString& path, const ExportTable& table);
// Prints the table on an already set-up printer.
WriteResult printTable(QPrinter& printer, const ExportTable& table);

// The file writer of a format (not Print).
WriteResult writeFile(Format format, const QString& path, const ExportTable& table, QChar delimiter = u';');
// File extension of a format, with the dot (".xlsx"); empty for Print.
QString extensionOf(Format format);

}  // namespace talomir::ExportLib
