#include "platform/runtime/Collation.h"

#include <array>

namespace talomir {

namespace {

struct Tables {
  std::array<char16_t, 256> upper{};
  std::array<int, 256> weight{};  // weight of the upper-case form of each Latin-1 character
  Tables() {
    for (int c = 0; c < 256; ++c) upper[c] = char16_t(c);
    for (int c = 'a'; c <= 'z'; ++c) upper[c] = char16_t(c - 32);
    const char16_t pairs[][2] = {{u'Æ', u'æ'}, {u'Á', u'á'}, {u'Ç', u'ç'}, {u'É', u'é'}, {u'Í', u'í'},
                                 {u'Ñ', u'ñ'}, {u'Ó', u'ó'}, {u'Ü', u'ü'}, {u'Ú', u'ú'}};
    for (auto& p : pairs) upper[p[1]] = p[0];
    std::array<int, 256> rank;
    rank.fill(-1);
    int n = 0;
    for (const char16_t* p = kCollationOrder; *p; ++p, ++n)
      if (rank[*p] < 0) rank[*p] = n;
    for (int c = 0; c < 256; ++c) {
      int u = upper[c];
      weight[c] = rank[u] >= 0 ? rank[u] : 1000 + u;
    }
  }
};

const Tables& tables() {
  static const Tables t;
  return t;
}

inline int weightOf(char32_t c) {
  return c < 256 ? tables().weight[c] : int(1000 + c);
}

// Compares two code-point sequences given as "next" functors; blanks at the end
// are dropped by the callers through the lengths they pass.
template <class NextA, class NextB>
int compareSeq(NextA nextA, NextB nextB) {
  for (;;) {
    char32_t ca = 0, cb = 0;
    bool ha = nextA(ca), hb = nextB(cb);
    if (!ha || !hb) return ha ? 1 : (hb ? -1 : 0);
    if (ca == cb) continue;
    int wa = weightOf(ca), wb = weightOf(cb);
    if (wa != wb) return wa < wb ? -1 : 1;
  }
}

qsizetype trimmedLength(QStringView s) {
  qsizetype n = s.size();
  while (n > 0 && s[n - 1] == u' ') --n;
  return n;
}

int trimmedLength(const unsigned char* s, int n) {
  while (n > 0 && s[n - 1] == ' ') --n;
  return n;
}

// UTF-8 decoder that tolerates malformed input (bytes taken as Latin-1).
struct Utf8Reader {
  const unsigned char* p;
  const unsigned char* end;
  bool operator()(char32_t& out) {
    if (p >= end) return false;
    unsigned char c = *p;
    if (c < 0x80) { out = c; ++p; return true; }
    int extra = (c >= 0xF0) ? 3 : (c >= 0xE0) ? 2 : (c >= 0xC0) ? 1 : -1;
    if (extra < 0 || end - p <= extra) { out = c; ++p; return true; }
    char32_t v = c & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
      if ((p[i] & 0xC0) != 0x80) { out = c; ++p; return true; }
      v = (v << 6) | (p[i] & 0x3F);
    }
    p += extra + 1;
    out = v;
    return true;
  }
};

// Same code points as the UTF-8 reader, so memory and store order agree.
struct Utf16Reader {
  QStringView s;
  qsizetype i, n;
  bool operator()(char32_t& out) {
    if (i >= n) return false;
    char16_t c = s[i++].unicode();
    if (QChar::isHighSurrogate(c) && i < n && QChar::isLowSurrogate(s[i].unicode()))
      out = QChar::surrogateToUcs4(c, s[i++].unicode());
    else
      out = c;
    return true;
  }
};

}  // namespace

int compareUtf8Es(void*, int na, const void* a, int nb, const void* b) {
  auto pa = static_cast<const unsigned char*>(a);
  auto pb = static_cast<const unsigned char*>(b);
  na = trimmedLength(pa, na);
  nb = trimmedLength(pb, nb);
  return compareSeq(Utf8Reader{pa, pa + na}, Utf8Reader{pb, pb + nb});
}

QChar upperEs(QChar c) {
  return c.unicode() < 256 ? QChar(tables().upper[c.unicode()]) : c;
}

QString upperEs(QStringView s) {
  QString out(s.size(), Qt::Uninitialized);
  for (qsizetype i = 0; i < s.size(); ++i) out[i] = upperEs(s[i]);
  return out;
}

int compareText(QStringView a, QStringView b) {
  qsizetype na = trimmedLength(a), nb = trimmedLength(b);
  return compareSeq(Utf16Reader{a, 0, na}, Utf16Reader{b, 0, nb});
}

static_assert(std::size(kCollationOrder) - 1 <= 128, "the key gives the listed letters weights below 128");

QByteArray claveOrdenES(QStringView s) {
  QByteArray key;
  key.reserve(trimmedLength(s));
  Utf16Reader next{s, 0, trimmedLength(s)};
  for (char32_t c; next(c);) {
    // Dense from 0: the listed letters' ranks stay below 128, the rest follow by code point.
    int w = weightOf(c);
    uint32_t v = w < 1000 ? uint32_t(w) : uint32_t(128 + (w - 1000));
    if (v < 0xDF) {  // 0x01..0xDF: one byte (no 0x00, so a key is also a C string)
      key.append(char(v + 1));
    } else if (v < 0xDF + 0x1000) {  // 0xE0..0xEF and one byte
      uint32_t d = v - 0xDF;
      key.append(char(0xE0 + (d >> 8)));
      key.append(char(d & 0xFF));
    } else {  // 0xF0 and three bytes: every code point fits
      uint32_t d = v - 0xDF - 0x1000;
      key.append(char(0xF0));
      key.append(char(d >> 16));
      key.append(char((d >> 8) & 0xFF));
      key.append(char(d & 0xFF));
    }
  }
  return key;
}

}  // namespace talomir
