/*
 * Runs a bench's own SQL on an open store connection, or asks SQLite for its query plan, and ends
 * the process when a statement fails to run or compile.
 */
#include "support/Plan.h"

#include <sqlite3.h>

#include "platform/store/Store.h"

namespace talomir::bench {

void ejecutar(store::Connection& c, const QString& sql) {
  if (c.exec(sql) != SQLITE_OK) qFatal("falló %s: %s", qPrintable(sql), qPrintable(c.errorMessage()));
}

std::string queryPlan(store::Connection& c, const QString& sql) {
  sqlite3_stmt* s = nullptr;
  const QByteArray text = (QStringLiteral("EXPLAIN QUERY PLAN ") + sql).toUtf8();
  if (sqlite3_prepare_v2(c.db(), text.constData(), int(text.size()), &s, nullptr) != SQLITE_OK)
    qFatal("el plan no se pudo leer: %s\n%s", sqlite3_errmsg(c.db()), text.constData());
  std::string out;
  while (sqlite3_step(s) == SQLITE_ROW) {
    if (!out.empty()) out += "; ";
    // Column 3 holds the readable text of a step; the ids in the columns before it are dropped.
    out += reinterpret_cast<const char*>(sqlite3_column_text(s, 3));
  }
  sqlite3_finalize(s);
  return out;
}

}  // namespace talomir::bench
