#pragma once
// Reading printed pages back: the words of a PDF with their boxes (pdftotext
// -bbox, poppler-utils), and where the page model says each text should stand,
// so a test sees the sizes and places a reader of the paper sees.
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <climits>
#include <cmath>
#include <vector>

#include "platform/reports/Report.h"

namespace talomir::testpdf {

struct Word {
  QString text;
  QRectF box;  // points from the page's top-left corner
};
using PageWords = std::vector<Word>;

// Every page's words; empty when pdftotext is missing or fails.
inline std::vector<PageWords> readWords(const QString& pdf) {
  std::vector<PageWords> pages;
  QTemporaryDir dir;
  const QString out = dir.filePath(QStringLiteral("words.html"));
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, out});
  if (!p.waitForFinished(30000) || p.exitCode() != 0) return pages;
  QFile f(out);
  if (!f.open(QIODevice::ReadOnly)) return pages;
  const QString html = QString::fromUtf8(f.readAll());
  static const QRegularExpression page(QStringLiteral("<page [^>]*>(.*?)</page>"),
                                       QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression word(QStringLiteral(
      "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
  for (auto pm = page.globalMatch(html); pm.hasNext();) {
    PageWords words;
    const QString body = pm.next().captured(1);
    for (auto wm = word.globalMatch(body); wm.hasNext();) {
      const auto m = wm.next();
      QString t = m.captured(5);
      t.replace(QLatin1String("&lt;"), QLatin1String("<")).replace(QLatin1String("&gt;"), QLatin1String(">"));
      t.replace(QLatin1String("&quot;"), QLatin1String("\"")).replace(QLatin1String("&amp;"), QLatin1String("&"));
      const qreal x0 = m.captured(1).toDouble(), y0 = m.captured(2).toDouble();
      words.push_back({t, QRectF(x0, y0, m.captured(3).toDouble() - x0, m.captured(4).toDouble() - y0)});
    }
    pages.push_back(std::move(words));
  }
  return pages;
}

// The fonts embedded in a PDF (pdffonts, poppler-utils), by their PostScript
// names without the subset prefix ("LiberationSans-Bold"); empty when pdffonts
// is missing or fails.
inline QStringList fontsOf(const QString& pdf) {
  QProcess p;
  p.start(QStringLiteral("pdffonts"), {pdf});
  if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
  QStringList names;
  bool table = false;
  for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n')) {
    if (line.startsWith(QLatin1String("---"))) {
      table = true;
      continue;
    }
    const QString name = line.section(u' ', 0, 0, QString::SectionSkipEmpty);
    if (table && !name.isEmpty()) names << name.section(u'+', -1);
  }
  return names;
}

// Where the page model puts the ink of a text item: its measured width placed by
// its alignment, its font's height centred in its box.
inline QRectF expectedBox(const ReportItem& it) {
  const qreal w = reportTextWidth(it.text.trimmed(), it.family, it.size, it.bold);
  int blanks = 0;
  while (blanks < it.text.size() && it.text[blanks] == u' ') ++blanks;
  const qreal lead = reportTextWidth(it.text.left(blanks), it.family, it.size, it.bold);
  const qreal full = reportTextWidth(it.text, it.family, it.size, it.bold);
  qreal x = it.rect.left();
  if (it.align & 0x0002) x = it.rect.right() - full;          // Qt::AlignRight
  else if (it.align & 0x0004) x = it.rect.center().x() - full / 2;  // Qt::AlignHCenter
  const qreal h = it.size * 1.15;
  return QRectF(x + lead, it.rect.center().y() - h / 2, w, h);
}

// The first word of `item` found on the page nearest to where the model puts it.
inline const Word* findWord(const PageWords& words, const ReportItem& item) {
  const QString first = item.text.simplified().section(u' ', 0, 0);
  const QRectF want = expectedBox(item);
  const Word* best = nullptr;
  qreal bestDistance = 1e9;
  for (const Word& w : words) {
    if (w.text != first) continue;
    const qreal d = std::hypot(w.box.left() - want.left(), w.box.center().y() - want.center().y());
    if (d < bestDistance) {
      bestDistance = d;
      best = &w;
    }
  }
  return best;
}

// Bounding box, in points, of the non-white pixels of `image` (scale pixels a
// point) inside `area` (points); empty when the area holds no ink.
inline QRectF inkBox(const QImage& image, qreal scale, const QRectF& area) {
  const QRect px = QRectF(area.topLeft() * scale, area.size() * scale).toAlignedRect() & image.rect();
  int x0 = INT_MAX, y0 = INT_MAX, x1 = -1, y1 = -1;
  for (int y = px.top(); y <= px.bottom(); ++y)
    for (int x = px.left(); x <= px.right(); ++x)
      if (qGray(image.pixel(x, y)) < 160) {
        x0 = qMin(x0, x);
        y0 = qMin(y0, y);
        x1 = qMax(x1, x);
        y1 = qMax(y1, y);
      }
  if (x1 < 0) return {};
  return QRectF(x0 / scale, y0 / scale, (x1 - x0 + 1) / scale, (y1 - y0 + 1) / scale);
}

}  // namespace talomir::testpdf
