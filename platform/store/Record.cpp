/*
 * Holds one row in memory and converts between the type a caller uses and the type the declaration
 * gives the field. Each slot has an integer, a double and a text, and the field's type decides
 * which of them counts; DECIMAL lives in the integer, scaled by its decimals. Setters given
 * another type convert and pass the value on, so the final check is made by the setter that stores
 * it.
 */
#include "platform/store/Record.h"

#include <QtGlobal>
#include <cmath>

namespace talomir {

namespace {
QString rtrim(const QString& s) {
  qsizetype n = s.size();
  while (n > 0 && s.at(n - 1) == u' ') --n;
  return s.left(n);
}

// A whole number held as text: its digits without blanks or leading zeros.
QString numberTextOf(const QString& v) {
  QString t = v.trimmed();
  if (t.isEmpty()) return t;
  for (QChar c : t)
    if (c < u'0' || c > u'9') return t;
  // Stops before the last digit, so "000" becomes "0" and not an empty text, while "0120" becomes
  // "120".
  qsizetype z = 0;
  while (z < t.size() - 1 && t.at(z) == u'0') ++z;
  return t.mid(z);
}
}  // namespace

Record::Record(const TableDecl& decl) : decl_(&decl), slots_(decl.fields.size()) {}

void Record::clear() {
  for (auto& s : slots_) s = Slot{};
  memo_.clear();
  position = 0;
  version = 0;
}

long long Record::getInt(int f) const {
  const FieldDecl& fd = decl_->fields[f];
  switch (fd.type) {
    case FieldType::Real: return static_cast<long long>(slots_[f].r);
    case FieldType::Decimal: return static_cast<long long>(getDecimal(f).scaledTo(0) );
    // Text that is not a whole number reads as 0, because toLongLong gives 0 when it fails.
    case FieldType::String: return slots_[f].s.trimmed().toLongLong();
    default: return slots_[f].n;
  }
}

bool Record::setInt(int f, long long v) {
  const FieldDecl& fd = decl_->fields[f];
  switch (fd.type) {
    case FieldType::Real: slots_[f].r = double(v); return true;
    case FieldType::Decimal: return setDecimal(f, Decimal(v));
    case FieldType::String: return setString(f, QString::number(v));
    default:
      if (v < fd.minValue() || v > fd.maxValue()) return false;
      slots_[f].n = v;
      return true;
  }
}

Decimal Record::getDecimal(int f) const {
  const FieldDecl& fd = decl_->fields[f];
  switch (fd.type) {
    case FieldType::Decimal: return Decimal::fromScaled(slots_[f].n, fd.scale);
    case FieldType::Real: {
      // The double passes through text with six decimals, so 0.1234567 reads as 0.123457.
      auto d = Decimal::parse(QString::number(slots_[f].r, 'f', 6));
      return d ? *d : Decimal();
    }
    case FieldType::String: {
      auto d = Decimal::parse(slots_[f].s);
      return d ? *d : Decimal();
    }
    default: return Decimal(slots_[f].n);
  }
}

bool Record::setDecimal(int f, const Decimal& v) {
  const FieldDecl& fd = decl_->fields[f];
  switch (fd.type) {
    case FieldType::Decimal:
      if (!v.fits(fd.length, fd.scale)) return false;
      slots_[f].n = static_cast<long long>(v.scaledTo(fd.scale));
      return true;
    case FieldType::Real: slots_[f].r = v.toDouble(); return true;
    case FieldType::String: return setString(f, v.toString());
    default: {
      if (!v.fits(19, 0)) return false;
      return setInt(f, static_cast<long long>(v.scaledTo(0)));
    }
  }
}

double Record::getReal(int f) const {
  const FieldDecl& fd = decl_->fields[f];
  if (fd.type == FieldType::Real) return slots_[f].r;
  return getDecimal(f).toDouble();
}

bool Record::setReal(int f, double v) {
  const FieldDecl& fd = decl_->fields[f];
  if (fd.type == FieldType::Real) {
    slots_[f].r = v;
    return true;
  }
  // Infinity and NaN have no decimal text, so they are refused before the conversion below.
  if (!std::isfinite(v)) return false;
  auto d = Decimal::parse(QString::number(v, 'f', 9));
  return d && setDecimal(f, *d);
}

QString Record::getString(int f) const {
  const FieldDecl& fd = decl_->fields[f];
  switch (fd.type) {
    case FieldType::String: return slots_[f].s;
    case FieldType::Decimal: return getDecimal(f).toString(fd.scale);
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 gives "0.3".
    case FieldType::Real: return QString::number(slots_[f].r, 'g', 15);
    default: return QString::number(slots_[f].n);
  }
}

bool Record::setString(int f, const QString& v) {
  const FieldDecl& fd = decl_->fields[f];
  switch (fd.type) {
    case FieldType::String:
      // A number text loses its padding before the cut, so blanks and zeros in front use up no
      // capacity. Other text is cut first and trimmed after: with a capacity of 5, "ABCD EF"
      // becomes "ABCD " and then "ABCD".
      slots_[f].s = fd.numberText ? numberTextOf(v).left(fd.textCapacity()) : rtrim(v.left(fd.textCapacity()));
      return true;
    case FieldType::Real: {
      bool ok = false;
      double d = v.trimmed().isEmpty() ? 0.0 : v.trimmed().toDouble(&ok);
      // For blank text ok stays false as well, hence the second test: blank means 0 here and is no
      // error.
      if (!ok && !v.trimmed().isEmpty()) return false;
      slots_[f].r = d;
      return true;
    }
    default: {
      if (v.trimmed().isEmpty()) return setInt(f, 0);
      auto d = Decimal::parse(v);
      if (!d) return false;
      // An integral field refuses "12.5" instead of rounding it; for a DECIMAL field the decimals
      // are left to setDecimal.
      if (fd.type != FieldType::Decimal && d->rounded(0) != *d) return false;
      return setDecimal(f, *d);
    }
  }
}

// A declared size of 0 means no limit.
void Record::setMemo(const QString& v) { memo_ = decl_->memoSize > 0 ? v.left(decl_->memoSize) : v; }

void Record::assignFrom(const Record& other) {
  // Fields are matched by index alone and decl_ is not copied, so both layouts must agree.
  Q_ASSERT(other.slots_.size() == slots_.size());
  slots_ = other.slots_;
  memo_ = other.memo_;
  position = other.position;
  version = other.version;
}

bool Record::sameValues(const Record& other) const {
  // Position and version are left out, so two reads of a row that differ just in version count as
  // equal.
  if (other.slots_.size() != slots_.size() || memo_ != other.memo_) return false;
  for (size_t i = 0; i < slots_.size(); ++i) {
    const auto& a = slots_[i];
    const auto& b = other.slots_[i];
    if (a.n != b.n || a.r != b.r || a.s != b.s) return false;
  }
  return true;
}

}  // namespace talomir
