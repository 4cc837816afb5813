/*
 * Checks the two directions of display pictures: formatPicture turns a value into fixed-width
 * text, and deformat reads typed text back into a Decimal, or into nothing if it is refused.
 * Tables cover numbers, dates, times, strings and digit patterns, and pictureKind and pictureWidth
 * are checked beside them. Dates and times travel as plain numbers made by toStdDate and
 * toStdTime, with 0 meaning none. The round-trip test then joins both directions, and the last one
 * covers numbers beyond what a picture can hold.
 */
#include <gtest/gtest.h>

#include <QDate>

#include "platform/runtime/Picture.h"
#include "platform/runtime/StdDate.h"
#include "support/FixedClock.h"

using namespace talomir;

namespace {
// The parse result is dereferenced unchecked, so only valid number literals may be passed.
Decimal D(const char* s) { return *Decimal::parse(QString::fromUtf8(s)); }
struct Case { const char* picture; const char* value; const char* text; };
}  // namespace

// GoogleTest finds PrintTo by argument-dependent lookup, so it must be in the namespace of
// QString, which these macros open if Qt was built with one.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE
namespace talomir {
// It sits in talomir for the same reason, as that is where Decimal lives.
inline void PrintTo(const Decimal& d, std::ostream* os) { *os << d.toString().toStdString(); }
}  // namespace talomir

TEST(Picture, Numbers) {
  // The width counts signs, separators and decimals. In "@N~%~-10.`3", 1234.5 becomes
  // "%1.234,500", exactly 10 characters; -1234.5 needs 11 and so shows ten '#'. A leading zero in
  // the width fills with zeros and drops the grouping. The backquote swaps the roles of comma and
  // period, and a final B leaves a zero blank.
  const Case cases[] = {
      {"@n6", "12345", "12,345"},             // default grouping
      {"@n8", "12345", "  12,345"},
      {"@n3", "0", "  0"},
      {"@n3", "1", "  1"},
      {"@n13", "1234567", "    1,234,567"},
      {"@n-10", "-1234", "    -1,234"},
      {"@n-10.3", "2.0005", "     2.001"},     // half away from zero
      {"@n-10.3", "-2.0005", "    -2.001"},
      {"@n-10.3", "-2.0004", "    -2.000"},
      {"@n-18.2", "-1234567.125", "     -1,234,567.13"},
      {"@n-7", "42", "     42"},
      {"@n08", "1234", "00001234"},
      {"@n08", "-1234", "-0001234"},
      {"n02", "7", "07"},
      {"n04", "2024", "2024"},
      {"@n2_", "5", " 5"},
      {"@n_5.2", "21", "21.00"},
      {"@n_5.2", "0", " 0.00"},
      {"@n_5.2", "10.5", "10.50"},
      {"@N2", "3", " 3"},
      {"@N$(15.3)", "1234.5", "     $1,234.500"},
      {"@N$(15.3)", "-1234.5", "   ($1,234.500)"},
      {"N$(15.`3)B", "1234.5", "     $1.234,500"},
      {"N$(15.`3)B", "0", "               "},
      {"N$(15.`3)B", "0.0004", "               "},  // zero once rounded
      {"N$16.`6B", "0.5", "       $0,500000"},
      {"@N~%~9.3", "12.5", "  %12.500"},
      {"@N~%~-10.`3", "-12.5", "  -%12,500"},
      {"@N~%~-10.`3", "1234.5", "%1.234,500"},
      {"N~%~6.`2", "21", "%21,00"},
      {"N~%~_6.2", "10.5", "%10.50"},
      {"@n6", "-5", "    -5"},            // no sign indicator: the minus still shows
      {"@n3", "1000", "###"},              // "1,000" does not fit
      {"@n-7", "-1234567", "#######"},
      {"@N~%~-10.`3", "-1234.5", "##########"},
      {"@n08", "123456789", "########"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(formatPicture(QString::fromUtf8(c.picture), D(c.value)), QString::fromUtf8(c.text))
        << c.picture << " " << c.value;
  // The long long and int calls are both made so that each argument type is covered.
  EXPECT_EQ(formatPicture(u"@n3", 7LL), QStringLiteral("  7"));
  EXPECT_EQ(formatPicture(u"@n3", 7), QStringLiteral("  7"));
  // A number kept as text: blank text holds no number yet and shows blank.
  EXPECT_EQ(formatPicture(u"@n2", QStringLiteral("1")), QStringLiteral(" 1"));
  EXPECT_EQ(formatPicture(u"@n2", QString()), QStringLiteral("  "));
  // Text that is no number fills the width with '#', unlike the empty text above, which gives
  // blanks.
  EXPECT_EQ(formatPicture(u"@n2", QStringLiteral("x")), QStringLiteral("##"));
}

TEST(Picture, DatesTimesStringsPatterns) {
  // The date goes through toStdDate because pictures take day numbers, not QDate values.
  const long long day = toStdDate(QDate(2024, 2, 9));
  EXPECT_EQ(formatPicture(u"@d5", day), QStringLiteral("09/02/24"));
  EXPECT_EQ(formatPicture(u"@D6", day), QStringLiteral("09/02/2024"));
  EXPECT_EQ(formatPicture(u"@d17", day), QStringLiteral("09/02/2024"));
  EXPECT_EQ(formatPicture(u"d17", 0LL), QStringLiteral("          "));
  // A negative day is out of range and fills the picture's ten places with '#', whereas 0 above
  // means no date and shows blank.
  EXPECT_EQ(formatPicture(u"@d6", -3LL), QStringLiteral("##########"));
  // Day 4 is 1 January 1801, which is also why typed dates in 1800 are refused further down.
  EXPECT_EQ(formatPicture(u"@d6", 4LL), QStringLiteral("01/01/1801"));

  const long long time = toStdTime(QTime(8, 5, 7));
  EXPECT_EQ(formatPicture(u"@t1", time), QStringLiteral("08:05"));
  EXPECT_EQ(formatPicture(u"@T1", time), QStringLiteral("08:05"));
  EXPECT_EQ(formatPicture(u"@t4", time), QStringLiteral("08:05:07"));
  // Seconds are cut off, not rounded, so 23:59:59.99 does not turn into the next minute.
  EXPECT_EQ(formatPicture(u"@t7", toStdTime(QTime(23, 59, 59, 990))), QStringLiteral("23:59"));
  EXPECT_EQ(formatPicture(u"@t7", 0LL), QStringLiteral("     "));
  // A day has 8640000 hundredths of a second and midnight counts as 1, so 8640001 is the first
  // value past the end.
  EXPECT_EQ(formatPicture(u"@t4", 8640001LL), QStringLiteral("########"));

  // The cut is made after five characters, not five bytes, although Ñ and ú take two bytes each in
  // UTF-8.
  EXPECT_EQ(formatPicture(u"@s5", QStringLiteral("Ñandú grande")), QStringLiteral("Ñandú"));
  EXPECT_EQ(formatPicture(u"@S10", QStringLiteral("1900")), QStringLiteral("1900"));
  EXPECT_EQ(formatPicture(u"@s1", 7LL), QStringLiteral("7"));

  // Digits fill the places from the right and unused places become zeros. The picture has 12
  // places, so a number of 13 digits does not fit and shows '#' across all 13 columns, dash
  // included.
  EXPECT_EQ(formatPicture(u"@P####-########P", 12345LL), QStringLiteral("0000-00012345"));
  EXPECT_EQ(formatPicture(u"@P####-########P", 123456789012LL), QStringLiteral("1234-56789012"));
  EXPECT_EQ(formatPicture(u"@P####-########P", 1234567890123LL), QStringLiteral("#############"));
  EXPECT_EQ(formatPicture(u"@P####-########P", -1LL), QStringLiteral("#############"));
}

TEST(Picture, KindsWidthsAndBadPictures) {
  EXPECT_EQ(pictureKind(u"@n-10.3"), PictureKind::Number);
  EXPECT_EQ(pictureKind(u"d17"), PictureKind::Date);
  EXPECT_EQ(pictureKind(u"@T1"), PictureKind::Time);
  EXPECT_EQ(pictureKind(u"@s80"), PictureKind::String);
  EXPECT_EQ(pictureKind(u"@P##-#P"), PictureKind::Pattern);
  // The list holds pictures without a width, with unknown letters or numbers, with trailing
  // characters, with an unclosed sign, and "@n5.5", where five decimals and the point cannot fit
  // in five columns.
  for (const char* bad : {"", "@", "@x5", "@n", "@n5.5", "@n5x", "@d99", "@t3", "@s", "@N~%5"})
    EXPECT_EQ(pictureKind(QString::fromUtf8(bad)), PictureKind::Invalid) << bad;
  EXPECT_EQ(pictureWidth(u"@N$(15.3)"), 15);
  EXPECT_EQ(pictureWidth(u"@d5"), 8);
  EXPECT_EQ(pictureWidth(u"@P####-########P"), 13);
  // With an invalid picture the text comes back unchanged; with a valid number picture, as on the
  // next line, it shows '#'.
  EXPECT_EQ(formatPicture(u"@x5", QStringLiteral("abc")), QStringLiteral("abc"));
  EXPECT_EQ(formatPicture(u"@n5", QStringLiteral("abc")), QStringLiteral("#####"));
}

TEST(Picture, ReadsTypedNumbers) {
  // Separators are judged by what follows them, not only by the picture. In a comma picture
  // "1.234" has a full group of three and reads as 1234, while "1.5" has one digit after the
  // period and reads as one and a half. The result is rounded to the picture's decimals, half away
  // from zero: "3.455-" gives -3.46.
  struct In { const char* picture; const char* typed; const char* value; } cases[] = {
      {"@n-10.2", "1,234.5", "1234.50"},
      {"@n-10.2", "12,5", "12.50"},            // a decimal comma typed in a period picture
      {"@n-10.2", "1.234,56", "1234.56"},
      {"@n-10.2", "  -3.456 ", "-3.46"},
      {"@n-10.2", "3.455-", "-3.46"},
      {"@N$(15.3)", "($1,234.5)", "-1234.500"},
      {"@N$(15.3)", "$ 7", "7.000"},
      {"@N~%~-10.`3", "%12,5", "12.500"},
      {"@N~%~-10.`3", "1.234", "1234.000"},    // period groups in a comma picture
      {"@N~%~-10.`3", "1.5", "1.500"},
      {"@n6", "", "0"},
      {"@n6", "12.345", "12345"},
      {"@n6", "2.5", "3"},
      {"@n2_", " 7 ", "7"},
  };
  for (const auto& c : cases) {
    auto v = deformat(QString::fromUtf8(c.picture), QString::fromUtf8(c.typed));
    // The assertion must come before the dereference below, since a refused text holds no value.
    ASSERT_TRUE(v.has_value()) << c.picture << " [" << c.typed << "]";
    EXPECT_EQ(*v, D(c.value)) << c.picture << " [" << c.typed << "] -> " << v->toString().toStdString();
  }
  // Groups that are not three digits long, a repeated decimal sign, stray letters and a lone minus
  // are refused. "1234567" is well formed but too large for the seven columns.
  for (const char* bad : {"abc", "1,2,3", "1.2.3", "--5", "12a", "1.23,4", "1234567", "-"})
    EXPECT_FALSE(deformat(u"@n-7.2", QString::fromUtf8(bad)).has_value()) << bad;
}

TEST(Picture, ReadsTypedDatesTimesPatterns) {
  // Builds the expected day number as a Decimal, the type that deformat returns.
  auto day = [](int y, int m, int d) { return Decimal(toStdDate(QDate(y, m, d))); };
  // The last moment of a year: the year typed dates take is the clock's, however
  // long the test runs.
  const talomir::testing::FixedClock clock(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999)));
  // Must stay equal to the year of the fixed clock above, as the expected dates below are computed
  // from it.
  const int year = 2026;
  EXPECT_EQ(deformat(u"@d6", u"29/02/2024"), day(2024, 2, 29));
  EXPECT_EQ(deformat(u"@d17", u"1-3-2024"), day(2024, 3, 1));
  EXPECT_EQ(deformat(u"@d17", u"15/3"), day(year, 3, 15));
  // Without separators the digits are split by count: six are day, month and a two-digit year,
  // eight carry a four-digit year.
  EXPECT_EQ(deformat(u"@d5", u"150324"), day(2024, 3, 15));
  EXPECT_EQ(deformat(u"@d6", u"15032024"), day(2024, 3, 15));
  // Two digits are kept even for small years, so the text has the full form of the picture.
  auto twoDigit = [](int y) { return QStringLiteral("01/01/%1").arg(y % 100, 2, 10, QChar(u'0')); };
  // With the clock in 2026, "45" is read as 2045, but "46" on the next line would be 20 years
  // ahead and is read as 1946.
  EXPECT_EQ(deformat(u"@d5", twoDigit(year + 19)), day(year + 19, 1, 1));  // window: 19 years ahead
  EXPECT_EQ(deformat(u"@d5", twoDigit(year + 20)), day(year - 80, 1, 1));  // .. 80 years back
  EXPECT_EQ(deformat(u"@d6", u""), Decimal(0));
  // Besides impossible days and months, this refuses 29 February outside a leap year, a
  // three-digit year and a fourth part.
  for (const char* bad : {"29/02/2023", "32/01/2024", "01/13/2024", "1/1/1800", "1/1/024", "hoy", "1/2/3/4"})
    EXPECT_FALSE(deformat(u"@d6", QString::fromUtf8(bad)).has_value()) << bad;

  EXPECT_EQ(deformat(u"@t1", u"8:05"), Decimal(toStdTime(QTime(8, 5))));
  EXPECT_EQ(deformat(u"@t4", u"23:59:59"), Decimal(toStdTime(QTime(23, 59, 59))));
  EXPECT_EQ(deformat(u"@t7", u"0930"), Decimal(toStdTime(QTime(9, 30))));
  EXPECT_EQ(deformat(u"@t7", u"0:00"), Decimal(1));  // midnight is a time, not "no time"
  EXPECT_EQ(deformat(u"@t7", u""), Decimal(0));
  for (const char* bad : {"24:00", "12:60", "1:2:3:4", "ab"})
    EXPECT_FALSE(deformat(u"@t4", QString::fromUtf8(bad)).has_value()) << bad;

  // The dash is dropped and the digits are read as one number: 0001 and 00000042 give 100000042,
  // without the leading zeros.
  EXPECT_EQ(deformat(u"@P####-########P", u"0001-00000042"), Decimal(100000042));
  EXPECT_FALSE(deformat(u"@P####-########P", u"1234567890123").has_value());
  EXPECT_FALSE(deformat(u"@P####-########P", u"12/3").has_value());
  // A string picture has no numeric reading, so nothing is returned even though the text would
  // fit.
  EXPECT_FALSE(deformat(u"@s10", u"abc").has_value());
}

TEST(Picture, ParseOfFormatRoundTrips) {
  const char* pictures[] = {"@n-10.3", "@N$(15.3)", "@N~%~-10.`3", "N$(15.`3)B", "@n08", "@n_5.2", "@n-18.2", "@n13"};
  const char* values[] = {"0", "1", "-1", "0.5", "-2.125", "999.999", "-1234.5", "12345", "7.05"};
  for (const char* pic : pictures) {
    QString picture = QString::fromUtf8(pic);
    for (const char* val : values) {
      QString text = formatPicture(picture, D(val));
      // Text with '#' no longer holds the number, so there is nothing to read back.
      if (text.contains(u'#')) continue;
      auto back = deformat(picture, text);
      ASSERT_TRUE(back.has_value()) << pic << " [" << text.toStdString() << "]";
      // The picture may show fewer decimals than the value has, so the expected value is rounded
      // the same way: -2.125 in a two-decimal picture returns as -2.13.
      EXPECT_EQ(*back, D(val).rounded(3).rounded(back->scale())) << pic << " " << val;
      // Formatting the value read back must give the same text, so a number does not drift when a
      // field is shown and read repeatedly.
      EXPECT_EQ(formatPicture(picture, *back), text) << pic << " " << val;
    }
  }
  for (int day : {4, 72687, 81512, kStdDateLast})
    EXPECT_EQ(deformat(u"@d6", formatPicture(u"@d6", (long long)day)), Decimal(day));
  // The picture shows whole seconds, so only values at the start of a second can survive. 8640000
  // - 99 is 8639901, the first hundredth of 23:59:59.
  for (int t : {1, 360001, 8640000 - 99})
    EXPECT_EQ(deformat(u"@t4", formatPicture(u"@t4", (long long)t)), Decimal(t));
}

// A number too large for the picture or the decimal type is refused, never read
// back as another number; pictures with more decimals than the type keeps are invalid.
TEST(Picture, HugeNumbersAndDecimalsAreRefused) {
  EXPECT_FALSE(deformat(u"@N$(15.3)", u"340282366920938463463374607431768212").has_value());
  EXPECT_FALSE(deformat(u"@n-20.6", u"340282366920938463463374607431769").has_value());
  EXPECT_FALSE(deformat(u"@n-50.3", u"340282366920938463463374607431768212").has_value());
  // An overflowed Decimal has no digits to show, so the whole width is filled with '#'.
  EXPECT_EQ(formatPicture(u"@n-20.6", Decimal::overflow()), QString(20, u'#'));
  // 19 decimals are refused although 60 columns would hold them; 18, used two lines below, are
  // accepted.
  EXPECT_EQ(pictureKind(u"@n60.19"), PictureKind::Invalid);
  EXPECT_EQ(pictureKind(u"@n200.130"), PictureKind::Invalid);
  // The number takes 20 characters, one digit, the point and 18 decimals, which leaves 10 blanks
  // in a width of 30.
  EXPECT_EQ(formatPicture(u"@n30.18", D("1.5")), QString(10, u' ') + "1.500000000000000000");
  // '#' in a shown number only ever means "too large": a sign holding it is no picture.
  EXPECT_EQ(pictureKind(QStringLiteral("@n~7#\u00009n~3170")), PictureKind::Invalid);
  EXPECT_EQ(pictureKind(u"@N~#~9.2"), PictureKind::Invalid);
  // The same kind of sign picture with '%' still works, so it is the '#' that makes the one above
  // invalid.
  EXPECT_EQ(formatPicture(u"@N~%~9.3", D("12.5")), "  %12.500");
}
