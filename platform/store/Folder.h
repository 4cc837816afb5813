#pragma once
#include <QString>
#include <memory>

#include "platform/store/Connection.h"

namespace talomir::store {

// Removes stale auto-number reservation rows and super-journals of a folder when
// no other instance of the program uses it; then holds the folder's instance lock
// for the life of the process. Runs once per folder and process. The connection
// the clean-up opened on `keepPath` (read-write, same folder) goes to `kept`
// rather than being closed, so the caller opening it does not open it again.
void enterFolder(const QString& folder, const QString& keepPath = {}, std::unique_ptr<Connection>* kept = nullptr);
// True when another process of the program holds the folder's instance lock.
bool folderUsedByOthers(const QString& folder);

}  // namespace talomir::store
