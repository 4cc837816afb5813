#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/runtime/Collation.h"
#include "support/CollationWords.h"

using talomir::claveOrdenES;
using talomir::compareText;
using talomir::upperEs;

TEST(Collation, OrdersByTheLocaleString) {
  for (const auto& c : talomir::test::collationCases()) {
    int r = compareText(QString::fromUtf8(c.a), QString::fromUtf8(c.b));
    EXPECT_EQ((r > 0) - (r < 0), c.expected) << c.a << " vs " << c.b;
    int back = compareText(QString::fromUtf8(c.b), QString::fromUtf8(c.a));
    EXPECT_EQ((back > 0) - (back < 0), -c.expected) << c.b << " vs " << c.a;
  }
}

TEST(Collation, UpperCasePairs) {
  EXPECT_EQ(upperEs(QStringLiteral("ñandú área æ ç é í ó ü abc")), QStringLiteral("ÑANDÚ ÁREA Æ Ç É Í Ó Ü ABC"));
  EXPECT_EQ(upperEs(QStringLiteral("ä")), QStringLiteral("ä"));  // no pair declared for it
}

namespace {
int sign(int r) { return (r > 0) - (r < 0); }
}  // namespace

// The key stands for the collation where it cannot run: bytewise order and
// equality of two keys must be compareText's answer for their texts.
TEST(Collation, SortKeyComparesAsTheCollation) {
  auto check = [](const QString& a, const QString& b) {
    const QByteArray ka = claveOrdenES(a), kb = claveOrdenES(b);
    const int bytes = sign(std::memcmp(ka.constData(), kb.constData(), size_t(std::min(ka.size(), kb.size()))));
    const int keys = bytes != 0 ? bytes : sign(int(ka.size() - kb.size()));
    return keys == sign(compareText(a, b));
  };
  for (const auto& c : talomir::test::collationCases()) {
    const QString a = QString::fromUtf8(c.a), b = QString::fromUtf8(c.b);
    EXPECT_TRUE(check(a, b)) << c.a << " vs " << c.b;
    EXPECT_EQ(sign(claveOrdenES(a).compare(claveOrdenES(b))), c.expected) << c.a << " vs " << c.b;
  }
  // Every pair of a word list built where the collation is easy to get wrong,
  // and code units no valid text holds (a NUL, a lone surrogate).
  QStringList words = talomir::test::collationWords();
  words << QString(QChar(0)) << (u"a"_qs + QChar(0xD800)) << (u"a"_qs + QChar(0xDFFF) + u"b"_qs);
  int wrong = 0;
  for (const QString& a : words)
    for (const QString& b : words)
      if (!check(a, b) && ++wrong <= 10) ADD_FAILURE() << a.toStdString() << " vs " << b.toStdString();
  EXPECT_EQ(wrong, 0) << "of " << words.size() * words.size() << " pairs";
}
