// Helpers for report tests: what the previewer showed, and the printed PDF read
// back against the preview.
#pragma once
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <memory>
#include <QtTest>
#include <vector>

#include "platform/reports/PreviewLib.h"
#include "platform/reports/Report.h"
#include "platform/windows/ProgramFonts.h"
#include "support/PdfWords.h"

namespace rsx {
using namespace talomir;

// The previewer's pages (texts and models); then `button` is clicked.
struct Previewed {
  bool shown = false;
  QList<QStringList> pages;
  std::vector<ReportPage> models;
  QString pdf96;  // when set, the pages also go there at 96 dpi
  QString pdf;    // when set, the pages also go there as they print
  QString title;  // the previewer's caption
  std::unique_ptr<QTimer> poll;
  // Waits for the previewer (the progress window comes first), reads its pages,
  // sets the copies and clicks `button`.
  void expect(const char* button, int copies = 1) {
    // Owned here: a previewer that never comes leaves no timer polling after the test.
    poll = std::make_unique<QTimer>();
    poll->setInterval(5);
    QObject::connect(poll.get(), &QTimer::timeout, [this, button, copies] {
      auto* w = qobject_cast<PreviewWindow*>(QApplication::activeModalWidget());
      if (!w || !w->isVisible()) return;
      poll->stop();
      shown = true;
      title = w->windowTitle();
      for (int i = 0; i < w->report().pageCount(); ++i) {
        pages << w->report().page(i).texts();
        models.push_back(w->report().page(i));
      }
      if (!pdf96.isEmpty()) w->report().writePdf(pdf96, 96);
      if (!pdf.isEmpty()) w->report().writePdf(pdf);
      w->findChild<QSpinBox*>(QStringLiteral("PreviewCopies"))->setValue(copies);
      QTest::mouseClick(w->findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
    });
    poll->start();
  }
  QStringList all() const {
    QStringList out;
    for (const QStringList& p : pages) out += p;
    return out;
  }
  // Texts of the items named `name`, over all pages.
  QStringList named(const QString& name) const {
    QStringList out;
    for (const ReportPage& p : models)
      for (const ReportItem& it : p.items)
        if (it.isText() && it.name == name) out << it.text;
    return out;
  }
};

// The machine's fonts are the set the run is named for (TALOMIR_TEST_FONTSET,
// given by ctest: urw, dejavu, propias; none for the machine as it is) and the
// program's own faces are there in every set.
inline void fontSetAsNamed() {
  QCOMPARE(programFamilies(), (QStringList{ProgramMono, ProgramSans}));
  const QString set = qEnvironmentVariable("TALOMIR_TEST_FONTSET");
  QStringList machine;  // the machine's faces, without their foundries and the generic names
  for (const QString& f : QFontDatabase::families()) {
    const QString face = f.section(QStringLiteral(" ["), 0, 0);
    if (!programFamilies().contains(face) && !machine.contains(face) &&
        !QStringList{"Sans Serif", "Serif", "Monospace"}.contains(face))
      machine << face;
  }
  if (set == QLatin1String("urw")) {
    QVERIFY2(machine.contains(QStringLiteral("Nimbus Sans")),
             "the URW base fonts are not installed (fonts-urw-base35, scripts/install-deps.sh)");
  } else if (set == QLatin1String("dejavu")) {
    QVERIFY2(!machine.isEmpty(), "DejaVu is not installed");
    for (const QString& f : machine) QVERIFY2(f.startsWith(QLatin1String("DejaVu")), qPrintable(f));
  } else if (set == QLatin1String("propias")) {
    QVERIFY2(machine.isEmpty(), qPrintable(machine.join(u',')));
    // Windows too are shown in the program's sans face, not in the first face found.
    QCOMPARE(QFontInfo(QApplication::font()).family(), ProgramSans);
  } else {
    QVERIFY2(set.isEmpty(), qPrintable(QStringLiteral("unknown font set ") + set));
  }
}

// The printed PDF holds the program's own faces and no other.
inline void inProgramFaces(const QString& pdf) {
  const QStringList fonts = testpdf::fontsOf(pdf);
  QVERIFY2(!fonts.isEmpty(), "pdffonts (poppler-utils) is needed");
  for (const QString& f : fonts)
    QVERIFY2(f.startsWith(QLatin1String("LiberationSans")) || f.startsWith(QLatin1String("LiberationMono")),
             qPrintable(QStringLiteral("printed in ") + f));
}

// Every text of the page stands in page `index` of the PDF where, and as large
// as, the preview has it.
inline void sameAsPreview(const ReportPage& page, const QString& pdf, int index = 0) {
  inProgramFaces(pdf);
  if (QTest::currentTestFailed()) return;
  const auto words = testpdf::readWords(pdf);
  QVERIFY2(int(words.size()) > index, "pdftotext (poppler-utils) is needed");
  for (const ReportItem& it : page.items) {
    if (!it.isText() || it.text.trimmed().isEmpty()) continue;
    const testpdf::Word* w = testpdf::findWord(words[size_t(index)], it);
    QVERIFY2(w, qPrintable(it.text));
    const QRectF want = testpdf::expectedBox(it);
    QVERIFY2(qAbs(w->box.left() - want.left()) < 1.5, qPrintable(it.text));
    QVERIFY2(qAbs(w->box.center().y() - want.center().y()) < 2, qPrintable(it.text));
    QVERIFY2(qAbs(w->box.height() - it.size * 1.15) < it.size * 0.3, qPrintable(it.text));
  }
}

// A page a reader can read: no text stands on another or touches it (the ink
// boxes of the page model, at least 1.5 points apart side by side), every word
// of the printed PDF lies inside the printable area and on no other word, and no
// figure is shown as '#'.
inline void readable(const std::vector<ReportPage>& models, const QString& pdf) {
  const QRectF printable(Report::Margin - 0.5, Report::Margin - 0.5, Report::PageWidth - 2 * Report::Margin + 1,
                         Report::PageHeight - 2 * Report::Margin + 1);
  for (const ReportPage& page : models) {
    std::vector<std::pair<QRectF, QString>> ink;
    for (const ReportItem& it : page.items)
      if (it.isText() && !it.text.trimmed().isEmpty()) ink.emplace_back(testpdf::expectedBox(it), it.text);
    for (size_t i = 0; i < ink.size(); ++i)
      for (size_t j = i + 1; j < ink.size(); ++j) {
        const QRectF a = ink[i].first.adjusted(-0.75, 0, 0.75, 0), b = ink[j].first.adjusted(-0.75, 0, 0.75, 0);
        const QRectF both = a.intersected(b);
        QVERIFY2(both.isEmpty() || both.height() < 0.5,
                 qPrintable(QStringLiteral("\"%1\" touches \"%2\"").arg(ink[i].second, ink[j].second)));
      }
  }
  inProgramFaces(pdf);
  if (QTest::currentTestFailed()) return;
  const auto pages = testpdf::readWords(pdf);
  QVERIFY2(!pages.empty(), "pdftotext (poppler-utils) is needed");
  QCOMPARE(pages.size(), models.size());
  for (const testpdf::PageWords& words : pages)
    for (size_t i = 0; i < words.size(); ++i) {
      const testpdf::Word& w = words[i];
      QVERIFY2(!w.text.contains(u'#'), qPrintable(QStringLiteral("hidden figure: ") + w.text));
      QVERIFY2(printable.contains(w.box), qPrintable(QStringLiteral("outside the printable area: ") + w.text));
      for (size_t j = i + 1; j < words.size(); ++j) {
        const QRectF both = w.box.intersected(words[j].box);
        QVERIFY2(both.isEmpty() || both.width() < 0.5 || both.height() < 0.5,
                 qPrintable(QStringLiteral("\"%1\" on \"%2\"").arg(w.text, words[j].text)));
      }
    }
}

}  // namespace rsx
