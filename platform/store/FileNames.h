#pragma once
#include <QString>

namespace talomir::store {

// The folder of the data files: the current folder unless set.
QString dataFolder();
void setDataFolder(const QString& folder);  // empty: the current folder again
// Full path of a data file: ".tps" added to a name without extension, relative names
// placed in the data folder, an existing file found without regard to case.
QString resolveFileName(const QString& name);
bool fileExists(const QString& name);  // same rules
// A file that lives in memory only, private to the connection that opens it and
// gone when that connection closes (scratch rows of one window). The name is used
// as the path of a table and passes resolveFileName unchanged.
QString memoryFileName(const QString& tag);
bool isMemoryFile(const QString& path);

}  // namespace talomir::store
