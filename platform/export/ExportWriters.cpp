/*
 * Turns an ExportTable into one of five file formats or a printout. writeFile picks the writer;
 * the text formats build their whole content in memory and end in saveText, while .xlsx and .docx
 * go through writeViaTemporary because their libraries open a file by name. Either way an existing
 * destination keeps its content until the new one is complete. The pictures of the columns decide
 * how cells are typed: typedValue turns the shown text back into a value for XML and Excel, and
 * spreadsheetFormat gives the matching cell format. The writers replace the destination without
 * asking, so the caller must have settled the name first.
 */
#include "platform/export/ExportWriters.h"

#include <sys/stat.h>

#include <xlsxwriter.h>
#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QTextDocument>
#include <QXmlStreamWriter>
#include <cstdio>
#include <functional>

#include "platform/runtime/Picture.h"
#include "platform/runtime/StdDate.h"

namespace talomir::ExportLib {

namespace {

QString writeFailed(const QString& path) {
  return QStringLiteral("No se pudo escribir el archivo %1.|Verifique que la carpeta exista y que tenga permiso de escritura.")
      .arg(QDir::toNativeSeparators(path));
}

WriteResult failure(const QString& path) { return {false, writeFailed(path)}; }

// The writers walk the columns by the headers, so a row with fewer cells has to read as empty
// instead of past its end.
QString cell(const ExportTable& t, qsizetype row, qsizetype col) {
  const QStringList& r = t.rows[row];
  return col < r.size() ? r[col] : QString();
}

// The per-column lists may be shorter than the headers; a missing entry means left-aligned here
// and no picture in the function below.
bool right(const ExportTable& t, qsizetype col) { return col < t.rightAligned.size() && t.rightAligned[col]; }

QString picture(const ExportTable& t, qsizetype col) { return col < t.pictures.size() ? t.pictures[col] : QString(); }

// Characters XML 1.0 cannot hold (most control characters) are dropped.
QString xmlSafe(const QString& s) {
  QString r;
  r.reserve(s.size());
  for (qsizetype i = 0; i < s.size(); ++i) {
    const char16_t c = s[i].unicode();
    if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') continue;
    if (c == 0xFFFE || c == 0xFFFF) continue;
    // A character beyond U+FFFF takes two units, which are kept together; the ++i steps over the
    // second one. Half a pair on its own cannot be encoded in UTF-8 and is dropped.
    if (QChar::isHighSurrogate(c)) {
      if (i + 1 < s.size() && QChar::isLowSurrogate(s[i + 1].unicode())) {
        r += s[i];
        r += s[++i];
      }
      continue;
    }
    if (QChar::isLowSurrogate(c)) continue;
    r += s[i];
  }
  return r;
}

// Writes through QSaveFile: the destination changes only on success.
WriteResult saveText(const QString& path, const QByteArray& data) {
  QSaveFile f(path);
  // Each step runs if the one before succeeded, and a short write counts as a failure. Without
  // commit() QSaveFile discards what it wrote when it goes out of scope.
  if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit()) return failure(path);
  return {};
}

// For writers that need a file name of their own (libxlsxwriter, libzip): a
// temporary file beside the destination, renamed over it when complete.
WriteResult writeViaTemporary(const QString& path, const std::function<bool(const QByteArray& tmp)>& write) {
  const QFileInfo info(path);
  // Placed in the destination's own folder because a rename cannot move a file to another file
  // system.
  QTemporaryFile tmp(info.absolutePath() + QStringLiteral("/.exportar-XXXXXX"));
  if (!tmp.open()) return failure(path);
  const QString tmpName = tmp.fileName();
  // The file stays on disk after close() and is deleted with tmp, so each failure return below
  // also cleans up. Its name exists only once open() has succeeded, so it is read after that.
  tmp.close();
  const QByteArray tmpLocal = QFile::encodeName(tmpName);
  if (!write(tmpLocal)) return failure(path);
  // A temporary file is private to its owner; the export is an ordinary file,
  // with the permissions the user's umask gives new files.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::chmod(tmpLocal.constData(), 0666 & ~mask);
  // std::rename replaces an existing destination in one step; QFile::rename would refuse when the
  // name is taken.
  if (std::rename(tmpLocal.constData(), QFile::encodeName(info.absoluteFilePath()).constData()) != 0)
    return failure(path);
  tmp.setAutoRemove(false);  // it is the destination now
  return {};
}

// Escaping comes first, or the inserted tags would be escaped too: "a<b", a line break and "c"
// give "a&lt;b<br/>c".
QString htmlCell(const QString& s) { return s.toHtmlEscaped().replace(u'\n', QStringLiteral("<br/>")); }

// The table as (X)HTML; `forExcel` adds the hint that keeps Excel from taking
// cells for formulas or numbers when it opens the page.
QString htmlTable(const ExportTable& t) {
  // Shared by the HTML file and the printout. Borders and alignment are attributes of the tags
  // because the printout brings no style sheet. The headers set the number of columns, so surplus
  // cells of a row are left out.
  QString h;
  h += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">\n<thead><tr>");
  for (qsizetype c = 0; c < t.headers.size(); ++c)
    h += QStringLiteral("<th%1>%2</th>")
             .arg(right(t, c) ? QStringLiteral(" align=\"right\"") : QString(), htmlCell(xmlSafe(t.headers[c])));
  h += QStringLiteral("</tr></thead>\n<tbody>\n");
  for (qsizetype r = 0; r < t.rows.size(); ++r) {
    h += QStringLiteral("<tr>");
    // Both values go into one arg() call, which replaces in a single pass; with chained calls a
    // cell text holding "%2" would be taken for a placeholder.
    for (qsizetype c = 0; c < t.headers.size(); ++c)
      h += QStringLiteral("<td%1>%2</td>")
               .arg(right(t, c) ? QStringLiteral(" align=\"right\"") : QString(), htmlCell(xmlSafe(cell(t, r, c))));
    h += QStringLiteral("</tr>\n");
  }
  h += QStringLiteral("</tbody>\n</table>\n");
  return h;
}

// An optional sign, then digits, dots, commas and spaces in any arrangement, with at least one
// digit: "-1.234,50" passes, "-" alone and "-A1" do not. It judges the characters, not whether the
// number is well formed.
bool isPlainNumber(const QString& s) {
  qsizetype i = 0;
  if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) ++i;
  bool digit = false;
  for (; i < s.size(); ++i) {
    const QChar c = s[i];
    if (c >= u'0' && c <= u'9') digit = true;
    else if (c != u'.' && c != u',' && c != u' ') return false;
  }
  return digit;
}

}  // namespace

// Every picture other than "@s..." is right-aligned, and so is an empty one: "@s80" gives false,
// "@n-10" true.
bool isRightAlignedPicture(const QString& picture) {
  return !(picture.size() >= 2 && picture[0] == u'@' && (picture[1] == u's' || picture[1] == u'S'));
}

// Each early return hands back v as constructed, which callers treat as plain text, so a cell that
// cannot be converted is exported as it was shown. The kind is set only after the value has proved
// usable.
TypedValue typedValue(const QString& picture, const QString& text) {
  TypedValue v;
  const PictureKind kind = pictureKind(picture);
  if (kind == PictureKind::String || kind == PictureKind::Invalid || text.trimmed().isEmpty()) return v;
  const std::optional<Decimal> d = deformat(picture, text);
  if (!d || d->isOverflow()) return v;
  switch (kind) {
    case PictureKind::Number:
    case PictureKind::Pattern:
      v.kind = TypedValue::Number;
      // The double is for the spreadsheet cell; plain keeps the decimal's own text for the XML,
      // without a detour through binary floating point.
      v.number = d->toDouble();
      v.plain = d->toString();
      break;
    case PictureKind::Date: {
      // The number behind a date picture is a day count in the runtime's standard date; one that
      // gives no valid date leaves the cell as text.
      const QDate date = fromStdDate(int(d->scaledTo(0)));
      if (!date.isValid()) return v;
      v.kind = TypedValue::Date;
      v.year = date.year(), v.month = date.month(), v.day = date.day();
      v.plain = date.toString(Qt::ISODate);
      break;
    }
    case PictureKind::Time: {
      const QTime time = fromStdTime(int(d->scaledTo(0)));
      if (!time.isValid()) return v;
      v.kind = TypedValue::Time;
      v.hour = time.hour(), v.minute = time.minute(), v.second = time.second();
      v.plain = time.toString(QStringLiteral("HH:mm:ss"));
      break;
    }
    default: break;
  }
  return v;
}

// An empty result means the column has no value format, and writeXlsx then creates none for it.
QString spreadsheetFormat(const QString& picture) {
  const PictureKind kind = pictureKind(picture);
  const int width = pictureWidth(picture);
  switch (kind) {
    // The width of the shown text tells the forms apart: "dd/mm/yy" has 8 characters, and any
    // other width gets the four-digit year. The time below works the same way, "hh:mm" having 5.
    case PictureKind::Date: return width == 8 ? QStringLiteral("dd/mm/yy") : QStringLiteral("dd/mm/yyyy");
    case PictureKind::Time: return width == 5 ? QStringLiteral("hh:mm") : QStringLiteral("hh:mm:ss");
    case PictureKind::Pattern: {
      // Digits as digits (leading zeros kept), everything else literal.
      QString f;
      // The picture applied to 0 shows its layout. If that were "00-000", the result would be
      // 00\-000, the backslash making the dash a literal.
      for (QChar c : formatPicture(picture, Decimal(0))) f += c.isDigit() ? QStringLiteral("0") : QStringLiteral("\\") + c;
      return f;
    }
    case PictureKind::Number: break;
    default: return {};
  }
  // Read from how the picture shows 1 and 1000: the currency before the digits,
  // leading zeros, the decimals and whether thousands are grouped.
  const QString one = formatPicture(picture, Decimal(1)).trimmed();
  const QString thousand = formatPicture(picture, Decimal(1000)).trimmed();
  const qsizetype first = one.indexOf(QRegularExpression(QStringLiteral("[0-9]")));
  // The decimals of 1 are zeros, so the last "1" is the units digit, even with leading zeros
  // before it.
  const qsizetype unit = one.lastIndexOf(u'1');
  if (first < 0 || unit < 0) return QStringLiteral("General");
  QString prefix = one.left(first);
  int places = 0;
  // Starts at unit + 2 to step over the decimal separator, whichever character it is.
  for (qsizetype i = unit + 2; i < one.size() && one[i].isDigit(); ++i) ++places;
  // Any single non-digit between the 1 and the 000 counts as a thousands separator, so "1.000" and
  // "1,000" both do. A "#" in the text rules grouping out.
  const bool grouped = !thousand.contains(u'#') && thousand.contains(QRegularExpression(QStringLiteral("1[^0-9]000")));
  // Zeros ahead of the unit are part of the picture: "0001" has first = 0 and unit = 3 and gives
  // "0000". Such a format is not grouped.
  QString digits = first < unit ? QString(unit - first + 1, u'0') : (grouped ? QStringLiteral("#,##0") : QStringLiteral("0"));
  if (places) digits += u'.' + QString(places, u'0');
  // The prefix is quoted so that its characters are not read as format codes; a quote inside it
  // would end the literal early and is removed.
  QString f = prefix.isEmpty() ? digits : u'"' + prefix.replace(u'"', QString()) + u'"' + digits;
  // The section after the semicolon is the one for negative numbers, so a picture that shows -1 in
  // parentheses keeps them in the spreadsheet.
  if (formatPicture(picture, Decimal(-1)).contains(u'(')) f += u';' + QStringLiteral("(%1)").arg(f);
  return f;
}

// A leading sign alone is not enough, since negative amounts start with one: "-5,20" and "+54 11"
// give false, "=1+1" and "-A1" give true.
bool looksLikeFormula(const QString& text) {
  if (text.isEmpty()) return false;
  const QChar c = text[0];
  if (c != u'=' && c != u'+' && c != u'-' && c != u'@' && c != u'\t' && c != u'\r') return false;
  return !isPlainNumber(text);
}

// The dot is included. Print has no file and gives an empty text, which callers must allow for
// before comparing name endings.
QString extensionOf(Format format) {
  switch (format) {
    case Format::Html: return QStringLiteral(".html");
    case Format::Excel: return QStringLiteral(".xlsx");
    case Format::Word: return QStringLiteral(".docx");
    case Format::Delimited: return QStringLiteral(".csv");
    case Format::Xml: return QStringLiteral(".xml");
    case Format::Print: return {};
  }
  return {};
}

WriteResult writeHtml(const QString& path, const ExportTable& t) {
  // The title fills both places marked %1. The mso-number-format rule makes Excel take the cells
  // as text, so a code such as "001" keeps its zeros.
  QString h;
  h += QStringLiteral(
      "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\"/>\n<title>%1</title>\n"
      "<style>table{border-collapse:collapse;font-family:sans-serif;font-size:10pt}"
      "th{background:#e0e0e0}td{mso-number-format:\"\\@\";vertical-align:top}</style>\n"
      "</head>\n<body>\n<h3>%1</h3>\n")
           .arg(htmlCell(xmlSafe(t.title)));
  // Appended after arg() has run, so percent signs in the cells are never read as placeholders.
  h += htmlTable(t);
  h += QStringLiteral("</body>\n</html>\n");
  return saveText(path, h.toUtf8());
}

WriteResult writeDelimited(const QString& path, const ExportTable& t, QChar delimiter) {
  // The apostrophe goes in before the quoting, so it ends up inside the quotes: with ";" as
  // delimiter, =A;B becomes "'=A;B". Inner quotes are doubled, so 5" x 3 becomes "5"" x 3".
  auto field = [&](QString s) {
    if (looksLikeFormula(s)) s.prepend(u'\'');
    if (s.contains(delimiter) || s.contains(u'"') || s.contains(u'\n') || s.contains(u'\r'))
      s = u'"' + s.replace(u'"', QStringLiteral("\"\"")) + u'"';
    return s;
  };
  QString out;
  auto line = [&](const QStringList& cells) {
    for (qsizetype c = 0; c < cells.size(); ++c) {
      if (c) out += delimiter;
      out += field(cells[c]);
    }
    out += QStringLiteral("\r\n");
  };
  line(t.headers);
  for (qsizetype r = 0; r < t.rows.size(); ++r) {
    QStringList cells;
    // Goes through cell() to give every line as many fields as the header line, also for short
    // rows.
    for (qsizetype c = 0; c < t.headers.size(); ++c) cells << cell(t, r, c);
    line(cells);
  }
  // The three bytes are the UTF-8 byte order mark, by which Excel recognises the encoding; without
  // it accented letters would be read in the local code page.
  return saveText(path, QByteArray("\xEF\xBB\xBF") + out.toUtf8());
}

namespace {
// Goes by the picture alone, so a column marked "numero" can still hold cells without a value
// attribute where the text did not convert.
QString typeName(const QString& picture) {
  switch (pictureKind(picture)) {
    case PictureKind::Number:
    case PictureKind::Pattern: return QStringLiteral("numero");
    case PictureKind::Date: return QStringLiteral("fecha");
    case PictureKind::Time: return QStringLiteral("hora");
    default: return QStringLiteral("texto");
  }
}
}  // namespace

WriteResult writeXml(const QString& path, const ExportTable& t) {
  QByteArray data;
  QXmlStreamWriter w(&data);
  w.setAutoFormatting(true);
  w.writeStartDocument();
  w.writeStartElement(QStringLiteral("exportacion"));
  w.writeAttribute(QStringLiteral("titulo"), xmlSafe(t.title));
  w.writeStartElement(QStringLiteral("columnas"));
  for (qsizetype c = 0; c < t.headers.size(); ++c) {
    w.writeStartElement(QStringLiteral("columna"));
    // Numbered from 1, and the cells repeat the same number, so a reader can match a cell to its
    // column without counting.
    w.writeAttribute(QStringLiteral("numero"), QString::number(c + 1));
    w.writeAttribute(QStringLiteral("tipo"), typeName(picture(t, c)));
    w.writeCharacters(xmlSafe(t.headers[c]));
    w.writeEndElement();
  }
  w.writeEndElement();
  w.writeStartElement(QStringLiteral("filas"));
  for (qsizetype r = 0; r < t.rows.size(); ++r) {
    w.writeStartElement(QStringLiteral("fila"));
    for (qsizetype c = 0; c < t.headers.size(); ++c) {
      w.writeStartElement(QStringLiteral("celda"));
      w.writeAttribute(QStringLiteral("columna"), QString::number(c + 1));
      // The value itself beside the shown text, for a program that reads the file.
      if (const TypedValue v = typedValue(picture(t, c), cell(t, r, c)); v.kind != TypedValue::Text)
        w.writeAttribute(QStringLiteral("valor"), v.plain);
      // The text comes after the attribute because an attribute can be added only while the start
      // tag is still open.
      w.writeCharacters(xmlSafe(cell(t, r, c)));
      w.writeEndElement();
    }
    w.writeEndElement();
  }
  w.writeEndElement();
  w.writeEndElement();
  w.writeEndDocument();
  // Tested before saving, so a document that failed to build never replaces an existing file.
  if (w.hasError()) return failure(path);
  return saveText(path, data);
}

WriteResult writeXlsx(const QString& path, const ExportTable& t) {
  return writeViaTemporary(path, [&](const QByteArray& tmp) {
    // Only sets up the workbook in memory; libxlsxwriter writes the file in workbook_close.
    lxw_workbook* wb = workbook_new(tmp.constData());
    if (!wb) return false;
    // Excel limits a sheet name to 31 characters and forbids the signs replaced here; the
    // apostrophe is barred at either end. Trimming again after the cut removes a space left at the
    // end.
    QString sheetName = t.title;
    for (QChar bad : {u'[', u']', u':', u'*', u'?', u'/', u'\\', u'\''}) sheetName.replace(bad, u' ');
    sheetName = xmlSafe(sheetName).simplified().left(31).trimmed();
    if (sheetName.isEmpty()) sheetName = QStringLiteral("Hoja1");
    lxw_worksheet* ws = workbook_add_worksheet(wb, sheetName.toUtf8().constData());
    // A name that the library still refuses falls back to a fixed one instead of failing the
    // export.
    if (!ws) ws = workbook_add_worksheet(wb, "Hoja1");
    lxw_format* head = workbook_add_format(wb);
    format_set_bold(head);
    lxw_format* rightFmt = workbook_add_format(wb);
    format_set_align(rightFmt, LXW_ALIGN_RIGHT);
    lxw_format* wrapFmt = workbook_add_format(wb);
    format_set_text_wrap(wrapFmt);
    // From here on a failure only clears ok. The code must still reach workbook_close, which also
    // frees the workbook.
    bool ok = ws != nullptr;
    for (qsizetype c = 0; ok && c < t.headers.size(); ++c) {
      int width = c < t.widths.size() ? t.widths[c] : 0;
      // Without a width the header decides: "Fecha" has 5 letters and gives 7. The limits of 4 and
      // 80 keep a column readable whatever the caller passed.
      if (width <= 0) width = int(t.headers[c].size()) + 2;
      worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), qBound(4, width, 80), nullptr);
      ok = worksheet_write_string(ws, 0, lxw_col_t(c), t.headers[c].toUtf8().constData(), head) == LXW_NO_ERROR;
    }
    // Numbers, dates and times of the columns that have a picture for them are
    // written as values in the picture's format, so a spreadsheet can sum them;
    // everything else as a string: a text such as "=1+1" stays text.
    QList<lxw_format*> valueFmt;
    // One format per column, made once and shared by its cells; valueFmt[c] must exist for each
    // column, so nullptr is stored where there is no format.
    for (qsizetype c = 0; c < t.headers.size(); ++c) {
      const QString f = spreadsheetFormat(picture(t, c));
      lxw_format* fmt = nullptr;
      if (!f.isEmpty()) {
        fmt = workbook_add_format(wb);
        format_set_num_format(fmt, f.toUtf8().constData());
      }
      valueFmt << fmt;
    }
    for (qsizetype r = 0; ok && r < t.rows.size(); ++r)
      for (qsizetype c = 0; ok && c < t.headers.size(); ++c) {
        const QString s = cell(t, r, c);
        // A blank cell is not written at all, so it stays truly empty in the sheet.
        if (s.trimmed().isEmpty()) continue;
        // Row 0 holds the headers, so data row r goes to sheet row r + 1.
        const lxw_row_t row = lxw_row_t(r + 1);
        const TypedValue v = typedValue(picture(t, c), s);
        lxw_error e = LXW_NO_ERROR;
        if (v.kind == TypedValue::Number) {
          e = worksheet_write_number(ws, row, lxw_col_t(c), v.number, valueFmt[c]);
        } else if (v.kind == TypedValue::Date || v.kind == TypedValue::Time) {
          lxw_datetime dt{v.year, v.month, v.day, v.hour, v.minute, double(v.second)};
          e = worksheet_write_datetime(ws, row, lxw_col_t(c), &dt, valueFmt[c]);
        } else {
          // Right alignment comes before wrapping: a right-aligned text with line breaks gets no
          // wrap format.
          lxw_format* f = right(t, c) ? rightFmt : (s.contains(u'\n') ? wrapFmt : nullptr);
          e = worksheet_write_string(ws, row, lxw_col_t(c), s.toUtf8().constData(), f);
        }
        ok = e == LXW_NO_ERROR;
      }
    if (ok && !t.headers.isEmpty()) worksheet_freeze_panes(ws, 1, 0);
    // Called even after an error, to release the workbook. The result is true only if both the
    // cells and the closing succeeded; otherwise writeViaTemporary leaves the destination alone.
    const bool closed = workbook_close(wb) == LXW_NO_ERROR;
    return ok && closed;
  });
}

namespace {

QByteArray docxDocument(const ExportTable& t) {
  const QString W = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
  QByteArray data;
  QXmlStreamWriter w(&data);
  w.writeStartDocument(QStringLiteral("1.0"), true);
  // Declared before the first element so that all elements share the prefix "w" instead of each
  // declaring the namespace again.
  w.writeNamespace(W, QStringLiteral("w"));
  w.writeStartElement(W, QStringLiteral("document"));
  w.writeStartElement(W, QStringLiteral("body"));

  // Writes one run in which line breaks become br elements, since Word does not break a line at a
  // newline inside a text element: "a", newline, "b" gives t, br, t. Dropping the carriage returns
  // first makes a CR LF pair count once.
  auto runs = [&](const QString& text, bool bold) {
    const QStringList lines = xmlSafe(text).remove(u'\r').split(u'\n');
    w.writeStartElement(W, QStringLiteral("r"));
    // The properties must be the first child of the run, as they must be in the paragraph below.
    if (bold) {
      w.writeStartElement(W, QStringLiteral("rPr"));
      w.writeEmptyElement(W, QStringLiteral("b"));
      w.writeEndElement();
    }
    for (qsizetype i = 0; i < lines.size(); ++i) {
      if (i) w.writeEmptyElement(W, QStringLiteral("br"));
      w.writeStartElement(W, QStringLiteral("t"));
      // Without it Word strips the spaces at the start and end of the text.
      w.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
      w.writeCharacters(lines[i]);
      w.writeEndElement();
    }
    w.writeEndElement();
  };
  // Also used for the cells: a table cell must hold a paragraph, so an empty text still produces
  // one.
  auto paragraph = [&](const QString& text, bool bold, bool alignRight) {
    w.writeStartElement(W, QStringLiteral("p"));
    if (alignRight) {
      w.writeStartElement(W, QStringLiteral("pPr"));
      w.writeEmptyElement(W, QStringLiteral("jc"));
      w.writeAttribute(W, QStringLiteral("val"), QStringLiteral("right"));
      w.writeEndElement();
    }
    runs(text, bold);
    w.writeEndElement();
  };

  paragraph(t.title, true, false);

  // Column widths in twentieths of a point, shared out over the page width.
  const qsizetype cols = t.headers.size();
  QList<int> weight;
  int total = 0;
  for (qsizetype c = 0; c < cols; ++c) {
    // The same rule as in writeXlsx: the given width, or else the header's length plus 2, held
    // between 4 and 80.
    int wgt = c < t.widths.size() && t.widths[c] > 0 ? t.widths[c] : int(t.headers[c].size()) + 2;
    wgt = qBound(4, wgt, 80);
    weight << wgt;
    total += wgt;
  }
  const int pageWidth = 16838 - 2 * 720;  // landscape A4, half-inch margins
  w.writeStartElement(W, QStringLiteral("tbl"));
  w.writeStartElement(W, QStringLiteral("tblPr"));
  w.writeEmptyElement(W, QStringLiteral("tblW"));
  w.writeAttribute(W, QStringLiteral("w"), QString::number(pageWidth));
  w.writeAttribute(W, QStringLiteral("type"), QStringLiteral("dxa"));
  w.writeStartElement(W, QStringLiteral("tblBorders"));
  // The schema fixes the order of these elements, so the list must keep it.
  for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"}) {
    w.writeEmptyElement(W, QString::fromLatin1(side));
    w.writeAttribute(W, QStringLiteral("val"), QStringLiteral("single"));
    w.writeAttribute(W, QStringLiteral("sz"), QStringLiteral("4"));
    w.writeAttribute(W, QStringLiteral("space"), QStringLiteral("0"));
    w.writeAttribute(W, QStringLiteral("color"), QStringLiteral("auto"));
  }
  w.writeEndElement();
  w.writeEndElement();
  w.writeStartElement(W, QStringLiteral("tblGrid"));
  QList<int> twips;
  for (qsizetype c = 0; c < cols; ++c) {
    // Integer division rounds down, so the columns never exceed the page: 16838 - 1440 = 15398,
    // and weights 10 and 30 give 3849 and 11548, together 15397. Each weight is at least 4, so
    // total is above zero whenever there is a column.
    twips << (total ? pageWidth * weight[c] / total : pageWidth);
    w.writeEmptyElement(W, QStringLiteral("gridCol"));
    w.writeAttribute(W, QStringLiteral("w"), QString::number(twips[c]));
  }
  w.writeEndElement();

  auto row = [&](const QStringList& cells, bool header) {
    w.writeStartElement(W, QStringLiteral("tr"));
    if (header) {
      w.writeStartElement(W, QStringLiteral("trPr"));
      // Marks the row as a heading that Word repeats on each page the table runs over.
      w.writeEmptyElement(W, QStringLiteral("tblHeader"));
      w.writeEndElement();
    }
    for (qsizetype c = 0; c < cols; ++c) {
      w.writeStartElement(W, QStringLiteral("tc"));
      w.writeStartElement(W, QStringLiteral("tcPr"));
      w.writeEmptyElement(W, QStringLiteral("tcW"));
      // Each cell repeats the width of its grid column, so both must come from twips.
      w.writeAttribute(W, QStringLiteral("w"), QString::number(twips[c]));
      w.writeAttribute(W, QStringLiteral("type"), QStringLiteral("dxa"));
      w.writeEndElement();
      paragraph(c < cells.size() ? cells[c] : QString(), header, right(t, c));
      w.writeEndElement();
    }
    w.writeEndElement();
  };
  row(t.headers, true);
  for (const QStringList& r : t.rows) row(r, false);
  w.writeEndElement();  // tbl

  w.writeEmptyElement(W, QStringLiteral("p"));  // a body may not end with a table
  // The page settings must be the last element of the body. The width and the 720 margins are the
  // numbers behind pageWidth, so they have to change together or the table no longer fills the
  // page.
  w.writeStartElement(W, QStringLiteral("sectPr"));
  w.writeEmptyElement(W, QStringLiteral("pgSz"));
  w.writeAttribute(W, QStringLiteral("w"), QStringLiteral("16838"));
  w.writeAttribute(W, QStringLiteral("h"), QStringLiteral("11906"));
  w.writeAttribute(W, QStringLiteral("orient"), QStringLiteral("landscape"));
  w.writeEmptyElement(W, QStringLiteral("pgMar"));
  for (const char* side : {"top", "right", "bottom", "left"})
    w.writeAttribute(W, QString::fromLatin1(side), QStringLiteral("720"));
  w.writeAttribute(W, QStringLiteral("header"), QStringLiteral("360"));
  w.writeAttribute(W, QStringLiteral("footer"), QStringLiteral("360"));
  w.writeAttribute(W, QStringLiteral("gutter"), QStringLiteral("0"));
  w.writeEndElement();

  w.writeEndElement();  // body
  w.writeEndElement();  // document
  w.writeEndDocument();
  return data;
}

}  // namespace

WriteResult writeDocx(const QString& path, const ExportTable& t) {
  // A .docx is a zip package. This part gives the content type of the others, and the
  // relationships below lead Word to the main document; it will not open without either.
  const QByteArray contentTypes =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/word/document.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
      "</Types>";
  const QByteArray rels =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
      "Target=\"word/document.xml\"/>"
      "</Relationships>";
  // Built outside the lambda, like the two parts above, because the archive reads these buffers
  // later and they must still exist then.
  const QByteArray document = docxDocument(t);

  return writeViaTemporary(path, [&](const QByteArray& tmp) {
    int err = 0;
    // The temporary file already exists and is empty; ZIP_TRUNCATE makes libzip start a new
    // archive instead of reading it as one.
    zip_t* za = zip_open(tmp.constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za) return false;
    const std::pair<const char*, const QByteArray*> parts[] = {
        {"[Content_Types].xml", &contentTypes}, {"_rels/.rels", &rels}, {"word/document.xml", &document}};
    for (const auto& [name, bytes] : parts) {
      // The last argument, 0, leaves the bytes owned by this code: libzip does not copy them and
      // reads them in zip_close.
      zip_source_t* src = zip_source_buffer(za, bytes->constData(), zip_uint64_t(bytes->size()), 0);
      if (!src || zip_file_add(za, name, src, ZIP_FL_ENC_UTF_8) < 0) {
        // zip_file_add takes over the source only when it succeeds, so after a failure it has to
        // be freed here.
        if (src) zip_source_free(src);
        zip_discard(za);
        return false;
      }
    }
    // The archive is written at this point, so a full disk shows up here. After a failed close the
    // handle is still open and has to be discarded.
    if (zip_close(za) != 0) {
      zip_discard(za);
      return false;
    }
    return true;
  });
}

WriteResult printTable(QPrinter& printer, const ExportTable& t) {
  QTextDocument doc;
  // arg() applies to the heading alone, before the table is joined on, so percent signs in the
  // cells are left as they are.
  doc.setHtml(QStringLiteral("<h3>%1</h3>").arg(htmlCell(xmlSafe(t.title))) + htmlTable(t));
  doc.print(&printer);
  // print() returns nothing, so the printer's state is the one sign of a failure.
  if (printer.printerState() == QPrinter::Error)
    return {false, QStringLiteral("No se pudo imprimir la exportación.|Verifique la impresora elegida.")};
  return {};
}

WriteResult writeFile(Format format, const QString& path, const ExportTable& table, QChar delimiter) {
  switch (format) {
    case Format::Html: return writeHtml(path, table);
    case Format::Excel: return writeXlsx(path, table);
    case Format::Word: return writeDocx(path, table);
    case Format::Delimited: return writeDelimited(path, table, delimiter);
    case Format::Xml: return writeXml(path, table);
    // Print needs a QPrinter and goes through printTable; asking for it here ends in the error
    // below. With no default case a compiler can warn when a new format is not handled.
    case Format::Print: break;
  }
  return {false, QStringLiteral("Formato de exportación desconocido.")};
}

}  // namespace talomir::ExportLib
