/*
 * Walks the rows of a primary table and its joins for a report, handing them over one at a time
 * through the tables' own buffers. Rows are fetched in batches, either from the reader in key
 * order or, when an SQL order is set, from a list of record positions read at the start.
 * Conditions and a compiled filter expression decide which rows pass. Joins and bound names must
 * be in place before a filter that uses them is compiled, and changing the order, range, filter or
 * conditions restarts the run.
 */
#include "platform/reports/ReportView.h"

#include "platform/store/Store.h"
#include "platform/tables/ErrorReporter.h"
#include "platform/tables/ExpressionSql.h"

namespace talomir {

namespace {
// Rows asked for per fetch. In SQL order it counts positions examined, so fewer rows may pass.
constexpr int kBatch = 64;
}  // namespace

// Resolves the names in a filter expression. With a row it gives that row's values; without one,
// as when compiling, it gives those of blank records.
class ReportView::Names : public NameResolver {
 public:
  Names(const ReportView& v, const ViewRow* row) : v_(v), row_(row) {}
  std::optional<Value> value(QStringView name) const override {
    if (row_) return v_.nameValue(*row_, name);
    ViewRow blank(v_.primary_->decl());
    // One blank record per join, in the order of joins_, because nameValue() pairs the two lists
    // by index.
    for (TableManager* j : v_.joins_) blank.joined.emplace_back(j->decl());
    return v_.nameValue(blank, name);
  }

 private:
  const ReportView& v_;
  const ViewRow* row_;
};

// The conditions are split between two reader filters by their primaryOnly flag, so each is tested
// in one of them. Both lambdas hold `this`, so the view must stay at its address while the reader
// uses them.
ReportView::ReportView(TableManager& primary) : primary_(&primary), reader_(primary) {
  reader_.setFilter(QStringLiteral("report"), [this](const ViewRow& r) { return passes(r, false); });
  reader_.setFilter(
      QStringLiteral("reportPrimary"), [this](const ViewRow& r) { return passes(r, true); }, SqlFilter(), true);
}

ReportView::~ReportView() = default;

// A negative key index falls back to key 0.
void ReportView::setOrder(QStringView key, bool reversed) {
  reader_.setOrder(qMax(0, primary_->decl().keyIndex(key)), reversed);
  rewind();
}

void ReportView::setSqlOrder(const QString& orderBy) {
  sqlOrder_ = orderBy;
  rewind();
}

// The range is taken from the primary table's buffer, so its key fields must be filled before the
// call; next() later loads rows into that same buffer.
void ReportView::setRange(int components) {
  reader_.setRange(primary_->buffer(), components);
  rewind();
}

// Does not restart the run, so joins belong before the first next(). The order of the calls fixes
// each table's index in a row's joined records.
void ReportView::addJoin(TableManager& other, QStringView key, const QStringList& primaryFields) {
  std::vector<int> fields;
  for (const QString& f : primaryFields) fields.push_back(primary_->decl().fieldIndex(f));
  reader_.addJoin(other, other.decl().keyIndex(key), std::move(fields));
  joins_.push_back(&other);
}

// The function is called at each lookup, so a filter sees the value current at that moment. When a
// name is bound twice, the first binding wins.
void ReportView::bind(const QString& name, std::function<Value()> value) {
  bound_.emplace_back(name, std::move(value));
}

// The old filter is dropped before the new one is compiled, so after a false result the view has
// no filter expression at all. A blank expression simply removes it.
bool ReportView::setFilter(const QString& expression, QString* error) {
  filter_.reset();
  reader_.removeFilter(QStringLiteral("filtro"));
  rewind();
  if (expression.trimmed().isEmpty()) return true;
  Names names(*this, nullptr);
  ParseResult p = compileExpression(expression, &names);
  if (!p.ok()) {
    if (error) *error = QStringLiteral("%1 (%2)").arg(p.errorText).arg(p.errorCode);
    return false;
  }
  filter_ = std::move(p.expr);
  // The store selects by the filter's SQL form; the evaluator decides what SQL cannot.
  const SqlColumns columns = sqlColumnsOf(primary_->decl());
  reader_.setFilter(
      QStringLiteral("filtro"),
      [this](const ViewRow& r) {
        Names n(*this, &r);
        return filter_->test(n);
      },
      translateFilter(*filter_, columns), usesOnlyColumns(*filter_, columns));
  return true;
}

void ReportView::addCondition(std::function<bool(const ViewRow&)> condition, bool primaryOnly) {
  conditions_.emplace_back(std::move(condition), primaryOnly);
  rewind();
}

// Clears the reading progress only; order, filter, joins and conditions remain. The next fetch
// starts from the first row and, in SQL order, reads the positions again.
void ReportView::rewind() {
  batch_.clear();
  at_ = 0;
  positions_.clear();
  nextPosition_ = 0;
  started_ = ended_ = false;
}

bool ReportView::passes(const ViewRow& row, bool primaryStage) const {
  for (const auto& [test, primaryOnly] : conditions_)
    if (primaryOnly == primaryStage && !test(row)) return false;
  return true;
}

// Without an open table there is no store to ask for its last error, so the text comes from
// ErrorReporter.
store::Err ReportView::readPositions(QString* error) {
  positions_.clear();
  nextPosition_ = 0;
  store::TableStore* t = primary_->table();
  const store::Err rc = t ? t->positionsInOrder(sqlOrder_, positions_) : store::Err::NotOpen;
  if (rc != store::Err::Ok && error)
    *error = QStringLiteral("%1 (%2)")
                 .arg(rc == store::Err::NotOpen ? ErrorReporter::errorText(rc) : t->lastErrorText())
                 .arg(store::code(rc));
  return rc;
}

// Examines up to n positions and returns the rows that pass. With 150 positions and n 64, the
// calls cover 64, 64 and 22. An empty result is not the end unless ended_ is set.
std::vector<ViewRow> ReportView::sqlPage(int n, store::Err* rc, QString* error) {
  std::vector<ViewRow> out;
  *rc = started_ ? store::Err::Ok : readPositions(error);
  if (*rc != store::Err::Ok) return out;
  const size_t end = std::min(positions_.size(), nextPosition_ + size_t(n));
  for (; nextPosition_ < end; ++nextPosition_) {
    std::optional<ViewRow> row = reader_.row(positions_[nextPosition_]);
    if (!row) {
      // Gone since the positions were read, or a damaged file: that one ends the run.
      Record probe(primary_->storageDecl());
      const store::Err read = primary_->table()->read(positions_[nextPosition_], probe);
      if (read == store::Err::NoRecord || read == store::Err::Ok) continue;
      // Returning here leaves nextPosition_ on the failing record, so the next call meets it again
      // with nothing collected and reports the error.
      if (!out.empty()) return out;  // the rows read before it first; the error on the next page
      *rc = read;
      if (error) *error = QStringLiteral("%1 (%2)").arg(primary_->table()->lastErrorText()).arg(store::code(*rc));
      return out;
    }
    Names names(*this, &*row);
    if (passes(*row, true) && passes(*row, false) && (!filter_ || filter_->test(names))) out.push_back(std::move(*row));
  }
  if (nextPosition_ >= positions_.size()) ended_ = true;
  return out;
}

// A name with a prefix is looked up in the first table whose prefix matches, ignoring case, and an
// unknown field there ends the search. Other names go to the bound functions. No value means the
// name is unknown.
std::optional<Value> ReportView::nameValue(const ViewRow& row, QStringView name) const {
  const int colon = int(name.indexOf(u':'));
  if (colon > 0) {
    const QStringView prefix = name.left(colon), field = name.mid(colon + 1);
    for (size_t t = 0; t <= joins_.size(); ++t) {
      const TableDecl& d = t == 0 ? primary_->decl() : joins_[t - 1]->decl();
      if (prefix.compare(d.prefix, Qt::CaseInsensitive) != 0) continue;
      const Record* rec = t == 0 ? &row.primary : (t - 1 < row.joined.size() ? &row.joined[t - 1] : nullptr);
      if (d.hasMemo() && field.compare(d.memoName, Qt::CaseInsensitive) == 0)
        return Value::text(rec ? rec->memo() : QString());
      const int f = d.fieldIndex(field);
      if (f < 0) return std::nullopt;
      if (!rec) return d.fields[f].type == FieldType::String ? Value::text({}) : Value::integer(0);
      return recordValue(*rec, f);
    }
    return std::nullopt;
  }
  for (const auto& [n, fn] : bound_)
    if (name.compare(n, Qt::CaseInsensitive) == 0) return fn();
  return std::nullopt;
}

// Loops because an SQL page can be empty before the positions run out. After a failure the run
// counts as ended, so later calls answer NoMoreRecords until a rewind.
ReadResult ReportView::next(QString* error) {
  while (at_ >= batch_.size()) {
    if (ended_) return ReadResult::NoMoreRecords;
    store::Err rc = store::Err::Ok;
    std::vector<ViewRow> more;
    if (!sqlOrder_.isEmpty()) {
      more = sqlPage(kBatch, &rc, error);
    } else {
      // The last row of the old batch marks where to continue, which is why batch_ is kept until
      // its replacement has arrived.
      more = started_ && !batch_.empty() ? reader_.pageAfter(batch_.back(), kBatch) : reader_.firstPage(kBatch);
      rc = reader_.lastError();
      if (rc != store::Err::Ok && error)
        *error = QStringLiteral("%1 (%2)").arg(ErrorReporter::errorText(rc)).arg(store::code(rc));
      // The reader reads on until the page is full or the rows run out.
      if (int(more.size()) < kBatch) ended_ = true;
    }
    started_ = true;
    if (rc != store::Err::Ok) {
      ended_ = true;
      return ReadResult::failed(rc);
    }
    if (!more.empty()) {
      batch_ = std::move(more);
      at_ = 0;
    }
  }
  const ViewRow& row = batch_[at_++];
  primary_->buffer().assignFrom(row.primary);
  primary_->buffer().position = row.position;
  for (size_t j = 0; j < joins_.size() && j < row.joined.size(); ++j) joins_[j]->buffer().assignFrom(row.joined[j]);
  return ReadResult::Good;
}

}  // namespace talomir
