/*
 * Lays out report text in points, stacks bands into A4 page models and paints those models on
 * images, printers and PDF files. Bands place their items relative to their own top and use the
 * measuring functions to break or shrink text. Printing a band copies its items to page
 * coordinates at a running height, first opening a page with its header when the room runs out.
 * Painting only reads the stored items, so a text replacement must come after the bands are
 * printed and before the pages are drawn.
 */
#include "platform/reports/Report.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include "platform/windows/ProgramFonts.h"

namespace talomir {

namespace {

// Fonts are measured on a 72-dpi device at a large size, so a point is a pixel
// and the widths carry no rounding of small hinted glyphs.
constexpr qreal kMeasureScale = 16;

// Pages are drawn in the faces the program ships, never in what the machine
// happens to put in place of a face it lacks.
QFont reportFont(const QString& family, qreal points, bool bold) {
  QFont f(programFamilyFor(family));
  if (family.contains(QLatin1String("Mono"), Qt::CaseInsensitive)) f.setStyleHint(QFont::TypeWriter);
  f.setPointSizeF(points);
  f.setBold(bold);
  // Without hinting, widths grow evenly with the size, so a width measured large and divided down
  // agrees with the text drawn small.
  f.setHintingPreference(QFont::PreferNoHinting);
  return f;
}

// The one-pixel image only gives the metrics their 72-dpi device; it is built once per thread and
// reused. Results are in enlarged units, so callers divide by kMeasureScale: a 9-point font is
// measured at 144.
QFontMetricsF measure(const QString& family, qreal size, bool bold) {
  thread_local QImage device = [] {
    QImage img(1, 1, QImage::Format_RGB32);
    img.setDotsPerMeterX(2835);  // 72 dpi
    img.setDotsPerMeterY(2835);
    return img;
  }();
  return QFontMetricsF(reportFont(family, size * kMeasureScale, bold), &device);
}

}  // namespace

qreal reportTextWidth(const QString& text, const QString& family, qreal size, bool bold) {
  return measure(family, size, bold).horizontalAdvance(text) / kMeasureScale;
}

qreal reportLineHeight(const QString& family, qreal size, bool bold) {
  return measure(family, size, bold).lineSpacing() / kMeasureScale;
}

// Fills lines greedily, word by word. Runs of blanks collapse to one, blank paragraphs give an
// empty line, and trailing empty lines are dropped down to a minimum of one, so even an empty text
// returns one line.
QStringList reportWrapLines(const QString& text, const QString& family, qreal size, bool bold, qreal width) {
  const QFontMetricsF fm = measure(family, size, bold);
  // The limit is enlarged like the metrics, which saves a division at each comparison.
  const qreal limit = width * kMeasureScale;
  QStringList out;
  QString t = text;
  t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
  for (const QString& paragraph : t.split(u'\n')) {
    QString line;
    const QStringList words = paragraph.split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty()) {
      out << QString();
      continue;
    }
    for (QString word : words) {
      const QString joined = line.isEmpty() ? word : line + u' ' + word;
      if (fm.horizontalAdvance(joined) <= limit) {
        line = joined;
        continue;
      }
      if (!line.isEmpty()) out << line;
      // A word wider than the line is cut where it stops fitting.
      while (word.size() > 1 && fm.horizontalAdvance(word) > limit) {
        // Starting at one character guarantees progress: even when a single character is wider
        // than the limit, one is taken and the loop ends.
        int n = 1;
        while (n < word.size() && fm.horizontalAdvance(word.left(n + 1)) <= limit) ++n;
        out << word.left(n);
        word = word.mid(n);
      }
      // Either the whole word or the tail left after cutting; the next word may still join it on
      // this line.
      line = word;
    }
    out << line;
  }
  while (out.size() > 1 && out.last().isEmpty()) out.removeLast();
  return out;
}

// Compares the caller's unshifted y with each recorded start and adds up the growth. With an entry
// (1, 27), an item at y 14 lands at 41 while one at y 0 stays beside the wrapped text.
qreal ReportBand::shifted(qreal y) const {
  qreal extra = 0;
  for (const auto& [from, by] : growth_)
    if (y >= from) extra += by;
  return y + extra;
}

void ReportBand::addText(qreal x, qreal top, qreal w, const QString& text, const QString& family, qreal size,
                         int align, bool bold, const QString& name) {
  ReportItem it;
  it.rect = QRectF(x, top, w, size * 1.5);
  it.text = text;
  it.name = name;
  it.family = family;
  it.size = size;
  it.align = align;
  it.bold = bold;
  items_.push_back(it);
}

ReportBand& ReportBand::text(qreal x, qreal y, qreal w, const QString& text, const QString& family, qreal size,
                             int align, bool bold, const QString& name) {
  addText(x, shifted(y), w, text, family, size, align, bold, name);
  return *this;
}

// Lines are spaced by 1.5 times the size or the font's own line height, whichever is larger, so
// tall faces do not overlap. Three 9-point lines at a 13.5 step add 27 points to the band; a
// single line adds nothing.
ReportBand& ReportBand::wrap(qreal x, qreal y, qreal w, const QString& text, const QString& family, qreal size,
                             int align, bool bold, const QString& name) {
  const QStringList lines = reportWrapLines(text, family, size, bold, w);
  const qreal step = qMax(size * 1.5, reportLineHeight(family, size, bold));
  const qreal top = shifted(y);
  for (int i = 0; i < lines.size(); ++i) addText(x, top + i * step, w, lines[i], family, size, align, bold, name);
  if (lines.size() > 1) {
    const qreal extra = (lines.size() - 1) * step;
    // Wraps side by side on one line grow the band by the tallest of them.
    for (auto& [from, by] : growth_)
      if (from == y + 1) {
        // Only the excess is added: after a neighbour grew the band by 27, a wrap needing 40.5
        // raises the height by 13.5 more. A shorter one changes nothing.
        if (extra > by) {
          height_ += extra - by;
          by = extra;
        }
        return *this;
      }
    growth_.emplace_back(y + 1, extra);  // in the band's own coordinates, as callers give them
    height_ += extra;
  }
  return *this;
}

// Shrinks only when the text exceeds the full width. With w 50 and a text 60 wide at size 9, the
// room is 48 and the first estimate is 9 * 48 / 60 = 7.2; the loop then trims by tenths while the
// measured width is still too large.
ReportBand& ReportBand::figure(qreal x, qreal y, qreal w, const QString& text, const QString& family, qreal size,
                               int align, bool bold, const QString& name) {
  const QString shown = text.trimmed();
  qreal fitted = size;
  // A shrunk figure keeps two points clear of the column before it.
  const qreal room = w - 2;
  const qreal width = reportTextWidth(shown, family, size, bold);
  if (width > w && width > 0) {
    fitted = size * room / width;  // widths are nearly proportional to the size
    while (fitted > 1 && reportTextWidth(shown, family, fitted, bold) > room) fitted -= 0.1;
  }
  addText(x, shifted(y), w, shown, family, fitted, align, bold, name);
  // The line keeps the height and middle of the size asked for.
  items_.back().rect.setHeight(size * 1.5);
  return *this;
}

ReportBand& ReportBand::rule(qreal x, qreal y, qreal w) {
  ReportItem it;
  it.kind = ReportItem::Kind::Rule;
  it.rect = QRectF(x, shifted(y), w, 0);
  items_.push_back(it);
  return *this;
}

ReportBand& ReportBand::check(qreal x, qreal y, bool checked, const QString& name, qreal side) {
  ReportItem it;
  it.kind = ReportItem::Kind::Check;
  it.rect = QRectF(x, shifted(y), side, side);
  it.checked = checked;
  it.name = name;
  items_.push_back(it);
  return *this;
}

// Leaves `checked` false, so the painting code shared with check() draws just the frame.
ReportBand& ReportBand::box(qreal x, qreal y, const QString& name, qreal side) {
  ReportItem it;
  it.kind = ReportItem::Kind::Box;
  it.rect = QRectF(x, shifted(y), side, side);
  it.name = name;
  items_.push_back(it);
  return *this;
}

QStringList ReportPage::texts() const {
  QStringList out;
  for (const ReportItem& it : items)
    if (it.isText()) out << it.text;
  return out;
}

Report::Report(QString title) : title_(std::move(title)) {}

// The page is added before the header is built, so the list size is already its number, counted
// from 1. The cursor ends below the header, where the first band goes.
void Report::newPage() {
  pages_.emplace_back();
  y_ = Margin;
  if (header_) {
    const ReportBand h = header_(int(pages_.size()));
    for (ReportItem it : h.items()) {
      it.rect.translate(Margin, y_);
      pages_.back().items.push_back(it);
    }
    y_ += h.height();
  }
}

// A band is never split: it goes whole onto the current page or onto a new one. The lowest usable
// point is 842 - 28 = 814, so a 20-point band at y 800 opens a page.
void Report::print(const ReportBand& band) {
  if (pages_.empty() || y_ + band.height() > PageHeight - Margin) newPage();
  for (ReportItem it : band.items()) {
    it.rect.translate(Margin, y_);
    pages_.back().items.push_back(it);
  }
  y_ += band.height();
}

// Changes only the text; position, width and font size stay as laid out, so wrapping and shrinking
// are not worked out again.
void Report::replaceText(const QString& name, const QString& from, const QString& to) {
  for (ReportPage& p : pages_)
    for (ReportItem& it : p.items)
      if (name.isEmpty() || it.name == name) it.text.replace(from, to);
}

// Maps the A4 page onto the target, so items are drawn with their stored coordinates. The index
// must be a valid page, and the painter's state is restored at the end.
void Report::paintPage(QPainter& painter, int index, const QRectF& target) const {
  painter.save();
  painter.translate(target.topLeft());
  painter.scale(target.width() / PageWidth, target.height() / PageHeight);
  painter.fillRect(QRectF(0, 0, PageWidth, PageHeight), Qt::white);
  QPen pen(Qt::black);
  pen.setWidthF(0.5);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  // The painter now counts in points; a font of n points must come out n units
  // high here, whatever resolution the device has.
  const int dpi = painter.device() ? painter.device()->logicalDpiY() : 72;
  // Cancels the device's own point-to-pixel conversion. At 1200 dpi the factor is 0.06, so size 9
  // becomes 0.54 points, which that device turns back into 9 units before the page scale applies.
  const qreal toDevicePoints = 72.0 / (dpi > 0 ? dpi : 72);
  for (const ReportItem& it : page(index).items) {
    switch (it.kind) {
      case ReportItem::Kind::Rule: painter.drawLine(it.rect.topLeft(), it.rect.topRight()); break;
      case ReportItem::Kind::Check:
      case ReportItem::Kind::Box:
        painter.drawRect(it.rect);
        if (it.checked) {
          const QRectF in = it.rect.adjusted(1.5, 1.5, -1.5, -1.5);
          painter.drawLine(in.topLeft(), in.bottomRight());
          painter.drawLine(in.bottomLeft(), in.topRight());
        }
        break;
      case ReportItem::Kind::Text:
        painter.setFont(reportFont(it.family, it.size * toDevicePoints, it.bold));
        painter.drawText(it.rect, it.align | Qt::AlignVCenter, it.text);
        break;
    }
  }
  painter.restore();
}

// The pixel size is truncated (595 points at 1.5 gives 892), and the page is fitted to the
// resulting size rather than to the exact scale.
QImage Report::image(int index, qreal scale) const {
  QImage img(QSize(int(PageWidth * scale), int(PageHeight * scale)), QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  paintPage(p, index, QRectF(0, 0, img.width(), img.height()));
  return img;
}

namespace {
// Starting the painter already opens the first page, so a new one is requested only before the
// later ones. An index may repeat, which is how copies are printed.
bool paintAll(const Report& r, QPagedPaintDevice& device, const QList<int>& sequence) {
  QPainter p;
  if (!p.begin(&device)) return false;
  bool first = true;
  for (int i : sequence) {
    if (!first && !device.newPage()) return false;
    first = false;
    const QRect page = p.viewport();
    r.paintPage(p, i, QRectF(page));
  }
  return p.end();
}
}  // namespace

bool Report::printPages(QPrinter& printer, const QList<int>& sequence) const {
  if (sequence.isEmpty()) return true;
  if (printer.docName().isEmpty()) printer.setDocName(title_);
  // The origin must be the paper's corner, because the page model already contains its own margin.
  printer.setFullPage(true);
  printer.setPageSize(QPageSize(QPageSize::A4));
  return paintAll(*this, printer, sequence);
}

// Page margins are zero for the same reason as on the printer, and the pages go out once each in
// their stored order, whatever copies() says.
bool Report::writePdf(const QString& path, int resolution) const {
  QPdfWriter pdf(path);
  pdf.setResolution(resolution);
  pdf.setTitle(title_);
  pdf.setPageSize(QPageSize(QPageSize::A4));
  pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
  QList<int> all;
  for (int i = 0; i < pageCount(); ++i) all << i;
  return paintAll(*this, pdf, all);
}

}  // namespace talomir
