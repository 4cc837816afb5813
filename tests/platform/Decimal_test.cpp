#include <gtest/gtest.h>

#include "platform/runtime/Decimal.h"

using talomir::Decimal;

namespace {
Decimal D(const char* s) { return *Decimal::parse(QString::fromUtf8(s)); }
}

TEST(Decimal, RoundsHalfAwayFromZero) {
  struct Case { const char* in; int scale; const char* out; } cases[] = {
      {"2.345", 2, "2.35"}, {"-2.345", 2, "-2.35"}, {"2.344", 2, "2.34"},
      {"0.005", 2, "0.01"}, {"-0.005", 2, "-0.01"}, {"10.5", 0, "11"}, {"-0.004", 2, "0.00"}};
  for (const auto& c : cases) EXPECT_EQ(D(c.in).rounded(c.scale).toString(c.scale), c.out) << c.in;
}

TEST(Decimal, ExactArithmetic) {
  EXPECT_EQ((D("0.1") + D("0.2")).toString(), "0.3");
  EXPECT_EQ((D("2.500") * D("10")).toString(2), "25.00");
  EXPECT_EQ((D("1") / D("3")).toString(6), "0.333333");
  EXPECT_EQ((D("2") / D("3")).rounded(3).toString(3), "0.667");
  EXPECT_TRUE((D("5") / D("0")).isZero());
  EXPECT_EQ((D("3.000") / D("2.500") - D("1")) * D("100"), D("20"));
}

TEST(Decimal, ParseAndFit) {
  EXPECT_FALSE(Decimal::parse(u"").has_value());
  EXPECT_FALSE(Decimal::parse(u"-").has_value());
  EXPECT_FALSE(Decimal::parse(u"1.2.3").has_value());
  EXPECT_FALSE(Decimal::parse(u"12a").has_value());
  EXPECT_EQ(D("0,25"), D("0.25"));
  EXPECT_TRUE(D("99999999999.99").fits(13, 2));
  EXPECT_FALSE(D("100000000000.00").fits(13, 2));
  EXPECT_FALSE(D("99999999999.995").fits(13, 2));  // rounds up past the digits
}
