#pragma once
#include <QString>
#include <QStringView>
#include <compare>
#include <cstdint>
#include <optional>

namespace talomir {

// Exact decimal number: a 128-bit integer scaled by 10^scale. Prices, costs,
// quantities and percentages use it; never double.
//
// Every operation gives the exact result (rounded to kMaxScale decimals where
// the quotient or product has more) or, when it does not fit 128 bits, an
// overflow value: it stays overflow through further arithmetic, fits no field
// and shows as "#", so a too-large number is refused instead of wrapping.
class Decimal {
 public:
  static constexpr int kMaxScale = 18;
  // Significant digits a value may have (10^38 < 2^127).
  static constexpr int kMaxDigits = 38;

  Decimal() = default;
  Decimal(long long units) : value_(units), scale_(0) {}  // NOLINT: implicit on purpose
  static Decimal fromScaled(__int128 scaled, int scale);
  static Decimal overflow();

  // "12", "-3.5", "0,25", " 1234.500 ": one optional sign, one '.' or ',' as
  // decimal point, no thousands separators. Empty or malformed text, or more
  // than kMaxDigits integer digits, gives nullopt; decimals past kMaxScale round.
  static std::optional<Decimal> parse(QStringView text);

  __int128 mantissa() const { return value_; }
  int scale() const { return scale_; }

  // Half away from zero to `scale` decimals (the one rounding rule of the system).
  Decimal rounded(int scale) const;
  // The value rounded to `scale` decimals as an integer scaled by 10^scale;
  // 0 for an overflow value or one that does not fit (check fits() first).
  __int128 scaledTo(int scale) const;
  std::optional<__int128> scaledChecked(int scale) const;
  // True when the value rounded to `scale` fits a DECIMAL(digits, scale).
  bool fits(int digits, int scale) const;

  bool isOverflow() const { return scale_ < 0; }
  bool isZero() const { return value_ == 0 && scale_ >= 0; }
  bool isNegative() const { return value_ < 0; }
  int sign() const { return value_ < 0 ? -1 : (value_ > 0 ? 1 : 0); }
  Decimal abs() const { return value_ < 0 ? -*this : *this; }

  Decimal operator-() const;
  Decimal operator+(const Decimal& o) const;
  Decimal operator-(const Decimal& o) const;
  Decimal operator*(const Decimal& o) const;
  // Quotient with kMaxScale decimals (rounded); a zero divisor gives 0, callers
  // that must tell it apart check the divisor first.
  Decimal operator/(const Decimal& o) const;
  Decimal& operator+=(const Decimal& o) { return *this = *this + o; }
  Decimal& operator-=(const Decimal& o) { return *this = *this - o; }
  Decimal& operator*=(const Decimal& o) { return *this = *this * o; }
  Decimal& operator/=(const Decimal& o) { return *this = *this / o; }

  std::strong_ordering operator<=>(const Decimal& o) const;
  bool operator==(const Decimal& o) const { return (*this <=> o) == 0; }

  // Plain text with exactly `scale` decimals and '.' as decimal point ("-12.50");
  // a negative scale prints the value's own decimals without trailing zeros.
  // An overflow value prints "#".
  QString toString(int scale = -1) const;
  // Lossy: only for drawing and statistics, never to store.
  double toDouble() const;

 private:
  __int128 value_ = 0;
  int scale_ = 0;
};

// 10^n as a 128-bit integer (n from 0 to 38; 0 outside).
__int128 pow10i128(int n);

}  // namespace talomir
