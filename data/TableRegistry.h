#pragma once
#include <QString>
#include <QStringView>
#include <vector>

#include "platform/store/TableDecl.h"

namespace talomir {

// Table declarations register themselves when the library loads:
//   static const TableRegistration reg(TableDecl{...});
struct TableRegistration {
  explicit TableRegistration(TableDecl decl);
};

// nullptr when no table of that label (any case) is declared.
const TableDecl* tableDecl(QStringView label);
// Every declared table, ordered by label as the upgrade library registers them
// (upper-case letters before lower-case: plain code-unit order).
std::vector<const TableDecl*> declaredTables();

// Relations between tables, declared as data in declaration order.
enum class RelationRule { None, Restrict, Cascade, Clear };

struct RelationLink {
  QString parentField;  // "FAM:Cod_Familia" or bare name
  QString childField;
};

struct RelationDecl {
  QString parent;      // label of the parent table (one side)
  QString child;       // label of the child table (many side)
  QString parentKey;   // key of the parent used for the link
  QString childKey;    // key of the child used for the link
  std::vector<RelationLink> links;
  RelationRule onUpdate = RelationRule::None;
  RelationRule onDelete = RelationRule::None;
};

struct RelationRegistration {
  explicit RelationRegistration(std::vector<RelationDecl> relations);
};

// Every declared relation, in declaration order.
const std::vector<RelationDecl>& declaredRelations();

}  // namespace talomir
