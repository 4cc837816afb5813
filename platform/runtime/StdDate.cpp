/*
 * Converts between Qt dates and times and the runtime's integers, with 0 and an invalid object
 * standing for each other; the current values come from Clock.
 */
#include "platform/runtime/StdDate.h"

#include "platform/runtime/Clock.h"

namespace talomir {

namespace {
// Julian day of 1 January 1801 minus the day number it carries.
const qint64 kOffset = QDate(1801, 1, 1).toJulianDay() - kStdDateFirst;
}  // namespace

int toStdDate(const QDate& date) {
  if (!date.isValid()) return 0;
  qint64 day = date.toJulianDay() - kOffset;
  if (day < kStdDateFirst || day > kStdDateLast) return 0;
  return int(day);
}

QDate fromStdDate(int day) {
  if (day < kStdDateFirst || day > kStdDateLast) return {};
  return QDate::fromJulianDay(day + kOffset);
}

int todayStd() { return toStdDate(Clock::today()); }

int toStdTime(const QTime& time) {
  if (!time.isValid()) return 0;
  // Anything below a hundredth is dropped: 00:00:00.019 gives 19 / 10 + 1 = 2, which fromStdTime
  // turns back into 10 ms.
  return time.msecsSinceStartOfDay() / 10 + 1;
}

QTime fromStdTime(int time) {
  if (time < 1 || time > kStdTimeLast) return {};
  return QTime::fromMSecsSinceStartOfDay((time - 1) * 10);
}

int clockStd() { return toStdTime(Clock::time()); }

}  // namespace talomir
