#pragma once
#include <QString>
#include <QStringView>
#include <optional>

#include "platform/runtime/Decimal.h"

namespace talomir {

// Display pictures of the window runtime. The leading '@' is optional ("n6" and
// "@n6" are the same picture) and the type letter may be either case.
//
// Numbers: @N [currency] [sign] [fill] width [grouping] [places] [')'] [B]
//   currency  "$" or "~text~" written before the number ("@N~%~9.3" -> "%12.500")
//   sign      '-' shows a leading minus before the currency ("-$1,234.50"); '('
//             ... ')' puts negatives in parentheses ("($1,234.50)").
//             Without a sign indicator a negative value still shows its minus: a
//             number is never shown as another number.
//   fill      '0' leading zeros ("@n08" -> "00001234"), '_' leading blanks; both
//             drop the default grouping.
//   width     the whole width of the text, sign, currency and separators included;
//             the text is right-aligned in it. A value that does not fit shows
//             '#' over the whole width.
//   grouping  '.' periods, '_' blanks; default ',' (or '.' with a '`' decimal comma).
//   places    ".n" decimals after a period, "`n" decimals after a comma
//             (-12.5 in "@N~%~-10.`3" -> "  -%12,500"). Values round half away from zero.
//   B         blank (all spaces) when the shown value is zero.
// Dates (day numbers of StdDate.h), day and month always with two digits:
//   @d5  dd/mm/yy    @d6  dd/mm/yyyy    @d17 short date, dd/mm/yyyy in Argentina
// Times (standard times of StdDate.h), 24-hour clock:
//   @t1  hh:mm       @t4  hh:mm:ss      @t7  short time, hh:mm in Argentina
//   A zero date or time shows blanks; a value outside the range shows '#'.
// Strings: @sN, at most N characters, not padded.
// Patterns: @P...P, each '#' one digit (leading zeros shown), anything else literal
//   ("@P####-########P" with 12345 -> "0000-00012345"); a negative value or one
//   with more digits than places shows '#'.
enum class PictureKind { Invalid, Number, Date, Time, String, Pattern };

PictureKind pictureKind(QStringView picture);
// Characters the formatted text takes (0 for an invalid picture).
int pictureWidth(QStringView picture);

// Numbers and patterns take the value; dates take a day number, times a standard
// time. An invalid picture gives the value as plain text.
QString formatPicture(QStringView picture, const Decimal& value);
QString formatPicture(QStringView picture, long long value);
// String pictures truncate the text; other pictures read it as a number first
// (blank text shows blanks, text that is no number shows '#').
QString formatPicture(QStringView picture, const QString& value);

// What an entry control with this picture stores for the typed text: the number
// (rounded to the picture's decimals), the day number, the standard time or the
// digits of a pattern. Blank text is 0. nullopt when the text is not a value of
// the picture or the value would not fit it; string pictures always give nullopt
// (their text is the value, truncated to pictureWidth).
//
// Numbers accept the currency text, a leading or trailing '-', parentheses, and
// both '.' and ',': when both appear the last one is the decimal point; a single
// kind is the picture's decimal point, or grouping when it groups three digits
// ("1,234" in "@n-10.2"), or else the decimal point a user typed ("12,5" -> 12.5).
// Dates accept d/m/y with '/', '-', '.' or blanks between, d/m (this year), and
// ddmmyy or ddmmyyyy; a two-digit year lies between 80 years ago and 19 years ahead.
// Times accept h, h:mm and h:mm:ss (':' or '.'), and hhmm.
std::optional<Decimal> deformat(QStringView picture, QStringView text);
// The number typed in an entry of a number picture, rounded to its decimals but
// not checked against its width: tells a number too large (an overflow value or
// one that does not fit) from text that is no number (nullopt).
std::optional<Decimal> readPictureNumber(QStringView picture, QStringView text);

}  // namespace talomir
