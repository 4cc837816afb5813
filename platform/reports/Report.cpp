#include "platform/reports/Report.h"

#include <QFont>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

namespace talomir {

ReportBand& ReportBand::text(qreal x, qreal y, qreal w, const QString& text, const QString& family, qreal size,
                             int align, bool bold, const QString& name) {
  ReportItem it;
  it.rect = QRectF(x, y, w, size * 1.5);
  it.text = text;
  it.name = name;
  it.family = family;
  it.size = size;
  it.align = align;
  it.bold = bold;
  items_.push_back(it);
  return *this;
}

ReportBand& ReportBand::rule(qreal x, qreal y, qreal w) {
  ReportItem it;
  it.rect = QRectF(x, y, w, 0);
  it.rule = true;
  items_.push_back(it);
  return *this;
}

QStringList ReportPage::texts() const {
  QStringList out;
  for (const ReportItem& it : items)
    if (!it.rule) out << it.text;
  return out;
}

Report::Report(QString title) : title_(std::move(title)) {}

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

void Report::print(const ReportBand& band) {
  if (pages_.empty() || y_ + band.height() > PageHeight - Margin) newPage();
  for (ReportItem it : band.items()) {
    it.rect.translate(Margin, y_);
    pages_.back().items.push_back(it);
  }
  y_ += band.height();
}

void Report::replaceText(const QString& name, const QString& from, const QString& to) {
  for (ReportPage& p : pages_)
    for (ReportItem& it : p.items)
      if (name.isEmpty() || it.name == name) it.text.replace(from, to);
}

void Report::paintPage(QPainter& painter, int index, const QRectF& target) const {
  painter.save();
  painter.translate(target.topLeft());
  painter.scale(target.width() / PageWidth, target.height() / PageHeight);
  painter.fillRect(QRectF(0, 0, PageWidth, PageHeight), Qt::white);
  painter.setPen(Qt::black);
  for (const ReportItem& it : page(index).items) {
    if (it.rule) {
      painter.drawLine(it.rect.topLeft(), it.rect.topRight());
      continue;
    }
    QFont f(it.family);
    f.setPointSizeF(it.size);
    f.setBold(it.bold);
    painter.setFont(f);
    painter.drawText(it.rect, it.align | Qt::AlignVCenter, it.text);
  }
  painter.restore();
}

QImage Report::image(int index, qreal scale) const {
  QImage img(QSize(int(PageWidth * scale), int(PageHeight * scale)), QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  paintPage(p, index, QRectF(0, 0, img.width(), img.height()));
  return img;
}

namespace {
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
  printer.setFullPage(true);
  printer.setPageSize(QPageSize(QPageSize::A4));
  return paintAll(*this, printer, sequence);
}

bool Report::writePdf(const QString& path) const {
  QPdfWriter pdf(path);
  pdf.setTitle(title_);
  pdf.setPageSize(QPageSize(QPageSize::A4));
  pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
  QList<int> all;
  for (int i = 0; i < pageCount(); ++i) all << i;
  return paintAll(*this, pdf, all);
}

}  // namespace talomir
