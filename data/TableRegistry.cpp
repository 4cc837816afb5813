/*
 * Keeps the process-wide lists of table and relation declarations that registration objects fill
 * as the library loads. Each list is a static inside a function, so it exists by its first use,
 * whatever order the registering files initialise in.
 */
#include "data/TableRegistry.h"

#include <algorithm>
#include <deque>

namespace talomir {

namespace {
std::deque<TableDecl>& tables() {
  static std::deque<TableDecl> t;  // deque: registered declarations never move
  return t;
}
std::vector<RelationDecl>& relations() {
  static std::vector<RelationDecl> r;
  return r;
}
}  // namespace

TableRegistration::TableRegistration(TableDecl decl) { tables().push_back(std::move(decl)); }

const TableDecl* tableDecl(QStringView label) {
  for (const auto& t : tables())
    if (t.label.compare(label, Qt::CaseInsensitive) == 0) return &t;
  return nullptr;
}

std::vector<const TableDecl*> declaredTables() {
  std::vector<const TableDecl*> out;
  for (const auto& t : tables()) out.push_back(&t);
  std::sort(out.begin(), out.end(),
            [](const TableDecl* a, const TableDecl* b) { return a->label < b->label; });
  return out;
}

RelationRegistration::RelationRegistration(std::vector<RelationDecl> rels) {
  auto& r = relations();
  // Appending the batch at the end keeps its inner order, which Thread::declareRelations later
  // follows.
  r.insert(r.end(), std::make_move_iterator(rels.begin()), std::make_move_iterator(rels.end()));
}

const std::vector<RelationDecl>& declaredRelations() { return relations(); }

}  // namespace talomir
