/*
 * Gathers the program's open top-level windows, paints them by rank into one image and saves that
 * as a JPEG.
 */
#include "platform/image/Screenshot.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

namespace talomir::image {

bool capturaVentanas(const QString& path, int quality) {
  QList<QWidget*> windows;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && !w->isMinimized() && w->windowType() != Qt::ToolTip && w->windowType() != Qt::Popup) windows << w;
  if (windows.isEmpty()) return false;
  // The active and modal windows last, so they are painted over the others.
  std::stable_sort(windows.begin(), windows.end(), [](QWidget* a, QWidget* b) {
    // The active modal window ranks 2 or 3, another active window 1 and the rest 0; equal ranks
    // keep their order.
    auto rank = [](QWidget* w) { return (w == QApplication::activeModalWidget()) * 2 + w->isActiveWindow(); };
    return rank(a) < rank(b);
  });
  QRect area;
  for (QWidget* w : windows) area |= w->frameGeometry();
  QImage picture(area.size(), QImage::Format_RGB32);
  picture.fill(Qt::darkGray);
  {
    // The block ends the painter before the picture is saved.
    QPainter p(&picture);
    for (QWidget* w : windows) p.drawPixmap(w->geometry().topLeft() - area.topLeft(), w->grab());
  }
  return picture.save(path, "JPG", quality);
}

}  // namespace talomir::image
