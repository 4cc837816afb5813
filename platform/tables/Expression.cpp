#include "platform/tables/Expression.h"

#include <QHash>
#include <array>
#include <limits>
#include <vector>

#include "platform/runtime/Collation.h"
#include "platform/tables/ExpressionTree.h"

namespace talomir {

QString expressionErrorText(int code) {
  switch (code) {
    case kExprSyntaxError: return QStringLiteral("La expresión no es sintácticamente correcta");
    case kExprUnknownName: return QStringLiteral("No se encontró la variable");
    default: return {};
  }
}

// ---------------------------------------------------------------- Value

Value Value::integer(qint64 v) {
  Value r;
  r.kind_ = Kind::Integer;
  r.int_ = v;
  return r;
}

Value Value::decimal(const Decimal& d) {
  Value r;
  r.kind_ = Kind::Decimal;
  r.dec_ = d;
  return r;
}

Value Value::text(QString s) {
  Value r;
  r.kind_ = Kind::Text;
  r.text_ = std::move(s);
  return r;
}

QString Value::toText() const {
  switch (kind_) {
    case Kind::Integer: return QString::number(int_);
    case Kind::Decimal: return dec_.toString();
    case Kind::Text: return text_;
  }
  return {};
}

Decimal Value::toDecimal() const {
  switch (kind_) {
    case Kind::Integer: return Decimal(static_cast<long long>(int_));
    case Kind::Decimal: return dec_;
    case Kind::Text: return Decimal::parse(text_).value_or(Decimal());
  }
  return {};
}

bool Value::isTrue() const {
  switch (kind_) {
    case Kind::Integer: return int_ != 0;
    case Kind::Decimal: return !dec_.isZero();
    case Kind::Text:
      for (QChar c : text_)
        if (c != u' ') return true;
      return false;
  }
  return false;
}

bool Value::operator==(const Value& o) const {
  if (kind_ != o.kind_) return false;
  switch (kind_) {
    case Kind::Integer: return int_ == o.int_;
    case Kind::Decimal: return dec_ == o.dec_;
    case Kind::Text: return text_ == o.text_;
  }
  return false;
}

// ---------------------------------------------------------------- text helpers

namespace {

QStringView clipped(QStringView s) {
  qsizetype n = s.size();
  while (n > 0 && s[n - 1] == u' ') --n;
  return s.left(n);
}

// Comparisons in expressions keep case apart (a check for "O" refuses "o"), unlike
// the case-free order of keys (compareText of the collation): the listed letters
// in their listed order, other characters below 'A' (digits, blanks, signs) before
// them and the rest after, by code.
constexpr char16_t kCollation[] =
    u"AÄÅÆÁÀaàáâäåæBbCÇcçDdEÉeèéêëFfGgHhIÍiìíîïJjKkLlMmNnÑñOÖÓoòóôöPpQqRrSsTtUÜÚuùúûüVvWwXxYyZz";

const std::array<quint32, 0x10000>& collationRanks() {
  static const auto table = [] {
    auto t = std::make_unique<std::array<quint32, 0x10000>>();
    for (quint32 c = 0; c < 0x10000; ++c) (*t)[c] = c < u'A' ? c : 0x10000 + c;
    for (quint32 i = 0; kCollation[i]; ++i) (*t)[kCollation[i]] = 0x100 + i;
    return t;
  }();
  return *table;
}

int compareExact(QStringView a, QStringView b) {
  a = clipped(a);
  b = clipped(b);
  const auto& rank = collationRanks();
  const qsizetype n = std::min(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i) {
    quint32 ra = rank[a[i].unicode()], rb = rank[b[i].unicode()];
    if (ra != rb) return ra < rb ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

QChar foldSpanishUpperChar(QChar c) {
  const char16_t u = c.unicode();
  if (u < 0x80) return (u >= u'a' && u <= u'z') ? QChar(char16_t(u - 32)) : c;
  switch (u) {
    case u'á': case u'à': case u'â': case u'ä': case u'ã': case u'å':
    case u'Á': case u'À': case u'Â': case u'Ä': case u'Ã': case u'Å': return QChar(u'A');
    case u'é': case u'è': case u'ê': case u'ë':
    case u'É': case u'È': case u'Ê': case u'Ë': return QChar(u'E');
    case u'í': case u'ì': case u'î': case u'ï':
    case u'Í': case u'Ì': case u'Î': case u'Ï': return QChar(u'I');
    case u'ó': case u'ò': case u'ô': case u'ö': case u'õ':
    case u'Ó': case u'Ò': case u'Ô': case u'Ö': case u'Õ': return QChar(u'O');
    case u'ú': case u'ù': case u'û': case u'ü':
    case u'Ú': case u'Ù': case u'Û': case u'Ü': return QChar(u'U');
    default: return c.toUpper();
  }
}

QString foldSpanishUpper(QStringView s) {
  QString r(s.size(), Qt::Uninitialized);
  for (qsizetype i = 0; i < s.size(); ++i) r[i] = foldSpanishUpperChar(s[i]);
  return r;
}

// Character by character, so positions (SUB, INSTRING) stay where they were.
QString upperEsText(QStringView s) { return upperEs(s); }

namespace {

// Knuth-Morris-Pratt: for each prefix of `what`, the length of its longest
// proper prefix that is also its suffix.
std::vector<qsizetype> borders(QStringView what) {
  std::vector<qsizetype> border(size_t(what.size()), 0);
  for (qsizetype i = 1, k = 0; i < what.size(); ++i) {
    while (k > 0 && what[i] != what[k]) k = border[size_t(k - 1)];
    if (what[i] == what[k]) ++k;
    border[size_t(i)] = k;
  }
  return border;
}

// One run of a wildcard pattern between stars ('?' any character), found in a
// text in one pass. A run without marks is found by Knuth-Morris-Pratt, in
// linear time. One with marks by bit-parallel matching: bit j of the state says
// the run's first j+1 characters end at the current character, and each step
// costs about length/64 words whatever the text and pattern hold. Characters
// frequent in the run keep a full mask (at most 64 of them); the others list
// their few positions.
class WildcardRun {
 public:
  explicit WildcardRun(QStringView run) : run_(run), words_((run.size() + 63) / 64), any_(words_, 0) {
    if (!run.contains(u'?')) {
      border_ = borders(run);
      return;
    }
    QHash<char16_t, qsizetype> count;
    for (qsizetype j = 0; j < run.size(); ++j) {
      if (run[j] == u'?') any_[j / 64] |= quint64(1) << (j % 64);
      else ++count[run[j].unicode()];
    }
    for (auto it = count.cbegin(); it != count.cend(); ++it) {
      if (it.value() < words_) continue;
      dense_.insert(it.key(), masks_.size() / words_);
      masks_.insert(masks_.end(), any_.begin(), any_.end());
    }
    for (qsizetype j = 0; j < run.size(); ++j) {
      if (run[j] == u'?') continue;
      auto d = dense_.constFind(run[j].unicode());
      if (d != dense_.cend()) masks_[*d * words_ + j / 64] |= quint64(1) << (j % 64);
      else sparse_[run[j].unicode()].push_back(j);
    }
  }

  // Where the run first occurs within text[from, to) (characters given by `at`), or -1.
  template <class At>
  qsizetype find(const At& at, qsizetype from, qsizetype to) const {
    const qsizetype k = run_.size();
    if (!border_.empty()) {
      for (qsizetype i = from, matched = 0; i < to; ++i) {
        const QChar c = at(i);
        while (matched > 0 && c != run_[matched]) matched = border_[size_t(matched - 1)];
        if (c == run_[matched] && ++matched == k) return i - k + 1;
      }
      return -1;
    }
    std::vector<quint64> state(words_, 0), shifted(words_);
    const quint64 lastBit = quint64(1) << ((k - 1) % 64);
    for (qsizetype i = from; i < to; ++i) {
      quint64 carry = 1;  // a new start at every character
      for (qsizetype w = 0; w < words_; ++w) {
        shifted[w] = (state[w] << 1) | carry;
        carry = state[w] >> 63;
      }
      const char16_t c = at(i).unicode();
      if (auto d = dense_.constFind(c); d != dense_.cend()) {
        const quint64* mask = &masks_[*d * words_];
        for (qsizetype w = 0; w < words_; ++w) state[w] = shifted[w] & mask[w];
      } else {
        for (qsizetype w = 0; w < words_; ++w) state[w] = shifted[w] & any_[w];
        if (auto sp = sparse_.constFind(c); sp != sparse_.cend())
          for (qsizetype j : *sp) state[j / 64] |= shifted[j / 64] & (quint64(1) << (j % 64));
      }
      if (state[words_ - 1] & lastBit) return i - k + 1;
    }
    return -1;
  }

 private:
  QStringView run_;
  qsizetype words_;
  std::vector<quint64> any_;    // the '?' positions
  std::vector<quint64> masks_;  // per frequent character: its positions and the '?' ones
  QHash<char16_t, qsizetype> dense_;
  QHash<char16_t, std::vector<qsizetype>> sparse_;
  std::vector<qsizetype> border_;  // a run without marks
};

// `pattern` is already folded when ignoreCase is set. The runs between stars
// are placed greedily: the first at the start, the last at the end, each one
// between at its first place after the one before (the earliest place never
// hurts the runs after it).
bool wildcardMatchFolded(QStringView text, QStringView pattern, bool ignoreCase) {
  text = clipped(text);
  pattern = clipped(pattern);
  auto at = [&](qsizetype i) { return ignoreCase ? foldSpanishUpperChar(text[i]) : text[i]; };
  auto fitsAt = [&](QStringView run, qsizetype pos) {
    for (qsizetype j = 0; j < run.size(); ++j)
      if (run[j] != u'?' && run[j] != at(pos + j)) return false;
    return true;
  };
  const qsizetype firstStar = pattern.indexOf(u'*');
  if (firstStar < 0) return text.size() == pattern.size() && fitsAt(pattern, 0);
  const qsizetype lastStar = pattern.lastIndexOf(u'*');
  const QStringView head = pattern.left(firstStar), tail = pattern.mid(lastStar + 1);
  if (head.size() + tail.size() > text.size()) return false;
  if (!fitsAt(head, 0) || !fitsAt(tail, text.size() - tail.size())) return false;
  qsizetype from = head.size();
  const qsizetype to = text.size() - tail.size();
  for (QStringView run : pattern.mid(firstStar + 1, lastStar - firstStar).split(u'*', Qt::SkipEmptyParts)) {
    if (run.size() > to - from) return false;
    const qsizetype found = WildcardRun(run).find(at, from, to);
    if (found < 0) return false;
    from = found + run.size();
  }
  return true;
}

}  // namespace

bool wildcardMatch(QStringView text, QStringView pattern, bool ignoreCase) {
  if (!ignoreCase) return wildcardMatchFolded(text, pattern, false);
  return wildcardMatchFolded(text, foldSpanishUpper(pattern), true);
}

// ---------------------------------------------------------------- tree

namespace {

using Node = Expr::Node;

// A count or position argument: rounded, and held to the 64-bit range rather
// than wrapped into another number.
qint64 whole(const Value& v) {
  const Decimal d = v.toDecimal();
  if (d.isOverflow()) return std::numeric_limits<qint64>::max();
  const Decimal lo(std::numeric_limits<qint64>::min()), hi(std::numeric_limits<qint64>::max());
  if (d < lo) return std::numeric_limits<qint64>::min();
  if (d > hi) return std::numeric_limits<qint64>::max();
  return qint64(d.scaledTo(0));
}

// 1-based position `pos` of the first occurrence of `what` in `s` at or after
// `start` with (pos - start) a multiple of `step`, given as (pos - 1) / step + 1;
// 0 when none. One pass over the text (Knuth-Morris-Pratt), whatever the step.
qint64 inString(QStringView what, QStringView s, qint64 step, qint64 start) {
  const qsizetype m = what.size();
  if (m == 0 || start > s.size()) return 0;
  const std::vector<qsizetype> border = borders(what);
  for (qsizetype i = start - 1, k = 0; i < s.size(); ++i) {
    while (k > 0 && s[i] != what[k]) k = border[size_t(k - 1)];
    if (s[i] == what[k]) ++k;
    if (k == m) {
      const qint64 pos = i - m + 2;  // 1-based
      if ((pos - start) % step == 0) return (pos - 1) / step + 1;
      k = border[size_t(k - 1)];
    }
  }
  return 0;
}

struct Evaluator {
  const NameResolver& names;
  int error = 0;

  bool fail(int code) {
    if (!error) error = code;
    return false;
  }

  static Value boolean(bool b) { return Value::integer(b ? 1 : 0); }

  static int compare(const Value& a, const Value& b) {
    if (a.isText() && b.isText()) return compareExact(a.toText(), b.toText());
    auto c = a.toDecimal() <=> b.toDecimal();
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }

  static Value arithmetic(Op op, const Value& a, const Value& b) {
    if (a.kind() == Value::Kind::Integer && b.kind() == Value::Kind::Integer && op != Op::Div) {
      qint64 x = a.toDecimal().scaledTo(0), y = b.toDecimal().scaledTo(0), r = 0;
      bool overflow = op == Op::Add   ? __builtin_add_overflow(x, y, &r)
                      : op == Op::Sub ? __builtin_sub_overflow(x, y, &r)
                                      : __builtin_mul_overflow(x, y, &r);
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
      case Op::Left: {
        QString s = a[0].toText();
        qsizetype i = 0;
        while (i < s.size() && s[i] == u' ') ++i;
        out = Value::text(s.mid(i));
        return true;
      }
      case Op::Len: out = Value::integer(a[0].toText().size()); return true;
      case Op::SubStr: {
        // SUB(text, start, length): 1-based; a negative start counts from the end.
        QString s = a[0].toText();
        qint64 start = whole(a[1]), len = whole(a[2]);
        if (start < 0) start = s.size() + start + 1;
        if (start < 1) start = 1;
        if (len <= 0 || start > s.size()) {
          out = Value::text(QString());
          return true;
        }
        out = Value::text(s.mid(start - 1, len));
        return true;
      }
      case Op::InString: {
        // INSTRING(search, text [, step [, start]]): the step number of the first
        // occurrence, 0 when none.
        QString what = a[0].toText(), s = a[1].toText();
        qint64 step = n.args.size() > 2 ? whole(a[2]) : 1;
        qint64 start = n.args.size() > 3 ? whole(a[3]) : 1;
        out = Value::integer(inString(what, s, std::max<qint64>(step, 1), std::max<qint64>(start, 1)));
        return true;
      }
      case Op::Match: {
        // MATCH(text, pattern [, mode]): wildcard match; mode bit 16 ignores case.
        QString s = a[0].toText();
        if (n.matchPrepared) {
          out = boolean(wildcardMatchFolded(s, n.matchPattern, n.matchNoCase));
          return true;
        }
        qint64 mode = n.args.size() > 2 ? qint64(a[2].toDecimal().scaledTo(0)) : 0;
        out = boolean(wildcardMatch(s, a[1].toText(), (mode & 16) != 0));
        return true;
      }
      default: return fail(kExprSyntaxError);
    }
  }
};

// ---------------------------------------------------------------- parser

enum class Tok : std::uint8_t { End, Number, String, Name, LParen, RParen, Comma, Symbol, Bad };

struct Token {
  Tok kind = Tok::End;
  QString text;  // symbol, name, the string's content or the number's digits
};

class Lexer {
 public:
  explicit Lexer(QStringView s) : s_(s) {}

  Token next() {
    while (pos_ < s_.size() && s_[pos_].isSpace()) ++pos_;
    if (pos_ >= s_.size()) return {Tok::End, {}};
    const QChar c = s_[pos_];
    if (c.isDigit() || (c == u'.' && pos_ + 1 < s_.size() && s_[pos_ + 1].isDigit())) {
      qsizetype b = pos_;
      bool dot = false;
      while (pos_ < s_.size() && (s_[pos_].isDigit() || (s_[pos_] == u'.' && !dot))) {
        if (s_[pos_] == u'.') dot = true;
        ++pos_;
      }
      if (pos_ < s_.size() && (s_[pos_].isLetter() || s_[pos_] == u'_')) return {Tok::Bad, {}};
      return {Tok::Number, s_.mid(b, pos_ - b).toString()};
    }
    if (c == u'\'') {
      QString text;
      ++pos_;
      while (pos_ < s_.size()) {
        if (s_[pos_] == u'\'') {
          if (pos_ + 1 < s_.size() && s_[pos_ + 1] == u'\'') {
            text += u'\'';
            pos_ += 2;
            continue;
          }
          ++pos_;
          return {Tok::String, text};
        }
        text += s_[pos_++];
      }
      return {Tok::Bad, {}};  // unterminated
    }
    if (c.isLetter() || c == u'_') {
      qsizetype b = pos_;
      while (pos_ < s_.size() &&
             (s_[pos_].isLetterOrNumber() || s_[pos_] == u'_' || s_[pos_] == u':'))
        ++pos_;
      return {Tok::Name, s_.mid(b, pos_ - b).toString()};
    }
    ++pos_;
    switch (c.unicode()) {
      case u'(': return {Tok::LParen, {}};
      case u')': return {Tok::RParen, {}};
      case u',': return {Tok::Comma, {}};
      case u'+': case u'-': case u'*': case u'/': case u'&':
        return {Tok::Symbol, QString(c)};
      case u'=':
        if (peek(u'<') || peek(u'>')) return {Tok::Symbol, QString(c) + s_[pos_++]};
        return {Tok::Symbol, QStringLiteral("=")};
      case u'<':
        if (peek(u'=') || peek(u'>')) return {Tok::Symbol, QString(c) + s_[pos_++]};
        return {Tok::Symbol, QStringLiteral("<")};
      case u'>':
        if (peek(u'=')) return {Tok::Symbol, QString(c) + s_[pos_++]};
        return {Tok::Symbol, QStringLiteral(">")};
      case u'~':
        if (peek(u'=')) return {Tok::Symbol, QString(c) + s_[pos_++]};
        return {Tok::Symbol, QStringLiteral("~")};
      default: return {Tok::Bad, {}};
    }
  }

 private:
  bool peek(char16_t ch) const { return pos_ < s_.size() && s_[pos_] == ch; }
  QStringView s_;
  qsizetype pos_ = 0;
};

bool isKeyword(const Token& t, QLatin1StringView word) {
  return t.kind == Tok::Name && t.text.compare(word, Qt::CaseInsensitive) == 0;
}

struct FunctionInfo {
  QLatin1StringView name;
  Op op;
  int minArgs, maxArgs;
};

constexpr FunctionInfo kFunctions[] = {
    {QLatin1StringView("UPPER"), Op::Upper, 1, 1},
    {QLatin1StringView("LOWER"), Op::Lower, 1, 1},
    {QLatin1StringView("CLIP"), Op::Clip, 1, 1},
    {QLatin1StringView("LEFT"), Op::Left, 1, 1},
    {QLatin1StringView("LEN"), Op::Len, 1, 1},
    {QLatin1StringView("SUB"), Op::SubStr, 3, 3},
    {QLatin1StringView("INSTRING"), Op::InString, 2, 4},
    {QLatin1StringView("MATCH"), Op::Match, 2, 3},
};

struct ExprCompiler {
  Lexer lex;
  Token tok;
  const NameResolver* resolver;
  QStringList names;
  int error = 0;

  ExprCompiler(QStringView text, const NameResolver* r) : lex(text), resolver(r) { advance(); }

  void advance() {
    tok = lex.next();
    if (tok.kind == Tok::Bad) setError(kExprSyntaxError);
  }
  std::unique_ptr<Node> setError(int code) {
    if (!error) error = code;
    return nullptr;
  }
  bool isSymbol(const char* s) const { return tok.kind == Tok::Symbol && tok.text == QLatin1StringView(s); }

  // Evaluating and freeing the tree recurse over its height, and parsing over the
  // nesting: both are bounded so that no text can exhaust the stack.
  static constexpr int kMaxHeight = 1000;
  static constexpr int kMaxNesting = 200;
  int nesting = 0;
  struct Nested {
    ExprCompiler& c;
    explicit Nested(ExprCompiler& c) : c(c) { ++c.nesting; }
    ~Nested() { --c.nesting; }
    bool tooDeep() const {
      if (c.nesting <= kMaxNesting) return false;
      c.setError(kExprSyntaxError);
      return true;
    }
  };

  std::unique_ptr<Node> checkHeight(std::unique_ptr<Node> n) {
    for (const auto& a : n->args) n->height = std::max(n->height, a->height + 1);
    if (n->height > kMaxHeight) return setError(kExprSyntaxError);
    return n;
  }

  std::unique_ptr<Node> make(Op op, std::unique_ptr<Node> a, std::unique_ptr<Node> b = {}) {
    auto n = std::make_unique<Node>();
    n->op = op;
    n->args.push_back(std::move(a));
    if (b) n->args.push_back(std::move(b));
    return checkHeight(std::move(n));
  }

  std::unique_ptr<Node> parseOr() {
    auto left = parseAnd();
    while (left && (isKeyword(tok, QLatin1StringView("OR")) || isKeyword(tok, QLatin1StringView("XOR")))) {
      Op op = isKeyword(tok, QLatin1StringView("OR")) ? Op::Or : Op::Xor;
      advance();
      auto right = parseAnd();
      if (!right) return nullptr;
      left = make(op, std::move(left), std::move(right));
    }
    return left;
  }

  std::unique_ptr<Node> parseAnd() {
    auto left = parseNot();
    while (left && isKeyword(tok, QLatin1StringView("AND"))) {
      advance();
      auto right = parseNot();
      if (!right) return nullptr;
      left = make(Op::And, std::move(left), std::move(right));
    }
    return left;
  }

  std::unique_ptr<Node> parseNot() {
    if (isKeyword(tok, QLatin1StringView("NOT")) || isSymbol("~")) {
      Nested nested(*this);
      if (nested.tooDeep()) return nullptr;
      advance();
      auto operand = parseNot();
      return operand ? make(Op::Not, std::move(operand)) : nullptr;
    }
    return parseCompare();
  }

  std::unique_ptr<Node> parseCompare() {
    auto left = parseConcat();
    while (left && tok.kind == Tok::Symbol) {
      Op op;
      const QString& s = tok.text;
      if (s == u"=") op = Op::Eq;
      else if (s == u"<>" || s == u"~=") op = Op::Ne;
      else if (s == u"<") op = Op::Lt;
      else if (s == u">") op = Op::Gt;
      else if (s == u"<=" || s == u"=<") op = Op::Le;
      else if (s == u">=" || s == u"=>") op = Op::Ge;
      else break;
      advance();
      auto right = parseConcat();
      if (!right) return nullptr;
      left = make(op, std::move(left), std::move(right));
    }
    return left;
  }

  std::unique_ptr<Node> parseConcat() {
    auto left = parseAdd();
    while (left && isSymbol("&")) {
      advance();
      auto right = parseAdd();
      if (!right) return nullptr;
      left = make(Op::Concat, std::move(left), std::move(right));
    }
    return left;
  }

  std::unique_ptr<Node> parseAdd() {
    auto left = parseMul();
    while (left && (isSymbol("+") || isSymbol("-"))) {
      Op op = isSymbol("+") ? Op::Add : Op::Sub;
      advance();
      auto right = parseMul();
      if (!right) return nullptr;
      left = make(op, std::move(left), std::move(right));
    }
    return left;
  }

  std::unique_ptr<Node> parseMul() {
    auto left = parseUnary();
    while (left && (isSymbol("*") || isSymbol("/"))) {
      Op op = isSymbol("*") ? Op::Mul : Op::Div;
      advance();
      auto right = parseUnary();
      if (!right) return nullptr;
      left = make(op, std::move(left), std::move(right));
    }
    return left;
  }

  std::unique_ptr<Node> parseUnary() {
    if (isSymbol("-") || isSymbol("+")) {
      Nested nested(*this);
      if (nested.tooDeep()) return nullptr;
      bool neg = isSymbol("-");
      advance();
      auto operand = parseUnary();
      if (!operand) return nullptr;
      return neg ? make(Op::Neg, std::move(operand)) : std::move(operand);
    }
    return parsePrimary();
  }

  std::unique_ptr<Node> constant(Value v) {
    auto n = std::make_unique<Node>();
    n->op = Op::Const;
    n->constant = std::move(v);
    return n;
  }

  std::unique_ptr<Node> parsePrimary() {
    if (error) return nullptr;
    switch (tok.kind) {
      case Tok::Number: {
        QString digits = tok.text;
        advance();
        bool ok = false;
        qint64 v = digits.contains(u'.') ? 0 : digits.toLongLong(&ok);
        if (ok) return constant(Value::integer(v));
        auto d = Decimal::parse(digits);
        if (!d) return setError(kExprSyntaxError);
        return constant(Value::decimal(*d));
      }
      case Tok::String: {
        QString s = tok.text;
        advance();
        return constant(Value::text(s));
      }
      case Tok::LParen: {
        Nested nested(*this);
        if (nested.tooDeep()) return nullptr;
        advance();
        auto inner = parseOr();
        if (!inner) return nullptr;
        if (tok.kind != Tok::RParen) return setError(kExprSyntaxError);
        advance();
        return inner;
      }
      case Tok::Name: {
        for (const char* kw : {"AND", "OR", "XOR", "NOT"})
          if (isKeyword(tok, QLatin1StringView(kw))) return setError(kExprSyntaxError);
        QString name = tok.text;
        advance();
        if (tok.kind == Tok::LParen) return parseCall(name);
        if (resolver && !resolver->knows(name)) return setError(kExprUnknownName);
        bool seen = false;
        for (const QString& n : names)
          if (n.compare(name, Qt::CaseInsensitive) == 0) seen = true;
        if (!seen) names.append(name);
        auto n = std::make_unique<Node>();
        n->op = Op::Name;
        n->name = name;
        return n;
      }
      default: return setError(kExprSyntaxError);
    }
  }

  std::unique_ptr<Node> parseCall(const QString& name) {
    const FunctionInfo* fn = nullptr;
    for (const auto& f : kFunctions)
      if (name.compare(f.name, Qt::CaseInsensitive) == 0) fn = &f;
    if (!fn) return setError(kExprSyntaxError);
    Nested nested(*this);
    if (nested.tooDeep()) return nullptr;
    advance();  // '('
    auto n = std::make_unique<Node>();
    n->op = fn->op;
    if (tok.kind != Tok::RParen) {
      for (;;) {
        auto arg = parseOr();
        if (!arg) return nullptr;
        n->args.push_back(std::move(arg));
        if (tok.kind == Tok::Comma) {
          advance();
          continue;
        }
        break;
      }
    }
    if (tok.kind != Tok::RParen) return setError(kExprSyntaxError);
    advance();
    const int count = int(n->args.size());
    if (count < fn->minArgs || count > fn->maxArgs) return setError(kExprSyntaxError);
    n = checkHeight(std::move(n));
    if (!n) return nullptr;
    if (n->op == Op::Match && n->args[1]->op == Op::Const &&
        (count < 3 || n->args[2]->op == Op::Const)) {
      qint64 mode = count > 2 ? qint64(n->args[2]->constant.toDecimal().scaledTo(0)) : 0;
      n->matchPrepared = true;
      n->matchNoCase = (mode & 16) != 0;
      QString pattern = n->args[1]->constant.toText();
      n->matchPattern = n->matchNoCase ? foldSpanishUpper(pattern) : pattern;
    }
    return n;
  }
};

}  // namespace

// ---------------------------------------------------------------- Expr

Expr::~Expr() = default;

EvalResult Expr::evaluate(const NameResolver& names) const {
  EvalResult r;
  Evaluator ev{names};
  Value v;
  if (root_ && ev.eval(*root_, v)) {
    r.value = std::move(v);
  } else {
    r.errorCode = ev.error ? ev.error : kExprSyntaxError;
    r.errorText = expressionErrorText(r.errorCode);
  }
  return r;
}

bool Expr::test(const NameResolver& names) const {
  Evaluator ev{names};
  Value v;
  return root_ && ev.eval(*root_, v) && v.isTrue();
}

ParseResult compileExpression(QStringView text, const NameResolver* names) {
  ParseResult r;
  ExprCompiler c(text, names);
  std::unique_ptr<Node> root = c.tok.kind == Tok::End ? nullptr : c.parseOr();
  if (!c.error && (!root || c.tok.kind != Tok::End)) c.error = kExprSyntaxError;
  if (c.error) {
    r.errorCode = c.error;
    r.errorText = expressionErrorText(c.error);
    return r;
  }
  r.expr.reset(new Expr());
  r.expr->root_ = std::move(root);
  r.expr->names_ = std::move(c.names);
  r.expr->source_ = text.toString();
  return r;
}

}  // namespace talomir
