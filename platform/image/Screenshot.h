#pragma once
#include <QString>

namespace talomir::image {

// A JPEG picture of the program's own visible windows, each where it stands on the
// screen, the active one on top. Nothing of other programs is taken. False when
// there is no window or the file cannot be written.
bool capturaVentanas(const QString& path, int quality = 50);

}  // namespace talomir::image
