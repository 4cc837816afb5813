#include "platform/tables/ViewReader.h"

#include <algorithm>

#include "platform/store/ViewIndexes.h"

namespace talomir {

namespace {
constexpr int kFirstFilterParam = 101;  // the filters' values go after the walk's own
constexpr size_t kKeptJoinedRows = 4096;  // a bound on the joined rows kept between reads
}

ViewReader::ViewReader(TableManager& primary) : primary_(&primary) {}

void ViewReader::setOrder(int key, bool reversed) {
  if (key != key_) condition_.reset();  // the filter index follows the order's key
  key_ = key;
  reversed_ = reversed;
}

void ViewReader::setRange(const Record& values, int components) {
  range_ = std::make_unique<Record>(primary_->decl());
  range_->assignFrom(values);
  rangeComponents_ = components;
}

void ViewReader::setFilter(const QString& name, Filter f) { setFilter(name, std::move(f), SqlFilter(), false); }

void ViewReader::setFilter(const QString& name, Filter f, SqlFilter sql, bool primaryOnly) {
  NamedFilter nf{name, std::move(f), std::move(sql), primaryOnly};
  condition_.reset();
  for (NamedFilter& g : filters_)
    if (g.name.compare(name, Qt::CaseInsensitive) == 0) {
      g = std::move(nf);
      return;
    }
  filters_.push_back(std::move(nf));
}

void ViewReader::removeFilter(const QString& name) {
  condition_.reset();
  std::erase_if(filters_, [&](const NamedFilter& f) { return f.name.compare(name, Qt::CaseInsensitive) == 0; });
}

// A filter index led by fields the filters hold equal, then the order's key; and
// those fields with the values they are held to.
void ViewReader::filterIndex(Condition& c) const {
  QStringList equal;
  std::vector<SqlValue> values;
  for (const NamedFilter& f : filters_) {
    if (f.sql.equalValues.size() != size_t(f.sql.equalFields.size())) continue;
    equal << f.sql.equalFields;
    values.insert(values.end(), f.sql.equalValues.begin(), f.sql.equalValues.end());
  }
  if (equal.isEmpty()) return;
  const TableDecl& d = primary_->storageDecl();
  const int key = primary_->storageKey(key_);
  for (const store::ViewIndex& v : store::viewIndexes(d)) {
    if (v.key != key) continue;
    bool served = true;
    for (const QString& f : v.filterFields) served = served && equal.contains(f, Qt::CaseInsensitive);
    if (!served) continue;
    c.index = v.name;
    for (const QString& f : v.filterFields)
      for (qsizetype i = 0; i < equal.size(); ++i)
        if (equal[i].compare(f, Qt::CaseInsensitive) == 0) {
          c.leading.push_back(d.fieldIndex(f));
          c.leadingValues.push_back(values[size_t(i)]);
          break;
        }
    return;
  }
}

const ViewReader::Condition& ViewReader::condition() {
  if (condition_) return *condition_;
  Condition c;
  int param = kFirstFilterParam;
  for (const NamedFilter& f : filters_) {
    if (!f.sql.hasSql()) continue;
    c.sql += (c.sql.isEmpty() ? QString() : QStringLiteral(" AND ")) + u'(' + f.sql.numbered(param) + u')';
    param += int(f.sql.values.size());
  }
  if (!c.sql.isEmpty()) filterIndex(c);
  return condition_.emplace(std::move(c));
}

// The tests SQL left to do: those on the primary record first, so a row they
// refuse costs no read of its joined rows.
bool ViewReader::passes(const ViewRow& row, bool primaryStage) const {
  for (const NamedFilter& f : filters_)
    if (f.test && !f.sql.exact() && f.primaryOnly == primaryStage && !f.test(row)) return false;
  return true;
}

int ViewReader::addJoin(TableManager& other, int otherKey, std::vector<int> primaryFields) {
  joins_.push_back(Join{&other, other.storageKey(otherKey), std::move(primaryFields)});
  return int(joins_.size()) - 1;
}

// The primary file, read under one lock for the whole read rather than one per
// statement. The joined rows of earlier reads are kept while their files' change
// counters stand still, and a joined file is locked only from its first look-up
// to the end of the read: locking each one for every page would cost more than
// the page's own read, when a page mostly finds its joined rows kept.
void ViewReader::holdFiles(store::ReadScope& scope) {
  scope_ = &scope;
  scope.hold(primary_->session(), primary_->filePath());
  for (Join& j : joins_) {
    j.held = false;
    const auto now = j.table->table() ? store::ReadScope::unlockedStamp(j.table->session(), j.table->filePath())
                                      : std::nullopt;
    if (!now || now != j.stamp || j.found.size() > kKeptJoinedRows) j.found.clear();
    j.stamp = now;
    if (!j.table->table()) continue;
    const TableDecl& od = j.table->storageDecl();
    if (j.probe && &j.probe->decl() == &od) continue;
    j.found.clear();
    j.probe = std::make_unique<Record>(od);
    j.keyFields.clear();
    const KeyDecl& k = od.keys[j.key];
    for (size_t i = 0; i < j.fields.size() && i < k.parts.size(); ++i)
      j.keyFields.push_back(od.fieldIndex(k.parts[i].field));
  }
}

// The running read's scope is forgotten as the read ends, however it ends.
struct ViewReader::ScopeEnds {
  ViewReader* v;
  ~ScopeEnds() { v->scope_ = nullptr; }
};

// The storage columns a page reads, or null for whole rows.
const std::vector<bool>* ViewReader::columnMask() {
  if (!columns_) return nullptr;
  for (const NamedFilter& f : filters_)
    if (f.test && !f.sql.exact()) return nullptr;  // the evaluator may name any field
  const TableDecl& d = primary_->storageDecl();
  if (&d != &primary_->decl()) return nullptr;  // a second view: its own numbering
  mask_.assign(d.fields.size() + (d.hasMemo() ? 1 : 0), false);
  auto take = [&](int f) {
    if (f >= 0 && f < int(d.fields.size())) mask_[size_t(f)] = true;
  };
  for (int f : columns_->fields) take(f);
  if (columns_->memo && d.hasMemo()) mask_.back() = true;
  for (const KeyDecl& k : d.keys)
    for (const KeyPart& p : k.parts) take(d.fieldIndex(p.field));
  for (const Join& j : joins_)
    for (int f : j.fields) take(f);
  return &mask_;
}

// On the server every look-up is a round trip and no change counter lets rows be
// kept from page to page, so the walk reads the joined rows in its own statement.
// In the files a look-up is a read of a page mostly cached, and rows are kept.
const std::vector<store::TableStore::Walk::Join>* ViewReader::walkJoins() {
  if (joins_.empty() || !primary_->session().serverFor(primary_->filePath())) return nullptr;
  if (&primary_->storageDecl() != &primary_->decl()) return nullptr;  // fields numbered for the view
  walkJoins_.clear();
  for (const Join& j : joins_) {
    if (!j.table->table()) return nullptr;
    walkJoins_.push_back({j.table->table(), j.key, j.fields});
  }
  return &walkJoins_;
}

bool ViewReader::build(ViewRow& out, const Record* joined) {
  const Record& r = out.primary;
  out.joined.clear();
  if (!passes(out, true)) return false;
  out.joined.reserve(joins_.size());
  for (Join& j : joins_) {
    out.joined.emplace_back(j.table->decl());
    Record& jr = out.joined.back();
    if (joined) {
      const Record& found = joined[out.joined.size() - 1];
      if (found.position != 0) jr.assignFrom(found);
      continue;
    }
    if (!j.table->table() || !j.probe) continue;
    Record& probe = *j.probe;
    const TableDecl& od = probe.decl();
    QString values;
    for (size_t i = 0; i < j.keyFields.size(); ++i) {
      const int of = j.keyFields[i], pf = j.fields[i];
      if (od.fields[of].type == FieldType::String) probe.setString(of, r.getString(pf));
      else if (od.fields[of].type == FieldType::Decimal) probe.setDecimal(of, r.getDecimal(pf));
      else probe.setInt(of, r.getInt(pf));
      values += probe.getString(of) + u'\x1f';
    }
    auto seen = j.found.find(values);
    if (seen == j.found.end() && !j.held && scope_) {
      // Locked now, the counter cannot move: rows kept from before a commit that
      // came since it was read are dropped.
      j.held = true;
      scope_->hold(j.table->session(), j.table->filePath());
      const auto now = store::ReadScope::unlockedStamp(j.table->session(), j.table->filePath());
      if (!now || now != j.stamp) j.found.clear();
      j.stamp = now;
      seen = j.found.find(values);
    }
    if (seen == j.found.end()) {
      Record found(od);
      if (const store::Err rc = j.table->table()->fetch(j.key, probe, found); rc != store::Err::Ok) {
        if (rc != store::Err::NoRecord) failed(*j.table, rc);
        found.clear();
      }
      seen = j.found.emplace(values, std::move(found)).first;
    }
    if (seen->second.position != 0) jr.assignFrom(seen->second);
  }
  return passes(out, false);
}

void ViewReader::failed(TableManager& table, store::Err code) {
  error_ = code;
  errorFile_ = table.fileName();
  if (reported_) return;
  reported_ = true;
  table.reportReadError(code, table.table() ? table.table()->lastErrorText() : QString());
}

std::vector<ViewRow> ViewReader::read(const Record* cursor, long long pos, bool inclusive, bool backward, int n) {
  std::vector<ViewRow> out;
  error_ = store::Err::Ok;
  store::TableStore* t = primary_->table();
  if (!t || n <= 0) {
    error_ = t ? store::Err::Ok : store::Err::NotOpen;
    return out;
  }
  std::unique_ptr<Record> cur;
  if (cursor) {
    cur = std::make_unique<Record>(primary_->decl());
    cur->assignFrom(*cursor);
  }
  store::ReadScope scope;
  holdFiles(scope);
  const ScopeEnds ends{this};
  const Condition& cond = condition();
  const std::vector<bool>* mask = columnMask();
  auto bindCondition = [this](store::Stmt& s) {
    int p = kFirstFilterParam;
    for (const NamedFilter& f : filters_) {
      if (!f.sql.hasSql()) continue;
      f.sql.bind(s, p);
      p += int(f.sql.values.size());
    }
  };
  auto serverCondition = [this](store::pg::Params& p) {
    QString where;
    for (const NamedFilter& f : filters_) {
      if (!f.sql.hasSql()) continue;
      where += (where.isEmpty() ? QString() : QStringLiteral(" AND ")) + u'(' + f.sql.onServer(p) + u')';
    }
    return where;
  };
  // Batches grow while filters reject rows, so a sparse filter needs few queries.
  int batch = std::max(n, 16);
  const auto* joins = walkJoins();
  for (;;) {
    std::vector<Record> rows, joined;
    store::TableStore::Walk w;
    w.key = primary_->storageKey(key_);
    w.reversed = reversed_;
    w.fixed = range_ ? rangeComponents_ : 0;
    w.range = range_.get();
    w.cursor = cur.get();
    w.cursorPosition = pos;
    w.inclusive = inclusive;
    w.backward = backward;
    w.limit = batch;
    w.condition = cond.sql;
    w.index = cond.index;
    w.columns = mask;
    w.joins = joins;
    w.joined = joins ? &joined : nullptr;
    if (!cond.sql.isEmpty()) {
      w.bindCondition = bindCondition;
      w.serverCondition = serverCondition;
    }
    if (!cond.leading.empty()) {
      w.leading = cond.leading;
      w.serverLeading = [&cond](store::pg::Params& p) {
        for (const SqlValue& v : cond.leadingValues) addServerValue(p, v);
      };
    }
    if (store::Err rc = t->walk(w, rows); rc != store::Err::Ok) {
      failed(*primary_, rc);
      return out;
    }
    const bool full = int(rows.size()) == batch;
    if (full) {  // where the next batch starts, before the rows are moved away
      if (!cur) cur = std::make_unique<Record>(primary_->decl());
      cur->assignFrom(rows.back());
      pos = rows.back().position;
    }
    // Joined rows the walk read, one per join for each row; else looked up.
    const bool walkJoined = joins && joined.size() == rows.size() * joins_.size();
    for (size_t i = 0; i < rows.size(); ++i) {
      Record& r = rows[i];
      const Record* jr = walkJoined ? &joined[i * joins_.size()] : nullptr;
      if (&r.decl() == &primary_->decl()) {
        ViewRow vr(std::move(r));
        if (build(vr, jr)) out.push_back(std::move(vr));
      } else {
        ViewRow vr(primary_->decl());
        vr.primary.assignFrom(r);
        vr.position = r.position;
        if (build(vr, jr)) out.push_back(std::move(vr));
      }
      if (int(out.size()) >= n) break;
    }
    if (int(out.size()) >= n || !full) break;
    inclusive = false;
    batch = std::min(batch * 2, 4096);
  }
  if (backward) std::reverse(out.begin(), out.end());
  return out;
}

std::vector<ViewRow> ViewReader::firstPage(int n) { return read(nullptr, 0, false, false, n); }
std::vector<ViewRow> ViewReader::lastPage(int n) { return read(nullptr, 0, false, true, n); }
std::vector<ViewRow> ViewReader::pageAfter(const ViewRow& row, int n) {
  return read(&row.primary, row.position, false, false, n);
}
std::vector<ViewRow> ViewReader::pageBefore(const ViewRow& row, int n) {
  return read(&row.primary, row.position, false, true, n);
}
std::vector<ViewRow> ViewReader::locate(const Record& values, int n) { return read(&values, 0, true, false, n); }

std::optional<ViewRow> ViewReader::row(long long position) {
  store::TableStore* t = primary_->table();
  if (!t) return std::nullopt;
  store::ReadScope scope;
  holdFiles(scope);
  const ScopeEnds ends{this};
  Record r(primary_->storageDecl());
  if (store::Err rc = t->read(position, r); rc != store::Err::Ok) {
    if (rc != store::Err::NoRecord) failed(*primary_, rc);
    return std::nullopt;
  }
  ViewRow vr(primary_->decl());
  vr.primary.assignFrom(r);
  vr.position = r.position;
  auto keep = std::move(filters_);
  filters_.clear();
  build(vr);
  filters_ = std::move(keep);
  return vr;
}

}  // namespace talomir
