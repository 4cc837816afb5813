#pragma once
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <optional>
#include <vector>

#include "platform/store/TableDecl.h"
#include "platform/tables/Expression.h"

namespace talomir {

namespace store {
class Stmt;
namespace pg {
class Params;
}
}  // namespace store

// A column a filter may name, as the store keeps it.
struct SqlColumn {
  QString sql;  // quoted column name
  QString keySql;  // text on the server: its sort key's column, which equality reads
  QString field;  // the field's name
  FieldType type = FieldType::Long;
  int scale = 0;      // DECIMAL: stored as the value times 10^scale
  bool memo = false;  // the memo: text without the program's collation
};
using SqlColumns = std::function<std::optional<SqlColumn>(QStringView name)>;

// The columns of one table under its prefix ("ART:Inactivo", "ART:Notas").
SqlColumns sqlColumnsOf(const TableDecl& decl);

struct SqlValue {
  bool isText = false;
  long long number = 0;
  QString text;
  // Compared through the collation: the files' column compares the text itself,
  // the server's sort key column the text's sort key.
  bool key = false;
};

// A filter expression as an SQL condition over one table's columns. Values are
// bound, never written into the text. Comparisons follow the evaluator: numbers
// exactly, text with trailing blanks ignored and case kept (the key's case-free
// collation narrows through the index, an exact test decides). Each condition is
// written once per engine from the same translation, with the same values in the
// same order: the files' (the ES collation on the columns) and the server's (the
// sort key columns beside the text ones).
struct SqlFilter {
  enum class Kind { None, Exact, Narrows };
  // None: no SQL form, every row must be tested. Exact: the SQL selects exactly the
  // rows the expression accepts. Narrows: it selects a superset of them, and the
  // evaluator decides over what it selects.
  Kind kind = Kind::None;
  QString where;  // parameters are written as kParam, numbered by numbered()
  QString whereOnServer;  // the same on the server, numbered by numberedOnServer()
  std::vector<SqlValue> values;
  // Fields the condition holds equal to one value whatever else it holds: an index
  // led by them can serve it.
  QStringList equalFields;
  // The value each of them is held equal to, as its column compares it.
  std::vector<SqlValue> equalValues;

  static constexpr QChar kParam = QChar(u'\x01');
  bool exact() const { return kind == Kind::Exact; }
  bool hasSql() const { return kind != Kind::None; }
  // The condition with its parameters numbered ?first, ?first+1, ...
  QString numbered(int first) const;
  // Binds the values from ?first on.
  void bind(store::Stmt& s, int first) const;
  // The server's condition with its parameters numbered from the next one of
  // `p`, and its values added to `p`.
  QString onServer(store::pg::Params& p) const;
};

// Adds a value to a server statement's parameters as its column compares it.
void addServerValue(store::pg::Params& p, const SqlValue& v);

SqlFilter translateFilter(const Expr& expr, const SqlColumns& columns);
// Whether every name of the expression is a column of `columns`.
bool usesOnlyColumns(const Expr& expr, const SqlColumns& columns);

}  // namespace talomir
