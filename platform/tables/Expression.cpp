// The evaluator of compiled expressions.
#include "platform/tables/Expression.h"

#include <limits>

#include "platform/runtime/Collation.h"
#include "platform/tables/ExpressionTree.h"
#include "platform/tables/TextMatch.h"

namespace talomir {

namespace {

using Node = Expr::Node;

// A count or position argument: rounded, and held to the 64-bit range rather
// than wrapped into another number.
qint64 whole(const Value& v) {
  const Decimal d = v.toDecimal();
  // An overflowed decimal is taken as the top of the range before the comparisons below get to see
  // it.
  if (d.isOverflow()) return std::numeric_limits<qint64>::max();
  const Decimal lo(std::numeric_limits<qint64>::min()), hi(std::numeric_limits<qint64>::max());
  if (d < lo) return std::numeric_limits<qint64>::min();
  if (d > hi) return std::numeric_limits<qint64>::max();
  return qint64(d.scaledTo(0));
}

// Walks the tree recursively, one instance per evaluation because the error code is kept in it.
// eval() answers false on failure and leaves the code in error; out holds a result only when it
// answers true.
struct Evaluator {
  const NameResolver& names;
  int error = 0;

  bool fail(int code) {
    // The first failure is kept, so a later one cannot hide the cause.
    if (!error) error = code;
    return false;
  }

  static Value boolean(bool b) { return Value::integer(b ? 1 : 0); }

  // Two texts compare as text; with a number on either side both compare as decimals. Text that is
  // not a number counts as 0, so 'abc' = 0 is true.
  static int compare(const Value& a, const Value& b) {
    if (a.isText() && b.isText()) return compareExact(a.toText(), b.toText());
    auto c = a.toDecimal() <=> b.toDecimal();
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }

  // Two integers are worked in 64 bits and stay an integer. Division skips that path, so 7 / 2 is
  // never done as an integer division.
  static Value arithmetic(Op op, const Value& a, const Value& b) {
    if (a.kind() == Value::Kind::Integer && b.kind() == Value::Kind::Integer && op != Op::Div) {
      qint64 x = a.toDecimal().scaledTo(0), y = b.toDecimal().scaledTo(0), r = 0;
      bool overflow = op == Op::Add   ? __builtin_add_overflow(x, y, &r)
                      : op == Op::Sub ? __builtin_sub_overflow(x, y, &r)
                                      : __builtin_mul_overflow(x, y, &r);
      // After an overflow r holds a wrapped number, so it is dropped and the operation is done
      // again in decimals below.
      if (!overflow) return Value::integer(r);
    }
    Decimal x = a.toDecimal(), y = b.toDecimal();
    switch (op) {
      case Op::Add: return Value::decimal(x + y);
      case Op::Sub: return Value::decimal(x - y);
      case Op::Mul: return Value::decimal(x * y);
      default: return Value::decimal(x / y);
    }
  }

  bool eval(const Node& n, Value& out) {
    switch (n.op) {
      case Op::Const: out = n.constant; return true;
      case Op::Name: {
        auto v = names.value(n.name);
        if (!v) return fail(kExprUnknownName);
        out = std::move(*v);
        return true;
      }
      case Op::Neg: {
        Value v;
        if (!eval(*n.args[0], v)) return false;
        // An integer is negated as 0 - v, so the most negative 64-bit value overflows into the
        // decimal path of arithmetic() instead of wrapping.
        out = v.kind() == Value::Kind::Integer ? arithmetic(Op::Sub, Value::integer(0), v)
                                               : Value::decimal(-v.toDecimal());
        return true;
      }
      case Op::Not: {
        Value v;
        if (!eval(*n.args[0], v)) return false;
        out = boolean(!v.isTrue());
        return true;
      }
      case Op::And:
      case Op::Or: {
        Value a;
        if (!eval(*n.args[0], a)) return false;
        bool l = a.isTrue();
        // When the left side decides, the right side is not evaluated, so an unknown name there
        // raises no error. The result is then l itself: false for AND, true for OR. Otherwise the
        // right side alone gives the answer.
        if (n.op == Op::And ? !l : l) {
          out = boolean(l);
          return true;
        }
        Value b;
        if (!eval(*n.args[1], b)) return false;
        out = boolean(b.isTrue());
        return true;
      }
      default: break;
    }

    // Operators and functions that evaluate every argument first.
    Value a[4];
    // Four is the most arguments a function takes (INSTRING). An optional argument that was not
    // written leaves its slot at integer 0, so the cases below look at args.size() before they use
    // one.
    for (size_t i = 0; i < n.args.size() && i < 4; ++i)
      if (!eval(*n.args[i], a[i])) return false;
    switch (n.op) {
      case Op::Add: case Op::Sub: case Op::Mul: case Op::Div:
        out = arithmetic(n.op, a[0], a[1]);
        return true;
      case Op::Concat: out = Value::text(a[0].toText() + a[1].toText()); return true;
      case Op::Eq: out = boolean(compare(a[0], a[1]) == 0); return true;
      case Op::Ne: out = boolean(compare(a[0], a[1]) != 0); return true;
      case Op::Lt: out = boolean(compare(a[0], a[1]) < 0); return true;
      case Op::Gt: out = boolean(compare(a[0], a[1]) > 0); return true;
      case Op::Le: out = boolean(compare(a[0], a[1]) <= 0); return true;
      case Op::Ge: out = boolean(compare(a[0], a[1]) >= 0); return true;
      case Op::Xor: out = boolean(a[0].isTrue() != a[1].isTrue()); return true;
      case Op::Upper: out = Value::text(upperEsText(a[0].toText())); return true;
      case Op::Lower: out = Value::text(a[0].toText().toLower()); return true;
      case Op::Clip: out = Value::text(clipped(a[0].toText()).toString()); return true;
      // Removes leading blanks and takes no length. Only the space character counts as a blank
      // here.
      case Op::Left: {
        QString s = a[0].toText();
        qsizetype i = 0;
        while (i < s.size() && s[i] == u' ') ++i;
        out = Value::text(s.mid(i));
        return true;
      }
      // A number is measured by its text form: LEN(12.5) is 4.
      case Op::Len: out = Value::integer(a[0].toText().size()); return true;
      case Op::SubStr: {
        // SUB(text, start, length): 1-based; a negative start counts from the end.
        QString s = a[0].toText();
        qint64 start = whole(a[1]), len = whole(a[2]);
        // For 'abc' a start of -1 becomes 3 - 1 + 1 = 3, the last character. A start of -10
        // becomes -6, which the next line raises to 1, as it does a start of 0.
        if (start < 0) start = s.size() + start + 1;
        if (start < 1) start = 1;
        if (len <= 0 || start > s.size()) {
          out = Value::text(QString());
          return true;
        }
        // A length that runs past the end gives what is left of the text.
        out = Value::text(s.mid(start - 1, len));
        return true;
      }
      case Op::InString: {
        // INSTRING(search, text [, step [, start]]): the step number of the first
        // occurrence, 0 when none.
        QString what = a[0].toText(), s = a[1].toText();
        qint64 step = n.args.size() > 2 ? whole(a[2]) : 1;
        qint64 start = n.args.size() > 3 ? whole(a[3]) : 1;
        // A step or start below 1 is raised to 1.
        out = Value::integer(inString(what, s, std::max<qint64>(step, 1), std::max<qint64>(start, 1)));
        return true;
      }
      case Op::Match: {
        // MATCH(text, pattern [, mode]): wildcard match; mode bit 16 ignores case.
        QString s = a[0].toText();
        // The parser has already read the mode and folded a constant pattern, so only the row's
        // text varies here.
        if (n.matchPrepared) {
          out = boolean(wildcardMatchFolded(s, n.matchPattern, n.matchNoCase));
          return true;
        }
        // Only bit 16 of the mode is looked at: 17 is 16 + 1 and so ignores case, while 1 keeps
        // it.
        qint64 mode = n.args.size() > 2 ? qint64(a[2].toDecimal().scaledTo(0)) : 0;
        out = boolean(wildcardMatch(s, a[1].toText(), (mode & 16) != 0));
        return true;
      }
      default: return fail(kExprSyntaxError);
    }
  }
};

}  // namespace

Expr::~Expr() = default;

EvalResult Expr::evaluate(const NameResolver& names) const {
  EvalResult r;
  Evaluator ev{names};
  Value v;
  if (root_ && ev.eval(*root_, v)) {
    r.value = std::move(v);
  } else {
    // Without a root eval() never ran and set no code, so the syntax error stands in for it.
    r.errorCode = ev.error ? ev.error : kExprSyntaxError;
    r.errorText = expressionErrorText(r.errorCode);
  }
  return r;
}

// Drops the error code, so a caller that must tell a false condition from a failed one needs
// evaluate().
bool Expr::test(const NameResolver& names) const {
  Evaluator ev{names};
  Value v;
  return root_ && ev.eval(*root_, v) && v.isTrue();
}

}  // namespace talomir
