/*
 * Writes tables through each export function into a temporary folder, then checks what was
 * written. The round-trip test parses the .xlsx, .docx, delimited, HTML and XML files back into a
 * grid of strings, header row first, and compares it with the grid built from the same table. The
 * helpers record problems with EXPECT, so a malformed file fails the test while parsing goes on.
 * Other tests compare exact bytes, force write errors, look for pages in a PDF, and check typed
 * values through a Python script or by searching the XML.
 */
#include "platform/export/ExportLib.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "platform/runtime/Message.h"

using namespace talomir;
using namespace talomir::ExportLib;

namespace {

// 1,000 rows with the texts that break careless writers.
ExportTable sampleTable() {
  ExportTable t;
  t.title = QString::fromUtf8("Artículos <Todos> & \"más\"");
  t.headers = {"Cod.", QString::fromUtf8("Descripción"), "P. Venta", "Stock"};
  t.rightAligned = {true, false, true, true};
  t.widths = {8, 40, 15, 10};
  for (int i = 0; i < 1000; ++i) {
    QString d;
    // Row 0 mixes a formula start, the delimiter, quotes and markup. Row 1 has a line break, rows
    // 3 and 4 begin with characters a spreadsheet may take for a formula, and row 5 is blank so
    // that an empty cell in mid-row is covered.
    switch (i) {
      case 0: d = "=1+1;\"x\"<b>"; break;
      case 1: d = QString::fromUtf8("línea 1\nlínea 2"); break;
      case 2: d = QString::fromUtf8("O'Neil & Cía; 50% [1]"); break;
      case 3: d = "@SUM(A1:A2)"; break;
      case 4: d = "+54 11 5555"; break;
      case 5: d = ""; break;
      default: d = QString::fromUtf8("Artículo ñandú %1").arg(i);
    }
    // The price is padded to three digits and the stock runs from -3 to 3: i = 7 gives code "8",
    // price "$ 1.007,500" and stock "-3".
    t.rows << QStringList{QString::number(i + 1), d, QString::fromUtf8("$ 1.%1,500").arg(i % 1000, 3, 10, QChar(u'0')),
                          QString::number(i % 7 - 3)};
  }
  return t;
}

// The title is not part of the grid, so a writer that put it in a table cell would fail the
// comparison.
QList<QStringList> expectedGrid(const ExportTable& t) {
  QList<QStringList> g{t.headers};
  g += t.rows;
  return g;
}

QByteArray readZipEntry(const QString& path, const char* name) {
  int err = 0;
  zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
  if (!za) return {};
  QByteArray out;
  zip_stat_t st;
  // The size reported is the uncompressed one, so the buffer can be sized before reading.
  if (zip_stat(za, name, 0, &st) == 0) {
    zip_file_t* f = zip_fopen(za, name, 0);
    if (f) {
      out.resize(qsizetype(st.size));
      // A short read empties the result, so a truncated entry is never parsed as if whole. An
      // archive that can't be opened and a missing entry also give an empty array.
      if (zip_fread(f, out.data(), st.size) != zip_int64_t(st.size)) out.clear();
      zip_fclose(f);
    }
  }
  zip_close(za);
  return out;
}

int columnOf(QStringView ref) {
  int c = 0;
  for (QChar ch : ref) {
    if (!ch.isLetter()) break;
    // Letters count in base 26 with A as 1, since there is no zero digit: "AB12" gives 1 * 26 + 2
    // = 28, and the final subtraction makes it column 27, counted from 0. Expects capital A to Z.
    c = c * 26 + (ch.unicode() - 'A' + 1);
  }
  return c - 1;
}

int rowOf(QStringView ref) {
  qsizetype i = 0;
  while (i < ref.size() && ref[i].isLetter()) ++i;
  // Sheet rows count from 1 and the grid from 0: "AB12" skips two letters and gives 11.
  return ref.mid(i).toInt() - 1;
}

// Grows the grid as needed, so cells the sheet skips before this one become empty strings. Both
// indexes must be zero or more.
void put(QList<QStringList>& g, int r, int c, const QString& v) {
  while (g.size() <= r) g << QStringList();
  while (g[r].size() <= c) g[r] << QString();
  g[r][c] = v;
}

// Rows padded to `cols` cells (a spreadsheet leaves empty cells out).
QList<QStringList> padded(QList<QStringList> g, int cols) {
  // Works on its own copy and only lengthens rows: one with too many cells stays as it is and
  // still fails the comparison.
  for (auto& r : g)
    while (r.size() < cols) r << QString();
  return g;
}

QList<QStringList> readXlsx(const QString& path, bool* hasFormula) {
  // The shared texts are loaded before the sheet because cells refer to them by position in this
  // list.
  QStringList shared;
  QXmlStreamReader ss(readZipEntry(path, "xl/sharedStrings.xml"));
  QString cur;
  while (!ss.atEnd()) {
    ss.readNext();
    // One shared item may be split into several text runs, so they are joined until the item ends.
    // Adding one entry per item, even an empty one, keeps the positions right.
    if (ss.isStartElement() && ss.name() == u"si") cur.clear();
    else if (ss.isStartElement() && ss.name() == u"t") cur += ss.readElementText();
    else if (ss.isEndElement() && ss.name() == u"si") shared << cur;
  }
  EXPECT_FALSE(ss.hasError()) << ss.errorString().toStdString();

  QList<QStringList> g;
  const QByteArray sheet = readZipEntry(path, "xl/worksheets/sheet1.xml");
  EXPECT_FALSE(sheet.isEmpty());
  QXmlStreamReader x(sheet);
  QString ref, type;
  *hasFormula = false;
  while (!x.atEnd()) {
    x.readNext();
    if (!x.isStartElement()) continue;
    if (x.name() == u"c") {
      // The reference and type are kept from the cell's start tag because its value arrives in a
      // later, nested element.
      ref = x.attributes().value("r").toString();
      type = x.attributes().value("t").toString();
    } else if (x.name() == u"f") {
      *hasFormula = true;
    } else if (x.name() == u"v") {
      const QString v = x.readElementText();
      // With type "s" the value is an index into the shared texts; otherwise it is taken as
      // written. An index out of range reads as an empty string.
      put(g, rowOf(ref), columnOf(ref), type == u"s" ? shared.value(v.toInt()) : v);
    } else if (x.name() == u"t" && type == u"inlineStr") {
      put(g, rowOf(ref), columnOf(ref), x.readElementText());
    }
  }
  EXPECT_FALSE(x.hasError()) << x.errorString().toStdString();
  return g;
}

QList<QStringList> readDocx(const QString& path) {
  // A word processor finds the document through these two parts, so they are checked as well as
  // the table itself.
  EXPECT_FALSE(readZipEntry(path, "[Content_Types].xml").isEmpty());
  EXPECT_TRUE(readZipEntry(path, "_rels/.rels").contains("word/document.xml"));
  QXmlStreamReader x(readZipEntry(path, "word/document.xml"));
  QList<QStringList> g;
  QString cell;
  while (!x.atEnd()) {
    x.readNext();
    if (x.isStartElement()) {
      // Names are compared without their namespace prefix, so "w:tr" matches "tr". Text and breaks
      // are added in document order, which turns text, break, text back into "línea 1\nlínea 2".
      if (x.name() == u"tr") g << QStringList();
      else if (x.name() == u"tc") cell.clear();
      else if (x.name() == u"t") cell += x.readElementText();
      else if (x.name() == u"br") cell += u'\n';
    } else if (x.isEndElement() && x.name() == u"tc") {
      g.last() << cell;
    }
  }
  EXPECT_FALSE(x.hasError()) << x.errorString().toStdString();
  return g;
}

// RFC 4180 with ';'; the apostrophe the writer puts before formula-like texts is taken off.
QList<QStringList> readCsv(const QString& path) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  QByteArray bytes = f.readAll();
  EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
  const QString s = QString::fromUtf8(bytes.mid(3));
  QList<QStringList> g;
  QStringList row;
  QString field;
  // wasQuoted stays set after the closing quote, so a second quoted part in the same field is
  // reported as a stray quote even when the first part was empty.
  bool quoted = false, wasQuoted = false;
  auto endField = [&] {
    // The apostrophe goes only when the rest looks like a formula: a text that merely begins with
    // one keeps it.
    if (field.startsWith(u'\'') && looksLikeFormula(field.mid(1))) field.remove(0, 1);
    row << field;
    field.clear();
    wasQuoted = false;
  };
  for (qsizetype i = 0; i < s.size(); ++i) {
    const QChar c = s[i];
    if (quoted) {
      // Inside quotes a doubled quote stands for one, and the extra step skips its twin. This test
      // must come before the closing-quote test, or the field would end at the first of the pair.
      if (c == u'"' && i + 1 < s.size() && s[i + 1] == u'"') field += u'"', ++i;
      else if (c == u'"') quoted = false;
      else field += c;
    } else if (c == u'"' && field.isEmpty() && !wasQuoted) {
      quoted = wasQuoted = true;
    } else if (c == u';') {
      endField();
    } else if (c == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n') {
      endField();
      g << row;
      row.clear();
      ++i;
    } else {
      EXPECT_NE(c, u'"') << "stray quote at " << i;
      EXPECT_NE(c, u'\n') << "bare line break at " << i;
      field += c;
    }
  }
  // Rows are stored only at CRLF, so anything left here is a last line that was not ended and is
  // missing from the grid.
  EXPECT_TRUE(row.isEmpty() && field.isEmpty()) << "last line without CRLF";
  return g;
}

// Cells of th/td (HTML) or celda/columna (XML), rows at tr/fila.
QList<QStringList> readMarkup(const QString& path, QStringView rowTag, QStringView headTag, QStringView cellTag) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  // HTML goes through the XML reader too, so it must be well formed: a br left unclosed would be
  // reported as an error.
  QXmlStreamReader x(&f);
  QList<QStringList> g;
  bool inHead = false;
  while (!x.atEnd()) {
    x.readNext();
    if (!x.isStartElement()) continue;
    if (x.name() == rowTag) {
      g << QStringList();
    } else if (x.name() == headTag && headTag == u"columnas") {
      // In XML the head element opens the header row and its "columna" children are the cells,
      // until "filas" begins. This branch must precede the cell branch, which would otherwise take
      // the whole head element for one cell. In HTML the head tag is itself a cell.
      inHead = true;
      g << QStringList();
    } else if (x.name() == u"filas") {
      inHead = false;
    } else if (x.name() == cellTag || (x.name() == headTag && !inHead) || (inHead && x.name() == u"columna")) {
      QString text;
      // Text is gathered by hand because readElementText, by default, raises an error on a child
      // element such as br.
      while (!x.atEnd()) {
        x.readNext();
        if (x.isCharacters()) text += x.text();
        else if (x.isStartElement() && x.name() == u"br") text += u'\n';
        else if (x.isEndElement() && x.name() != u"br") break;
      }
      g.last() << text;
    }
  }
  EXPECT_FALSE(x.hasError()) << x.errorString().toStdString();
  return g;
}

}  // namespace

TEST(Export, EveryFormatHoldsEveryRowExactlyAsTyped) {
  QTemporaryDir dir;
  const ExportTable t = sampleTable();
  const QList<QStringList> expected = expectedGrid(t);

  ASSERT_TRUE(writeXlsx(dir.filePath("a.xlsx"), t).ok);
  // Starts as true so that the check below passes only if the reader really cleared it.
  bool formula = true;
  EXPECT_EQ(padded(readXlsx(dir.filePath("a.xlsx"), &formula), 4), expected);
  EXPECT_FALSE(formula);

  ASSERT_TRUE(writeDocx(dir.filePath("a.docx"), t).ok);
  // No padding here: the document must hold a cell for each column, even a blank one.
  EXPECT_EQ(readDocx(dir.filePath("a.docx")), expected);

  ASSERT_TRUE(writeDelimited(dir.filePath("a.csv"), t).ok);
  EXPECT_EQ(readCsv(dir.filePath("a.csv")), expected);

  ASSERT_TRUE(writeHtml(dir.filePath("a.html"), t).ok);
  EXPECT_EQ(readMarkup(dir.filePath("a.html"), u"tr", u"th", u"td"), expected);

  ASSERT_TRUE(writeXml(dir.filePath("a.xml"), t).ok);
  EXPECT_EQ(readMarkup(dir.filePath("a.xml"), u"fila", u"columnas", u"celda"), expected);
}

TEST(Export, DelimitedTextNeverCarriesAFormula) {
  QTemporaryDir dir;
  ExportTable t;
  t.headers = {"A"};
  // A sign before a plain number is left alone ("-10", "+3,5"), while a lone "-" and the sum
  // "-2+3" get the apostrophe.
  t.rows = {{"=1+1"}, {"-10"}, {"+3,5"}, {"-"}, {"@x"}, {"plain"}, {"-2+3"}};
  ASSERT_TRUE(writeDelimited(dir.filePath("f.csv"), t).ok);
  QFile f(dir.filePath("f.csv"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The literal is split after \xBF because the "A" that follows would be read as one more hex
  // digit of the escape.
  EXPECT_EQ(f.readAll(), QByteArray("\xEF\xBB\xBF" "A\r\n'=1+1\r\n-10\r\n+3,5\r\n'-\r\n'@x\r\nplain\r\n'-2+3\r\n"));
}

TEST(Export, AWriteErrorIsReportedAndReturned) {
  QTemporaryDir dir;
  // A plain file stands where the path needs a folder, so "archivo/x" can't be created;
  // "no-existe/x" fails because its folder is missing.
  QFile blocker(dir.filePath("archivo"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  QStringList shown;
  setMessageHandler([&](const QString& text, const QString&, const QString&, const QString&, long) {
    shown << text;
    return 1L;
  });
  const ExportTable t = sampleTable();
  for (Format f : {Format::Html, Format::Excel, Format::Word, Format::Delimited, Format::Xml}) {
    for (const QString& path : {dir.filePath("no-existe/x") + extensionOf(f), dir.filePath("archivo/x") + extensionOf(f)}) {
      // Cleared before each export, so a size of 1 means this failure was shown exactly once.
      shown.clear();
      WriteResult r = exportTable(f, path, t, u';');
      EXPECT_FALSE(r.ok) << path.toStdString();
      EXPECT_TRUE(r.mensaje.startsWith("No se pudo escribir el archivo")) << r.mensaje.toStdString();
      ASSERT_EQ(shown.size(), 1) << path.toStdString();
      EXPECT_EQ(shown[0], r.mensaje);
      EXPECT_FALSE(QFile::exists(path));
    }
  }
  // The handler holds a reference to the local list, so it must not stay installed after the test.
  setMessageHandler({});
}

TEST(Export, PrintingLaysTheTableOnPages) {
  QTemporaryDir dir;
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.filePath("p.pdf"));
  ASSERT_TRUE(printTable(printer, sampleTable()).ok);
  QFile f(dir.filePath("p.pdf"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray pdf = f.readAll();
  EXPECT_TRUE(pdf.startsWith("%PDF"));
  // The character after "Page" keeps the "/Pages" tree node out of the count. A thousand rows must
  // take more than one page.
  EXPECT_GT(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page "), 1);
}

// A spreadsheet gets numbers it can sum, dates and times it can sort, and text as
// text: the .xlsx read back by openpyxl (as a user's spreadsheet program would).
TEST(Export, SpreadsheetCellsCarryTheirValues) {
  QTemporaryDir dir;
  ExportTable t;
  t.title = "Artículos";
  t.headers = {"Cod.", "Descripción", "P. Venta", "Stock", "Fecha", "Hora", "Nº"};
  t.pictures = {"@n8", "@s80", "@n$-14.3", "@n-10", "@D6", "@T1", "@P####-########P"};
  t.rightAligned = {true, false, true, true, true, true, true};
  // The picture decides the cell's type: "-$12.500" becomes -12.5, while "0042" in a text column
  // stays text. "0001-00000042" loses its dash and becomes 100000042, and the number format puts
  // the dash and zeros back.
  t.rows = {{"1001", "=1+1", "$1,560.000", "120", "17/12/2026", "08:30", "0001-00000042"},
            {"1002", "0042", "-$12.500", "-5", "01/01/2001", "23:59", "0002-00001000"},
            {"1003", "Arandela", "", "####", "", "", ""}};
  const QString path = dir.filePath("t.xlsx");
  ASSERT_TRUE(writeXlsx(path, t).ok);

  // Prints type, value and number format for each cell, one line per data row, then the sums of
  // columns C and D. Three rows and the sums make the four lines expected below.
  const char* script = R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
for row in ws.iter_rows(min_row=2):
    print("|".join("%s:%s:%s" % (type(c.value).__name__, c.value, c.number_format) for c in row))
print("sum", sum(c.value for c in ws["C"][1:] if isinstance(c.value, (int, float))),
      sum(c.value for c in ws["D"][1:] if isinstance(c.value, (int, float))))
)";
  QProcess py;
  py.start("/usr/bin/python3", {"-c", script, path});
  ASSERT_TRUE(py.waitForFinished(30000));
  ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
  const QStringList lines = QString::fromUtf8(py.readAllStandardOutput()).trimmed().split('\n');
  ASSERT_EQ(lines.size(), 4) << lines.join('\n').toStdString();
  EXPECT_EQ(lines[0].toStdString(),
            "int:1001:#,##0|str:=1+1:General|int:1560:\"$\"#,##0.000|int:120:#,##0|"
            "datetime:2026-12-17 00:00:00:dd/mm/yyyy|time:08:30:00:hh:mm|int:100000042:0000\\-00000000");
  EXPECT_EQ(lines[1].toStdString(),
            "int:1002:#,##0|str:0042:General|float:-12.5:\"$\"#,##0.000|int:-5:#,##0|"
            "datetime:2001-01-01 00:00:00:dd/mm/yyyy|time:23:59:00:hh:mm|int:200001000:0000\\-00000000");
  // Blank cells stay empty; a value too large to show ("####") stays the text shown.
  EXPECT_EQ(lines[2].toStdString(), "int:1003:#,##0|str:Arandela:General|NoneType:None:General|str:####:General|"
                                    "NoneType:None:General|NoneType:None:General|NoneType:None:General");
  // 1560 - 12.5 = 1547.5 and 120 - 5 = 115; the blank price and the "####" text are not numbers,
  // so the script skips them.
  EXPECT_EQ(lines[3].toStdString(), "sum 1547.5 115");
}

// XML says each column's type and carries each value beside the text shown.
TEST(Export, XmlNamesTypesAndValues) {
  QTemporaryDir dir;
  ExportTable t;
  t.headers = {"Descripción", "Stock", "Fecha"};
  t.pictures = {"@s20", "@n-10", "@D6"};
  t.rows = {{"Tuerca", "-1,234", "17/12/2026"}};
  ASSERT_TRUE(writeXml(dir.filePath("t.xml"), t).ok);
  QFile f(dir.filePath("t.xml"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray xml = f.readAll();
  // The value drops the thousands comma and puts the date in year-month-day order, while the
  // element's text stays as shown.
  for (const char* want : {"tipo=\"texto\"", "tipo=\"numero\"", "tipo=\"fecha\"", "valor=\"-1234\">-1,234<",
                           "valor=\"2026-12-17\">17/12/2026<"})
    EXPECT_TRUE(xml.contains(want)) << want << "\n" << xml.toStdString();
  // A text column has no separate value, since the text shown already is the value.
  EXPECT_FALSE(xml.contains("valor=\"Tuerca\""));
}
