#pragma once
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "platform/tables/TableManager.h"

namespace talomir {

// The relation manager of one table in one Thread. Opens the table (and, with
// EnableOpenRelated, every table related to it, recursively, each once per call),
// and deletes or writes the buffer's record applying the referential rules inside
// one transaction over the files concerned (2-second start, message 24):
//   delete: restrict refuses when a child row holds the parent's link values
//   (message 33 naming the child's file); cascade deletes those children; clear
//   blanks their link fields;
//   update: for a relation whose parent link values changed, cascade rewrites the
//   children's link fields, clear blanks them, restrict refuses (message 34).
// A second view and the table it views hold the same records, so a delete or
// change through either applies the parent-side rules of both (a list named as a
// base list is refused through ListasPrecios as through Copia_ListasPrecios).
// Every child file a rule looks at is held by the write transaction, so no child
// can be added between the check and the delete. Notices raised inside the
// transaction are shown once it has ended.
// Relations are declared once per thread, lazily (DeclareRelations: the installed
// declarer, then the base); subclasses may override the rule hooks.
class TableRelations {
 public:
  enum Rule { None = 0, Clear = 1, Restrict = 2, Cascade = 3 };
  struct Relation {
    TableRelations* other = nullptr;
    bool parentSide = false;   // this table is the parent (rules apply)
    Rule onUpdate = None, onDelete = None;
    int childKey = -1;         // key of the child used for the link
    std::vector<std::pair<int, int>> links;  // (this table's field, other's field)
  };

  explicit TableRelations(TableManager& me);
  virtual ~TableRelations();
  TableRelations(const TableRelations&) = delete;
  TableRelations& operator=(const TableRelations&) = delete;

  void Setup(bool useTransaction = true);
  void SetAlias(TableRelations* viewed);
  virtual void Release();  // closes everything this manager opened
  void ResetDeclaredRelations() {
    relations_.clear();
    declared_ = false;
  }

  // Declaring (DeclareRelations runs them once, before first use).
  using Declarer = std::function<void(TableRelations&)>;
  void setDeclarer(Declarer d) { declarer_ = std::move(d); }
  virtual void DeclareRelations();
  void AddRelation(TableRelations* child, Rule onUpdate, Rule onDelete, int childKey);  // parent side
  void AddRelation(TableRelations* parent);                                            // child side
  void AddRelationLink(int myField, int otherField);  // to the last relation added
  const std::vector<Relation>& relations();

  void EnableOpenRelated() { openRelated_ = true; }
  [[nodiscard]] TableResult Open();   // Ok or the failure level of the first table that could not open
  TableResult Close();  // closes what the matching Open opened

  [[nodiscard]] TableResult Delete(bool ask = true);  // Ok deleted, Cancelled not confirmed, Refused or Failed
  [[nodiscard]] TableResult Update();                 // Ok written, else the failure level
  // The parent link values as they were read; Update compares the stored row anyway.
  void SaveLinkValues();

  TableManager& me() { return *me_; }
  TableRelations* alias() const { return alias_; }

 protected:
  // Rule hooks, called inside the transaction; return TableResult::Ok to go on.
  [[nodiscard]] virtual TableResult applyDeleteRules();
  [[nodiscard]] virtual TableResult applyUpdateRules(const Record& before);
  // Files a delete/update transaction must hold: this table's and the children's.
  virtual QStringList transactionFiles(bool forDelete);
  // The declared relations, for a subclass that orders them after declaring.
  std::vector<Relation>& declaredList() { return relations_; }
  // This manager and the managers of the other views of the same file, whose
  // parent-side relations all apply to a record of this one.
  std::vector<TableRelations*> sameFile();

 private:
  void collect(std::vector<TableRelations*>& out);
  std::vector<TableRelations*> ruleChildren(bool forDelete);
  std::vector<TableRelations*> views_;  // second views of this table
  TableManager* me_;
  TableRelations* alias_ = nullptr;
  std::vector<Relation> relations_;
  Declarer declarer_;
  bool declared_ = false;
  bool useTransaction_ = true;
  bool openRelated_ = false;
  std::vector<std::vector<TableRelations*>> opened_;  // one list per Open
  std::unique_ptr<Record> saved_;
};

}  // namespace talomir
