#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QRegularExpression>

#include "platform/reports/PreviewLib.h"
#include "platform/reports/Report.h"
#include "platform/settings/IniFile.h"
#include "platform/windows/ProgramFonts.h"
#include "support/PdfWords.h"
#include "support/TestFolder.h"

using namespace talomir;

namespace {

// A report of `rows` detail bands 14 points high under a 40-point page header
// holding the page-of-pages control.
void fill(Report& r, int rows) {
  r.setPageHeader([](int page) {
    ReportBand h(40);
    h.text(0, 0, 200, QStringLiteral("Pag.: %1 de ?PP?").arg(page), QStringLiteral("Arial"), 8, Qt::AlignLeft,
           false, QStringLiteral("PGOFPGSTR"));
    h.text(200, 0, 200, QStringLiteral("?PP? queda"), QStringLiteral("Arial"), 8, Qt::AlignLeft, false,
           QStringLiteral("Otro"));
    return h;
  });
  for (int i = 1; i <= rows; ++i) r.print(ReportBand(14).text(0, 0, 100, QStringLiteral("fila %1").arg(i)));
}

int pdfPages(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return -1;
  return int(QString::fromLatin1(f.readAll()).count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))));
}

}  // namespace

TEST(Report, BandsFlowOverPagesAndPageOfPagesNamesTheCount) {
  // 786 printable points less the 40 of the header: 53 rows a page.
  struct Case { int rows, pages; };
  for (Case c : {Case{1, 1}, Case{53, 1}, Case{54, 2}, Case{100, 2}, Case{160, 4}}) {
    Report r(QStringLiteral("Prueba"));
    fill(r, c.rows);
    ASSERT_EQ(r.pageCount(), c.pages) << c.rows;
    PreviewLib::ASSGNPGOFPG(r);
    QStringList details;
    for (int p = 0; p < r.pageCount(); ++p) {
      const QStringList t = r.page(p).texts();
      EXPECT_EQ(t.value(0), QStringLiteral("Pag.: %1 de %2").arg(p + 1).arg(c.pages));
      EXPECT_EQ(t.value(1), QStringLiteral("?PP? queda"));  // only the page-of-pages control changes
      details += t.mid(2);
    }
    ASSERT_EQ(details.size(), c.rows);
    EXPECT_EQ(details.first(), QStringLiteral("fila 1"));
    EXPECT_EQ(details.last(), QStringLiteral("fila %1").arg(c.rows));
  }
}

TEST(Report, NoBandsNoPages) {
  Report r;
  fill(r, 0);
  PreviewLib::ASSGNPGOFPG(r);
  EXPECT_EQ(r.pageCount(), 0);
  EXPECT_TRUE(PreviewLib::HANDLECOPIES(r, 3).isEmpty());
}

TEST(Report, CopiesComeOutCollated) {
  Report r;
  fill(r, 100);
  EXPECT_EQ(PreviewLib::HANDLECOPIES(r, 3), (QList<int>{0, 1, 0, 1, 0, 1}));
  EXPECT_EQ(PreviewLib::HANDLECOPIES(r, 0), (QList<int>{0, 1}));
}

TEST(Report, PagesGoToPdfAndPrinterAndImages) {
  TestFolder folder;
  Report r(QStringLiteral("Prueba"));
  fill(r, 100);
  PreviewLib::ASSGNPGOFPG(r);
  ASSERT_TRUE(r.writePdf(folder.file("a.pdf")));
  EXPECT_EQ(pdfPages(folder.file("a.pdf")), 2);

  QPrinter printer;
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(folder.file("b.pdf"));
  ASSERT_TRUE(r.printPages(printer, PreviewLib::HANDLECOPIES(r, 3)));
  EXPECT_EQ(pdfPages(folder.file("b.pdf")), 6);

  const QImage img = r.image(0, 1.0);
  EXPECT_EQ(img.size(), QSize(595, 842));
  bool ink = false;
  for (int y = 20; y < 120 && !ink; ++y)
    for (int x = 20; x < 300 && !ink; ++x) ink = img.pixel(x, y) != qRgb(255, 255, 255);
  EXPECT_TRUE(ink);
}

// The program ships its texts in Spanish: the settings file goes into the profile
// folder the first time; a site's changes stay, and a key it removes falls back
// to the engine's own default.
TEST(Report, ProgressTextsShippedInSpanishAndChangeable) {
  TestFolder folder;
  PreviewTexts t = CargarTextosVistaPrevia();
  EXPECT_TRUE(QFile::exists(folder.file("PREVIEW.INI")));
  EXPECT_EQ(t.ProgWinTitlePrvw, QStringLiteral("Generando el reporte"));
  EXPECT_EQ(t.ProgWinPctText, QStringLiteral("% completado"));
  EXPECT_EQ(t.ProgWinUsrText, QString());
  EXPECT_EQ(t.CancelAreYouSureText, QStringLiteral("¿Está seguro de que quiere CANCELAR este reporte?"));
  EXPECT_EQ(t.CancelPrvwPartialText, QStringLiteral("Se pidió cancelar el reporte.||¿Quiere ver lo generado hasta ahora?"));
  EXPECT_EQ(t.ButtonYesNo, QStringLiteral("&Sí|&No"));
  EXPECT_EQ(t.ButtonYesNoIgnore, QStringLiteral("&Sí|&No|&Ignorar"));
  const QString s = QStringLiteral("DISPLAY STRINGS 2.0"), ini = QStringLiteral("PREVIEW.INI");
  ASSERT_TRUE(putIni(s, QStringLiteral("ProgWinTitlePrvw"), QStringLiteral("Armando el reporte"), ini));
  IniFile archivo(folder.file("PREVIEW.INI"));
  ASSERT_TRUE(archivo.removeKey(s, QStringLiteral("ProgWinPctText")));
  t = CargarTextosVistaPrevia();
  EXPECT_EQ(t.ProgWinTitlePrvw, QStringLiteral("Armando el reporte"));
  EXPECT_EQ(t.ProgWinPctText, QStringLiteral("% Completed"));
  EXPECT_EQ(t.CancelAreYouSureTitle, QStringLiteral("Pregunta"));
}

// A figure wider than its column is drawn smaller, whole, on the same line; wraps
// side by side grow their band by the tallest of them, not by their sum.
TEST(Report, FiguresFitTheirColumnAndWrapsSideBySide) {
  ReportBand b(12);
  const QString total = QStringLiteral("($99,999,999,999.99)");
  b.figure(100, 0, 50, total, QStringLiteral("Arial"), 9, Qt::AlignRight, true, QStringLiteral("T"))
      .figure(200, 0, 200, QStringLiteral("$1.00"), QStringLiteral("Arial"), 9, Qt::AlignRight, true,
              QStringLiteral("U"));
  const ReportItem& big = b.items()[0];
  EXPECT_EQ(big.text, total);
  EXPECT_LT(big.size, 9);
  EXPECT_LE(reportTextWidth(big.text, big.family, big.size, big.bold), 50.01);
  EXPECT_DOUBLE_EQ(big.rect.center().y(), b.items()[1].rect.center().y());
  EXPECT_EQ(b.items()[1].size, 9);  // a figure that fits keeps its size

  const QString largo = QStringLiteral("uno dos tres cuatro cinco seis siete ocho nueve diez");
  ReportBand w(12);
  w.wrap(0, 0, 40, largo, QStringLiteral("Arial"), 8).wrap(100, 0, 80, largo, QStringLiteral("Arial"), 8);
  ReportBand solo(12);
  solo.wrap(0, 0, 40, largo, QStringLiteral("Arial"), 8);
  EXPECT_DOUBLE_EQ(w.height(), solo.height());
  EXPECT_GT(w.height(), 12);
}

namespace {

// A page of the sizes a report uses: a 13-point bold centred title, 9- and
// 8-point texts left and right aligned, a monospaced line.
Report readablePage() {
  Report r(QStringLiteral("Legible"));
  ReportBand b(120);
  b.text(0, 0, 539, QStringLiteral("Remito de Movimiento"), QStringLiteral("Arial"), 13, Qt::AlignHCenter, true, "T")
      .text(0, 30, 200, QStringLiteral("Concepto: Ajuste"), QStringLiteral("Arial"), 9, Qt::AlignLeft, false, "C")
      .text(380, 30, 159, QStringLiteral("Pag.: 1 de 1"), QStringLiteral("LettrGoth12 BT"), 8, Qt::AlignRight, false,
            "P")
      .text(60, 60, 360, QStringLiteral("Tornillo autoperforante"), QStringLiteral("Arial Monospaced 03"), 8,
            Qt::AlignLeft, false, "D");
  r.print(b);
  return r;
}

// Each text item's first word in the PDF stands where the model puts it, with
// its font's height (a few tenths of a point of the engines' own rounding).
void expectReadable(const Report& r, const testpdf::PageWords& words, const QString& what) {
  for (const ReportItem& it : r.page(0).items) {
    if (!it.isText() || it.text.trimmed().isEmpty()) continue;
    const testpdf::Word* w = testpdf::findWord(words, it);
    ASSERT_TRUE(w) << qPrintable(what) << ": " << qPrintable(it.text);
    const QRectF want = testpdf::expectedBox(it);
    EXPECT_NEAR(w->box.left(), want.left(), 1.5) << qPrintable(what) << ": " << qPrintable(it.text);
    EXPECT_NEAR(w->box.center().y(), want.center().y(), 2.0) << qPrintable(what) << ": " << qPrintable(it.text);
    EXPECT_NEAR(w->box.height(), it.size * 1.15, it.size * 0.3) << qPrintable(what) << ": " << qPrintable(it.text);
  }
}

}  // namespace

// The printer and a PDF get the fonts in points, whatever their resolution: the
// words come out where and as large as the preview shows them.
TEST(Report, PrintedAndPdfTextMatchThePreview) {
  TestFolder folder;
  const Report r = readablePage();
  for (int dpi : {1200, 96}) {
    const QString pdf = folder.file(QStringLiteral("pdf%1.pdf").arg(dpi));
    ASSERT_TRUE(r.writePdf(pdf, dpi));
    const auto pages = testpdf::readWords(pdf);
    ASSERT_EQ(pages.size(), 1u) << "pdftotext (poppler-utils) is needed";
    expectReadable(r, pages[0], QStringLiteral("PDF %1 dpi").arg(dpi));
  }
  for (auto mode : {QPrinter::HighResolution, QPrinter::ScreenResolution}) {
    QPrinter printer(mode);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder.file("impreso.pdf"));
    ASSERT_TRUE(r.printPages(printer, {0}));
    const auto pages = testpdf::readWords(folder.file("impreso.pdf"));
    ASSERT_EQ(pages.size(), 1u);
    expectReadable(r, pages[0], QStringLiteral("printer %1 dpi").arg(printer.resolution()));
  }
  // The preview image draws the same boxes: the title's ink at two zooms.
  const ReportItem& title = r.page(0).items[0];
  for (qreal scale : {1.0, 2.0}) {
    const QRectF ink = testpdf::inkBox(r.image(0, scale), scale, title.rect.adjusted(-20, -10, 20, 10));
    const QRectF want = testpdf::expectedBox(title);
    EXPECT_NEAR(ink.left(), want.left(), 1.5) << scale;
    EXPECT_NEAR(ink.right(), want.right(), 2.0) << scale;
    EXPECT_NEAR(ink.height(), title.size * 0.95, title.size * 0.3) << scale;  // cap height to descender
  }
}

// Memos wrap onto as many lines as they need; the band grows and what follows
// the memo in the band moves down with it.
TEST(Report, LongTextsWrapAndTheBandGrows) {
  const QString memo = QStringLiteral("Entregar en el depósito del fondo, junto a la puerta de carga, antes de las "
                                      "once; avisar a Marta si falta alguna caja. Revisar etiquetas.");
  ReportBand b(30);
  b.text(0, 0, 100, QStringLiteral("Notas:"))
      .wrap(0, 12, 200, memo, QStringLiteral("Arial"), 8, Qt::AlignLeft, false, QStringLiteral("RMS:Notas"))
      .text(0, 24, 100, QStringLiteral("Firma"));
  QStringList lines;
  qreal lastY = 0;
  for (const ReportItem& it : b.items())
    if (it.name == QLatin1String("RMS:Notas")) {
      lines << it.text;
      EXPECT_LE(reportTextWidth(it.text, it.family, it.size, it.bold), 200.01) << qPrintable(it.text);
      EXPECT_GT(it.rect.top(), lastY);
      lastY = it.rect.top();
    }
  ASSERT_GE(lines.size(), 3);
  EXPECT_EQ(lines.join(u' '), memo);  // nothing lost or cut
  const qreal grown = b.height() - 30;
  EXPECT_GE(grown, (lines.size() - 1) * 8.0);
  EXPECT_EQ(b.items().back().text, QStringLiteral("Firma"));
  EXPECT_DOUBLE_EQ(b.items().back().rect.top(), 24 + grown);
  EXPECT_GT(b.items().back().rect.top(), lastY);

  // A word longer than the line is cut into pieces; explicit breaks are kept.
  const QStringList cut = reportWrapLines(QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"), "Arial", 9, false, 50);
  EXPECT_GT(cut.size(), 1);
  EXPECT_EQ(cut.join(QString()), QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"));
  EXPECT_EQ(reportWrapLines(QStringLiteral("uno\r\ndos"), "Arial", 9, false, 300), (QStringList{"uno", "dos"}));
  EXPECT_EQ(reportWrapLines(QString(), "Arial", 9, false, 300), QStringList{QString()});
}

// Check boxes and empty boxes are drawn where the band puts them: a ticked box
// has ink inside, an empty one only its frame.
TEST(Report, CheckAndEmptyBoxes) {
  Report r;
  r.print(ReportBand(20).check(100, 4, true, QStringLiteral("ART:LlevaStock")).check(200, 4, false).box(300, 4));
  ASSERT_EQ(r.pageCount(), 1);
  EXPECT_TRUE(r.page(0).texts().isEmpty());
  const QImage img = r.image(0, 4.0);
  auto inside = [&](qreal x) {
    const qreal top = Report::Margin + 4;
    return testpdf::inkBox(img, 4.0, QRectF(Report::Margin + x + 2, top + 2, 4, 4));
  };
  auto frame = [&](qreal x) {
    return testpdf::inkBox(img, 4.0, QRectF(Report::Margin + x - 1, Report::Margin + 3, 10, 10));
  };
  EXPECT_FALSE(inside(100).isEmpty());
  EXPECT_TRUE(inside(200).isEmpty());
  EXPECT_TRUE(inside(300).isEmpty());
  for (qreal x : {100.0, 200.0, 300.0}) EXPECT_NEAR(frame(x).width(), 8.5, 1.0) << x;
}

// Pages are drawn in the faces the program ships, whatever the machine has: the
// monospaced faces of the reports stay monospaced and "Arial" measures as the
// shipped sans, so a column lines up and a heading takes the same room everywhere.
TEST(Report, NamedFacesComeOutInTheShippedFaces) {
  ASSERT_EQ(programFamilies(), (QStringList{ProgramMono, ProgramSans}));
  for (const char* mono : {"Arial Monospaced 02", "Arial Monospaced 03", "Arial Monospaced 04", "LettrGoth12 BT"}) {
    const QString face = QString::fromLatin1(mono);
    EXPECT_EQ(programFamilyFor(face).toStdString(), ProgramMono.toStdString());
    EXPECT_DOUBLE_EQ(reportTextWidth(QStringLiteral("iiii"), face, 8, false),
                     reportTextWidth(QStringLiteral("MMMM"), face, 8, false)) << mono;
    EXPECT_DOUBLE_EQ(reportTextWidth(QStringLiteral("Subrubro:"), face, 8, true),
                     reportTextWidth(QStringLiteral("Subrubro:"), ProgramMono, 8, true)) << mono;
  }
  EXPECT_EQ(programFamilyFor(QStringLiteral("Arial")).toStdString(), ProgramSans.toStdString());
  EXPECT_EQ(programFamilyFor(QStringLiteral("DejaVu Sans")).toStdString(), "DejaVu Sans");
  for (bool bold : {false, true}) {
    EXPECT_DOUBLE_EQ(reportTextWidth(QStringLiteral("Subrubro: Lavandina"), QStringLiteral("Arial"), 9, bold),
                     reportTextWidth(QStringLiteral("Subrubro: Lavandina"), ProgramSans, 9, bold));
    EXPECT_DOUBLE_EQ(reportLineHeight(QStringLiteral("Arial"), 9, bold), reportLineHeight(ProgramSans, 9, bold));
  }
  // The PDF holds the shipped faces, bold ones included.
  TestFolder folder;
  Report r;
  r.print(ReportBand(40)
              .text(0, 0, 300, QStringLiteral("Rubro: Almacen"), QStringLiteral("Arial"), 9, Qt::AlignLeft, true)
              .text(0, 20, 300, QStringLiteral("00008 Fideos"), QStringLiteral("Arial Monospaced 02"), 8));
  ASSERT_TRUE(r.writePdf(folder.file("caras.pdf")));
  QStringList fonts = testpdf::fontsOf(folder.file("caras.pdf"));
  fonts.sort();
  EXPECT_EQ(fonts.join(u',').toStdString(), "LiberationMono,LiberationSans-Bold");
}
