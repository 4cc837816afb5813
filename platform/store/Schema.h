#pragma once
#include <QString>
#include <QStringList>

#include "platform/store/Connection.h"
#include "platform/store/TableDecl.h"

namespace talomir::store {

inline constexpr const char* kStructureTable = "_estructura";
QString quoteId(const QString& id);
// Text describing fields, memo and keys: two files of equal signature share a structure.
QString structureSignature(const TableDecl& decl);
// Creates table, indexes and structure rows on a fresh file (one transaction).
Err createStructure(Connection& c, const TableDecl& decl, int version, QString* errorText);
struct StoredStructure {
  bool present = false;  // the structure table exists
  QString label;
  int version = 0;
  QString signature;
  bool empty = false;  // the file holds no table at all
};
StoredStructure readStructure(Connection& c, QString* errorText = nullptr);
// Whether the table's positions are never handed out again (files made before
// that rule reused the position of a deleted last row).
bool positionsNeverReused(Connection& c, const QString& table);
// The highest position the table ever gave (0 when none is known), and making a
// table go on above `given`: a copy of a table never gives its deleted rows'
// positions again. SQLite result codes.
long long positionsGiven(Connection& c, const QString& table);
[[nodiscard]] int keepPositionsGiven(Connection& c, const QString& table, long long given);
bool indexesComplete(Connection& c, const TableDecl& decl);
Err rebuildIndexes(Connection& c, const TableDecl& decl, QString* errorText);  // drop, create, REINDEX
// Index statements of a declaration (used by creation and conversion).
QStringList indexStatements(const TableDecl& decl, const QString& tableName);
QString createTableStatement(const TableDecl& decl, const QString& tableName);
[[nodiscard]] int writeStructureRows(Connection& c, const TableDecl& decl, int version);

}  // namespace talomir::store
