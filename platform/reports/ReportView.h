#pragma once
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/tables/Expression.h"
#include "platform/tables/RecordValue.h"
#include "platform/tables/ViewReader.h"

namespace talomir {

// What a report's read answers (ReportView::next, ReporteConVistaPrevia::ReadNext):
// a record, the end of the records, or a read that failed with the store's code
// (its text given with it). A held record is a failure, never the end.
struct [[nodiscard]] ReadResult {
  enum class Kind { Good, NoMoreRecords, Failed };
  Kind kind = Kind::Good;
  store::Err code = store::Err::Ok;  // why it failed

  static const ReadResult Good;           // a record was read
  static const ReadResult NoMoreRecords;  // the records have run out
  static constexpr ReadResult failed(store::Err why) { return {Kind::Failed, why}; }
  bool operator==(const ReadResult&) const = default;
};
inline constexpr ReadResult ReadResult::Good{ReadResult::Kind::Good, store::Err::Ok};
inline constexpr ReadResult ReadResult::NoMoreRecords{ReadResult::Kind::NoMoreRecords, store::Err::Ok};

// How a member report reads its records:
//    ReportView view(articulos);                  // the open main table
//    view.setOrder(u"ART11");                     // a key of the main table
//    view.addJoin(familias, u"FAM01", {"Cod_Familia"});
//    view.bind("SoloLlevaStock", [this] { return Value::integer(soloLlevaStock_); });
//    if (!view.setFilter("SoloLlevaStock = 0 OR ART:LlevaStock = 1", &error)) return false;  // OpenView
//    ...  ReadResult rc = view.next(&error);    // ReadNext: a row, the end, or a failure
//  - Each good read leaves the row in the main table's buffer and every joined
//    row in its table's buffer (cleared when the join finds nothing).
//  - The filter names fields as PRE:Field (main table and joins, memos too) and
//    the report's own values by the names bound; names compare without case.
//    A filter that cannot be compiled is not set: setFilter answers false with
//    the error text and the view runs unfiltered, as the run's "View Open Error"
//    says. addCondition adds a test in code (figures private to the run).
//  - setRange fixes the leading key components to the main buffer's values:
//    with a filter on the same fields it keeps a one-article listing from
//    walking the whole file.
class ReportView {
 public:
  explicit ReportView(TableManager& primary);
  ~ReportView();

  void setOrder(QStringView key, bool reversed = false);
  // The rows in an order no key gives: `orderBy` is an SQL ORDER BY over the main
  // table's columns (store::row::position() is the order the rows stand in the file). The
  // positions come in that order from one statement when reading starts; the
  // rows are read a page at a time as they are asked for.
  void setSqlOrder(const QString& orderBy);
  // Leading `components` of the order key fixed to the main buffer's values now.
  void setRange(int components);
  // Joins `other` (open) through its key: the key's components take these fields of
  // the main table, in order.
  void addJoin(TableManager& other, QStringView key, const QStringList& primaryFields);
  void bind(const QString& name, std::function<Value()> value);
  bool setFilter(const QString& expression, QString* error);
  // `primaryOnly`: the test reads only the main record, so rows it rejects cost no joins.
  void addCondition(std::function<bool(const ViewRow&)> condition, bool primaryOnly = false);

  // Reads the next row: Good, NoMoreRecords, else failed with the store's code and
  // its text in *error.
  ReadResult next(QString* error);
  // Starts again from the first row.
  void rewind();

 private:
  class Names;
  std::optional<Value> nameValue(const ViewRow& row, QStringView name) const;
  bool passes(const ViewRow& row, bool primaryStage) const;
  // The next page of rows in the SQL order, filters applied (may be empty while more follow).
  std::vector<ViewRow> sqlPage(int n, store::Err* rc, QString* error);
  store::Err readPositions(QString* error);

  TableManager* primary_;
  std::vector<TableManager*> joins_;
  ViewReader reader_;
  std::vector<std::pair<QString, std::function<Value()>>> bound_;
  std::unique_ptr<Expr> filter_;
  std::vector<std::pair<std::function<bool(const ViewRow&)>, bool>> conditions_;  // (test, primary only)
  QString sqlOrder_;
  std::vector<long long> positions_;
  size_t nextPosition_ = 0;
  std::vector<ViewRow> batch_;
  size_t at_ = 0;
  bool started_ = false, ended_ = false;
};

}  // namespace talomir
