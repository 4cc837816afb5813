// Data files as the program wrote them before row positions were never given
// again: the table made by the earlier statement, which hands a deleted last
// row's position to the next row.
#pragma once
#include <sqlite3.h>

#include <QString>
#include <QStringList>
#include <memory>

#include "platform/store/Store.h"

namespace talomir::testing {

// The table's definition in the file at `path` (empty when it has none).
inline QString tableDefinition(const QString& path, const QString& table) {
  std::unique_ptr<store::Connection> c;
  if (store::openConnection(path, true, false, c, nullptr) != store::Err::Ok) return {};
  store::Stmt s = c->prepare(QStringLiteral("SELECT sql FROM sqlite_master WHERE type='table' AND name=?1"));
  s.bind(1, table);
  return s.step() == SQLITE_ROW ? s.colText(0) : QString();
}

// Rewrites `table` of the file at `path` (no connection holds it) with the earlier
// statement: the same rows, positions, versions and indexes. False on failure.
inline bool toPreviousRowScheme(const QString& path, const QString& table) {
  std::unique_ptr<store::Connection> c;
  if (store::openConnection(path, false, false, c, nullptr) != store::Err::Ok) return false;
  QString create;
  QStringList indexes;
  {
    store::Stmt s = c->prepare(QStringLiteral("SELECT type, sql FROM sqlite_master WHERE tbl_name=?1 AND sql IS NOT NULL"));
    s.bind(1, table);
    while (s.step() == SQLITE_ROW) (s.colText(0) == QLatin1String("table") ? create : indexes.emplaceBack()) = s.colText(1);
  }
  if (!create.contains(QLatin1String(" AUTOINCREMENT"))) return false;
  create.remove(QStringLiteral(" AUTOINCREMENT"));
  const QString q = store::quoteId(table), old = store::quoteId(table + QStringLiteral("__antes"));
  QStringList steps{QStringLiteral("BEGIN IMMEDIATE"), QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(q, old), create,
                    QStringLiteral("INSERT INTO %1 SELECT * FROM %2").arg(q, old), QStringLiteral("DROP TABLE ") + old};
  steps << indexes << QStringLiteral("COMMIT");
  for (const QString& s : steps)
    if (c->exec(s) != SQLITE_OK) return false;
  return !tableDefinition(path, table).contains(QLatin1String("AUTOINCREMENT"));
}

}  // namespace talomir::testing
