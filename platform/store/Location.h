#pragma once
#include <QByteArray>
#include <QString>

#include "platform/store/Errors.h"

namespace talomir::store {

// Where the data lives. By default each table is an SQLite file of the data
// folder; with a server set (a libpq connection string: "host=... dbname=...
// user=... password=..."), every table a session opens from then on is a table
// of that one database, named after its file ("Artics.tps" -> "artics"). Files
// that live in memory stay private to their connection either way.
void useServer(const QString& connectionString);  // empty: the SQLite files again
QString server();
// Whether a table of this path is kept on the server.
bool onServer(const QString& path);
// Whether a server answers and lets this station in, tried once (libpq waits as
// the string says); *cause gets why not, in words for the user.
bool serverAnswers(const QString& connectionString, QString* cause = nullptr);

// The settings files of the data folder ("morvek.ini", "respaldo.ini": its INI
// files) are shared by every station of the server: while a server is set they
// are kept in its database, by name in lower case, each with a version that every
// change raises. Empty when `path` is no such file (no server, another folder,
// another kind of file): then it is the file on the disk.
QString sharedFileName(const QString& path);
struct SharedFile {
  bool exists = false;
  QByteArray content;
  long long version = 0;  // 0: not there
};
Err readSharedFile(const QString& name, SharedFile& out, QString* errorText = nullptr);
// Stored when the file is still at `version` (0: still not there); Err::Changed
// when another station changed it first, and then nothing was written.
Err writeSharedFile(const QString& name, const QByteArray& content, long long version, long long* newVersion,
                    QString* errorText = nullptr);
// Whether the table of this data file name is already kept: a file of that name
// in the current folder (any case), or its table on the server. False when the
// server cannot be asked: the caller's open then says why.
bool dataFileKept(const QString& name);
// Removes what dataFileKept finds: the file with its journals, or the table on
// the server.
void removeDataFile(const QString& path);

}  // namespace talomir::store
