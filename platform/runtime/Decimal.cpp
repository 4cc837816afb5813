#include "platform/runtime/Decimal.h"

#include <algorithm>

namespace talomir {

__int128 pow10i128(int n) {
  __int128 r = 1;
  for (int i = 0; i < n; ++i) r *= 10;
  return r;
}

namespace {

// Divides rounding half away from zero.
__int128 divRound(__int128 num, __int128 den) {
  if (den < 0) { num = -num; den = -den; }
  __int128 q = num / den;
  __int128 r = num % den;
  if (r < 0) r = -r;
  if (r * 2 >= den) q += (num < 0 ? -1 : 1);
  return q;
}

__int128 rescale(__int128 v, int from, int to) {
  if (to >= from) return v * pow10i128(to - from);
  return divRound(v, pow10i128(from - to));
}

}  // namespace

Decimal Decimal::fromScaled(__int128 scaled, int scale) {
  Decimal d;
  d.value_ = scaled;
  d.scale_ = scale;
  if (scale > kMaxScale) {
    d.value_ = rescale(scaled, scale, kMaxScale);
    d.scale_ = kMaxScale;
  }
  return d;
}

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
  int digits = 0;
  bool any = false;
  for (; i < t.size(); ++i) {
    QChar c = t[i];
    if (c == u'.' || c == u',') {
      if (scale >= 0) return std::nullopt;
      scale = 0;
      continue;
    }
    if (!c.isDigit() || c.unicode() > '9') return std::nullopt;
    any = true;
    if (digits >= 36) return std::nullopt;
    v = v * 10 + (c.unicode() - '0');
    if (v != 0 || scale >= 0) ++digits;
    if (scale >= 0) ++scale;
  }
  if (!any) return std::nullopt;
  if (scale < 0) scale = 0;
  return fromScaled(neg ? -v : v, scale);
}

Decimal Decimal::rounded(int scale) const { return fromScaled(scaledTo(scale), scale); }

__int128 Decimal::scaledTo(int scale) const { return rescale(value_, scale_, scale); }

bool Decimal::fits(int digits, int scale) const {
  __int128 v = scaledTo(scale);
  if (v < 0) v = -v;
  return v < pow10i128(digits);
}

Decimal Decimal::operator+(const Decimal& o) const {
  int s = std::max(scale_, o.scale_);
  return fromScaled(rescale(value_, scale_, s) + rescale(o.value_, o.scale_, s), s);
}

Decimal Decimal::operator-(const Decimal& o) const { return *this + (-o); }

Decimal Decimal::operator*(const Decimal& o) const {
  return fromScaled(value_ * o.value_, scale_ + o.scale_);
}

Decimal Decimal::operator/(const Decimal& o) const {
  if (o.value_ == 0) return Decimal();
  // result = (a / 10^sa) / (b / 10^sb) scaled to kMaxScale
  int shift = kMaxScale + o.scale_ - scale_;
  __int128 num = value_;
  __int128 den = o.value_;
  if (shift >= 0) {
    num *= pow10i128(shift);
  } else {
    den *= pow10i128(-shift);
  }
  return fromScaled(divRound(num, den), kMaxScale);
}

std::strong_ordering Decimal::operator<=>(const Decimal& o) const {
  int s = std::max(scale_, o.scale_);
  __int128 a = rescale(value_, scale_, s);
  __int128 b = rescale(o.value_, o.scale_, s);
  if (a < b) return std::strong_ordering::less;
  if (a > b) return std::strong_ordering::greater;
  return std::strong_ordering::equal;
}

QString Decimal::toString(int scale) const {
  __int128 v;
  int s;
  if (scale < 0) {
    v = value_;
    s = scale_;
    while (s > 0 && v % 10 == 0) { v /= 10; --s; }
  } else {
    v = scaledTo(scale);
    s = scale;
  }
  bool neg = v < 0;
  if (neg) v = -v;
  QString digits;
  do {
    digits.prepend(QChar(u'0' + int(v % 10)));
    v /= 10;
  } while (v != 0);
  while (digits.size() <= s) digits.prepend(u'0');
  if (s > 0) digits.insert(digits.size() - s, u'.');
  if (neg && digits.count(u'0') + (s > 0 ? 1 : 0) != digits.size()) digits.prepend(u'-');
  return digits;
}

double Decimal::toDouble() const { return double(value_) / double(pow10i128(scale_)); }

}  // namespace talomir
