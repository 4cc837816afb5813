/*
 * Rewrites padded digit texts field by field, probing with a SELECT first and then fixing every
 * matching row of that field in one UPDATE.
 */
#include "platform/store/NumberTexts.h"

#include <sqlite3.h>

#include "platform/store/Store.h"

namespace talomir::store {

Err mendNumberTexts(Connection& c, const TableDecl& decl) {
  for (const FieldDecl& f : decl.fields) {
    if (!f.numberText || f.type != FieldType::String) continue;
    const QString col = quoteId(f.name);
    // Digits with something before them; compared byte for byte, as the text
    // collation may see " 1" and "1" alike.
    const QString digits = QStringLiteral("trim(%1)").arg(col);
    const QString plain = QStringLiteral("CAST(CAST(%1 AS INTEGER) AS TEXT)").arg(digits);
    // With " 007" the trimmed text is "007", which passes the digits test, and its plain form "7"
    // differs in bytes, so the row matches. "7" equals its plain form, and "A7" or a blank text
    // fails the earlier tests, so those rows stay untouched.
    const QString padded = QStringLiteral("%1<>'' AND %1 NOT GLOB '*[^0-9]*' AND CAST(%2 AS BLOB)<>CAST(%3 AS BLOB)")
                               .arg(digits, col, plain);
    const QString table = quoteId(decl.label);
    {
      Stmt s = c.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE %2 LIMIT 1").arg(table, padded));
      if (!s.ok()) return Err::Driver;
      const int rc = s.step();
      if (rc == SQLITE_DONE) continue;
      if (rc != SQLITE_ROW) return errorCode(rc);
    }
    // The version moves too, so a station still holding the old text finds that the row changed.
    if (int rc = c.exec(QStringLiteral("UPDATE %1 SET %2=%3, %4 WHERE %5").arg(table, col, plain, row::nextVersion(), padded));
        rc != SQLITE_OK)
      return errorCode(rc);
  }
  return Err::Ok;
}

}  // namespace talomir::store
