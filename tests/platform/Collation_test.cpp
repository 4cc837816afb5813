#include <gtest/gtest.h>

#include "platform/runtime/Collation.h"

using talomir::compareText;
using talomir::upperEs;

TEST(Collation, OrdersByTheLocaleString) {
  struct Case {
    const char* a;
    const char* b;
    int expected;  // sign of compareText(a, b)
  } cases[] = {
      {"Nube", "Ñandú", -1},   // every N before Ñ
      {"nube", "ÑANDÚ", -1},
      {"área", "ÁREA", 0},     // case ignored
      {"AREA", "ÁREA", -1},    // A before Á
      {"Zapato", "árbol", 1},  // Á sorts with the A's
      {"Casa", "Çasa", -1},
      {"abc  ", "ABC", 0},     // trailing blanks ignored
      {"ab", "abc", -1},       // a prefix first
      {"Z", "1", -1},          // characters not listed come after the letters
      {"1", "2", -1},
      {"Ü", "u", 1},           // u folds to U, which comes before Ü
      {"", "", 0},
  };
  for (const auto& c : cases) {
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
