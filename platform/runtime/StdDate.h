#pragma once
#include <QDate>
#include <QTime>

namespace talomir {

// The runtime's standard date: a day number where day 4 is 1 January 1801 (day 1
// is 28 December 1800), so that dates kept in older settings and data files read
// back unchanged. day % 7 gives the weekday, 0 = Sunday. 0 means "no date".
constexpr int kStdDateFirst = 4;        // 1 January 1801
constexpr int kStdDateLast = 2994626;   // 31 December 9999

// 0 for an invalid date or one outside 1801-01-01 .. 9999-12-31.
int toStdDate(const QDate& date);
// An invalid QDate for 0 or a day number outside the range.
QDate fromStdDate(int day);
int todayStd();

// The runtime's standard time: hundredths of a second since midnight plus 1, so
// that 0 means "no time" and midnight is 1. Valid values: 1 (00:00:00.00) .. 8640000 (23:59:59.99).
constexpr int kStdTimeLast = 8640000;

// 0 for an invalid time.
int toStdTime(const QTime& time);
// An invalid QTime for 0 or a value outside the range.
QTime fromStdTime(int time);
int clockStd();

}  // namespace talomir
