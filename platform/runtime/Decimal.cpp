/*
 * Does exact decimal arithmetic on a signed 128-bit mantissa with a count of decimals, where a
 * scale of -1 marks an overflow. Results are built through fromScaled(), which brings the scale
 * into 0..kMaxScale. Products and quotients pass through a 256-bit magnitude and are rounded half
 * away from zero by divRoundU(). The helpers report a result that does not fit as nullopt; the
 * operators turn that into an overflow value, which later operations carry along.
 */
#include "platform/runtime/Decimal.h"

#include <algorithm>
#include <array>
#include <limits>

namespace talomir {

namespace {

using u128 = unsigned __int128;
// The largest signed value, 2^127 - 1: all bits set, shifted right by one.
constexpr __int128 kMax = static_cast<__int128>(~u128(0) >> 1);

// Negates in unsigned arithmetic, so even -2^127 has a magnitude; negating it as signed would
// overflow.
u128 absU(__int128 v) { return v < 0 ? u128(0) - u128(v) : u128(v); }

// A 256-bit unsigned integer, enough for the exact product of two mantissas
// (or a mantissa and a power of ten) before it is rounded back to 128 bits.
struct U256 {
  u128 hi = 0, lo = 0;
};

// Long multiplication on 64-bit halves. For 2^64 times 2^64 only a1 and b1 are 1, so p11 gives hi
// = 1 and lo = 0.
U256 mul(u128 a, u128 b) {
  const u128 m = ~uint64_t(0);
  u128 a0 = a & m, a1 = a >> 64, b0 = b & m, b1 = b >> 64;
  u128 p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  // Three terms below 2^64 each, so the sum cannot overflow; its upper half is the carry into hi.
  u128 mid = (p00 >> 64) + (p01 & m) + (p10 & m);
  U256 r;
  r.lo = (p00 & m) | (mid << 64);
  r.hi = p11 + (p01 >> 64) + (p10 >> 64) + (mid >> 64);
  return r;
}

// n / d rounded half away from zero (d > 0, d < 2^127); nullopt when the
// quotient does not fit a signed 128-bit magnitude.
std::optional<u128> divRoundU(U256 n, u128 d) {
  if (n.hi == 0) {
    u128 v = n.lo / d, r = n.lo % d;
    // Doubling r is exact because r < d < 2^127. For 7 / 2, v is 3 and r is 1, and 2 >= 2 rounds
    // up to 4.
    if (r * 2 >= d) ++v;
    if (v > u128(kMax)) return std::nullopt;
    return v;
  }
  U256 q;
  u128 r = 0;
  // Binary long division from the top bit down: r takes in one bit of n at a time, and the
  // quotient bit is set where d can be subtracted.
  for (int i = 255; i >= 0; --i) {
    u128 bit = i >= 128 ? (n.hi >> (i - 128)) & 1 : (n.lo >> i) & 1;
    r = (r << 1) | bit;  // r < d < 2^127, so no bit is lost
    if (r >= d) {
      r -= d;
      if (i >= 128) q.hi |= u128(1) << (i - 128);
      else q.lo |= u128(1) << i;
    }
  }
  if (q.hi != 0) return std::nullopt;
  u128 v = q.lo;
  if (r * 2 >= d) ++v;
  if (v > u128(kMax)) return std::nullopt;
  return v;
}

// A magnitude from divRoundU() is at most kMax, so either sign fits.
std::optional<__int128> signedOf(bool negative, std::optional<u128> mag) {
  if (!mag) return std::nullopt;
  return negative ? -__int128(*mag) : __int128(*mag);
}

// Rescales a mantissa from `from` to `to` decimals, rounding; nullopt on overflow.
std::optional<__int128> rescale(__int128 v, int from, int to) {
  if (to >= from) {
    // Settled before asking for the power: only zero survives so many added places.
    if (to - from > Decimal::kMaxDigits) return v == 0 ? std::optional<__int128>(0) : std::nullopt;
    __int128 r;
    if (__builtin_mul_overflow(v, pow10i128(to - from), &r)) return std::nullopt;
    return r;
  }
  if (from - to > Decimal::kMaxDigits) return 0;
  // Rounds the magnitude and then restores the sign, so both signs behave alike: 1250 from 3
  // decimals to 1 gives 13, and -1250 gives -13.
  return signedOf(v < 0, divRoundU(U256{0, absU(v)}, u128(pow10i128(from - to))));
}

}  // namespace

// 10^38 is the last power that fits a signed 128-bit integer. Outside 0..38 the answer is 0, so a
// caller that divides by it must check the range first.
__int128 pow10i128(int n) {
  static constexpr auto table = [] {
    std::array<__int128, 39> t{};
    t[0] = 1;
    for (size_t i = 1; i < t.size(); ++i) t[i] = t[i - 1] * 10;
    return t;
  }();
  return n < 0 || n > 38 ? 0 : table[size_t(n)];
}

Decimal Decimal::overflow() {
  Decimal d;
  d.scale_ = -1;
  return d;
}

Decimal Decimal::fromScaled(__int128 scaled, int scale) {
  if (scale < 0) {
    // A negative scale stands for trailing zeros: 12 at scale -2 becomes 1200 at scale 0.
    auto v = rescale(scaled, scale, 0);
    return v ? fromScaled(*v, 0) : overflow();
  }
  if (scale > kMaxScale) {
    auto v = rescale(scaled, scale, kMaxScale);
    return v ? fromScaled(*v, kMaxScale) : overflow();
  }
  // -2^127 is refused because its negation does not fit; this keeps unary minus exact for every
  // stored value.
  if (scaled < -kMax) return overflow();
  Decimal d;
  d.value_ = scaled;
  d.scale_ = scale;
  return d;
}

// Point and comma both serve as the decimal mark and only one is accepted, so "1.234,5" is
// refused. ",5" and "5," pass, while a lone sign or mark does not.
std::optional<Decimal> Decimal::parse(QStringView text) {
  QStringView t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;
  bool neg = false;
  qsizetype i = 0;
  if (t[0] == u'-' || t[0] == u'+') {
    neg = t[0] == u'-';
    ++i;
  }
  __int128 v = 0;
  int scale = -1;
  bool any = false;
  int roundDigit = -1;  // first digit past kMaxScale decimals
  for (; i < t.size(); ++i) {
    QChar c = t[i];
    if (c == u'.' || c == u',') {
      if (scale >= 0) return std::nullopt;
      scale = 0;
      continue;
    }
    // isDigit() also accepts digits of other scripts; the upper bound leaves only 0 to 9.
    if (!c.isDigit() || c.unicode() > '9') return std::nullopt;
    any = true;
    const int digit = c.unicode() - '0';
    // Past kMaxScale decimals only the first extra digit counts, for rounding; the later ones are
    // still checked to be digits.
    if (scale >= kMaxScale) {
      if (roundDigit < 0) roundDigit = digit;
      continue;
    }
    if (__builtin_mul_overflow(v, __int128(10), &v) || __builtin_add_overflow(v, __int128(digit), &v))
      return std::nullopt;
    if (scale >= 0) ++scale;
  }
  if (!any) return std::nullopt;
  if (scale < 0) scale = 0;
  if (roundDigit >= 5 && __builtin_add_overflow(v, __int128(1), &v)) return std::nullopt;
  // Tested after rounding, so a carry that adds a digit is caught as well.
  if (v >= pow10i128(kMaxDigits)) return std::nullopt;
  return fromScaled(neg ? -v : v, scale);
}

Decimal Decimal::rounded(int scale) const {
  if (isOverflow()) return *this;
  auto v = scaledChecked(scale);
  // A negative scale rounds to tens or hundreds: 1250 at scale -2 becomes 13, and fromScaled()
  // brings it back to 1300.
  return v ? fromScaled(*v, scale) : overflow();
}

std::optional<__int128> Decimal::scaledChecked(int scale) const {
  if (isOverflow()) return std::nullopt;
  return rescale(value_, scale_, scale);
}

// Gives 0 when the value does not fit; use scaledChecked() to tell that from a real zero.
__int128 Decimal::scaledTo(int scale) const { return scaledChecked(scale).value_or(0); }

bool Decimal::fits(int digits, int scale) const {
  auto v = scaledChecked(scale);
  if (!v || digits < 0 || digits > kMaxDigits) return false;
  // `digits` counts the decimals too, and rounding comes first: 99.995 at scale 2 becomes 10000,
  // which does not fit 4 digits.
  return absU(*v) < u128(pow10i128(digits));
}

Decimal Decimal::operator-() const {
  if (isOverflow()) return *this;
  return fromScaled(-value_, scale_);
}

Decimal Decimal::operator+(const Decimal& o) const {
  if (isOverflow() || o.isOverflow()) return overflow();
  // Both sides take the larger scale: 1.5 + 0.25 adds 150 and 25, giving 175 at scale 2.
  int s = std::max(scale_, o.scale_);
  auto a = rescale(value_, scale_, s), b = rescale(o.value_, o.scale_, s);
  __int128 r;
  if (!a || !b || __builtin_add_overflow(*a, *b, &r)) return overflow();
  return fromScaled(r, s);
}

Decimal Decimal::operator-(const Decimal& o) const { return *this + (-o); }

Decimal Decimal::operator*(const Decimal& o) const {
  if (isOverflow() || o.isOverflow()) return overflow();
  const bool neg = (value_ < 0) != (o.value_ < 0);
  const int s = scale_ + o.scale_;
  const U256 p = mul(absU(value_), absU(o.value_));
  // The scales add up; decimals beyond kMaxScale are dropped in a single rounding of the exact
  // product.
  const int drop = std::max(0, s - kMaxScale);
  if (p.hi == 0 && drop == 0 && p.lo <= u128(kMax)) return fromScaled(neg ? -__int128(p.lo) : __int128(p.lo), s);
  auto v = signedOf(neg, divRoundU(p, u128(pow10i128(drop))));
  return v ? fromScaled(*v, s - drop) : overflow();
}

Decimal Decimal::operator/(const Decimal& o) const {
  if (isOverflow() || o.isOverflow()) return overflow();
  // Dividing by zero gives a default Decimal, not an overflow.
  if (o.value_ == 0) return Decimal();
  // result = (a / 10^sa) / (b / 10^sb) scaled to kMaxScale (sa <= kMaxScale).
  // A quotient too large for kMaxScale decimals keeps as many as it has room for.
  const bool neg = (value_ < 0) != (o.value_ < 0);
  // Each try divides afresh from the exact numerator, so a result with fewer decimals is still
  // rounded only once.
  for (int s = kMaxScale; s >= 0; --s) {
    const int shift = s + o.scale_ - scale_;
    if (shift < 0) break;
    const U256 num = mul(absU(value_), u128(pow10i128(shift)));
    if (auto v = signedOf(neg, divRoundU(num, absU(o.value_)))) return fromScaled(*v, s);
  }
  return overflow();
}

std::strong_ordering Decimal::operator<=>(const Decimal& o) const {
  // An overflow value sorts after every number so that ordering stays total.
  if (isOverflow() || o.isOverflow()) return isOverflow() <=> o.isOverflow();
  if (sign() != o.sign()) return sign() <=> o.sign();
  const int s = std::max(scale_, o.scale_);
  // Aligned in 256 bits, where the scaling cannot overflow, so 1.5 and 1.50 compare equal.
  const U256 a = mul(absU(value_), u128(pow10i128(s - scale_)));
  const U256 b = mul(absU(o.value_), u128(pow10i128(s - o.scale_)));
  std::strong_ordering mag = a.hi != b.hi ? a.hi <=> b.hi : a.lo <=> b.lo;
  if (sign() >= 0) return mag;
  // Between negatives the larger magnitude is the smaller number, so the order is turned round.
  return 0 <=> mag;
}

QString Decimal::toString(int scale) const {
  if (isOverflow()) return QStringLiteral("#");
  __int128 v;
  int s;
  if (scale < 0) {
    v = value_;
    s = scale_;
    // Without a requested scale, trailing decimal zeros go: 1.500 gives "1.5".
    while (s > 0 && v % 10 == 0) { v /= 10; --s; }
  } else {
    auto r = scaledChecked(scale);
    if (!r) return QStringLiteral("#");
    v = *r;
    s = scale;
  }
  bool neg = v < 0;
  u128 m = absU(v);
  QString digits;
  do {
    digits.prepend(QChar(u'0' + int(m % 10)));
    m /= 10;
  } while (m != 0);
  while (digits.size() <= s) digits.prepend(u'0');
  // The padding above leaves at least one digit before the point: 5 at scale 2 becomes "005" and
  // then "0.05".
  if (s > 0) digits.insert(digits.size() - s, u'.');
  if (neg && digits.count(u'0') + (s > 0 ? 1 : 0) != digits.size()) digits.prepend(u'-');
  return digits;
}

double Decimal::toDouble() const {
  if (isOverflow()) return std::numeric_limits<double>::quiet_NaN();
  // Approximate: both conversions and the division round to a double's precision.
  return double(value_) / double(pow10i128(scale_));
}

}  // namespace talomir
