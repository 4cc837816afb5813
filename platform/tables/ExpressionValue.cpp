// The value type of expressions and their error texts.
#include "platform/tables/Expression.h"

namespace talomir {

QString expressionErrorText(int code) {
  switch (code) {
    case kExprSyntaxError: return QStringLiteral("La expresión no es sintácticamente correcta");
    case kExprUnknownName: return QStringLiteral("No se encontró la variable");
    // An unknown code gives a null string, so a caller can tell that there is no text to show.
    default: return {};
  }
}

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

// Text is parsed on each call, and text that is no number gives a default Decimal instead of an
// error.
Decimal Value::toDecimal() const {
  switch (kind_) {
    case Kind::Integer: return Decimal(static_cast<long long>(int_));
    case Kind::Decimal: return dec_;
    case Kind::Text: return Decimal::parse(text_).value_or(Decimal());
  }
  return {};
}

// Text is true as soon as it holds one character other than a blank, so "0" is true while "" and "
// " are false.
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

// Kinds are compared first and nothing is converted: integer 1 and decimal 1 are unequal. Text
// must match to the last character, trailing blanks included.
bool Value::operator==(const Value& o) const {
  if (kind_ != o.kind_) return false;
  switch (kind_) {
    case Kind::Integer: return int_ == o.int_;
    case Kind::Decimal: return dec_ == o.dec_;
    case Kind::Text: return text_ == o.text_;
  }
  return false;
}

}  // namespace talomir
