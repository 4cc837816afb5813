#pragma once
#include <QString>

namespace talomir {

// Expands every %NAME% whose variable is set (names compare as given, then in
// upper case, as Windows names carry no case). %TEMP% falls back to the system's
// temporary folder, so a scratch file never lands in the root folder. A %NAME%
// that is not set, and a lone '%', stay as they are.
QString expandEnvironmentStrings(const QString& text);

// The absolute, canonical form of a path (links resolved, no "." or ".."); a path
// that does not exist yet keeps its absolute, cleaned form.
QString longPath(const QString& path);

}  // namespace talomir
