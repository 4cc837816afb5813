#pragma once
#include <QString>

namespace talomir {

// Opens a document, folder or link ("mailto:...", "http://...") with the program
// the desktop associates with it. False when nothing could open it.
bool openDocument(const QString& pathOrUrl);

}  // namespace talomir
