#pragma once
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/runtime/Decimal.h"

// The expression language of filters, browse search criteria and query
// conditions: "CMS:Inactivo = 0", "MATCH(ART:Descripcion,'*torn*',17)",
// "UPPER(IVA:Descripcion) = 'EXENTO' AND NOT IVA:SoloArticulos = 1".
//
// Compiled once, evaluated per row. Everything happens in C++: no text typed
// by a user ever reaches SQL.
namespace talomir {

constexpr int kExprSyntaxError = 800;   // "La expresión no es sintácticamente correcta"
constexpr int kExprUnknownName = 801;   // "No se encontró la variable"
QString expressionErrorText(int code);

// A value of the language: integer, exact decimal or text.
class Value {
 public:
  enum class Kind : std::uint8_t { Integer, Decimal, Text };

  Value() = default;
  static Value integer(qint64 v);
  static Value decimal(const Decimal& d);
  static Value text(QString s);

  Kind kind() const { return kind_; }
  bool isText() const { return kind_ == Kind::Text; }
  bool isNumeric() const { return kind_ != Kind::Text; }

  // Numbers as text: integers plainly, decimals with their own decimals and
  // no trailing zeros ("12.5"). Text converted to a number: its leading and
  // trailing blanks ignored, anything that is not a number counts as 0.
  QString toText() const;
  Decimal toDecimal() const;
  // A number is true when not zero, a text when not blank.
  bool isTrue() const;

  bool operator==(const Value& o) const;  // same kind and value (for tests)

 private:
  Kind kind_ = Kind::Integer;
  qint64 int_ = 0;
  Decimal dec_;
  QString text_;
};

// Resolves the names an expression uses (record fields such as ART:Descripcion,
// memos, variables bound by a window). Names compare without regard to case;
// an unknown name answers nullopt.
struct NameResolver {
  virtual ~NameResolver() = default;
  virtual std::optional<Value> value(QStringView name) const = 0;
  // Whether the name is known; checked when an expression is compiled.
  virtual bool knows(QStringView name) const { return value(name).has_value(); }
};

// A resolver over a callback, for small bindings.
class FunctionResolver : public NameResolver {
 public:
  using Fn = std::function<std::optional<Value>(QStringView)>;
  explicit FunctionResolver(Fn fn) : fn_(std::move(fn)) {}
  std::optional<Value> value(QStringView name) const override { return fn_(name); }

 private:
  Fn fn_;
};

struct ParseResult;

struct EvalResult {
  std::optional<Value> value;  // empty on error
  int errorCode = 0;
  QString errorText;
  bool ok() const { return errorCode == 0; }
};

class Expr {
 public:
  ~Expr();
  Expr(const Expr&) = delete;
  Expr& operator=(const Expr&) = delete;

  EvalResult evaluate(const NameResolver& names) const;
  // The expression as a condition; one that cannot be evaluated is false.
  bool test(const NameResolver& names) const;
  // The distinct names used, as written (first spelling wins).
  const QStringList& names() const { return names_; }
  const QString& source() const { return source_; }

  struct Node;  // platform/tables/ExpressionTree.h
  const Node* root() const { return root_.get(); }

 private:
  friend ParseResult compileExpression(QStringView text, const NameResolver* names);
  Expr() = default;
  std::unique_ptr<Node> root_;
  QStringList names_;
  QString source_;
};

struct ParseResult {
  std::unique_ptr<Expr> expr;
  int errorCode = 0;
  QString errorText;
  bool ok() const { return errorCode == 0; }
};

// Compiles `text`. With `names`, every name is checked now and an unknown one
// gives 801; without, unknown names surface as 801 when evaluated.
ParseResult compileExpression(QStringView text, const NameResolver* names = nullptr);

// Language pieces that other code shares:

// Upper case of the runtime: á gives Á, ñ gives Ñ.
QString upperEsText(QStringView s);
// Case-free key of a text for matching: upper case with the accents of the
// vowels dropped (á, Á, à and ä all give A; ü gives U), while ñ gives Ñ, never N.
QString foldSpanishUpper(QStringView s);
QChar foldSpanishUpperChar(QChar c);
// Wildcard match of the whole text: '*' any run of characters, '?' exactly one;
// every other character stands for itself (O'Neil, 50%, [1]). Trailing blanks
// of text and pattern are ignored, as a fixed-width field is blank-padded.
bool wildcardMatch(QStringView text, QStringView pattern, bool ignoreCase);

}  // namespace talomir
