/*
 * Reads rows out of an SQLite file without SQLite, going through its pages by number instead of
 * down the tree. File takes the page size, text encoding and free list from the header;
 * readLeafRows then picks the table leaf pages, and for each cell payload gathers the record's
 * bytes and record splits them into values. The bytes may be damaged, so lengths and offsets read
 * from them are checked before use, and a cell that fails is skipped without losing its
 * neighbours.
 */
#include "platform/store/LeafPages.h"

#include <QFile>
#include <QSet>
#include <cstring>

namespace talomir::store {

namespace {

constexpr int kDefaultPageSize = 4096;

quint32 be32(const uchar* p) { return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3]; }
int be16(const uchar* p) { return (p[0] << 8) | p[1]; }

// A varint of the file format; false when it runs past `end`.
bool varint(const uchar*& p, const uchar* end, long long* out) {
  quint64 v = 0;
  // Seven bits a byte, high bit set while more follow: 0x81 0x00 gives 128. A ninth byte gives all
  // its eight bits, which makes 64 in total, so large values come out negative.
  for (int i = 0; i < 9; ++i) {
    if (p >= end) return false;
    const uchar b = *p++;
    if (i == 8) {
      v = (v << 8) | b;
      break;
    }
    v = (v << 7) | (b & 0x7f);
    if (!(b & 0x80)) break;
  }
  *out = (long long)v;
  return true;
}

class File {
 public:
  bool open(const QString& path) {
    f_.setFileName(path);
    if (!f_.open(QIODevice::ReadOnly)) return false;
    const QByteArray h = f_.read(100);
    if (h.size() == 100 && h.startsWith(QByteArray("SQLite format 3", 16))) {
      const auto* u = reinterpret_cast<const uchar*>(h.constData());
      int size = be16(u + 16);
      // 65536 does not fit the header's two bytes and is stored as 1.
      if (size == 1) size = 65536;
      if (size >= 512 && size <= 65536 && (size & (size - 1)) == 0) {
        pageSize_ = size;
        usable_ = size - u[20] >= 480 ? size - u[20] : size;  // the format's least; a damaged header says more
        freeTrunk_ = be32(u + 32);
        utf8_ = be32(u + 56) <= 1;
      }
    }
    // A cut-off page at the end of the file is not counted.
    pages_ = f_.size() / pageSize_;
    return true;
  }
  long long pages() const { return pages_; }
  int usable() const { return usable_; }
  bool utf8() const { return utf8_; }
  // Page `n` (the first is 1); empty when out of the file.
  QByteArray page(long long n) {
    if (n < 1 || n > pages_ || !f_.seek((n - 1) * pageSize_)) return {};
    QByteArray b = f_.read(pageSize_);
    return b.size() == pageSize_ ? b : QByteArray();
  }
  // The free list's trunk and leaf pages, as far as it can be followed.
  QSet<long long> freePages() {
    QSet<long long> free;
    // Each trunk page names the next one; the test on `free` ends the walk when a damaged chain
    // leads back to a page already seen.
    for (long long trunk = freeTrunk_; trunk > 0 && !free.contains(trunk);) {
      const QByteArray b = page(trunk);
      if (b.isEmpty()) break;
      free.insert(trunk);
      const auto* u = reinterpret_cast<const uchar*>(b.constData());
      const long long count = be32(u + 4);
      // A trunk holds two four-byte numbers and then its leaf numbers, so a larger count is
      // damage, and following it would read past the page.
      if (count > (usable_ - 8) / 4) break;
      for (long long i = 0; i < count; ++i) free.insert(be32(u + 8 + 4 * i));
      trunk = be32(u);
    }
    return free;
  }

 private:
  QFile f_;
  // These defaults stay in force when the header is unreadable, so the leaf pages of a file with a
  // ruined first page can still be tried.
  int pageSize_ = kDefaultPageSize;
  int usable_ = kDefaultPageSize;
  long long freeTrunk_ = 0;
  long long pages_ = 0;
  bool utf8_ = true;
};

// The payload of the cell at `p` (after its two varints), following its overflow
// pages; false when any of it lies outside the file.
bool payload(File& file, const QByteArray& pageBytes, const uchar* p, long long size, QByteArray* out) {
  const int u = file.usable();
  const long long x = u - 35;
  const auto* begin = reinterpret_cast<const uchar*>(pageBytes.constData());
  const uchar* end = begin + u;
  long long local = size;
  // A record too long for the page keeps only a first part in it. With 4096 usable bytes x is 4061
  // and m is 489: a size of 5000 gives k = 489 + 4511 % 4092 = 908, kept here, and the other 4092
  // fill one overflow page exactly. A size of 4500 gives k = 4500, over x, so just 489 stay.
  if (size > x) {
    const long long m = ((u - 12) * 32 / 255) - 23;
    const long long k = m + ((size - m) % (u - 4));
    local = k <= x ? k : m;
  }
  if (size < 0 || local < 0 || p + local > end) return false;
  out->clear();
  out->append(reinterpret_cast<const char*>(p), qsizetype(local));
  if (local == size) return true;
  if (p + local + 4 > end) return false;
  long long next = be32(p + local);
  // Stops a damaged chain that turns back on itself.
  QSet<long long> seen;
  while (out->size() < size) {
    if (next < 1 || next > file.pages() || seen.contains(next)) return false;
    seen.insert(next);
    const QByteArray ov = file.page(next);
    if (ov.isEmpty()) return false;
    const auto* o = reinterpret_cast<const uchar*>(ov.constData());
    // The first four bytes of an overflow page are the number of the next, hence u - 4 of content.
    const long long take = qMin<long long>(u - 4, size - out->size());
    out->append(reinterpret_cast<const char*>(o + 4), qsizetype(take));
    next = be32(o);
  }
  return true;
}

// The values of a record; false when its header does not describe its bytes.
bool record(const QByteArray& rec, bool utf8, std::vector<LeafValue>* values) {
  const auto* begin = reinterpret_cast<const uchar*>(rec.constData());
  const uchar* end = begin + rec.size();
  const uchar* p = begin;
  long long headerSize = 0;
  // The header's size counts its own varint too, so it is at least 1.
  if (!varint(p, end, &headerSize) || headerSize < 1 || headerSize > rec.size()) return false;
  const uchar* headerEnd = begin + headerSize;
  const uchar* data = headerEnd;
  values->clear();
  while (p < headerEnd) {
    long long type = 0;
    if (!varint(p, headerEnd, &type)) return false;
    LeafValue v;
    long long len = 0;
    if (type == 0) {
      v.kind = LeafValue::Null;
    } else if (type >= 1 && type <= 6) {
      static const int sizes[] = {0, 1, 2, 3, 4, 6, 8};
      len = sizes[type];
      if (data + len > end) return false;
      // The first byte carries the sign and the rest are appended as they are: FF 38 starts at -1
      // and ends as -256 + 56 = -200.
      long long n = (signed char)data[0];
      for (int i = 1; i < len; ++i) n = (n << 8) | data[i];
      v.kind = LeafValue::Integer;
      v.i = n;
    } else if (type == 7) {
      len = 8;
      if (data + len > end) return false;
      quint64 bits = 0;
      for (int i = 0; i < 8; ++i) bits = (bits << 8) | data[i];
      std::memcpy(&v.d, &bits, 8);
      v.kind = LeafValue::Real;
    } else if (type == 8 || type == 9) {
      // The type itself is the value, 0 or 1, and takes no bytes in the data.
      v.kind = LeafValue::Integer;
      v.i = type - 8;
    } else if (type >= 12) {
      // Odd types are text and even ones blobs: 23 is a text of 5 bytes, 22 a blob of 5.
      len = (type - 12) / 2;
      if (data + len > end) return false;
      v.kind = type % 2 ? LeafValue::Text : LeafValue::Blob;
      v.bytes = QByteArray(reinterpret_cast<const char*>(data), qsizetype(len));
      if (v.kind == LeafValue::Text && !utf8)
        v.bytes = QString(reinterpret_cast<const QChar*>(v.bytes.constData()), v.bytes.size() / 2).toUtf8();
    } else {
      return false;  // 10 and 11 are not used in a file
    }
    data += len;
    values->push_back(std::move(v));
  }
  return data <= end;
}

}  // namespace

long long readLeafRows(const QString& path, int columns, const std::function<void(const LeafRow&)>& row) {
  File file;
  if (!file.open(path)) return -1;
  const QSet<long long> free = file.freePages();
  // Reused from row to row: the callback must copy what it wants to keep.
  LeafRow out;
  QByteArray bytes;
  for (long long n = 1; n <= file.pages(); ++n) {
    if (free.contains(n)) continue;
    const QByteArray page = file.page(n);
    if (page.isEmpty()) break;
    // Page 1 begins with the file's 100-byte header, yet its cell offsets still count from the
    // start of the page.
    const int headerAt = n == 1 ? 100 : 0;
    const auto* u = reinterpret_cast<const uchar*>(page.constData());
    if (u[headerAt] != 0x0D) continue;  // not a table leaf
    const int cells = be16(u + headerAt + 3);
    const int pointers = headerAt + 8;
    if (pointers + 2 * cells > file.usable()) continue;
    const uchar* end = u + file.usable();
    for (int c = 0; c < cells; ++c) {
      const int at = be16(u + pointers + 2 * c);
      // A cell cannot begin inside the page header or the pointer array.
      if (at < pointers + 2 * cells || at >= file.usable()) continue;
      const uchar* p = u + at;
      long long size = 0, rowid = 0;
      if (!varint(p, end, &size) || !varint(p, end, &rowid)) continue;
      if (!payload(file, page, p, size, &bytes)) continue;
      // The column count is the sole test of which table a row belongs to; rows of another table
      // with as many columns reach the callback too.
      if (!record(bytes, file.utf8(), &out.values) || int(out.values.size()) != columns) continue;
      out.rowid = rowid;
      out.page = n;
      row(out);
    }
  }
  return file.pages();
}

}  // namespace talomir::store
