// The parser: expression text to the compiled tree.
#include <QHash>

#include "platform/tables/Expression.h"
#include "platform/tables/ExpressionTree.h"
#include "platform/tables/TextMatch.h"

namespace talomir {

namespace {

using Node = Expr::Node;

// Keywords such as AND have no kind of their own: they arrive as Name and the parser tells them
// apart by where they stand.
enum class Tok : std::uint8_t { End, Number, String, Name, LParen, RParen, Comma, Symbol, Bad };

struct Token {
  Tok kind = Tok::End;
  QString text;  // symbol, name, the string's content or the number's digits
};

// Cuts the text into tokens, one per call of next(), without going back. At the end of the text it
// keeps answering End, so the parser may ask again.
class Lexer {
 public:
  explicit Lexer(QStringView s) : s_(s) {}

  Token next() {
    while (pos_ < s_.size() && s_[pos_].isSpace()) ++pos_;
    if (pos_ >= s_.size()) return {Tok::End, {}};
    const QChar c = s_[pos_];
    // A dot opens a number only when a digit follows, as in .5; any other leading dot falls
    // through to Bad.
    if (c.isDigit() || (c == u'.' && pos_ + 1 < s_.size() && s_[pos_ + 1].isDigit())) {
      qsizetype b = pos_;
      bool dot = false;
      // A second dot ends the number: 1.2.3 gives 1.2 and then .3, and the parser rejects the
      // second as left over.
      while (pos_ < s_.size() && (s_[pos_].isDigit() || (s_[pos_] == u'.' && !dot))) {
        if (s_[pos_] == u'.') dot = true;
        ++pos_;
      }
      // 12abc is refused here as a whole instead of being read as a number followed by a name.
      if (pos_ < s_.size() && (s_[pos_].isLetter() || s_[pos_] == u'_')) return {Tok::Bad, {}};
      return {Tok::Number, s_.mid(b, pos_ - b).toString()};
    }
    if (c == u'\'') {
      QString text;
      ++pos_;
      while (pos_ < s_.size()) {
        if (s_[pos_] == u'\'') {
          // A doubled quote stands for one quote inside the string: 'O''Neil' yields O'Neil. Both
          // characters are skipped so that the second does not close the string.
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
      // The colon belongs to the name, so ART:Descripcion is a single token. It cannot open one,
      // because the test above wants a letter or an underscore.
      while (pos_ < s_.size() &&
             (s_[pos_].isLetterOrNumber() || s_[pos_] == u'_' || s_[pos_] == u':'))
        ++pos_;
      return {Tok::Name, s_.mid(b, pos_ - b).toString()};
    }
    // The character is consumed before the switch, so peek() looks at the one after it and pos_++
    // takes the second half of a two-character operator.
    ++pos_;
    switch (c.unicode()) {
      case u'(': return {Tok::LParen, {}};
      case u')': return {Tok::RParen, {}};
      case u',': return {Tok::Comma, {}};
      case u'+': case u'-': case u'*': case u'/': case u'&':
        return {Tok::Symbol, QString(c)};
      case u'=':
        // =< and => are accepted as other spellings of <= and >=; parseCompare() maps each pair to
        // one operator.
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

// Compares without regard to case, and only for a Name token, so the string 'AND' is never taken
// for the keyword.
bool isKeyword(const Token& t, QLatin1StringView word) {
  return t.kind == Tok::Name && t.text.compare(word, Qt::CaseInsensitive) == 0;
}

// Both argument limits are inclusive.
struct FunctionInfo {
  QLatin1StringView name;
  Op op;
  int minArgs, maxArgs;
};

// Every operator listed here needs a case in Evaluator::eval, and maxArgs must not exceed the four
// slots of its argument array.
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

// A recursive-descent parser with one token of lookahead in tok. Each parse method handles one
// level of precedence and calls the next tighter one: OR and XOR, AND, NOT, comparisons, &, + and
// -, * and /, signs, then operands. A null result means failure, with the code already in error.
struct ExprCompiler {
  Lexer lex;
  Token tok;
  const NameResolver* resolver;
  QStringList names;
  int error = 0;

  // Reads the first token at once, because the parse methods expect tok to hold the token they are
  // to look at.
  ExprCompiler(QStringView text, const NameResolver* r) : lex(text), resolver(r) { advance(); }

  void advance() {
    tok = lex.next();
    // A Bad token matches no operator, so the loops below simply end and may hand back a tree.
    // That is why compileExpression() looks at error and not just at the result.
    if (tok.kind == Tok::Bad) setError(kExprSyntaxError);
  }
  // Always answers null, so a parse method can record the code and fail in one statement. The
  // first code is kept.
  std::unique_ptr<Node> setError(int code) {
    if (!error) error = code;
    return nullptr;
  }
  bool isSymbol(const char* s) const { return tok.kind == Tok::Symbol && tok.text == QLatin1StringView(s); }

  // Evaluating and freeing the tree recurse over its height, and parsing over the
  // nesting: both are bounded so that no text can exhaust the stack.
  static constexpr int kMaxHeight = 1000;
  // Counts open parentheses, calls, NOTs and signs together: 200 levels pass, the 201st is a
  // syntax error.
  static constexpr int kMaxNesting = 200;
  int nesting = 0;
  // Counts a level for as long as the object lives, so that each early return gives the level
  // back.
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

  // Sets the height from the arguments, whose own heights must be final, so nodes are checked from
  // the bottom up. The nesting limit does not cover this: 1 + 1 + 1 and so on nests nothing for
  // the parser, yet each operator puts the tree so far under a new node and makes it one higher.
  std::unique_ptr<Node> checkHeight(std::unique_ptr<Node> n) {
    for (const auto& a : n->args) n->height = std::max(n->height, a->height + 1);
    if (n->height > kMaxHeight) return setError(kExprSyntaxError);
    return n;
  }

  // Without b the node is unary. The order of args matters, since the evaluator takes args[0] as
  // the left operand.
  std::unique_ptr<Node> make(Op op, std::unique_ptr<Node> a, std::unique_ptr<Node> b = {}) {
    auto n = std::make_unique<Node>();
    n->op = op;
    n->args.push_back(std::move(a));
    if (b) n->args.push_back(std::move(b));
    return checkHeight(std::move(n));
  }

  // OR and XOR share a level and group from the left: a OR b XOR c is (a OR b) XOR c.
  std::unique_ptr<Node> parseOr() {
    auto left = parseAnd();
    // left becomes null when make() refuses the height, and the test ends the loop before it is
    // used again.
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

  // NOT takes in a whole comparison: NOT A = 1 means NOT (A = 1). It is recognised only at this
  // level, so 1 = NOT 0 is a syntax error unless the NOT is put in parentheses.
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

  // Comparisons chain from the left on the 1 or 0 of the one before: 3 < 2 < 1 is (3 < 2) < 1,
  // hence 0 < 1, which is true.
  std::unique_ptr<Node> parseCompare() {
    auto left = parseConcat();
    while (left && tok.kind == Tok::Symbol) {
      Op op;
      // s refers to the text inside tok, which advance() replaces, so op has to be settled before
      // advancing.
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

  // & binds more loosely than +, so 'a' & 1 + 2 joins 'a' with 3 and gives 'a3'.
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

  // The loop groups from the left: 10 - 4 - 3 is (10 - 4) - 3 = 3. Recursing for the right side
  // would give 9.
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

  // A sign binds tighter than * and /, and signs may be repeated, each counting as a nesting
  // level.
  std::unique_ptr<Node> parseUnary() {
    if (isSymbol("-") || isSymbol("+")) {
      Nested nested(*this);
      if (nested.tooDeep()) return nullptr;
      // Has to be read before advance() replaces the token.
      bool neg = isSymbol("-");
      advance();
      auto operand = parseUnary();
      if (!operand) return nullptr;
      // A plus sign leaves no node behind; its operand is returned as it is.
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
        // Digits without a dot that fit 64 bits become an Integer; a dot or a longer number leaves
        // ok false and goes to Decimal. So 5 and 5.0 differ in kind, which decides whether the
        // evaluator calculates in integers.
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
        // Parentheses only steer the grouping: the inner tree is returned without a node of its
        // own and gains no height.
        auto inner = parseOr();
        if (!inner) return nullptr;
        if (tok.kind != Tok::RParen) return setError(kExprSyntaxError);
        advance();
        return inner;
      }
      case Tok::Name: {
        // A keyword where an operand is due is an error, not a field name. Without this, a AND OR
        // would look up a name called OR.
        for (const char* kw : {"AND", "OR", "XOR", "NOT"})
          if (isKeyword(tok, QLatin1StringView(kw))) return setError(kExprSyntaxError);
        QString name = tok.text;
        advance();
        // A name followed by a parenthesis is a function: it is neither checked with the resolver
        // nor added to names.
        if (tok.kind == Tok::LParen) return parseCall(name);
        if (resolver && !resolver->knows(name)) return setError(kExprUnknownName);
        bool seen = false;
        // Names are listed once whatever their case, in the first spelling met. The node below
        // keeps the spelling of its own place in the text.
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
    // An unknown function gives the syntax error, not the unknown-name code, which is for
    // variables.
    if (!fn) return setError(kExprSyntaxError);
    Nested nested(*this);
    if (nested.tooDeep()) return nullptr;
    advance();  // '('
    auto n = std::make_unique<Node>();
    n->op = fn->op;
    // An empty list is let through here and left to the argument count below, which refuses it, as
    // every function wants at least one. After a comma an argument must follow, so LEN(a,) fails
    // in parseOr().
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
    // This node was not built by make(), so its height is set and checked here.
    n = checkHeight(std::move(n));
    if (!n) return nullptr;
    // When pattern and mode are plain constants they are worked out once here instead of for each
    // row. For MATCH(x,'*torn*',17) the mode has bit 16 set, so the pattern is stored folded. The
    // argument count was checked above, so args[1] exists. Any other pattern or mode, even one
    // computed from constants, is left to the evaluator.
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

// Compiles in one pass and hands over an Expr only when the whole text was understood. On failure
// expr stays null and the code and its text are set.
ParseResult compileExpression(QStringView text, const NameResolver* names) {
  ParseResult r;
  ExprCompiler c(text, names);
  std::unique_ptr<Node> root = c.tok.kind == Tok::End ? nullptr : c.parseOr();
  // Covers empty text, and text left over after a complete expression such as 1 2. An error found
  // earlier, for example an unknown name, is not overwritten.
  if (!c.error && (!root || c.tok.kind != Tok::End)) c.error = kExprSyntaxError;
  if (c.error) {
    r.errorCode = c.error;
    r.errorText = expressionErrorText(c.error);
    return r;
  }
  // The constructor is private and open to this friend only, so std::make_unique could not call
  // it.
  r.expr.reset(new Expr());
  r.expr->root_ = std::move(root);
  r.expr->names_ = std::move(c.names);
  r.expr->source_ = text.toString();
  return r;
}

}  // namespace talomir
