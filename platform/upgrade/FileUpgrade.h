#pragma once
#include <QString>

#include "platform/store/Store.h"
#include "platform/store/TableDecl.h"

namespace talomir::fileupg {

// The file-upgrade library. The start-up registers every table with its structure
// version; opening a file through ds_FileOpen converts a file of another version or
// structure silently (records copied field by field by name into the current
// structure, in one transaction) and records a file it cannot open or convert in
// the entry "BadFile" of the section ds_AppName() of WIN.INI.
long ds_PassHandleForUpgrading();
void ds_SetOption(const QString& option, long value);
long ds_GetOption(const QString& option);
void ds_AddDriver(const QString& name, const TableDecl* dummy, long flag, long* variable);
void ds_IgnoreDriver(const QString& name, long flag);
// file: the table's declaration (its label names it); returns 0.
long ds_UsingFileEx(const TableDecl& file, const QString& prefix, const QString& label, long version, long flags);
void ds_AlternateFieldName(const QString& fieldName, const QString& alternateName);
QString ds_AppName();

struct Registration {
  QString prefix, label;
  long version = 0;
};
// nullptr when the label (any case) was not registered.
const Registration* registration(const QString& label);
// The alternate name registered for a field ("ART:Notas" -> "Notas"), empty when none.
QString alternateName(const QString& fieldName);
// Version a file of this declaration must carry: the registered one, else the declaration's.
int currentVersion(const TableDecl& storage);

// Opens a data file for a session: checks its structure against the declaration
// and converts it when it differs. Store error codes: NotFound (missing: the caller
// creates it), AccessDenied, BadFile (recorded in "BadFile"), KeysNeedRebuild.
store::Err ds_FileOpen(store::StoreSession& session, const TableDecl& storage, const QString& path, bool readOnly,
                QString* errorText);
// Creates a missing file with the declaration's structure and version.
store::Err createFile(const TableDecl& storage, const QString& path, QString* errorText);
// Records a damaged file for the next start.
void recordBadFile(const QString& path);

// Forgets every registration and option (tests).
void resetForTest();

}  // namespace talomir::fileupg
