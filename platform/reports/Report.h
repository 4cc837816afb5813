#pragma once
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QImage;
class QPainter;
class QPrinter;

// How a member report builds its pages:
//  - Bands are laid out in points (1/72 inch) relative to their own top:
//      ReportBand b(14);
//      b.text(0, 0, 50, code, family, 8, Qt::AlignRight, false, "ART:Cod_Articulo")
//       .check(300, 0, llevaStock)      // a ticked or empty check box
//       .box(350, 0)                     // an empty box to tick by hand
//       .rule(0, 13, 539);
//      report().print(b);
//  - wrap() is text() for memos and long texts: the text breaks onto as many
//    lines as the width needs, the band grows by the extra lines, and items added
//    to the band afterwards below the wrapped text's first line move down with it.
//  - Every item keeps its name (the control's name) so tests and the page-of-pages
//    pass find it; a wrapped text gives one item per line, all with that name.
//  - The same page model is painted on the preview image, the printer and PDF,
//    with fonts sized for each device: what the preview shows is what prints.
namespace talomir {

// One thing printed on a page, placed in points from the page's top-left corner.
struct ReportItem {
  enum class Kind { Text, Rule, Check, Box };
  Kind kind = Kind::Text;
  QRectF rect;
  QString text;
  QString name;  // the control's name, for the page-of-pages pass and for tests
  QString family = QStringLiteral("Arial");
  qreal size = 9;
  bool bold = false;
  int align = 0x0001;  // Qt::AlignLeft
  bool checked = false;  // Check
  bool isText() const { return kind == Kind::Text; }
};

// A band under construction: items placed relative to its own top.
class ReportBand {
 public:
  explicit ReportBand(qreal height) : height_(height) {}
  ReportBand& text(qreal x, qreal y, qreal w, const QString& text, const QString& family = QStringLiteral("Arial"),
                   qreal size = 9, int align = 0x0001, bool bold = false, const QString& name = {});
  // A text broken into lines no wider than `w`; the band grows by the extra lines.
  ReportBand& wrap(qreal x, qreal y, qreal w, const QString& text, const QString& family = QStringLiteral("Arial"),
                   qreal size = 9, int align = 0x0001, bool bold = false, const QString& name = {});
  // A figure (amount, price, quantity) that is never cut nor hidden: when the text
  // is wider than `w` its font shrinks until it fits, centred on the same line.
  ReportBand& figure(qreal x, qreal y, qreal w, const QString& text, const QString& family = QStringLiteral("Arial"),
                     qreal size = 9, int align = 0x0002, bool bold = false, const QString& name = {});
  ReportBand& rule(qreal x, qreal y, qreal w);
  // A check box of `side` points, ticked when `checked`.
  ReportBand& check(qreal x, qreal y, bool checked, const QString& name = {}, qreal side = 8);
  // An empty box to be ticked by hand.
  ReportBand& box(qreal x, qreal y, const QString& name = {}, qreal side = 8);
  qreal height() const { return height_; }
  const std::vector<ReportItem>& items() const { return items_; }

 private:
  qreal shifted(qreal y) const;  // y moved down by the wraps above it
  // A line of text at `top`, already moved down by the wraps above it.
  void addText(qreal x, qreal top, qreal w, const QString& text, const QString& family, qreal size, int align,
               bool bold, const QString& name);
  qreal height_;
  std::vector<ReportItem> items_;
  std::vector<std::pair<qreal, qreal>> growth_;  // (from y, extra height)
};

struct ReportPage {
  std::vector<ReportItem> items;
  QStringList texts() const;  // every text item in print order
};

// Text measured in points, the same on every device (no hinting).
qreal reportTextWidth(const QString& text, const QString& family, qreal size, bool bold);
qreal reportLineHeight(const QString& family, qreal size, bool bold);
// `text` broken at blanks (or inside a word longer than the width) into lines no
// wider than `width`; explicit line breaks are kept.
QStringList reportWrapLines(const QString& text, const QString& family, qreal size, bool bold, qreal width);

// The report structure: bands printed one after another into page images held as
// models (what is drawn where), so the previewer, the printer, PDF and tests all
// read the same pages. A new page starts when a band does not fit, with the page
// header the report was given.
class Report {
 public:
  static constexpr qreal PageWidth = 595, PageHeight = 842, Margin = 28;  // A4, points

  explicit Report(QString title = {});

  QString title() const { return title_; }
  void setTitle(const QString& t) { title_ = t; }
  int copies() const { return copies_; }
  void setCopies(int c) { copies_ = c < 1 ? 1 : c; }

  // Built for each new page; `page` counts from 1.
  void setPageHeader(std::function<ReportBand(int page)> header) { header_ = std::move(header); }
  void print(const ReportBand& band);
  // Pages in the list so far (the last one is complete once more bands cannot change it).
  int pageCount() const { return int(pages_.size()); }
  const ReportPage& page(int index) const { return pages_[size_t(index)]; }
  // Replaces `from` with `to` in every text item named `name` (empty: every item).
  void replaceText(const QString& name, const QString& from, const QString& to);
  void clear() { pages_.clear(); }

  // Drawing: a page into `target` (device units) of any painter; fonts take the
  // painter's device resolution into account.
  void paintPage(QPainter& painter, int index, const QRectF& target) const;
  // The page as the previewer shows it: `scale` pixels a point.
  QImage image(int index, qreal scale = 1.0) const;
  // Sends the pages of `sequence` (indexes) to the printer as one job; false when
  // the printer cannot be started.
  bool printPages(QPrinter& printer, const QList<int>& sequence) const;
  bool writePdf(const QString& path, int resolution = 1200) const;

 private:
  void newPage();
  QString title_;
  int copies_ = 1;
  std::function<ReportBand(int)> header_;
  std::vector<ReportPage> pages_;
  qreal y_ = 0;
};

}  // namespace talomir
