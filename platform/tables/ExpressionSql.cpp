/*
 * Translates a compiled expression into an SQL condition in two wordings, one for a local
 * statement with ? parameters and one for PostgreSQL with $ parameters. translateFilter() walks
 * the tree and builds a filter from the bottom up. Each part comes out exact, narrowing (it lets
 * through all matching rows and perhaps others) or without SQL. Constants stay out of the
 * condition text: a marker holds the place of each, and its value waits in a list in the same
 * order. The filter then numbers the markers and binds the values, through numbered() with bind(),
 * or through onServer().
 */
#include "platform/tables/ExpressionSql.h"

#include <limits>

#include "platform/runtime/Collation.h"
#include "platform/store/Store.h"
#include "platform/store/postgres/PgSession.h"
#include "platform/tables/ExpressionTree.h"

namespace talomir {

// The returned function keeps a reference to decl, so the declaration must outlive it. It knows
// only names with this table's prefix, in any case; the rest answer nullopt.
SqlColumns sqlColumnsOf(const TableDecl& decl) {
  return [&decl](QStringView name) -> std::optional<SqlColumn> {
    const qsizetype colon = name.indexOf(u':');
    // A colon at 0 means an empty prefix and -1 means no colon; both are refused.
    if (colon <= 0 || name.left(colon).compare(decl.prefix, Qt::CaseInsensitive) != 0) return std::nullopt;
    const QStringView bare = name.mid(colon + 1);
    // The memo is looked for before the fields, and its column gets an empty key column and the
    // memo flag.
    if (decl.hasMemo() && bare.compare(decl.memoName, Qt::CaseInsensitive) == 0)
      return SqlColumn{store::quoteId(decl.memoName), {}, decl.memoName, FieldType::String, 0, true};
    const int f = decl.fieldIndex(bare);
    if (f < 0) return std::nullopt;
    const FieldDecl& fd = decl.fields[f];
    // Only a text field has a key column, and only a Decimal field passes on its scale; for other
    // types the scale is 0.
    return SqlColumn{store::quoteId(fd.name),
                     fd.type == FieldType::String ? store::pg::sortKeyColumn(fd.name) : QString(), fd.name, fd.type,
                     fd.type == FieldType::Decimal ? fd.scale : 0, false};
  };
}

// Replaces each marker by ? and a running number: with first = 3, two markers become ?3 and ?4.
// bind() must be given the same first.
QString SqlFilter::numbered(int first) const {
  QString out;
  out.reserve(where.size() + 4 * int(values.size()));
  for (QChar c : where) {
    if (c == kParam) out += u'?' + QString::number(first++);
    else out += c;
  }
  return out;
}

void SqlFilter::bind(store::Stmt& s, int first) const {
  for (const SqlValue& v : values) {
    if (v.isText) s.bind(first++, v.text);
    else s.bind(first++, v.number);
  }
}

// A key value is sent as the bytes of its sort key, to match the key column. It is text as well,
// so key has to be tested before isText. The local bind() sends the same value as plain text.
void addServerValue(store::pg::Params& p, const SqlValue& v) {
  if (v.key) p.addBytes(claveOrdenES(v.text));
  else if (v.isText) p.add(v.text);
  else p.add(v.number);
}

QString SqlFilter::onServer(store::pg::Params& p) const {
  QString out;
  out.reserve(whereOnServer.size() + 4 * int(values.size()));
  size_t next = 0;
  for (QChar c : whereOnServer) {
    if (c != kParam) {
      out += c;
      continue;
    }
    // The value is added before the size is read, so the marker gets the value's own number. With
    // two parameters already in p, the first marker becomes $3.
    addServerValue(p, values[next++]);
    out += u'$' + QString::number(p.size());
  }
  return out;
}

namespace {

using Node = Expr::Node;
using Kind = SqlFilter::Kind;

QString clippedText(const QString& s) {
  qsizetype n = s.size();
  while (n > 0 && s[n - 1] == u' ') --n;
  return s.left(n);
}

// Builds the filter recursively. An empty filter means that the part has no SQL form, and the
// callers further up decide whether the rest can still be used.
class Translator {
 public:
  explicit Translator(const SqlColumns& columns) : columns_(columns) {}

  SqlFilter node(const Node& n) {
    switch (n.op) {
      case Op::And: return both(node(*n.args[0]), node(*n.args[1]));
      case Op::Or: return either(node(*n.args[0]), node(*n.args[1]));
      case Op::Not: {
        SqlFilter c = node(*n.args[0]);
        // Only an exact condition can be turned round; a superset's complement is not one.
        if (!c.exact()) return {};
        c.where = QStringLiteral("NOT (") + c.where + u')';
        c.whereOnServer = QStringLiteral("NOT (") + c.whereOnServer + u')';
        // After a NOT the fields no longer equal those values, so the list of equalities must not
        // survive.
        c.equalFields.clear();
        c.equalValues.clear();
        return c;
      }
      case Op::Eq: case Op::Ne: case Op::Lt: case Op::Gt: case Op::Le: case Op::Ge:
        return comparison(n.op, *n.args[0], *n.args[1]);
      case Op::Name: {
        auto col = columns_(n.name);
        // Conditions on a Real column are not translated, here or in comparison().
        if (!col || col->type == FieldType::Real) return {};
        // A number is true when not zero, a text when not blank.
        if (col->type == FieldType::String) return same(QStringLiteral("rtrim(%1,' ')<>''").arg(col->sql), {});
        // The scale plays no part here: a scaled integer is zero exactly when its value is.
        return same(col->sql + QStringLiteral("<>0"), {});
      }
      case Op::Const: return constantly(n.constant.isTrue());
      // XOR, MATCH, arithmetic and the other functions end here without SQL when they stand as a
      // condition.
      default: return {};
    }
  }

 private:
  // values must follow the order of the markers, which has to be the same in both wordings.
  static SqlFilter exact(QString where, QString whereOnServer, std::vector<SqlValue> values) {
    SqlFilter f;
    f.kind = Kind::Exact;
    f.where = std::move(where);
    f.whereOnServer = std::move(whereOnServer);
    f.values = std::move(values);
    return f;
  }
  // A condition both engines write alike.
  static SqlFilter same(const QString& where, std::vector<SqlValue> values) {
    return exact(where, where, std::move(values));
  }
  // Always true or always false (the server has no numbers for truth).
  static SqlFilter constantly(bool value) {
    return exact(value ? QStringLiteral("1") : QStringLiteral("0"), value ? QStringLiteral("TRUE") : QStringLiteral("FALSE"),
                 {});
  }
  static bool isFalse(const SqlFilter& f) { return f.where == QLatin1String("0"); }

  // The parentheses keep the condition whole inside a larger one. The values of a go before those
  // of b, as their markers do in the text.
  static SqlFilter join(SqlFilter a, const SqlFilter& b, const char* op) {
    a.where = u'(' + a.where + QLatin1String(op) + b.where + u')';
    a.whereOnServer = u'(' + a.whereOnServer + QLatin1String(op) + b.whereOnServer + u')';
    a.values.insert(a.values.end(), b.values.begin(), b.values.end());
    a.kind = a.exact() && b.exact() ? Kind::Exact : Kind::Narrows;
    return a;
  }

  // AND may lose a side: A = 1 AND MATCH(...) keeps A = 1, which lets through every row wanted and
  // perhaps more, so the result is marked as narrowing.
  static SqlFilter both(SqlFilter a, SqlFilter b) {
    if (!a.hasSql()) return narrowing(std::move(b));
    if (!b.hasSql()) return narrowing(std::move(a));
    // The equalities of both sides hold for each row of an AND. They are gathered before a is
    // moved away, with fields and values in the same order.
    QStringList equal = a.equalFields + b.equalFields;
    std::vector<SqlValue> values = a.equalValues;
    values.insert(values.end(), b.equalValues.begin(), b.equalValues.end());
    SqlFilter r = join(std::move(a), b, " AND ");
    r.equalFields = equal;
    r.equalValues = std::move(values);
    return r;
  }

  // OR cannot lose a side: rows that match only the missing one would be dropped. The equalities
  // are cleared because either branch may hold without the other.
  static SqlFilter either(SqlFilter a, SqlFilter b) {
    if (!a.hasSql() || !b.hasSql()) return {};
    SqlFilter r = join(std::move(a), b, " OR ");
    r.equalFields.clear();
    r.equalValues.clear();
    return r;
  }

  static SqlFilter narrowing(SqlFilter f) {
    if (f.hasSql()) f.kind = Kind::Narrows;
    return f;
  }

  // A constant operand, folded: 'x', 12, -1.5, UPPER('x').
  static std::optional<Value> constant(const Node& n) {
    if (n.op == Op::Const) return n.constant;
    if (n.op == Op::Neg && n.args[0]->op == Op::Const && n.args[0]->constant.isNumeric()) {
      const Value& v = n.args[0]->constant;
      // The most negative 64-bit integer has no positive counterpart in that range, so it is
      // negated as a decimal.
      if (v.kind() == Value::Kind::Integer && v.toDecimal().scaledTo(0) != std::numeric_limits<qint64>::min())
        return Value::integer(-qint64(v.toDecimal().scaledTo(0)));
      return Value::decimal(-v.toDecimal());
    }
    if (n.op == Op::Upper && n.args[0]->op == Op::Const)
      return Value::text(upperEsText(n.args[0]->constant.toText()));
    return std::nullopt;
  }

  // Mirrors the operator for swapped operands and does not negate it: 5 < X becomes X > 5, while =
  // and <> stay.
  static Op flipped(Op op) {
    switch (op) {
      case Op::Lt: return Op::Gt;
      case Op::Gt: return Op::Lt;
      case Op::Le: return Op::Ge;
      case Op::Ge: return Op::Le;
      default: return op;
    }
  }

  // Handles a column, perhaps inside UPPER, against a constant on either side. Two columns, two
  // constants or a computed operand give no SQL.
  SqlFilter comparison(Op op, const Node& left, const Node& right) {
    const Node* side = &left;
    std::optional<Value> value = constant(right);
    if (!value) {
      value = constant(left);
      side = &right;
      op = flipped(op);
    }
    if (!value) return {};
    bool upper = false;
    if (side->op == Op::Upper) {
      upper = true;
      side = side->args[0].get();
    }
    if (side->op != Op::Name) return {};
    auto col = columns_(side->name);
    if (!col || col->type == FieldType::Real) return {};
    if (col->type == FieldType::String || upper) {
      // Text against a number compares both as numbers: the evaluator's.
      if (!value->isText() || col->type != FieldType::String) return {};
      return textComparison(op, *col, value->toText(), upper);
    }
    // A text constant is turned into a number here, as the evaluator does for a number against a
    // text.
    return numberComparison(op, *col, value->toDecimal());
  }

  // Text compares with case kept and trailing blanks ignored; only = and <> have an
  // SQL form (the evaluator's order of text is not the collation's).
  SqlFilter textComparison(Op op, const SqlColumn& col, const QString& text, bool upper) {
    if (op != Op::Eq && op != Op::Ne) return {};
    const QString value = clippedText(text);
    SqlFilter eq;
    if (upper) {
      // UPPER(field) = 'X': only an upper-case constant can be equal, and then the
      // case-free collation of the key decides exactly.
      if (col.memo) return {};
      if (upperEsText(value) != value) eq = constantly(false);
      else
        eq = exact(col.sql + QStringLiteral("=") + SqlFilter::kParam, col.keySql + QStringLiteral("=") + SqlFilter::kParam,
                   {SqlValue{true, 0, value, true}});
    } else if (col.memo) {
      eq = same(QStringLiteral("rtrim(%1,' ')=").arg(col.sql) + SqlFilter::kParam, {SqlValue{true, 0, value}});
    } else {
      // The key's collation finds the candidates through the index; the binary test keeps case apart.
      // The server's planner would take that test for a second narrowing as strong as the
      // first and sort every candidate instead of reading the index in order; written as a
      // coalesce (never null here: the column is not) it counts as keeping half the rows.
      const QString binary = QStringLiteral(" AND rtrim(%1,' ')=").arg(col.sql) + SqlFilter::kParam + u')';
      const QString binaryOnServer =
          QStringLiteral(" AND coalesce(rtrim(%1,' ')=").arg(col.sql) + SqlFilter::kParam + QStringLiteral(",false))");
      // The value is listed twice because each marker takes one: first for the collation test,
      // then for the binary one.
      eq = exact(u'(' + col.sql + QStringLiteral("=") + SqlFilter::kParam + binary,
                 u'(' + col.keySql + QStringLiteral("=") + SqlFilter::kParam + binaryOnServer,
                 {SqlValue{true, 0, value, true}, SqlValue{true, 0, value}});
    }
    // Negating the finished equality keeps its markers and values as they are.
    if (op == Op::Ne) {
      eq.where = QStringLiteral("NOT (") + eq.where + u')';
      eq.whereOnServer = QStringLiteral("NOT (") + eq.whereOnServer + u')';
    } else if (!col.memo && !isFalse(eq)) {
      // Only a real equality is recorded. A condition that is constantly false has no values, so
      // front() must not be reached for it.
      eq.equalFields = QStringList{col.field};
      eq.equalValues = {eq.values.front()};
    }
    return eq;
  }

  // A number column holds the value times 10^scale as an integer: the constant is
  // scaled the same way and rounded towards the side that keeps the comparison exact.
  SqlFilter numberComparison(Op op, const SqlColumn& col, const Decimal& c) {
    // The constant equals m / 10^s. lo and hi become the nearest stored integers at or below it
    // and at or above it, and are equal when the column can hold it exactly.
    const __int128 m = c.mantissa();
    const int s = c.scale();
    __int128 lo, hi;
    constexpr __int128 kMax = std::numeric_limits<qint64>::max();
    if (col.scale >= s) {
      // 12.5 on a column of scale 2 is 125 * 10 = 1250. These limits keep the product within 128
      // bits.
      if (col.scale - s > 18 || m > kMax || m < -kMax) return {};
      lo = hi = m * pow10i128(col.scale - s);
    } else {
      // The constant has more decimals than the column. 12.345 at scale 2 gives q = 1234 and r =
      // 5, so lo is 1234 and hi 1235. Division cuts towards zero, so for -12.345 the negative r
      // lowers lo to -1235 and hi stays -1234.
      const __int128 d = pow10i128(s - col.scale), q = m / d, r = m % d;
      lo = q - (r < 0 ? 1 : 0);
      hi = q + (r > 0 ? 1 : 0);
    }
    if (lo < -kMax || hi > kMax) return {};
    auto cmp = [&](const char* sqlOp, __int128 v) {
      return same(col.sql + QLatin1String(sqlOp) + SqlFilter::kParam, {SqlValue{false, (long long)v, {}}});
    };
    switch (op) {
      case Op::Eq: {
        // The constant lies between two values the column can hold, so no stored number equals it;
        // for the same reason <> is constantly true below.
        if (lo != hi) return constantly(false);
        SqlFilter f = cmp("=", lo);
        f.equalFields = QStringList{col.field};
        f.equalValues = f.values;
        return f;
      }
      case Op::Ne: return lo == hi ? cmp("<>", lo) : constantly(true);
      // With 12.345 at scale 2, X < 12.345 becomes < 1235 and X <= 12.345 becomes <= 1234.
      // Swapping lo and hi would lose or add the row that holds 12.34.
      case Op::Lt: return cmp("<", hi);
      case Op::Le: return cmp("<=", lo);
      case Op::Gt: return cmp(">", lo);
      case Op::Ge: return cmp(">=", hi);
      default: return {};
    }
  }

  const SqlColumns& columns_;
};

}  // namespace

// An expression without a root gives a filter without SQL.
SqlFilter translateFilter(const Expr& expr, const SqlColumns& columns) {
  if (!expr.root()) return {};
  return Translator(columns).node(*expr.root());
}

// Tells whether each name is a column of the given set; an expression without names passes. A yes
// does not promise an SQL form, since a Real column or a MATCH still has none.
bool usesOnlyColumns(const Expr& expr, const SqlColumns& columns) {
  for (const QString& n : expr.names())
    if (!columns(n)) return false;
  return true;
}

}  // namespace talomir
