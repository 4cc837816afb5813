/*
 * Works out what a table's declaration implies: the bytes a record takes, the numbers a field can
 * hold, and where a field or key stands in its list. Names given by callers pass one prefix check
 * and then a linear search that ignores case. An unknown name gives -1 from the plain lookups and
 * ends the program in the strict ones.
 */
#include "platform/store/TableDecl.h"

#include <QtGlobal>
#include <limits>

namespace talomir {

namespace {
// A null view answers a prefix of another table, and the lookups turn it into -1. With prefix ART,
// "art:ART01" gives "ART01" and "ART01" passes unchanged. The result points into the caller's
// text, so it must not outlive it.
QStringView stripPrefix(QStringView name, const QString& prefix) {
  qsizetype colon = name.indexOf(u':');
  if (colon < 0) return name;
  if (name.left(colon).compare(prefix, Qt::CaseInsensitive) != 0) return {};
  return name.mid(colon + 1);
}
}  // namespace

int FieldDecl::width() const {
  switch (type) {
    case FieldType::Byte: return 1;
    case FieldType::Short:
    case FieldType::UShort: return 2;
    case FieldType::Long:
    case FieldType::ULong:
    case FieldType::Date:
    case FieldType::Time: return 4;
    case FieldType::Real: return 8;
    // Seven digits take 7 / 2 + 1 = 4 bytes, sign included; eight take 5, with one nibble to
    // spare.
    case FieldType::Decimal: return length / 2 + 1;  // packed: one nibble per digit plus the sign
    case FieldType::String: return length;
  }
  return 0;
}

bool FieldDecl::isIntegral() const {
  return type != FieldType::String && type != FieldType::Real && type != FieldType::Decimal;
}

long long FieldDecl::minValue() const {
  switch (type) {
    case FieldType::Short: return std::numeric_limits<qint16>::min();
    case FieldType::Long:
    case FieldType::Date:
    case FieldType::Time: return std::numeric_limits<qint32>::min();
    default: return 0;
  }
}

Decimal FieldDecl::lowest() const { return type == FieldType::Decimal ? -highest() : Decimal(minValue()); }

Decimal FieldDecl::highest() const {
  // DECIMAL(7,2): 10^7 - 1 = 9999999, read with two decimals, is 99999.99; lowest() negates it.
  if (type == FieldType::Decimal) return Decimal::fromScaled(pow10i128(length) - 1, scale);
  return Decimal(maxValue());
}

long long FieldDecl::maxValue() const {
  switch (type) {
    case FieldType::Byte: return 255;
    case FieldType::Short: return std::numeric_limits<qint16>::max();
    case FieldType::UShort: return std::numeric_limits<quint16>::max();
    case FieldType::Long:
    case FieldType::Date:
    case FieldType::Time: return std::numeric_limits<qint32>::max();
    case FieldType::ULong: return std::numeric_limits<quint32>::max();
    default: return 0;
  }
}

int TableDecl::recordLength() const {
  int n = 0;
  // Adds declared widths, so neither a larger storeLength nor the memo counts.
  for (const auto& f : fields) n += f.width();
  return n;
}

int TableDecl::fieldIndex(QStringView name) const {
  QStringView bare = stripPrefix(name, prefix);
  if (bare.isEmpty()) return -1;
  for (int i = 0; i < int(fields.size()); ++i)
    if (fields[i].name.compare(bare, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

int TableDecl::requireField(QStringView name) const {
  int f = fieldIndex(name);
  // qFatal does not return, so the index handed back below is never -1.
  if (f < 0) qFatal("Campo no declarado en %s: %s", qPrintable(label), qPrintable(name.toString()));
  return f;
}

int TableDecl::requireKey(QStringView name) const {
  int k = keyIndex(name);
  if (k < 0) qFatal("Clave no declarada en %s: %s", qPrintable(label), qPrintable(name.toString()));
  return k;
}

int TableDecl::keyIndex(QStringView name) const {
  QStringView bare = stripPrefix(name, prefix);
  if (bare.isEmpty()) return -1;
  for (int i = 0; i < int(keys.size()); ++i)
    if (keys[i].label.compare(bare, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

int TableDecl::primaryKey() const {
  for (int i = 0; i < int(keys.size()); ++i)
    if (keys[i].primary) return i;
  return -1;
}

int TableDecl::autoNumberKey() const {
  for (int i = 0; i < int(keys.size()); ++i)
    if (keys[i].autoNumber) return i;
  return -1;
}

}  // namespace talomir
