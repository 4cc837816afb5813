#include "platform/tables/TableRelations.h"

#include <algorithm>

#include "platform/tables/ErrorReporter.h"
#include "platform/tables/Transaction.h"

namespace talomir {

TableRelations::TableRelations(TableManager& me) : me_(&me) {}
TableRelations::~TableRelations() = default;

void TableRelations::Setup(bool useTransaction) { useTransaction_ = useTransaction; }

void TableRelations::Release() {
  while (!opened_.empty()) Close();
  me_->Release();
}

void TableRelations::DeclareRelations() {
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

void TableRelations::AddRelation(TableRelations* parent) { relations_.push_back(Relation{parent, false, None, None, -1, {}}); }

void TableRelations::AddRelationLink(int myField, int otherField) {
  if (!relations_.empty()) relations_.back().links.emplace_back(myField, otherField);
}

void TableRelations::collect(std::vector<TableRelations*>& out) {
  if (std::find(out.begin(), out.end(), this) != out.end()) return;
  out.push_back(this);
  for (const Relation& r : relations()) r.other->collect(out);
}

int TableRelations::Open() {
  std::vector<TableRelations*> all;
  if (openRelated_) collect(all);
  else all.push_back(this);
  std::vector<TableRelations*> done;
  for (TableRelations* t : all) {
    int rc = t->me_->Open();
    if (rc != ErrorReporter::Benign) {
      for (TableRelations* d : done) d->me_->Close();
      return rc;
    }
    done.push_back(t);
  }
  opened_.push_back(std::move(done));
  return ErrorReporter::Benign;
}

int TableRelations::Close() {
  if (opened_.empty()) return ErrorReporter::Benign;
  for (TableRelations* t : opened_.back()) t->me_->Close();
  opened_.pop_back();
  return ErrorReporter::Benign;
}

void TableRelations::SaveLinkValues() {
  saved_ = std::make_unique<Record>(me_->decl());
  saved_->assignFrom(me_->buffer());
}

QStringList TableRelations::transactionFiles(bool forDelete) {
  me_->UseFile(5);
  QStringList files{me_->filePath()};
  for (const Relation& r : relations()) {
    if (!r.parentSide) continue;
    Rule rule = forDelete ? r.onDelete : r.onUpdate;
    if (rule == None) continue;
    r.other->me_->UseFile(5);
    if (!files.contains(r.other->me_->filePath())) files << r.other->me_->filePath();
  }
  return files;
}

namespace {
// The child's fields and this table's fields of a relation, as the store wants them.
void split(const TableRelations::Relation& r, std::vector<int>& mine, std::vector<int>& theirs) {
  for (auto [m, o] : r.links) {
    mine.push_back(m);
    theirs.push_back(o);
  }
}
}  // namespace

int TableRelations::applyDeleteRules() {
  ErrorReporter& errors = me_->errors();
  for (const Relation& r : relations()) {
    if (!r.parentSide || r.onDelete == None || r.links.empty()) continue;
    TableManager& child = r.other->me();
    if (!child.table()) return ErrorReporter::Notify;
    std::vector<int> mine, theirs;
    split(r, mine, theirs);
    int rc = store::Err::Ok;
    if (r.onDelete == Restrict) {
      long long n = 0;
      rc = child.table()->countWhere(theirs, me_->buffer(), mine, &n);
      if (rc == store::Err::Ok && n > 0) {
        errors.setFile(child.fileName());
        errors.throwMessage(33);
        return ErrorReporter::Notify;
      }
    } else if (r.onDelete == Cascade) {
      rc = child.table()->deleteWhere(theirs, me_->buffer(), mine);
    } else if (r.onDelete == Clear) {
      rc = child.table()->updateWhere(theirs, me_->buffer(), me_->buffer(), mine, true);
    }
    if (rc != store::Err::Ok) return ErrorReporter::Notify;
  }
  return ErrorReporter::Benign;
}

int TableRelations::applyUpdateRules(const Record& before) {
  ErrorReporter& errors = me_->errors();
  for (const Relation& r : relations()) {
    if (!r.parentSide || r.onUpdate == None || r.links.empty()) continue;
    bool changed = false;
    for (auto [m, o] : r.links) {
      (void)o;
      if (before.getString(m) != me_->buffer().getString(m)) changed = true;
    }
    if (!changed) continue;
    TableManager& child = r.other->me();
    if (!child.table()) return ErrorReporter::Notify;
    std::vector<int> mine, theirs;
    split(r, mine, theirs);
    int rc = store::Err::Ok;
    if (r.onUpdate == Restrict) {
      long long n = 0;
      rc = child.table()->countWhere(theirs, before, mine, &n);
      if (rc == store::Err::Ok && n > 0) {
        errors.setFile(child.fileName());
        errors.throwMessage(34);
        return ErrorReporter::Notify;
      }
    } else {
      rc = child.table()->updateWhere(theirs, before, me_->buffer(), mine, r.onUpdate == Clear);
    }
    if (rc != store::Err::Ok) return ErrorReporter::Notify;
  }
  return ErrorReporter::Benign;
}

int TableRelations::Delete(bool ask) {
  ErrorReporter& errors = me_->errors();
  if (ask && errors.throwMessage(11) != ErrorReporter::Benign) return ErrorReporter::Cancel;
  // The tables the rules touch must be open while the transaction runs.
  std::vector<TableRelations*> extra;
  for (const Relation& r : relations())
    if (r.parentSide && r.onDelete != None) extra.push_back(r.other);
  for (TableRelations* t : extra) t->me_->Open();
  auto closeExtra = [&] {
    for (TableRelations* t : extra) t->me_->Close();
  };
  Transaction tx(me_->session());
  if (useTransaction_ && tx.begin(transactionFiles(true), &errors, me_->fileName()) != store::Err::Ok) {
    closeExtra();
    return ErrorReporter::Notify;
  }
  int rc = applyDeleteRules();
  if (rc == ErrorReporter::Benign) rc = me_->TryDelete();
  if (rc == ErrorReporter::Benign && tx.active() && tx.commit() != store::Err::Ok) rc = ErrorReporter::Notify;
  closeExtra();
  return rc;  // a failure rolls back when tx goes
}

int TableRelations::Update() {
  ErrorReporter& errors = me_->errors();
  std::vector<TableRelations*> extra;
  for (const Relation& r : relations())
    if (r.parentSide && r.onUpdate != None) extra.push_back(r.other);
  for (TableRelations* t : extra) t->me_->Open();
  auto closeExtra = [&] {
    for (TableRelations* t : extra) t->me_->Close();
  };
  Transaction tx(me_->session());
  if (useTransaction_ && tx.begin(transactionFiles(false), &errors, me_->fileName()) != store::Err::Ok) {
    closeExtra();
    return ErrorReporter::Notify;
  }
  // The stored row gives the link values before the change.
  Record before(me_->decl());
  bool haveBefore = me_->table() && me_->table()->read(me_->buffer().position, before) == store::Err::Ok;
  if (!haveBefore && saved_) before.assignFrom(*saved_);
  int rc = me_->Update();
  if (rc == ErrorReporter::Benign && (haveBefore || saved_)) rc = applyUpdateRules(before);
  if (rc == ErrorReporter::Benign && tx.active() && tx.commit() != store::Err::Ok) rc = ErrorReporter::Notify;
  closeExtra();
  return rc;
}

}  // namespace talomir
