#pragma once
#include <QString>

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
// Whether the table of this data file name is already kept: a file of that name
// in the current folder (any case), or its table on the server. False when the
// server cannot be asked: the caller's open then says why.
bool dataFileKept(const QString& name);
// Removes what dataFileKept finds: the file with its journals, or the table on
// the server.
void removeDataFile(const QString& path);

}  // namespace talomir::store
