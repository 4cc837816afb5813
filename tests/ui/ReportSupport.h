// Helpers for report tests: what the previewer showed, and the printed PDF read
// back against the preview.
#pragma once
#include <QApplication>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <memory>
#include <QtTest>
#include <vector>

#include "platform/reports/PreviewLib.h"
#include "platform/reports/Report.h"
#include "support/PdfWords.h"

namespace rsx {
using namespace talomir;

// The previewer's pages (texts and models); then `button` is clicked.
struct Previewed {
  bool shown = false;
  QList<QStringList> pages;
  std::vector<ReportPage> models;
  QString pdf96;  // when set, the pages also go there at 96 dpi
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
      for (int i = 0; i < w->report().pageCount(); ++i) {
        pages << w->report().page(i).texts();
        models.push_back(w->report().page(i));
      }
      if (!pdf96.isEmpty()) w->report().writePdf(pdf96, 96);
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

// Every text of the page stands in page `index` of the PDF where, and as large
// as, the preview has it.
inline void sameAsPreview(const ReportPage& page, const QString& pdf, int index = 0) {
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

}  // namespace rsx
