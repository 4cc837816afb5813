// Texts in expressions: exact comparison, the Spanish fold, wildcard matching
// and substring search.
#include "platform/tables/TextMatch.h"

#include <QHash>
#include <array>
#include <memory>

#include "platform/runtime/Collation.h"
#include "platform/tables/Expression.h"

namespace talomir {

QStringView clipped(QStringView s) {
  qsizetype n = s.size();
  while (n > 0 && s[n - 1] == u' ') --n;
  return s.left(n);
}

// Comparisons in expressions keep case apart (a check for "O" refuses "o"), unlike
// the case-free order of keys (compareText of the collation): the listed letters
// in their listed order, other characters below 'A' (digits, blanks, signs) before
// them and the rest after, by code.
namespace {

const std::array<quint32, 0x10000>& collationRanks() {
  static const auto table = [] {
    auto t = std::make_unique<std::array<quint32, 0x10000>>();
    for (quint32 c = 0; c < 0x10000; ++c) (*t)[c] = c < u'A' ? c : 0x10000 + c;
    for (quint32 i = 0; kCollationOrder[i]; ++i) (*t)[kCollationOrder[i]] = 0x100 + i;
    return t;
  }();
  return *table;
}

}  // namespace

int compareExact(QStringView a, QStringView b) {
  a = clipped(a);
  b = clipped(b);
  const auto& rank = collationRanks();
  const qsizetype n = std::min(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i) {
    quint32 ra = rank[a[i].unicode()], rb = rank[b[i].unicode()];
    if (ra != rb) return ra < rb ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

QChar foldSpanishUpperChar(QChar c) {
  const char16_t u = c.unicode();
  if (u < 0x80) return (u >= u'a' && u <= u'z') ? QChar(char16_t(u - 32)) : c;
  switch (u) {
    case u'á': case u'à': case u'â': case u'ä': case u'ã': case u'å':
    case u'Á': case u'À': case u'Â': case u'Ä': case u'Ã': case u'Å': return QChar(u'A');
    case u'é': case u'è': case u'ê': case u'ë':
    case u'É': case u'È': case u'Ê': case u'Ë': return QChar(u'E');
    case u'í': case u'ì': case u'î': case u'ï':
    case u'Í': case u'Ì': case u'Î': case u'Ï': return QChar(u'I');
    case u'ó': case u'ò': case u'ô': case u'ö': case u'õ':
    case u'Ó': case u'Ò': case u'Ô': case u'Ö': case u'Õ': return QChar(u'O');
    case u'ú': case u'ù': case u'û': case u'ü':
    case u'Ú': case u'Ù': case u'Û': case u'Ü': return QChar(u'U');
    default: return c.toUpper();
  }
}

QString foldSpanishUpper(QStringView s) {
  QString r(s.size(), Qt::Uninitialized);
  for (qsizetype i = 0; i < s.size(); ++i) r[i] = foldSpanishUpperChar(s[i]);
  return r;
}

// Character by character, so positions (SUB, INSTRING) stay where they were.
QString upperEsText(QStringView s) { return upperEs(s); }

// Knuth-Morris-Pratt: for each prefix of `what`, the length of its longest
// proper prefix that is also its suffix.
std::vector<qsizetype> borders(QStringView what) {
  std::vector<qsizetype> border(size_t(what.size()), 0);
  for (qsizetype i = 1, k = 0; i < what.size(); ++i) {
    while (k > 0 && what[i] != what[k]) k = border[size_t(k - 1)];
    if (what[i] == what[k]) ++k;
    border[size_t(i)] = k;
  }
  return border;
}

namespace {

// One run of a wildcard pattern between stars ('?' any character), found in a
// text in one pass. A run without marks is found by Knuth-Morris-Pratt, in
// linear time. One with marks by bit-parallel matching: bit j of the state says
// the run's first j+1 characters end at the current character, and each step
// costs about length/64 words whatever the text and pattern hold. Characters
// frequent in the run keep a full mask (at most 64 of them); the others list
// their few positions.
class WildcardRun {
 public:
  explicit WildcardRun(QStringView run) : run_(run), words_((run.size() + 63) / 64), any_(words_, 0) {
    if (!run.contains(u'?')) {
      border_ = borders(run);
      return;
    }
    QHash<char16_t, qsizetype> count;
    for (qsizetype j = 0; j < run.size(); ++j) {
      if (run[j] == u'?') any_[j / 64] |= quint64(1) << (j % 64);
      else ++count[run[j].unicode()];
    }
    for (auto it = count.cbegin(); it != count.cend(); ++it) {
      if (it.value() < words_) continue;
      dense_.insert(it.key(), masks_.size() / words_);
      masks_.insert(masks_.end(), any_.begin(), any_.end());
    }
    for (qsizetype j = 0; j < run.size(); ++j) {
      if (run[j] == u'?') continue;
      auto d = dense_.constFind(run[j].unicode());
      if (d != dense_.cend()) masks_[*d * words_ + j / 64] |= quint64(1) << (j % 64);
      else sparse_[run[j].unicode()].push_back(j);
    }
  }

  // Where the run first occurs within text[from, to) (characters given by `at`), or -1.
  template <class At>
  qsizetype find(const At& at, qsizetype from, qsizetype to) const {
    const qsizetype k = run_.size();
    if (!border_.empty()) {
      for (qsizetype i = from, matched = 0; i < to; ++i) {
        const QChar c = at(i);
        while (matched > 0 && c != run_[matched]) matched = border_[size_t(matched - 1)];
        if (c == run_[matched] && ++matched == k) return i - k + 1;
      }
      return -1;
    }
    std::vector<quint64> state(words_, 0), shifted(words_);
    const quint64 lastBit = quint64(1) << ((k - 1) % 64);
    for (qsizetype i = from; i < to; ++i) {
      quint64 carry = 1;  // a new start at every character
      for (qsizetype w = 0; w < words_; ++w) {
        shifted[w] = (state[w] << 1) | carry;
        carry = state[w] >> 63;
      }
      const char16_t c = at(i).unicode();
      if (auto d = dense_.constFind(c); d != dense_.cend()) {
        const quint64* mask = &masks_[*d * words_];
        for (qsizetype w = 0; w < words_; ++w) state[w] = shifted[w] & mask[w];
      } else {
        for (qsizetype w = 0; w < words_; ++w) state[w] = shifted[w] & any_[w];
        if (auto sp = sparse_.constFind(c); sp != sparse_.cend())
          for (qsizetype j : *sp) state[j / 64] |= shifted[j / 64] & (quint64(1) << (j % 64));
      }
      if (state[words_ - 1] & lastBit) return i - k + 1;
    }
    return -1;
  }

 private:
  QStringView run_;
  qsizetype words_;
  std::vector<quint64> any_;    // the '?' positions
  std::vector<quint64> masks_;  // per frequent character: its positions and the '?' ones
  QHash<char16_t, qsizetype> dense_;
  QHash<char16_t, std::vector<qsizetype>> sparse_;
  std::vector<qsizetype> border_;  // a run without marks
};

}  // namespace

// `pattern` is already folded when ignoreCase is set. The runs between stars
// are placed greedily: the first at the start, the last at the end, each one
// between at its first place after the one before (the earliest place never
// hurts the runs after it).
bool wildcardMatchFolded(QStringView text, QStringView pattern, bool ignoreCase) {
  text = clipped(text);
  pattern = clipped(pattern);
  auto at = [&](qsizetype i) { return ignoreCase ? foldSpanishUpperChar(text[i]) : text[i]; };
  auto fitsAt = [&](QStringView run, qsizetype pos) {
    for (qsizetype j = 0; j < run.size(); ++j)
      if (run[j] != u'?' && run[j] != at(pos + j)) return false;
    return true;
  };
  const qsizetype firstStar = pattern.indexOf(u'*');
  if (firstStar < 0) return text.size() == pattern.size() && fitsAt(pattern, 0);
  const qsizetype lastStar = pattern.lastIndexOf(u'*');
  const QStringView head = pattern.left(firstStar), tail = pattern.mid(lastStar + 1);
  if (head.size() + tail.size() > text.size()) return false;
  if (!fitsAt(head, 0) || !fitsAt(tail, text.size() - tail.size())) return false;
  qsizetype from = head.size();
  const qsizetype to = text.size() - tail.size();
  for (QStringView run : pattern.mid(firstStar + 1, lastStar - firstStar).split(u'*', Qt::SkipEmptyParts)) {
    if (run.size() > to - from) return false;
    const qsizetype found = WildcardRun(run).find(at, from, to);
    if (found < 0) return false;
    from = found + run.size();
  }
  return true;
}

// 1-based position `pos` of the first occurrence of `what` in `s` at or after
// `start` with (pos - start) a multiple of `step`, given as (pos - 1) / step + 1;
// 0 when none. One pass over the text (Knuth-Morris-Pratt), whatever the step.
qint64 inString(QStringView what, QStringView s, qint64 step, qint64 start) {
  const qsizetype m = what.size();
  if (m == 0 || start > s.size()) return 0;
  const std::vector<qsizetype> border = borders(what);
  for (qsizetype i = start - 1, k = 0; i < s.size(); ++i) {
    while (k > 0 && s[i] != what[k]) k = border[size_t(k - 1)];
    if (s[i] == what[k]) ++k;
    if (k == m) {
      const qint64 pos = i - m + 2;  // 1-based
      if ((pos - start) % step == 0) return (pos - 1) / step + 1;
      k = border[size_t(k - 1)];
    }
  }
  return 0;
}


bool wildcardMatch(QStringView text, QStringView pattern, bool ignoreCase) {
  if (!ignoreCase) return wildcardMatchFolded(text, pattern, false);
  return wildcardMatchFolded(text, foldSpanishUpper(pattern), true);
}

}  // namespace talomir
