#include "platform/windows/Desktop.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace talomir {

bool openDocument(const QString& pathOrUrl) {
  QString target = pathOrUrl.trimmed();
  QUrl url(target);
  bool isLink = url.isValid() && url.scheme().size() > 1;  // "c:" is a drive, not a scheme
  if (!isLink) url = QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath());
  return QDesktopServices::openUrl(url);
}

}  // namespace talomir
