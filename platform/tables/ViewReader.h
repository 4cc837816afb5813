#pragma once
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/store/Record.h"
#include "platform/store/Store.h"
#include "platform/tables/ExpressionSql.h"
#include "platform/tables/TableManager.h"

namespace talomir {

// One row of a view: copies of the primary record and of each joined record
// (blank when the join found nothing), and the primary row's position.
struct ViewRow {
  long long position = 0;
  Record primary;
  std::vector<Record> joined;
  explicit ViewRow(const TableDecl& d) : primary(d) {}
  explicit ViewRow(Record&& r) : position(r.position), primary(std::move(r)) {}
};

// What browses and reports read: rows of a primary table in the order of one of
// its keys (optionally reversed), limited to a range (leading key components fixed),
// filtered by named predicates (all must hold) and left-joined to other tables by
// a key of theirs. Pages are read by keyset pagination over the key's index, so a
// page costs about the same anywhere in a large file. The primary table must be open.
class ViewReader {
 public:
  using Filter = std::function<bool(const ViewRow&)>;

  explicit ViewReader(TableManager& primary);

  void setOrder(int key, bool reversed = false);
  int order() const { return key_; }
  // Leading `components` of the order key fixed to `values`' fields (0: no range).
  void setRange(const Record& values, int components);
  void clearRange() { rangeComponents_ = 0; }

  void setFilter(const QString& name, Filter f);  // adds or replaces
  // A filter with its SQL form: the store selects the rows by `sql`; `f` decides
  // over those unless the SQL is exact. `primaryOnly`: `f` reads only the primary
  // record, so it runs before the joined rows are read.
  void setFilter(const QString& name, Filter f, SqlFilter sql, bool primaryOnly);
  void removeFilter(const QString& name);
  void clearFilters() {
    filters_.clear();
    condition_.reset();
  }

  // The primary fields (and whether the memo) its users read: pages then read those,
  // the fields of every key and those the joins take, and leave the others blank.
  // Unset (the default): whole rows. A filter only the evaluator decides reads whole rows.
  struct Columns {
    std::vector<int> fields;
    bool memo = false;
  };
  void setColumns(std::optional<Columns> c) { columns_ = std::move(c); }
  // Whole rows while it lives (a search that may name any field).
  class WholeRows {
   public:
    explicit WholeRows(ViewReader& v) : v_(v), kept_(std::move(v.columns_)) { v.columns_.reset(); }
    ~WholeRows() { v_.columns_ = std::move(kept_); }
    WholeRows(const WholeRows&) = delete;
    WholeRows& operator=(const WholeRows&) = delete;

   private:
    ViewReader& v_;
    std::optional<Columns> kept_;
  };

  // Joins `other` (open) through its key `otherKey`: the key's components take the
  // primary fields `primaryFields`, in order. Returns the join's index in ViewRow::joined.
  int addJoin(TableManager& other, int otherKey, std::vector<int> primaryFields);

  [[nodiscard]] std::vector<ViewRow> firstPage(int n);
  [[nodiscard]] std::vector<ViewRow> lastPage(int n);        // in view order
  [[nodiscard]] std::vector<ViewRow> pageAfter(const ViewRow& row, int n);
  [[nodiscard]] std::vector<ViewRow> pageBefore(const ViewRow& row, int n);  // in view order
  // From the first row whose order key >= values (order key fields of `values`).
  [[nodiscard]] std::vector<ViewRow> locate(const Record& values, int n);
  [[nodiscard]] std::optional<ViewRow> row(long long position);  // re-read one row (filters not applied)

  // The error of the last read (0 none). A read that fails part way is reported
  // by the primary table's manager as a damaged file (once per view), never
  // taken as the end of the rows: a page shorter than asked for is the end of
  // the view only when this is 0.
  store::Err lastError() const { return error_; }
  QString lastErrorFile() const { return errorFile_; }  // the file that failed (%File)

 private:
  std::vector<ViewRow> read(const Record* cursor, long long pos, bool inclusive, bool backward, int n);
  // The row's joined records: from `joined` (one per join, as the walk read them)
  // or looked up.
  bool build(ViewRow& out, const Record* joined = nullptr);
  // The joins for a walk whose engine reads them in its own statement (the
  // server's); null where the look-ups are the cheaper way (the files').
  const std::vector<store::TableStore::Walk::Join>* walkJoins();
  std::vector<store::TableStore::Walk::Join> walkJoins_;
  const std::vector<bool>* columnMask();
  void holdFiles(store::ReadScope& scope);
  struct Join {
    TableManager* table;
    int key;
    std::vector<int> fields;
    // The look-up record and the fields of its key, and the joined rows found,
    // by their key values (rows of a page share few of them: a handful of groups,
    // brands...). They are kept from read to read while the file's stamp says
    // nobody wrote it in between.
    std::unique_ptr<Record> probe;
    std::vector<int> keyFields;
    std::unordered_map<QString, Record> found;
    std::optional<store::ReadScope::Stamp> stamp;
    bool held = false;  // locked by the running read
  };
  store::ReadScope* scope_ = nullptr;  // the running read's
  struct ScopeEnds;
  TableManager* primary_;
  int key_ = 0;
  bool reversed_ = false;
  std::unique_ptr<Record> range_;
  int rangeComponents_ = 0;
  struct NamedFilter {
    QString name;
    Filter test;
    SqlFilter sql;
    bool primaryOnly = false;
  };
  bool passes(const ViewRow& row, bool primaryStage) const;
  std::vector<NamedFilter> filters_;
  // The filters' SQL joined with AND and the index that serves it (with the fields
  // leading it and their values), made once per change of the filters rather than
  // on every page read.
  struct Condition {
    QString sql, index;
    std::vector<int> leading;
    std::vector<SqlValue> leadingValues;
  };
  void filterIndex(Condition& c) const;
  const Condition& condition();
  std::optional<Condition> condition_;
  std::vector<Join> joins_;
  std::optional<Columns> columns_;
  std::vector<bool> mask_;
  store::Err error_ = store::Err::Ok;
  QString errorFile_;
  bool reported_ = false;
  void failed(TableManager& table, store::Err code);
};

}  // namespace talomir
