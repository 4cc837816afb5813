#pragma once
#include <QString>
#include <vector>

#include "platform/store/Connection.h"
#include "platform/store/Schema.h"
#include "platform/store/TableDecl.h"

namespace talomir::store {

// A file of another structure made into the declaration's, in one transaction:
// every row copied field by field by name (or by the field's alternate name,
// `alternates` holding one per field of the declaration, empty when none) into a
// table of the current structure, which takes the old one's place. A value the
// new field cannot hold stays zero or blank. The positions of rows deleted before
// stay given. Store error code; busy while another station converts is not a
// write denial, and a file another station converted meanwhile is left as it is.
Err convertTable(Connection& c, const TableDecl& decl, const StoredStructure& stored, int version,
                 const std::vector<QString>& alternates, QString* errorText);

// A file of the current structure made before positions were never given again:
// one rebuild of the table, every row kept as it is (position, version, fields),
// its indexes made afresh after the copy. The table goes on above its highest row.
Err keepPositionsApart(Connection& c, const TableDecl& decl, QString* errorText);

}  // namespace talomir::store
