/*
 * Turns numbers, dates, times and digit patterns into display text and reads typed text back into
 * values. Each public function first parses the picture into a Spec; format and deformat then
 * choose the formatter or reader by its kind. Nothing is kept between calls. Failures travel as
 * results: a bad picture is a default Spec of kind Invalid, a value that cannot be shown is a row
 * of '#', and unreadable text is nullopt. Reading a number also runs the formatter, so that width
 * is judged by one rule.
 */
#include "platform/runtime/Picture.h"

#include <QDate>
#include <QStringList>

#include "platform/runtime/Clock.h"
#include "platform/runtime/StdDate.h"

namespace talomir {

namespace {

enum class Sign { None, Minus, Parens };

// The parsed picture. The defaults describe an invalid one of width 0, which is why the parsers
// reject with a plain "return {}".
struct Spec {
  PictureKind kind = PictureKind::Invalid;
  int width = 0;
  // numbers
  QString currency;
  Sign sign = Sign::None;
  QChar fill;          // '0', '_' or null
  QChar grouping;      // ',', '.', ' ' or null
  QChar point = u'.';  // decimal point
  int places = 0;
  bool blankZero = false;
  // dates and times
  int format = 0;
  // patterns
  QString pattern;
};

// Moves i past the digits it reads and returns false if there are none. The bound on v stops
// before an int could overflow: "1234567" gives 123456 and leaves the '7', which the callers'
// check for leftover characters then refuses.
bool readInt(QStringView s, qsizetype& i, int& out) {
  qsizetype start = i;
  int v = 0;
  while (i < s.size() && s[i] >= u'0' && s[i] <= u'9' && v < 100000) v = v * 10 + (s[i++].unicode() - '0');
  out = v;
  return i > start;
}

// Reads the parts strictly in the order they may appear, each step moving i on; anything left at
// the end makes the picture invalid. "~%~-10.`3" gives currency "%", a leading minus, width 10,
// grouping '.', decimal comma and 3 places.
Spec parseNumber(QStringView s) {
  Spec p;
  qsizetype i = 0;
  if (i < s.size() && s[i] == u'$') {
    p.currency = QStringLiteral("$");
    ++i;
  } else if (i < s.size() && s[i] == u'~') {
    qsizetype end = s.indexOf(u'~', i + 1);
    if (end < 0) return {};
    p.currency = s.mid(i + 1, end - i - 1).toString();
    // '#' is the mark of a value too large to show; a sign holding it would pass
    // every shown value off as one.
    if (p.currency.contains(u'#')) return {};
    i = end + 1;
  }
  if (i < s.size() && (s[i] == u'-' || s[i] == u'(')) p.sign = s[i++] == u'-' ? Sign::Minus : Sign::Parens;
  // Must come before the width, or the '0' of "08" would be read as part of the number 8 and the
  // fill lost.
  if (i < s.size() && (s[i] == u'0' || s[i] == u'_')) p.fill = s[i++];
  if (!readInt(s, i, p.width) || p.width == 0) return {};
  bool explicitGrouping = false;
  if (i < s.size()) {
    QChar c = s[i];
    // A period has two meanings: in "9.3" a digit follows, so it is the decimal point; in "10.`3"
    // none follows, so it is the grouping.
    bool placesFollow = c == u'.' && i + 1 < s.size() && s[i + 1].isDigit();
    if ((c == u'.' && !placesFollow) || c == u'_') {
      p.grouping = c == u'_' ? QChar(u' ') : c;
      explicitGrouping = true;
      ++i;
    }
  }
  if (i < s.size() && (s[i] == u'.' || s[i] == u'`')) {
    p.point = s[i] == u'`' ? QChar(u',') : QChar(u'.');
    ++i;
    // More decimals than the decimal type keeps could never be shown right.
    if (!readInt(s, i, p.places) || p.places >= p.width || p.places > Decimal::kMaxScale) return {};
  }
  if (p.sign == Sign::Parens && i < s.size() && s[i] == u')') ++i;
  if (i < s.size() && (s[i] == u'B' || s[i] == u'b')) {
    p.blankZero = true;
    ++i;
  }
  if (i != s.size()) return {};
  // The default grouping is the separator that the decimal point does not use, so the two cannot
  // be confused.
  if (!explicitGrouping && p.fill.isNull()) p.grouping = p.point == u',' ? QChar(u'.') : QChar(u',');
  if (p.grouping == p.point) return {};
  p.kind = PictureKind::Number;
  return p;
}

// Only the type letter is lowered; the rest keeps its case, because the literals of a pattern are
// shown as written.
Spec parse(QStringView picture) {
  QStringView s = picture.trimmed();
  if (s.startsWith(u'@')) s = s.mid(1);
  if (s.isEmpty()) return {};
  QChar type = s[0].toLower();
  QStringView rest = s.mid(1);
  Spec p;
  qsizetype i = 0;
  switch (type.unicode()) {
    case 'n':
      return parseNumber(rest);
    case 'd':
    case 't': {
      if (!readInt(rest, i, p.format)) return {};
      if (i < rest.size() && (rest[i] == u'B' || rest[i] == u'b')) ++i;  // dates blank at 0 anyway
      if (i != rest.size()) return {};
      if (type == u'd') {
        if (p.format == 5) p.width = 8;
        else if (p.format == 6 || p.format == 17) p.width = 10;
        else return {};
        p.kind = PictureKind::Date;
      } else {
        if (p.format == 1 || p.format == 7) p.width = 5;
        else if (p.format == 4) p.width = 8;
        else return {};
        p.kind = PictureKind::Time;
      }
      return p;
    }
    case 's':
      if (!readInt(rest, i, p.width) || i != rest.size()) return {};
      p.kind = PictureKind::String;
      return p;
    case 'p':
      // Needs the closing 'P' and at least one character before it. "####-########P" leaves a
      // pattern 13 characters wide.
      if (rest.size() < 2 || rest.back().toLower() != u'p') return {};
      p.pattern = rest.chopped(1).toString();
      p.width = int(p.pattern.size());
      p.kind = PictureKind::Pattern;
      return p;
    default:
      return {};
  }
}

QString hashes(int width) { return QString(width, u'#'); }

// Writes the digits backwards from the end of the buffer. v must not be negative; the loop runs at
// least once, so 0 gives "0".
QString digitsOf(__int128 v) {
  char buf[48];  // 2^127 has 39 digits
  char* end = buf + sizeof buf;
  char* at = end;
  do {
    *--at = char('0' + int(v % 10));
    v /= 10;
  } while (v > 0);
  return QString::fromLatin1(at, end - at);
}

// Works on the integer scaled by the picture's places, so no digit passes through floating point.
// With "@n-10.2", -1234.5 becomes -123450, split into 1234 and 50; minus, "1,234" and ".50" take 9
// characters, and one blank goes in front.
QString formatNumber(const Spec& p, const Decimal& value) {
  const auto checked = value.scaledChecked(p.places);
  if (!checked) return hashes(p.width);
  __int128 scaled = *checked;
  // Tests the rounded value: 0.004 with two places counts as zero and shows blank.
  if (p.blankZero && scaled == 0) return QString(p.width, u' ');
  // Also taken after rounding, so -0.004 with two places shows "0.00" without a minus.
  bool negative = scaled < 0;
  if (negative) scaled = -scaled;
  const __int128 unit = pow10i128(p.places);
  QString whole = digitsOf(scaled / unit);
  if (!p.grouping.isNull()) {
    // Goes from right to left so that each insertion leaves the positions still to come unchanged:
    // "1234567" gets a separator at 4, then at 1.
    for (qsizetype at = whole.size() - 3; at > 0; at -= 3) whole.insert(at, p.grouping);
  }
  const bool parens = negative && p.sign == Sign::Parens;
  const qsizetype prefix = (negative && !parens ? 1 : 0) + (parens ? 1 : 0) + p.currency.size();
  const qsizetype frac = p.places > 0 ? p.places + 1 : 0;
  const qsizetype suffix = parens ? 1 : 0;
  if (p.fill == u'0') {
    // The zeros go between the sign and the decimals, so the other parts are subtracted first: -12
    // in "@n-08" has room for 7 digits and gives "-0000012".
    const qsizetype room = p.width - prefix - suffix - frac;
    if (whole.size() < room) whole = whole.rightJustified(room, u'0');
  }
  const qsizetype size = prefix + whole.size() + frac + suffix;
  if (size > p.width) return hashes(p.width);
  QString text;
  text.reserve(p.width);
  // fill() also sets the length, so the text starts as just the blanks that align it to the right.
  text.fill(u' ', p.width - size);
  if (negative) text += parens ? u'(' : u'-';
  text += p.currency;
  text += whole;
  if (p.places > 0) {
    text += p.point;
    const QString digits = digitsOf(scaled % unit);
    // digitsOf drops leading zeros, so they are put back: 5.07 has the fraction 7, which must show
    // as "07".
    text += QString(p.places - digits.size(), u'0');
    text += digits;
  }
  if (parens) text += u')';
  return text;
}

QString two(int v) { return QString::number(v).rightJustified(2, u'0'); }

QString formatDate(const Spec& p, long long day) {
  if (day == 0) return QString(p.width, u' ');
  // The range is checked on the long long, before the cast to int could cut a large value down to
  // a valid day.
  QDate d = day > 0 && day <= kStdDateLast ? fromStdDate(int(day)) : QDate();
  if (!d.isValid()) return hashes(p.width);
  QString dm = two(d.day()) + u'/' + two(d.month()) + u'/';
  if (p.format == 5) return dm + two(d.year() % 100);
  return dm + QString::number(d.year());
}

QString formatTime(const Spec& p, long long time) {
  if (time == 0) return QString(p.width, u' ');
  QTime t = time > 0 && time <= kStdTimeLast ? fromStdTime(int(time)) : QTime();
  if (!t.isValid()) return hashes(p.width);
  QString text = two(t.hour()) + u':' + two(t.minute());
  // Seconds are dropped, not rounded: 10:59:59 shows as "10:59" in the short formats.
  if (p.format == 4) text += u':' + two(t.second());
  return text;
}

QString formatPattern(const Spec& p, const Decimal& value) {
  __int128 v = value.scaledTo(0);
  int places = int(p.pattern.count(u'#'));
  if (v < 0) return hashes(p.width);
  QString digits = digitsOf(v);
  if (digits.size() > places) return hashes(p.width);
  // Padding to the number of '#' gives the loop below exactly one digit for each place, so the
  // index stays inside the text.
  digits = digits.rightJustified(places, u'0');
  QString out = p.pattern;
  qsizetype next = 0;
  for (QChar& c : out)
    if (c == u'#') c = digits[next++];
  return out;
}

QString format(const Spec& p, const Decimal& value) {
  switch (p.kind) {
    case PictureKind::Number: return formatNumber(p, value);
    case PictureKind::Date: return formatDate(p, (long long)value.scaledTo(0));
    case PictureKind::Time: return formatTime(p, (long long)value.scaledTo(0));
    case PictureKind::Pattern: return formatPattern(p, value);
    case PictureKind::String: return value.toString().left(p.width);
    case PictureKind::Invalid: break;
  }
  return value.toString();
}

// ---- reading typed text ----

std::optional<Decimal> parseNumberText(const Spec& p, QStringView typed) {
  QString t = typed.trimmed().toString();
  if (!p.currency.isEmpty()) {
    // Removed wherever it stands, because a sign or parenthesis may come before it: "-$5" becomes
    // "-5".
    qsizetype at = t.indexOf(p.currency);
    if (at >= 0) t.remove(at, p.currency.size());
  }
  t = t.trimmed();
  bool negative = false;
  if (t.startsWith(u'(') && t.endsWith(u')') && t.size() >= 2) {
    negative = true;
    t = t.mid(1, t.size() - 2).trimmed();
  }
  if (t.startsWith(u'-') || t.startsWith(u'+')) {
    negative = negative || t[0] == u'-';
    t = t.mid(1).trimmed();
  } else if (t.endsWith(u'-')) {
    negative = true;
    t.chop(1);
  }
  if (!p.currency.isEmpty() && t.startsWith(p.currency)) t = t.mid(p.currency.size());
  t.remove(u' ');
  // Blank text is 0, but a minus with no digits after it is refused.
  if (t.isEmpty()) return negative ? std::nullopt : std::optional<Decimal>(Decimal());
  // isDigit() also accepts digits of other scripts; the code limit keeps only 0 to 9.
  for (QChar c : std::as_const(t))
    if (!(c.isDigit() && c.unicode() <= '9') && c != u'.' && c != u',') return std::nullopt;

  // True when the first group has one to three digits and the others exactly three: "1,234"
  // passes, "12,5" and "1234,567" do not.
  auto groupsOfThree = [](const QString& whole, QChar sep) {
    const QStringList groups = whole.split(sep);
    bool ok = groups.front().size() >= 1 && groups.front().size() <= 3;
    for (qsizetype g = 1; g < groups.size(); ++g) ok = ok && groups[g].size() == 3;
    return ok;
  };
  qsizetype lastDot = t.lastIndexOf(u'.'), lastComma = t.lastIndexOf(u',');
  QChar point;  // null: no decimal point in the text
  if (lastDot >= 0 && lastComma >= 0) {
    point = lastDot > lastComma ? QChar(u'.') : QChar(u',');
  } else if (lastDot >= 0 || lastComma >= 0) {
    QChar sep = lastDot >= 0 ? QChar(u'.') : QChar(u',');
    bool once = t.count(sep) == 1;
    // The order decides the doubtful cases. In "@n10.2", "1.234" uses the picture's own point and
    // is 1.234, "1,234" groups by three and is 1234, and "12,5" fails the grouping test, so its
    // single comma is the decimal point.
    if (sep == p.point && p.places > 0 && once) point = sep;
    else if (groupsOfThree(t, sep)) point = QChar();
    else if (once) point = sep;
    else return std::nullopt;
  }
  qsizetype pointAt = point.isNull() ? -1 : t.lastIndexOf(point);
  QString whole = pointAt < 0 ? t : t.left(pointAt);
  QString fraction = pointAt < 0 ? QString() : t.mid(pointAt + 1);
  if (fraction.contains(u'.') || fraction.contains(u',')) return std::nullopt;
  QChar grouping = whole.contains(u'.') ? QChar(u'.') : QChar(u',');
  if (whole.contains(grouping)) {
    // Separators left of the decimal point must be of one kind and group by three: "1.234,567.89"
    // and "12,34.5" are refused.
    if (whole.contains(u'.') && whole.contains(u',')) return std::nullopt;
    if (!groupsOfThree(whole, grouping)) return std::nullopt;
    whole.remove(grouping);
  }
  QString canonical = pointAt < 0 ? whole : whole + u'.' + fraction;
  auto value = Decimal::parse(canonical);
  if (!value) return std::nullopt;
  Decimal result = negative ? -*value : *value;
  // The result has the picture's decimals, so what is stored matches what is shown.
  return result.rounded(p.places);
}

// The runs of digits in `t`, which may hold only digits and `separators`.
std::optional<QStringList> digitRuns(QStringView t, QStringView separators) {
  // A separator only ends a run, so repeated or trailing ones add no empty entry: "1//2/" gives
  // "1" and "2".
  QStringList runs;
  QString run;
  for (QChar c : t) {
    if (c.isDigit() && c.unicode() <= '9') {
      run += c;
    } else if (separators.contains(c)) {
      if (!run.isEmpty()) runs.append(run);
      run.clear();
    } else {
      return std::nullopt;
    }
  }
  if (!run.isEmpty()) runs.append(run);
  return runs;
}

// Puts yy in the current century, then moves it by 100 years if it falls outside the window. If
// this year is 2025, 44 stays 2044 while 45 becomes 1945.
int windowYear(int yy) {
  int now = Clock::today().year();
  int year = now / 100 * 100 + yy;
  if (year > now + 19) year -= 100;
  else if (year < now - 80) year += 100;
  return year;
}

std::optional<Decimal> parseDateText(QStringView typed) {
  QStringView t = typed.trimmed();
  if (t.isEmpty()) return Decimal();
  auto runs = digitRuns(t, u"/-. ");
  if (!runs || runs->isEmpty()) return std::nullopt;
  QStringList r = *runs;
  if (r.size() == 1) {  // ddmmyy or ddmmyyyy
    // Without separators the length must settle the split: "050324" gives 05, 03 and 24.
    if (r[0].size() != 6 && r[0].size() != 8) return std::nullopt;
    r = QStringList{r[0].left(2), r[0].mid(2, 2), r[0].mid(4)};
  }
  if (r.size() == 2) r.append(QString::number(Clock::today().year()));
  if (r.size() != 3 || r[0].size() > 2 || r[1].size() > 2) return std::nullopt;
  int y = r[2].toInt();
  // The typed length decides, not the value: "24" goes through the window, while "0024" is taken
  // as the year 24.
  if (r[2].size() <= 2) y = windowYear(y);
  else if (r[2].size() != 4) return std::nullopt;
  // The runs are day, month, year, the reverse of what QDate takes. 0 stands for a blank date, so
  // a typed date that yields 0 is refused.
  int day = toStdDate(QDate(y, r[1].toInt(), r[0].toInt()));
  if (day == 0) return std::nullopt;
  return Decimal(day);
}

std::optional<Decimal> parseTimeText(QStringView typed) {
  QStringView t = typed.trimmed();
  if (t.isEmpty()) return Decimal();
  auto runs = digitRuns(t, u":.");
  if (!runs || runs->isEmpty() || runs->size() > 3) return std::nullopt;
  QStringList r = *runs;
  // The last two digits are the minutes: "930" gives 9:30. One or two digits alone are the hour.
  if (r.size() == 1 && (r[0].size() == 3 || r[0].size() == 4)) r = QStringList{r[0].chopped(2), r[0].right(2)};
  for (const QString& part : r)
    if (part.size() > 2) return std::nullopt;
  QTime time(r[0].toInt(), r.size() > 1 ? r[1].toInt() : 0, r.size() > 2 ? r[2].toInt() : 0);
  if (!time.isValid()) return std::nullopt;
  return Decimal(toStdTime(time));
}

std::optional<Decimal> parsePatternText(const Spec& p, QStringView typed) {
  QStringView t = typed.trimmed();
  if (t.isEmpty()) return Decimal();
  QString digits;
  for (QChar c : t) {
    // Literals of the pattern are skipped and the digits joined: "0000-00012345" gives 12345.
    // Leading zeros count towards the limit below.
    if (c.isDigit() && c.unicode() <= '9') digits += c;
    else if (!p.pattern.contains(c) || c == u'#') return std::nullopt;
  }
  if (digits.isEmpty() || digits.size() > p.pattern.count(u'#')) return std::nullopt;
  return Decimal::parse(digits);
}

}  // namespace

PictureKind pictureKind(QStringView picture) { return parse(picture).kind; }

int pictureWidth(QStringView picture) { return parse(picture).width; }

QString formatPicture(QStringView picture, const Decimal& value) { return format(parse(picture), value); }

QString formatPicture(QStringView picture, long long value) { return format(parse(picture), Decimal(value)); }

QString formatPicture(QStringView picture, const QString& value) {
  Spec p = parse(picture);
  if (p.kind == PictureKind::String) return value.left(p.width);
  if (p.kind == PictureKind::Invalid) return value;
  // Blank text holds no number yet: it shows blank, never as an overflow.
  if (value.trimmed().isEmpty()) return QString(p.width, u' ');
  // Decimal::parse knows no grouping, so "1,234" is 1.234 here, while deformat with "@n10.2" reads
  // it as 1234.
  auto number = Decimal::parse(value);
  return number ? format(p, *number) : hashes(p.width);
}

std::optional<Decimal> readPictureNumber(QStringView picture, QStringView text) {
  Spec p = parse(picture);
  if (p.kind != PictureKind::Number) return std::nullopt;
  return parseNumberText(p, text);
}

std::optional<Decimal> deformat(QStringView picture, QStringView text) {
  Spec p = parse(picture);
  std::optional<Decimal> value;
  switch (p.kind) {
    case PictureKind::Number:
      // The '#' test below can rely on the first character: shown text starts with a blank, sign,
      // currency or digit, and parseNumber refuses a currency holding '#'.
      value = parseNumberText(p, text);
      // A value the picture cannot show is refused rather than stored unseen.
      if (value && formatNumber(p, *value).startsWith(u'#')) return std::nullopt;
      return value;
    case PictureKind::Date: return parseDateText(text);
    case PictureKind::Time: return parseTimeText(text);
    case PictureKind::Pattern: return parsePatternText(p, text);
    case PictureKind::String:
    case PictureKind::Invalid: break;
  }
  return std::nullopt;
}

}  // namespace talomir
