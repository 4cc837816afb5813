/*
 * Checks the conversions between Qt dates and times and plain integers, and the Spanish month
 * names, error texts and button captions. Both integer scales keep 0 for "no value", so the
 * conversions are tried at their limits as well as inside them. Exact clock readings are checked
 * under a fixed clock that lives for one block only.
 */
#include <gtest/gtest.h>

#include "platform/runtime/Locale.h"
#include "platform/runtime/StdDate.h"
#include "support/FixedClock.h"

using namespace talomir;

TEST(StdDate, DayNumbers) {
  // Day 4 is 1 January 1801. 1900 has no 29 February: 36135 days for 99 years, 24 leap days and 59
  // days to 1 March, plus 4, give 36222.
  struct Case { QDate date; int day; } cases[] = {
      {QDate(1801, 1, 1), 4},         {QDate(1801, 1, 2), 5},
      {QDate(1900, 3, 1), 36222},     {QDate(2000, 1, 1), 72687},
      {QDate(2024, 2, 29), 81512},    {QDate(2024, 3, 1), 81513},
      {QDate(9999, 12, 31), 2994626},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(toStdDate(c.date), c.day) << c.date.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(fromStdDate(c.day), c.date) << c.day;
  }
}

TEST(StdDate, OutOfRangeIsNoDate) {
  EXPECT_EQ(toStdDate(QDate()), 0);
  EXPECT_EQ(toStdDate(QDate(1800, 12, 31)), 0);
  EXPECT_EQ(toStdDate(QDate(10000, 1, 1)), 0);
  // 3 would be 31 December 1800, one day before the first valid number.
  for (int day : {0, 3, -1, kStdDateLast + 1}) EXPECT_FALSE(fromStdDate(day).isValid()) << day;
}

TEST(StdDate, DayModSevenIsTheWeekday) {
  // 0 = Sunday; Qt counts Monday 1 .. Sunday 7.
  for (int day : {4, 72687, 81512, 81513, 81514, 81515, 81516, 81517, 81518, kStdDateLast})
    EXPECT_EQ(day % 7, fromStdDate(day).dayOfWeek() % 7) << day;
  // 81515 is 7 * 11645, so the remainder is 0.
  EXPECT_EQ(toStdDate(QDate(2024, 3, 3)) % 7, 0);  // a Sunday
}

TEST(StdDate, RoundTripsAndToday) {
  for (int day = 4; day < kStdDateLast; day += 997) ASSERT_EQ(toStdDate(fromStdDate(day)), day);
  {
    const talomir::testing::FixedClock clock(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 990)));
    EXPECT_EQ(todayStd(), toStdDate(QDate(2024, 2, 29)));
    // 23:59:59.990 is the day's last hundredth: 8639999 + 1.
    EXPECT_EQ(clockStd(), kStdTimeLast);
  }
  EXPECT_TRUE(Clock::now().isValid());
  EXPECT_NE(Clock::today(), QDate(2024, 2, 29));  // the real clock again
}

TEST(StdTime, HundredthsPlusOne) {
  // Midnight is 1, leaving 0 for an invalid time. 12:30 is 45000 seconds, so 4500000 + 1; 125 ms
  // counts as 12 hundredths.
  struct Case { QTime time; int std; } cases[] = {
      {QTime(0, 0), 1}, {QTime(0, 0, 1), 101}, {QTime(12, 30), 4500001},
      {QTime(23, 59, 59, 990), 8640000}, {QTime(10, 0, 0, 125), 3600013},  // part of a hundredth drops
  };
  for (const auto& c : cases) EXPECT_EQ(toStdTime(c.time), c.std) << c.std;
  EXPECT_EQ(fromStdTime(4500001), QTime(12, 30));
  EXPECT_EQ(fromStdTime(8640000), QTime(23, 59, 59, 990));
  for (int t : {0, -5, 8640001}) EXPECT_FALSE(fromStdTime(t).isValid()) << t;
  EXPECT_EQ(toStdTime(QTime()), 0);
  // Starting from the integer loses nothing, while a QTime with odd milliseconds would not come
  // back equal.
  for (int t = 1; t <= kStdTimeLast; t += 12345) ASSERT_EQ(toStdTime(fromStdTime(t)), t);
  EXPECT_GE(clockStd(), 1);
}

TEST(Locale, SpanishTexts) {
  EXPECT_EQ(monthNames().size(), 12);
  EXPECT_EQ(monthName(9), QStringLiteral("Septiembre"));
  EXPECT_EQ(monthAbbreviation(8), QStringLiteral("Ago"));
  EXPECT_TRUE(monthName(13).isEmpty());
  EXPECT_EQ(runtimeErrorText(2), QStringLiteral("No se encontró el archivo"));
  EXPECT_EQ(runtimeErrorText(89), QStringLiteral("El registro fue cambiado por otra estación"));
  EXPECT_EQ(runtimeErrorText(801), QStringLiteral("No se encontró la variable"));
  // An unlisted code still yields a text, carrying its number.
  EXPECT_EQ(runtimeErrorText(12345), QStringLiteral("Error desconocido (12345)"));
  EXPECT_EQ(buttonCaptions().join(u','), QStringLiteral("Aceptar,&Si,&No,&Abortar,&Reintentar,&Ignorar,Cancelar,&Ayuda"));
  EXPECT_EQ(startupButtonCaptions().front(), QStringLiteral("Continuar"));
}
