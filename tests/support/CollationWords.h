#pragma once
// Texts that exercise the Spanish collation: its own table of cases and a word
// list built from the characters where it is easy to get wrong.
#include <QString>
#include <QStringList>

#include <vector>

namespace talomir::test {

struct CollationCase {
  const char* a;
  const char* b;
  int expected;  // sign of compareText(a, b)
};

inline const std::vector<CollationCase>& collationCases() {
  static const std::vector<CollationCase> cases = {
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
  return cases;
}

// Every word of up to two characters over an alphabet of look-alikes (case pairs,
// accented forms with and without an upper-case pair, N and Ñ, blanks, digits,
// characters outside Latin-1 and outside the 16-bit plane, where the sort
// key's encoding changes length), some of three, and
// each with a trailing blank. Valid Unicode only, so a server stores them as text.
inline QStringList collationWords() {
  const QStringList alphabet = {
      u"a"_qs, u"A"_qs, u"á"_qs, u"Á"_qs, u"à"_qs, u"ä"_qs, u"Ä"_qs, u"æ"_qs, u"Æ"_qs, u"c"_qs,
      u"ç"_qs, u"Ç"_qs, u"n"_qs, u"N"_qs, u"ñ"_qs, u"Ñ"_qs, u"o"_qs, u"u"_qs, u"ü"_qs, u"Ü"_qs,
      u"ú"_qs, u"z"_qs, u" "_qs, u"1"_qs, u"-"_qs, u"ß"_qs, u"ÿ"_qs, u"Œ"_qs, u"€"_qs, u"😀"_qs,
      // where the key's weights change from one byte to two, and from two to four
      u"^"_qs, u"_"_qs, u"\u105E"_qs, u"\u105F"_qs};
  QStringList words = {QString()};
  for (const QString& x : alphabet) {
    words << x;
    for (const QString& y : alphabet) words << x + y;
  }
  const QStringList few = {u"a"_qs, u"Á"_qs, u"ñ"_qs, u"N"_qs, u" "_qs, u"😀"_qs};
  for (const QString& x : few)
    for (const QString& y : few)
      for (const QString& z : few) words << x + y + z;
  const qsizetype n = words.size();
  for (qsizetype i = 0; i < n; i += 7) words << words[i] + u"  "_qs;
  return words;
}

}  // namespace talomir::test
