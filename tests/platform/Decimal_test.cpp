/*
 * Pins down the arithmetic of Decimal: rounding, parsing, the digits it can hold and what happens
 * past them. Most checks parse their operands with D, calculate, and compare the resulting text,
 * so the number of decimals shown is tested along with the value. A result too large for the type
 * becomes an overflow value that later operations carry along.
 */
#include <gtest/gtest.h>

#include "platform/runtime/Decimal.h"

using talomir::Decimal;

namespace {
// Dereferences the result unchecked, so the text must be one that parse accepts; refused texts are
// tested through parse itself.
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
  // Division by zero answers zero, not overflow.
  EXPECT_TRUE((D("5") / D("0")).isZero());
  // 3.000 / 2.500 is 1.2; less 1 and times 100 it gives 20, equal to D("20") whatever decimals the
  // steps carried.
  EXPECT_EQ((D("3.000") / D("2.500") - D("1")) * D("100"), D("20"));
}

TEST(Decimal, ParseAndFit) {
  EXPECT_FALSE(Decimal::parse(u"").has_value());
  EXPECT_FALSE(Decimal::parse(u"-").has_value());
  EXPECT_FALSE(Decimal::parse(u"1.2.3").has_value());
  EXPECT_FALSE(Decimal::parse(u"12a").has_value());
  // A comma is read as the decimal point.
  EXPECT_EQ(D("0,25"), D("0.25"));
  // fits(13, 2) means 13 digits in all, 2 of them decimals, which leaves 11 for the whole part.
  EXPECT_TRUE(D("99999999999.99").fits(13, 2));
  EXPECT_FALSE(D("100000000000.00").fits(13, 2));
  EXPECT_FALSE(D("99999999999.995").fits(13, 2));  // rounds up past the digits
}

// Values near the 128-bit limit used to wrap silently into small numbers.
TEST(Decimal, OverflowIsReportedNeverWrapped) {
  const Decimal huge = D("340282366920938463463374607431768212");  // 36 digits
  // Three decimals multiply the stored number by 1000, which passes 2^128 by just 544; wrapped, it
  // would look like a small valid amount.
  EXPECT_TRUE(huge.rounded(3).isOverflow());
  EXPECT_FALSE(huge.fits(13, 3));
  EXPECT_FALSE(huge.fits(38, 3));
  EXPECT_EQ(huge.rounded(3).toString(), "#");
  EXPECT_EQ(D("340282366920938463463374607431769").rounded(6).toString(), "#");
  EXPECT_FALSE(Decimal::parse(u"999999999999999999999999999999999999999").has_value());  // 39 digits

  const Decimal big = D("100000000000000000000");  // 10^20
  EXPECT_TRUE((big * big).isOverflow());
  EXPECT_TRUE((big * big * D("0")).isOverflow());  // stays overflow
  EXPECT_EQ((D("1000000000000000000") * D("100000000000000000")).toString(), "100000000000000000000000000000000000");
  EXPECT_TRUE((big * D("100000000000000000000")).isOverflow());
  EXPECT_TRUE((huge / D("0.001")).isOverflow());
  // 10^20 / 10^-18 is 10^38, which has 39 digits and still must be held, while the sum below,
  // nearly 2 x 10^38, must overflow.
  EXPECT_EQ((big / D("0.000000000000000001")).toString(), "100000000000000000000000000000000000000");
  const Decimal most = D("99999999999999999999999999999999999999");  // 38 digits
  EXPECT_TRUE((most + most).isOverflow());
  EXPECT_TRUE((-most - most).isOverflow());
  EXPECT_TRUE((huge * D("1000")).isOverflow());
  EXPECT_FALSE((big * big).fits(38, 0));
  // Overflow still has a place in the order, above ordinary values.
  EXPECT_GT(big * big, D("1"));
}

// Products and quotients keep every digit they have room for.
TEST(Decimal, WideProductsAndQuotientsStayExact) {
  // The exact product has 36 decimals; it is rounded to 18, not wrapped.
  EXPECT_EQ((D("1234567890.123456789012345678") * D("9876543210.987654321098765432")).toString(18),
            "12193263113702179522.618503264349946654");
  // The exact square of 2 - 10^-18 is 4 - 4 x 10^-18 + 10^-36; the last term is lost in rounding
  // to 18 decimals.
  EXPECT_EQ((D("-1.999999999999999999") * D("1.999999999999999999")).toString(18), "-3.999999999999999996");
  EXPECT_EQ((D("99999999999999999999") / D("0.000000000000000003")).toString(0),
            "33333333333333333333000000000000000000");
  EXPECT_EQ((D("-7") / D("2")).toString(), "-3.5");
  EXPECT_EQ(D("0.1234567890123456785").toString(), "0.123456789012345679");  // decimals past 18 round
  // At 18 decimals the left side takes 38 digits, so the comparison runs close to the limit.
  EXPECT_LT(D("-99999999999999999999"), D("-0.000000000000000001"));
}
