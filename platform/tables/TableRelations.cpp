/*
 * Runs deletes and updates of one table's record together with the referential rules declared for
 * it. Relations are gathered on first use, and both operations follow one path: open the child
 * tables that have a rule, begin a transaction over their files, run the rules and the record's
 * own write, commit, then close the children. Opens are kept as a stack of lists, so each Close
 * undoes the latest successful Open. Managers that view the same table pool their relations,
 * whichever of them is used.
 */
#include "platform/tables/TableRelations.h"

#include <algorithm>

#include "platform/tables/ErrorReporter.h"
#include "platform/tables/Transaction.h"

namespace talomir {

TableRelations::TableRelations(TableManager& me) : me_(&me) {}
TableRelations::~TableRelations() = default;

void TableRelations::Setup(bool useTransaction) { useTransaction_ = useTransaction; }

// Nested opens are unwound first; each Close drops one list from opened_, so the loop ends.
void TableRelations::Release() {
  while (!opened_.empty()) Close();
  me_->Release();
}

void TableRelations::DeclareRelations() {
  // Set before the declarer runs, so a declarer that calls relations() gets the list built so far
  // instead of recursing.
  declared_ = true;
  if (declarer_) declarer_(*this);
}

const std::vector<TableRelations::Relation>& TableRelations::relations() {
  if (!declared_) DeclareRelations();
  return relations_;
}

void TableRelations::AddRelation(TableRelations* child, Rule onUpdate, Rule onDelete, int childKey) {
  relations_.push_back(Relation{child, true, onUpdate, onDelete, childKey, {}});
}

// No rules are kept on the child side, so the rule loops skip this entry, but collect still
// follows it and opens the parent too.
void TableRelations::AddRelation(TableRelations* parent) { relations_.push_back(Relation{parent, false, None, None, -1, {}}); }

void TableRelations::AddRelationLink(int myField, int otherField) {
  // A link belongs to the relation added just before it; with none added yet it is dropped.
  if (!relations_.empty()) relations_.back().links.emplace_back(myField, otherField);
}

void TableRelations::collect(std::vector<TableRelations*>& out) {
  // Relations may form a cycle, as when parent and child each declare the other. Adding this
  // manager before visiting its relations is what stops the recursion.
  if (std::find(out.begin(), out.end(), this) != out.end()) return;
  out.push_back(this);
  for (const Relation& r : relations()) r.other->collect(out);
}

TableResult TableRelations::Open() {
  std::vector<TableRelations*> all;
  if (openRelated_) collect(all);
  else all.push_back(this);
  std::vector<TableRelations*> done;
  for (TableRelations* t : all) {
    const TableResult rc = t->me_->Open();
    if (rc != TableResult::Ok) {
      for (TableRelations* d : done) d->me_->Close();
      return rc;
    }
    done.push_back(t);
  }
  // Only a complete success adds a list. A failed Open has already closed its tables, so pairing
  // it with a Close would close those of an earlier Open.
  opened_.push_back(std::move(done));
  return TableResult::Ok;
}

TableResult TableRelations::Close() {
  if (opened_.empty()) return TableResult::Ok;
  // Uses the recorded list, so calling EnableOpenRelated between Open and Close does not unbalance
  // them.
  for (TableRelations* t : opened_.back()) t->me_->Close();
  opened_.pop_back();
  return TableResult::Ok;
}

void TableRelations::SaveLinkValues() {
  saved_ = std::make_unique<Record>(me_->decl());
  saved_->assignFrom(me_->buffer());
}

void TableRelations::SetAlias(TableRelations* viewed) {
  alias_ = viewed;
  if (viewed && std::find(viewed->views_.begin(), viewed->views_.end(), this) == viewed->views_.end())
    viewed->views_.push_back(this);
}

std::vector<TableRelations*> TableRelations::sameFile() {
  std::vector<TableRelations*> out{this};
  // For a base B with views V and W, starting from V gives V, B, W; starting from B gives B, V, W.
  TableRelations* base = alias_ ? alias_ : this;
  auto add = [&](TableRelations* t) {
    if (std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
  };
  add(base);
  for (TableRelations* v : base->views_) add(v);
  return out;
}

std::vector<TableRelations*> TableRelations::ruleChildren(bool forDelete) {
  std::vector<TableRelations*> out;
  for (TableRelations* owner : sameFile())
    for (const Relation& r : owner->relations()) {
      if (!r.parentSide || (forDelete ? r.onDelete : r.onUpdate) == None) continue;
      // Each child is listed once, even when several relations name it, so Delete and Update open
      // and close it once.
      if (std::find(out.begin(), out.end(), r.other) == out.end()) out.push_back(r.other);
    }
  return out;
}

QStringList TableRelations::transactionFiles(bool forDelete) {
  me_->UseFile(5);
  QStringList files{me_->filePath()};
  for (TableRelations* child : ruleChildren(forDelete)) {
    child->me_->UseFile(5);
    // Two different managers can share one file, so paths are compared here as well.
    if (!files.contains(child->me_->filePath())) files << child->me_->filePath();
  }
  return files;
}

namespace {
// The child's fields and this table's fields of a relation, as the store wants them.
void split(const TableRelations::Relation& r, std::vector<int>& mine, std::vector<int>& theirs) {
  // Keeps the pairs aligned by index: links (1,4) and (2,7) give mine {1,2} and theirs {4,7}.
  for (auto [m, o] : r.links) {
    mine.push_back(m);
    theirs.push_back(o);
  }
}
}  // namespace

// Rules run in declaration order and stop at the first refusal or failure. A cascade may already
// have removed rows when a later Restrict refuses; the caller's rollback restores them.
TableResult TableRelations::applyDeleteRules() {
  ErrorReporter& errors = me_->errors();
  for (TableRelations* owner : sameFile()) {
    for (const Relation& r : owner->relations()) {
      if (!r.parentSide || r.onDelete == None || r.links.empty()) continue;
      TableManager& child = r.other->me();
      // Without an open child table the rule cannot be checked, so the delete fails rather than
      // skipping it.
      if (!child.table()) return TableResult::Failed;
      std::vector<int> mine, theirs;
      split(r, mine, theirs);
      store::Err rc = store::Err::Ok;
      if (r.onDelete == Restrict) {
        long long n = 0;
        rc = child.table()->countWhere(theirs, me_->buffer(), mine, &n);
        if (rc == store::Err::Ok && n > 0) {
          errors.setFile(child.fileName());
          (void)errors.showMessage(33);  // a notice
          return TableResult::Refused;
        }
      } else if (r.onDelete == Cascade) {
        rc = child.table()->deleteWhere(theirs, me_->buffer(), mine);
      } else if (r.onDelete == Clear) {
        // The buffer fills both the old and new value arguments; the final true selects clearing,
        // as r.onUpdate == Clear does for updates.
        rc = child.table()->updateWhere(theirs, me_->buffer(), me_->buffer(), mine, true);
      }
      if (rc != store::Err::Ok) {
        errors.setErrorText(ErrorReporter::errorText(rc));
        (void)errors.showFileMessage(13, child.fileName());  // a notice
        return TableResult::Failed;
      }
    }
  }
  return TableResult::Ok;
}

// Called once the record is written: the buffer holds the new link values, while children still
// hold the old ones and are looked up through before.
TableResult TableRelations::applyUpdateRules(const Record& before) {
  ErrorReporter& errors = me_->errors();
  for (TableRelations* owner : sameFile()) {
    for (const Relation& r : owner->relations()) {
      if (!r.parentSide || r.onUpdate == None || r.links.empty()) continue;
      bool changed = false;
      for (auto [m, o] : r.links) {
        (void)o;
        if (before.getString(m) != me_->buffer().getString(m)) changed = true;
      }
      // Edits that leave this relation's link fields alone never touch or count its children.
      if (!changed) continue;
      TableManager& child = r.other->me();
      if (!child.table()) return TableResult::Failed;
      std::vector<int> mine, theirs;
      split(r, mine, theirs);
      store::Err rc = store::Err::Ok;
      if (r.onUpdate == Restrict) {
        long long n = 0;
        rc = child.table()->countWhere(theirs, before, mine, &n);
        if (rc == store::Err::Ok && n > 0) {
          errors.setFile(child.fileName());
          (void)errors.showMessage(34);  // a notice
          return TableResult::Refused;
        }
      } else {
        // If a link value goes from 7 to 9, children holding 7 get 9 under Cascade and a blank
        // under Clear.
        rc = child.table()->updateWhere(theirs, before, me_->buffer(), mine, r.onUpdate == Clear);
      }
      if (rc != store::Err::Ok) {
        errors.setErrorText(ErrorReporter::errorText(rc));
        (void)errors.showFileMessage(28, child.fileName());  // a notice
        return TableResult::Failed;
      }
    }
  }
  return TableResult::Ok;
}

TableResult TableRelations::Delete(bool ask) {
  ErrorReporter& errors = me_->errors();
  // Asked before anything is opened, so a cancelled delete has nothing to undo.
  if (ask && errors.showMessage(11) != ErrorReporter::Answer::Yes) return TableResult::Cancelled;
  // The tables the rules touch must be open while the transaction runs.
  std::vector<TableRelations*> extra = ruleChildren(true);
  // One that cannot open has said so, and the rule that needs it fails on it.
  for (TableRelations* t : extra) (void)t->me_->Open();
  TableResult rc;
  {
    // Declared before tx and therefore destroyed after it; swapping the two would show notices
    // while the transaction is still open.
    ErrorReporter::Deferral later;  // shown after the rollback or commit below
    Transaction tx(me_->session());
    if (useTransaction_ && tx.begin(transactionFiles(true), &errors, me_->fileName()) != store::Err::Ok) {
      rc = TableResult::Failed;
    } else {
      // Rules come before the row's own delete, so a Restrict refusal leaves the row in place.
      rc = applyDeleteRules();
      if (rc == TableResult::Ok) rc = me_->TryDelete();
      if (rc == TableResult::Ok && tx.active() && tx.commit() != store::Err::Ok) rc = TableResult::Failed;
    }
  }  // a failure rolls back when tx goes
  // Past the inner scope, so the children stay open through the commit or rollback.
  for (TableRelations* t : extra) t->me_->Close();
  return rc;
}

TableResult TableRelations::Update() {
  ErrorReporter& errors = me_->errors();
  std::vector<TableRelations*> extra = ruleChildren(false);
  // One that cannot open has said so, and the rule that needs it fails on it.
  for (TableRelations* t : extra) (void)t->me_->Open();
  TableResult rc;
  {
    ErrorReporter::Deferral later;
    Transaction tx(me_->session());
    if (useTransaction_ && tx.begin(transactionFiles(false), &errors, me_->fileName()) != store::Err::Ok) {
      rc = TableResult::Failed;
    } else {
      // The stored row gives the link values before the change; the values saved
      // when the record was read stand in when it cannot be read.
      Record before(me_->decl());
      // Must precede me_->Update(), which replaces the stored row and with it the old link values.
      bool haveBefore = me_->table() && me_->table()->read(me_->buffer().position, before) == store::Err::Ok;
      if (!haveBefore && saved_) before.assignFrom(*saved_);
      rc = me_->Update();
      // The reverse order of Delete: the record is written first, and a refusal by a rule relies
      // on the rollback to take that write back.
      if (rc == TableResult::Ok && (haveBefore || saved_)) rc = applyUpdateRules(before);
      if (rc == TableResult::Ok && tx.active() && tx.commit() != store::Err::Ok) rc = TableResult::Failed;
    }
  }
  for (TableRelations* t : extra) t->me_->Close();
  return rc;
}

}  // namespace talomir
