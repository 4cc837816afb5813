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
// Whether a server answers and lets this station in, tried once (libpq waits as
// the string says); *cause gets why not, in words for the user.
bool serverAnswers(const QString& connectionString, QString* cause = nullptr);

}  // namespace talomir::store
