#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QRegularExpression>

#include "platform/reports/PreviewLib.h"
#include "platform/reports/Report.h"
#include "platform/settings/IniFile.h"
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

TEST(Report, ProgressTextsFromPreviewIniWithEnglishDefaults) {
  TestFolder folder;
  PreviewTexts t = CargarTextosVistaPrevia();
  EXPECT_EQ(t.ProgWinTitlePrvw, QStringLiteral("Generating Report"));
  EXPECT_EQ(t.ProgWinPctText, QStringLiteral("% Completed"));
  EXPECT_EQ(t.ProgWinUsrText, QString());
  EXPECT_EQ(t.CancelAreYouSureText, QStringLiteral("Are you sure you want to CANCEL this Report?"));
  EXPECT_EQ(t.CancelPrvwPartialText, QStringLiteral("Report Cancellation Requested!||Preview Report generated so far?"));
  EXPECT_EQ(t.ButtonYesNoIgnore, QStringLiteral("&Yes|&No|&Ignore"));
  ASSERT_TRUE(putIni(QStringLiteral("DISPLAY STRINGS 2.0"), QStringLiteral("ProgWinTitlePrvw"),
                     QStringLiteral("Generando Reporte"), QStringLiteral("PREVIEW.INI")));
  t = CargarTextosVistaPrevia();
  EXPECT_EQ(t.ProgWinTitlePrvw, QStringLiteral("Generando Reporte"));
  EXPECT_EQ(t.ProgWinPctText, QStringLiteral("% Completed"));
}
