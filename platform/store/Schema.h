#pragma once
#include <QString>
#include <QStringList>
#include <vector>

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
// Every key has its index, and a unique key its check (the two triggers that
// refuse a second row with the key, or the partial unique index of an older file).
bool indexesComplete(Connection& c, const TableDecl& decl);
// What brings the key indexes of a file made by an older version to the present
// shape, one step per key, each to run as a whole: a sparse key's index made
// partial, a key's index given the fields it carries (KeyDecl::covers), a unique key's partial unique index replaced by its triggers.
std::vector<QStringList> keyIndexUpgrades(Connection& c, const TableDecl& decl);
Err rebuildIndexes(Connection& c, const TableDecl& decl, QString* errorText);  // drop, create, REINDEX
// Index and trigger statements of a declaration's keys (creation and conversion).
QStringList indexStatements(const TableDecl& decl, const QString& tableName);
QString createTableStatement(const TableDecl& decl, const QString& tableName);
[[nodiscard]] int writeStructureRows(Connection& c, const TableDecl& decl, int version);

}  // namespace talomir::store
