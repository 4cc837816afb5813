#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "platform/store/Errors.h"
#include "platform/store/TableDecl.h"

struct sqlite3;

namespace talomir::store {

class Connection;

// Indexes that are no keys of a table: a filter's field followed by the components
// of a key the browses read in, so a page filtered on a value few or no rows have
// costs a page (the key's index alone would be read to its end). Declared by the
// data layer per table label; created with the file, and added to existing files
// when they are opened for writing. They do not belong to the file's structure.
struct ViewIndex {
  QString name;                // "Articulos_TipoArticulo_ART02"
  QStringList filterFields;    // equal to a value in the filter ("TipoArticulo")
  int key = -1;                // the key whose order follows
};

void declareViewIndex(const QString& tableLabel, const QStringList& filterFields, const QString& keyLabel);
std::vector<ViewIndex> viewIndexes(const TableDecl& decl);

// An index an older version added that the present one no longer keeps (what it
// served is now served by a key's index): dropped when the file is opened for
// writing, after the keys' indexes are brought to their present shape.
void declareRetiredIndex(const QString& tableLabel, const QString& name);

// The statements of the filter indexes.
QStringList viewIndexStatements(const TableDecl& decl, const QString& tableName);
// Creates the missing ones, brings the keys' indexes of an older file to their
// present shape (keyIndexUpgrades) and drops its retired indexes: a write on the
// file. Store error code. `progress` hears (done, total) of the steps, each an
// index added, changed or dropped.
using IndexProgress = std::function<void(long long done, long long total)>;
Err ensureViewIndexes(Connection& c, const TableDecl& decl, const IndexProgress& progress = {});
// What ensureViewIndexes tells when a file's open adds indexes (the frame shows it).
void setIndexProgress(IndexProgress progress);
IndexProgress indexProgress();

}  // namespace talomir::store
