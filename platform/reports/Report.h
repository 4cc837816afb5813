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

namespace talomir {

// One thing printed on a page, placed in points (1/72 inch) from the page's
// top-left corner: a text in a box, or a horizontal rule when `rule` is set.
struct ReportItem {
  QRectF rect;
  QString text;
  QString name;  // the control's name, for the page-of-pages pass and for tests
  QString family = QStringLiteral("Arial");
  qreal size = 9;
  bool bold = false;
  int align = 0x0001;  // Qt::AlignLeft
  bool rule = false;
};

// A band under construction: items placed relative to its own top.
class ReportBand {
 public:
  explicit ReportBand(qreal height) : height_(height) {}
  ReportBand& text(qreal x, qreal y, qreal w, const QString& text, const QString& family = QStringLiteral("Arial"),
                   qreal size = 9, int align = 0x0001, bool bold = false, const QString& name = {});
  ReportBand& rule(qreal x, qreal y, qreal w);
  qreal height() const { return height_; }
  const std::vector<ReportItem>& items() const { return items_; }

 private:
  qreal height_;
  std::vector<ReportItem> items_;
};

struct ReportPage {
  std::vector<ReportItem> items;
  QStringList texts() const;  // every text item in print order
};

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

  // Drawing: a page into `target` (device units) of any painter.
  void paintPage(QPainter& painter, int index, const QRectF& target) const;
  QImage image(int index, qreal scale = 1.0) const;
  // Sends the pages of `sequence` (indexes) to the printer as one job; false when
  // the printer cannot be started.
  bool printPages(QPrinter& printer, const QList<int>& sequence) const;
  bool writePdf(const QString& path) const;

 private:
  void newPage();
  QString title_;
  int copies_ = 1;
  std::function<ReportBand(int)> header_;
  std::vector<ReportPage> pages_;
  qreal y_ = 0;
};

}  // namespace talomir
