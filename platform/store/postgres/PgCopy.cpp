/*
 * Copies whole tables between a PostgreSQL server and SQLite data files, and hashes the rows of
 * either side so that a copy can be compared with its source. A column list derived from the
 * TableDecl fixes one order for both sides. Copier's methods share one libpq connection:
 * beginSnapshot or beginLoad opens a transaction that commit or rollback ends. toFile streams
 * binary COPY into a new file, whose open SQLite transaction FileInProgress::finish completes, at
 * once or when the caller chooses. fromFile sends a file's rows as text COPY and needs the
 * structure table that beginLoad creates.
 */
#include "platform/store/postgres/PgCopy.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <QCryptographicHash>
#include <QFile>
#include <cstdint>
#include <cstring>

#include "platform/runtime/Collation.h"
#include "platform/store/Connection.h"
#include "platform/store/Schema.h"
#include "platform/store/ViewIndexes.h"
#include "platform/store/postgres/PgConnection.h"
#include "platform/store/postgres/PgSession.h"

namespace talomir::store::pg {

namespace {

// The lock the stations take to create a table (PgSession): a load creating or
// replacing tables waits for a station creating one, and the other way round.
constexpr const char* kCreationLock = "SELECT pg_advisory_xact_lock(7411001)";
// One row per server table, keyed by its name. fromFile compares version and firma with the
// incoming declaration to choose between emptying the table and creating it again.
constexpr const char* kStructure =
    "CREATE TABLE IF NOT EXISTS \"_estructura\" (tabla text PRIMARY KEY, etiqueta text NOT NULL, "
    "version integer NOT NULL, firma text NOT NULL)";

// How a column's values are read, hashed and sent. Each switch over it must handle a new kind, or
// that column would silently keep the value of the row before.
enum class Kind { Int, Real, Text };

// The columns a data file and a server table share, in the data file's order:
// position, the fields, the memo, version and reservation mark.
struct Columns {
  // Parallel to kinds: entry k of both describes column k of the SELECT and cell k of a Row.
  QStringList names;
  std::vector<Kind> kinds;
  // A declaration with one String field and a memo gives five columns: Int, Text, Text, Int, Int.
  // Any field type other than String and Real travels as Int. The position must stay first, since
  // fromFile takes it from row[0].
  explicit Columns(const TableDecl& d) {
    add(QStringLiteral("_pos"), Kind::Int);
    for (const FieldDecl& f : d.fields)
      add(f.name, f.type == FieldType::String ? Kind::Text : f.type == FieldType::Real ? Kind::Real : Kind::Int);
    if (d.hasMemo()) add(d.memoName, Kind::Text);
    add(QStringLiteral("_ver"), Kind::Int);
    add(QStringLiteral("_res"), Kind::Int);
  }
  void add(const QString& n, Kind k) {
    names << n;
    kinds.push_back(k);
  }
  // Quoted names in the order of kinds, because the readers match values to columns by place and
  // not by name.
  QString list() const {
    QStringList q;
    for (const QString& n : names) q << quoteId(n);
    return q.join(u',');
  }
};

// Only the member that matches the column's Kind means anything. Readers reuse one Row for the
// whole table, so a callback that wants to keep a value must copy it.
struct Cell {
  long long i = 0;
  double r = 0;
  QString s;
};
using Row = std::vector<Cell>;

// A value in COPY's text form: backslash, tab and line ends escaped.
void appendText(QByteArray& out, const QByteArray& utf8) {
  // Going byte by byte is enough for UTF-8: the bytes of a multi-byte character are all 0x80 or
  // above and never match one of these escapes.
  for (char ch : utf8) {
    switch (ch) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += ch;
    }
  }
}

// Undoes the escapes of one field of COPY's text form. It is given a field already cut at its raw
// tabs, so the tabs it produces are data and not separators.
QByteArray unescape(const char* p, qsizetype n) {
  QByteArray out;
  out.reserve(n);
  for (qsizetype k = 0; k < n; ++k) {
    // A lone backslash at the very end has nothing to escape and is kept as it is.
    if (p[k] != '\\' || k + 1 == n) {
      out += p[k];
      continue;
    }
    const char e = p[++k];
    // The server also escapes backspace, form feed and vertical tab, which appendText sends raw,
    // so this side knows more letters than that one. The default case is what turns a doubled
    // backslash into a single one.
    switch (e) {
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'v': out += '\v'; break;
      default: out += e;
    }
  }
  return out;
}

// The canonical line of a row, the same from either side.
void canonical(QByteArray& out, const Columns& cols, const Row& row) {
  // Seventeen significant digits tell any two different doubles apart, so 0.1 is written
  // 0.10000000000000001 on both sides. Escaping the texts keeps a tab inside a value from reading
  // as the border between two columns, which could give two different rows the same line.
  for (size_t k = 0; k < row.size(); ++k) {
    if (k) out += '\t';
    switch (cols.kinds[k]) {
      case Kind::Int: out += QByteArray::number(row[k].i); break;
      case Kind::Real: out += QByteArray::number(row[k].r, 'g', 17); break;
      case Kind::Text: appendText(out, row[k].s.toUtf8()); break;
    }
  }
  out += '\n';
}

// A result without an SQLSTATE, or no result at all, is what a broken connection leaves, so it
// counts as 08006, the standard's connection failure. The server's own message is logged only for
// the general code, where the cause would otherwise say too little.
QString errorOf(pg_conn* c, pg_result* r, Err* code) {
  const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
  const QByteArray s = state ? QByteArray(state) : QByteArray("08006");
  *code = errorCode(s);
  if (*code == Err::Driver) qWarning("servidor de datos: %s", PQerrorMessage(c));
  return cause(s);
}

// The failure of a statement as the store names it, its cause given to the caller
// when asked for: the code stands whether or not the text is wanted.
Err failure(pg_conn* c, pg_result* r, QString* errorText) {
  Err code = Err::Ok;
  const QString why = errorOf(c, r, &code);
  if (errorText) *errorText = why;
  return code;
}

// A null result counts as a fatal error in PQresultStatus, so it is refused here too. The COPY
// states are not accepted: the places that start a COPY test for those themselves.
bool good(pg_result* r) {
  const ExecStatusType st = PQresultStatus(r);
  return st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
}

// The one number a statement answers.
Err oneNumber(pg_conn* c, const QString& sql, long long* out, QString* errorText) {
  // The statement must answer at least one row, as an aggregate without GROUP BY always does. On
  // failure `out` keeps its old value.
  pg_result* r = PQexec(c, sql.toUtf8().constData());
  const Err code = good(r) ? Err::Ok : failure(c, r, errorText);
  if (code == Err::Ok) *out = std::atoll(PQgetvalue(r, 0, 0));
  PQclear(r);
  return code;
}

// Rows of a data file's table in position order.
// The digest of every row a read hands over, each as its canonical line: equal
// for a file and a server table that hold the same rows.
Err digestRows(const Columns& cols, QByteArray* out,
               const std::function<Err(const std::function<bool(const Row&)>&)>& read) {
  // The rows are hashed as they pass, so the table is never held in memory. Both readers order by
  // _pos, without which equal tables could give different digests. `out` is written only when the
  // read succeeds.
  QCryptographicHash h(QCryptographicHash::Sha256);
  QByteArray line;
  const Err rc = read([&](const Row& row) {
    line.clear();
    canonical(line, cols, row);
    h.addData(line);
    return true;
  });
  if (rc == Err::Ok) *out = h.result();
  return rc;
}

// Hands each row to `each`, which stops the read by answering false; that comes back as
// Err::Driver with no text. `rows` is set only after the last row was read.
Err readFile(store::Connection& c, const QString& label, const Columns& cols, const std::function<bool(const Row&)>& each,
             long long* rows, QString* errorText) {
  Stmt s = c.prepare(QStringLiteral("SELECT %1 FROM %2 ORDER BY \"_pos\"").arg(cols.list(), quoteId(label)));
  if (!s.ok()) {
    if (errorText) *errorText = c.errorMessage();
    return Err::BadFile;
  }
  Row row(cols.kinds.size());
  long long n = 0;
  int rc;
  while ((rc = s.step()) == SQLITE_ROW) {
    for (size_t k = 0; k < row.size(); ++k) {
      switch (cols.kinds[k]) {
        case Kind::Int: row[k].i = s.colInt(int(k)); break;
        case Kind::Real: row[k].r = s.colReal(int(k)); break;
        case Kind::Text: row[k].s = s.colText(int(k)); break;
      }
    }
    ++n;
    if (!each(row)) return Err::Driver;
  }
  // The loop ends on anything that is not a row, so a lock or a damaged page has to be told apart
  // here from the true end.
  if (rc != SQLITE_DONE) {
    if (errorText) *errorText = driverCause(c.db(), rc);
    return store::errorCode(rc);
  }
  if (rows) *rows = n;
  return Err::Ok;
}

// toFile passes true for the file it makes; everything that reads an existing file passes false.
Err openFile(const QString& file, bool create, std::unique_ptr<store::Connection>& c, QString* errorText) {
  return openConnection(file, !create, create, c, errorText);
}

}  // namespace

// Closing the connection also ends a transaction left open, which the server then rolls back.
Copier::~Copier() { PQfinish(c_); }

Err Copier::open(const QString& connectionString, std::unique_ptr<Copier>& out, QString* errorText) {
  // libpq gives back a connection object even when connecting fails, and it still has to be
  // finished. Held here from the start, it is released on every early return, and `out` is set
  // only for a connection that is fully set up.
  std::unique_ptr<Copier> cp(new Copier);
  cp->c_ = PQconnectdb(connectionString.toUtf8().constData());
  if (PQstatus(cp->c_) != CONNECTION_OK) {
    qWarning("servidor de datos: %s", PQerrorMessage(cp->c_));
    if (errorText) *errorText = QStringLiteral("no se pudo conectar con el servidor de datos");
    return Err::NotOpen;
  }
  // Drops the server's notices, such as the one for a table that CREATE TABLE IF NOT EXISTS finds
  // already there; libpq would print them to stderr.
  PQsetNoticeProcessor(cp->c_, [](void*, const char*) {}, nullptr);
  // Reals travel as the shortest text that gives the same number back.
  if (Err rc = cp->run(QStringLiteral("SET client_encoding = 'UTF8'; SET extra_float_digits = 3; "
                                      "SET lock_timeout = %1")
                           .arg(lockTimeoutMs()),
                       errorText);
      rc != Err::Ok)
    return rc;
  out = std::move(cp);
  return Err::Ok;
}

// Accepts several statements separated by semicolons: the server stops at the first that fails,
// and outside an explicit transaction it undoes those before it as well.
Err Copier::run(const QString& sql, QString* errorText) {
  pg_result* r = PQexec(c_, sql.toUtf8().constData());
  const Err code = good(r) ? Err::Ok : failure(c_, r, errorText);
  PQclear(r);
  return code;
}

// Every query until commit or rollback sees the rows as they stood at the first one, so counts,
// digests and copies of several tables agree with each other while stations go on writing.
Err Copier::beginSnapshot(QString* errorText) {
  return run(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"), errorText);
}

// The creation lock comes before the structure table because two sessions running CREATE TABLE IF
// NOT EXISTS at once can still collide. It belongs to the transaction, so commit or rollback
// releases it. A failure rolls back here, leaving the connection ready for another attempt.
Err Copier::beginLoad(QString* errorText) {
  Err rc = run(QStringLiteral("BEGIN; ") + QLatin1String(kCreationLock) + QStringLiteral("; ") +
                   QLatin1String(kStructure),
               errorText);
  if (rc != Err::Ok) rollback();
  return rc;
}

Err Copier::commit(QString* errorText) {
  const Err rc = run(QStringLiteral("COMMIT"), errorText);
  if (rc != Err::Ok) rollback();
  return rc;
}

// The answer is dropped on purpose: without an open transaction the server only warns, and the
// empty notice processor swallows that.
void Copier::rollback() { PQclear(PQexec(c_, "ROLLBACK")); }

Err Copier::tables(std::vector<StoredTable>& out, QString* errorText) {
  out.clear();
  // to_regclass gives NULL for a missing table where naming it in a query would be an error, and
  // an error would abort an open transaction. A database without the structure table therefore
  // answers an empty list and Err::Ok.
  pg_result* r = PQexec(c_, "SELECT to_regclass('\"_estructura\"') IS NOT NULL");
  Err code = Err::Ok;
  if (!good(r)) {
    code = failure(c_, r, errorText);
    PQclear(r);
    return code;
  }
  const bool present = PQntuples(r) > 0 && PQgetvalue(r, 0, 0)[0] == 't';
  PQclear(r);
  if (!present) return Err::Ok;
  r = PQexec(c_, "SELECT tabla, etiqueta, version, firma FROM \"_estructura\" ORDER BY tabla");
  if (!good(r)) {
    code = failure(c_, r, errorText);
    PQclear(r);
    return code;
  }
  for (int k = 0; k < PQntuples(r); ++k)
    out.push_back({QString::fromUtf8(PQgetvalue(r, k, 0)), QString::fromUtf8(PQgetvalue(r, k, 1)),
                   std::atoi(PQgetvalue(r, k, 2)), QString::fromUtf8(PQgetvalue(r, k, 3))});
  PQclear(r);
  return Err::Ok;
}

// Counts only rows whose reservation mark is 0. The copies and digests take every row with its
// mark, so their row count can be higher than this one.
Err Copier::rowCount(const QString& table, long long* rows, QString* errorText) {
  return oneNumber(c_, QStringLiteral("SELECT count(*) FROM %1 WHERE \"_res\"=0").arg(quoteId(table)), rows, errorText);
}

namespace {

// Sends a COPY ... TO STDOUT; its rows are then read with PQgetCopyData.
Err startCopyOut(pg_conn* c, const QString& sql, QString* errorText) {
  // The COPY state is the only success here. Afterwards the connection serves nothing else until
  // the rows have been read to their end.
  pg_result* r = PQexec(c, sql.toUtf8().constData());
  const Err code = PQresultStatus(r) == PGRES_COPY_OUT ? Err::Ok : failure(c, r, errorText);
  PQclear(r);
  return code;
}

// Rows of a server table in position order, read through COPY.
Err readServer(pg_conn* c, const QString& table, const Columns& cols, const std::function<bool(const Row&)>& each,
               long long* rows, QString* errorText) {
  const QString sql = QStringLiteral("COPY (SELECT %1 FROM %2 ORDER BY \"_pos\") TO STDOUT").arg(cols.list(), quoteId(table));
  Err code = startCopyOut(c, sql, errorText);
  if (code != Err::Ok) return code;
  Row row(cols.kinds.size());
  long long n = 0;
  bool stopped = false;
  char* line = nullptr;
  int len;
  while ((len = PQgetCopyData(c, &line, 0)) > 0) {
    if (!stopped) {
      qsizetype start = 0;
      size_t k = 0;
      // Raw tabs and line ends can only be separators, since COPY escapes those inside values.
      // Running p up to len itself closes the last field even without a line end: "5\tAna\n" gives
      // 5 at the tab and Ana at the line end.
      for (qsizetype p = 0; p <= len && k < row.size(); ++p) {
        if (p < len && line[p] != '\t' && line[p] != '\n') continue;
        const QByteArray v = unescape(line + start, p - start);
        switch (cols.kinds[k]) {
          case Kind::Int: row[k].i = v.toLongLong(); break;
          case Kind::Real: row[k].r = v.toDouble(); break;
          case Kind::Text: row[k].s = QString::fromUtf8(v); break;
        }
        ++k;
        start = p + 1;
      }
      ++n;
      // The remaining lines are still fetched and freed after a stop, because the COPY has to be
      // drained before the connection can take another statement.
      if (!each(row)) stopped = true;
    }
    PQfreemem(line);
  }
  // The end of the data does not prove success: an error half-way shows only in this final result.
  // The results after it are read until null, which is when libpq counts the command as over.
  pg_result* r = PQgetResult(c);
  if (!good(r)) code = failure(c, r, errorText);
  PQclear(r);
  while ((r = PQgetResult(c))) PQclear(r);
  if (code == Err::Ok && stopped) code = Err::Driver;
  if (rows) *rows = n;
  return code;
}

// A field of a row read in COPY's binary form: its bytes in network order, as
// long as the row is being handed over.
struct Value {
  const char* p = nullptr;
  int n = -1;  // -1: NULL
  long long integer() const {
    // Builds the number from its most significant byte, whatever the byte order of the machine. A
    // 4-byte -2 arrives as FF FF FF FE and gives 0xFFFFFFFE; its top bit is set, so the upper 32
    // bits are filled with ones and the result is -2. Eight bytes need no extension, and the n < 8
    // test also avoids an undefined shift by 64. NULL, with n = -1, gives 0.
    unsigned long long u = 0;
    for (int k = 0; k < n; ++k) u = (u << 8) | static_cast<unsigned char>(p[k]);
    // Sign-extend a value narrower than 64 bits (smallint, integer).
    if (n > 0 && n < 8 && (static_cast<unsigned char>(p[0]) & 0x80)) u |= ~0ULL << (8 * n);
    return static_cast<long long>(u);
  }
  double real() const {
    // A 4-byte real is widened to double. The sign extension done by integer() does no harm, as
    // the cast keeps only the low 32 bits. NULL, or any other length, gives 0.
    if (n == 4) {
      const auto bits = static_cast<std::uint32_t>(integer());
      float f;
      std::memcpy(&f, &bits, sizeof f);
      return f;
    }
    const auto bits = static_cast<std::uint64_t>(integer());
    double d = 0;
    if (n == 8) std::memcpy(&d, &bits, sizeof d);
    return d;
  }
};

// Rows of a server table in position order, read through COPY in its binary
// form: numbers as they are stored and texts as their bytes, nothing to unescape
// or convert on the way to a data file. Each row's values point into the read
// buffer only while `each` runs.
Err readServerBinary(pg_conn* c, const QString& table, const Columns& cols,
                     const std::function<bool(const std::vector<Value>&)>& each, long long* rows,
                     QString* errorText) {
  const QString sql =
      QStringLiteral("COPY (SELECT %1 FROM %2 ORDER BY \"_pos\") TO STDOUT (FORMAT binary)").arg(cols.list(), quoteId(table));
  Err code = startCopyOut(c, sql, errorText);
  if (code != Err::Ok) return code;
  static constexpr char kSignature[] = "PGCOPY\n\377\r\n";  // 11 bytes with its NUL
  std::vector<Value> row(cols.kinds.size());
  // A message may end in the middle of a row. If 30 bytes of a 40-byte row arrive, they wait here;
  // the next 10 complete it and all 40 are then removed.
  QByteArray pending;  // bytes of a row split across messages
  bool header = false, ended = false, stopped = false, bad = false;
  long long n = 0;
  auto be32 = [](const char* p) {
    return static_cast<std::int32_t>((std::uint32_t(static_cast<unsigned char>(p[0])) << 24) |
                                     (std::uint32_t(static_cast<unsigned char>(p[1])) << 16) |
                                     (std::uint32_t(static_cast<unsigned char>(p[2])) << 8) |
                                     std::uint32_t(static_cast<unsigned char>(p[3])));
  };
  // Hands over every whole row of [p, end); answers where the first incomplete one begins.
  auto parse = [&](const char* p, const char* end) -> const char* {
    if (!header) {
      // The fixed header takes 19 bytes: the signature (11), the flags (4) and the length of an
      // extension (4), which is read at offset 15 and skipped.
      if (end - p < 19) return p;
      if (std::memcmp(p, kSignature, 11) != 0) {
        bad = true;
        return end;
      }
      const std::int32_t extension = be32(p + 15);
      if (extension < 0 || end - p < 19 + extension) return extension < 0 ? (bad = true, end) : p;
      p += 19 + extension;
      header = true;
    }
    while (!stopped && !ended && !bad && end - p >= 2) {
      const auto fields = static_cast<std::int16_t>((static_cast<unsigned char>(p[0]) << 8) | static_cast<unsigned char>(p[1]));
      // A field count of -1 is the format's end mark. Only having seen it proves that the stream
      // was not cut short between two rows.
      if (fields == -1) {
        ended = true;
        return end;
      }
      if (fields != static_cast<std::int16_t>(row.size())) {
        bad = true;
        return end;
      }
      const char* q = p + 2;
      for (Value& v : row) {
        // Returning p, the start of the row, and not q makes the whole row be parsed again once
        // more bytes arrive, so `each` never gets a half-filled one.
        if (end - q < 4) return p;
        v.n = be32(q);
        q += 4;
        v.p = q;
        // NULL has length -1 and an empty value 0; neither has bytes to step over.
        if (v.n > 0) {
          if (end - q < v.n) return p;
          q += v.n;
        }
      }
      ++n;
      if (!each(row)) stopped = true;
      p = q;
    }
    return p;
  };
  char* line = nullptr;
  int len;
  while ((len = PQgetCopyData(c, &line, 0)) > 0) {
    if (!stopped && !bad) {
      // With nothing left over, the message is parsed where it lies and only its incomplete tail
      // is copied. Otherwise it is joined to the tail first, since a row must be contiguous for
      // its values to point into it.
      if (pending.isEmpty()) {
        const char* rest = parse(line, line + len);
        pending.append(rest, line + len - rest);
      } else {
        pending.append(line, len);
        const char* rest = parse(pending.constData(), pending.constData() + pending.size());
        pending.remove(0, rest - pending.constData());
      }
    }
    PQfreemem(line);
  }
  pg_result* r = PQgetResult(c);
  if (!good(r)) code = failure(c, r, errorText);
  PQclear(r);
  while ((r = PQgetResult(c))) PQclear(r);
  // A read that the server calls good must also have shown the end mark and left no bytes behind.
  // A stop asked for by `each` is exempt, as the rest was then skipped on purpose.
  if (code == Err::Ok && (bad || (!stopped && (!ended || !pending.isEmpty())))) {
    if (errorText) *errorText = QStringLiteral("el servidor de datos mandó filas incompletas");
    code = Err::Driver;
  }
  if (code == Err::Ok && stopped) code = Err::Driver;
  if (rows) *rows = n;
  return code;
}

}  // namespace

// A negative size counts KiB and not pages: 131072 KiB is 128 MiB.
constexpr const char* kScratchCache = "PRAGMA cache_size=-131072";  // KiB, taken only as pages are used

// A data file with its rows written and its indexes still to build; removed
// unless it is finished whole.
class FileInProgress::Impl {
 public:
  // Holds the transaction that toFile began, from the creation of the table until finish commits
  // it.
  std::unique_ptr<store::Connection> f;
  QString file;
  // A copy, as finish may run long after the declaration passed to toFile is gone.
  TableDecl decl;
  int version = 0;
  // The last position the server's sequence gave, or 0 when it gave none.
  long long given = 0;
  bool done = false;
  ~Impl() {
    if (done) return;
    // The connection is closed before its file is removed, since some systems refuse to delete an
    // open file.
    f.reset();
    QFile::remove(file);
  }
  // Needs f still open: the cause is read from its database handle.
  Err failure(int rc, QString* errorText) {
    if (errorText) *errorText = driverCause(f->db(), rc);
    return store::errorCode(rc);
  }
};

FileInProgress::FileInProgress() : d_(std::make_unique<Impl>()) {}
// Defined here, where Impl is complete, because unique_ptr must know the type to delete it.
FileInProgress::~FileInProgress() = default;

Err FileInProgress::finish(QString* errorText) {
  Impl& d = *d_;
  // Also the answer to a second call, as the first one closes the connection whether it succeeds
  // or fails.
  if (!d.f) return Err::NotOpen;
  // Indexes and key checks are built once over all rows: kept from the start,
  // every row would pay an index insert and a unique key's look-up.
  int rc = SQLITE_OK;
  for (const QString& st : indexStatements(d.decl, quoteId(d.decl.label)) + viewIndexStatements(d.decl, quoteId(d.decl.label)))
    if (rc == SQLITE_OK) rc = d.f->exec(st);
  if (rc == SQLITE_OK) rc = writeStructureRows(*d.f, d.decl, d.version);
  if (rc == SQLITE_OK) rc = keepPositionsGiven(*d.f, d.decl.label, d.given);
  if (rc == SQLITE_OK) rc = d.f->exec(QStringLiteral("COMMIT"));
  // With the journal off SQLite cannot roll back, so a failed file is deleted and not repaired.
  // The cause is taken first, while the connection is still open.
  if (rc != SQLITE_OK) {
    const Err code = d.failure(rc, errorText);
    d.f.reset();
    QFile::remove(d.file);
    return code;
  }
  d.f.reset();
  d.done = true;
  return Err::Ok;
}

Err Copier::toFile(const StoredTable& t, const TableDecl& decl, const QString& file, long long* rows,
                   QString* errorText, std::unique_ptr<FileInProgress>* rest) {
  // Whatever stood at this path is gone even if the copy then fails. From here on each early
  // return destroys `pending`, which removes the partial file.
  QFile::remove(file);
  std::unique_ptr<FileInProgress> pending(new FileInProgress);
  FileInProgress::Impl& d = *pending->d_;
  d.file = file;
  d.decl = decl;
  d.version = t.version;
  if (Err rc = openFile(file, true, d.f, errorText); rc != Err::Ok) return rc;
  // A new file of this run alone, whole or removed: no journal and no waits for
  // the disk while it is written (the archive is what must reach the disk). Each
  // index reads the whole table: a cache that holds it spares reading it back from
  // the system once per index. The sort for the indexes may take a second core.
  for (const char* pragma : {"PRAGMA journal_mode=OFF", "PRAGMA synchronous=OFF", "PRAGMA threads=2", kScratchCache})
    if (int rc = d.f->exec(QLatin1String(pragma)); rc != SQLITE_OK) return d.failure(rc, errorText);
  const Columns cols(decl);
  // Numbered ?1, ?2 and so on, to match the k + 1 used when binding column k.
  QStringList params;
  for (int k = 1; k <= int(cols.names.size()); ++k) params << QStringLiteral("?%1").arg(k);
  // The file is made in one transaction: the table and its rows, then (finish)
  // its indexes, key checks and structure rows.
  if (int rc = d.f->exec(QStringLiteral("BEGIN IMMEDIATE")); rc != SQLITE_OK) return d.failure(rc, errorText);
  if (int rc = d.f->exec(createTableStatement(decl, quoteId(decl.label))); rc != SQLITE_OK)
    return d.failure(rc, errorText);
  {
    // The statement lives in a block of its own so that it is gone before finish builds the
    // indexes, commits and closes the connection.
    Stmt ins = d.f->prepare(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(quoteId(decl.label), cols.list(), params.join(u',')));
    if (!ins.ok()) return d.failure(SQLITE_ERROR, errorText);
    int failed = SQLITE_OK;
    const Err rc = readServerBinary(c_, t.table, cols, [&](const std::vector<Value>& row) {
      sqlite3_stmt* s = ins.raw();
      for (size_t k = 0; k < row.size(); ++k) {
        const Value& v = row[k];
        switch (cols.kinds[k]) {
          case Kind::Int: sqlite3_bind_int64(s, int(k) + 1, v.integer()); break;
          case Kind::Real: sqlite3_bind_double(s, int(k) + 1, v.real()); break;
          // SQLITE_STATIC makes SQLite use the bytes where they lie, which holds because the step
          // runs before the read buffer is released. A null pointer would bind NULL, and a
          // negative length would read up to the first NUL byte, so a NULL from the server is
          // stored as an empty text.
          case Kind::Text: sqlite3_bind_text(s, int(k) + 1, v.p ? v.p : "", v.n > 0 ? v.n : 0, SQLITE_STATIC); break;
        }
      }
      failed = sqlite3_step(s);
      // The reset must follow each step, failed or not: SQLite refuses to bind values to a
      // statement that is still running.
      sqlite3_reset(s);
      if (failed == SQLITE_DONE) failed = SQLITE_OK;
      return failed == SQLITE_OK;
    }, rows, errorText);
    // Looked at before rc: when an insert stops the read, rc says only Err::Driver, while `failed`
    // holds SQLite's real cause.
    if (failed != SQLITE_OK) return d.failure(failed, errorText);
    if (rc != Err::Ok) return rc;
  }
  // The positions the table gave: a restored file never gives a deleted row's again.
  const QString seq = QStringLiteral("SELECT CASE WHEN is_called THEN last_value ELSE 0 END FROM ");
  // The temporaries holding the name live until the end of this full expression, so they outlast
  // the call. The name goes in quoted because the function reads it as an identifier and would
  // otherwise fold it to lower case.
  pg_result* r = PQexecParams(c_, "SELECT pg_get_serial_sequence($1, '_pos')", 1, nullptr,
                              std::vector<const char*>{quoteId(t.table).toUtf8().constData()}.data(), nullptr, nullptr, 0);
  if (good(r) && PQntuples(r) > 0 && !PQgetisnull(r, 0, 0)) {
    pg_result* s = PQexec(c_, (seq + QString::fromUtf8(PQgetvalue(r, 0, 0))).toUtf8().constData());
    if (good(s) && PQntuples(s) > 0) d.given = std::atoll(PQgetvalue(s, 0, 0));
    PQclear(s);
  }
  PQclear(r);
  // With `rest`, the caller gets the file with its transaction open and must call finish; letting
  // go of it unfinished removes the file. finish does not use the server, so this connection can
  // copy another table first.
  if (rest) {
    *rest = std::move(pending);
    return Err::Ok;
  }
  return pending->finish(errorText);
}

// Belongs between beginLoad and commit, so that readers see either the old rows or the new ones.
// After a failure the caller has to roll back, as the old rows may already be deleted in the
// transaction.
Err Copier::fromFile(const QString& file, const TableDecl& decl, int version, const QString& table, long long* rows,
                     QString* errorText) {
  std::unique_ptr<store::Connection> f;
  if (Err rc = openFile(file, false, f, errorText); rc != Err::Ok) return rc;
  const QString signature = structureSignature(decl);
  const QString q = quoteId(table);
  // A table of the same structure keeps its place: its old rows go as one delete,
  // so a reader that began before sees them all, one that begins after none.
  pg_result* r = PQexecParams(c_, "SELECT version, firma FROM \"_estructura\" WHERE tabla = $1", 1, nullptr,
                              std::vector<const char*>{table.toUtf8().constData()}.data(), nullptr, nullptr, 0);
  Err code = Err::Ok;
  if (!good(r)) {
    code = failure(c_, r, errorText);
    PQclear(r);
    return code;
  }
  // Both the version and the signature must match to keep the table; if either differs, it is
  // dropped and created again.
  const bool same = PQntuples(r) > 0 && std::atoi(PQgetvalue(r, 0, 0)) == version &&
                    QString::fromUtf8(PQgetvalue(r, 0, 1)) == signature;
  const bool known = PQntuples(r) > 0;
  PQclear(r);
  if (same) {
    // EXCLUSIVE still lets plain reads through but holds back other writers, so no station can add
    // a row between the delete and the commit.
    if (Err rc = run(QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE; DELETE FROM %1").arg(q), errorText);
        rc != Err::Ok)
      return rc;
  } else {
    QStringList s{QStringLiteral("DROP TABLE IF EXISTS %1").arg(q)};
    s << createStatements(decl, table);
    if (Err rc = run(s.join(QStringLiteral("; ")), errorText); rc != Err::Ok) return rc;
    const QByteArray t = table.toUtf8(), l = decl.label.toUtf8(), v = QByteArray::number(version),
                     g = signature.toUtf8();
    const char* values[] = {t.constData(), l.constData(), v.constData(), g.constData()};
    // A table already listed has its row updated, since inserting its name again would break the
    // primary key.
    r = PQexecParams(c_,
                     known ? "UPDATE \"_estructura\" SET etiqueta=$2, version=$3, firma=$4 WHERE tabla=$1"
                           : "INSERT INTO \"_estructura\" VALUES ($1, $2, $3, $4)",
                     4, nullptr, values, nullptr, nullptr, 0);
    if (!good(r)) {
      code = failure(c_, r, errorText);
      PQclear(r);
      return code;
    }
    PQclear(r);
  }
  const Columns cols(decl);
  // The column list and the row callback below must agree on the order. Every text column except
  // the memo is followed by its sort key: for position, a text field, a number, a memo, version
  // and mark, keyAfter is {1} and the target has seven columns.
  QStringList target;
  int k = 0;
  std::vector<int> keyAfter;  // columns followed by their sort key
  for (const QString& n : cols.names) {
    target << quoteId(n);
    if (cols.kinds[size_t(k)] == Kind::Text && k > 0 && !(decl.hasMemo() && n == decl.memoName)) {
      target << sortKeyColumn(n);
      keyAfter.push_back(k);
    }
    ++k;
  }
  r = PQexec(c_, QStringLiteral("COPY %1 (%2) FROM STDIN").arg(q, target.join(u',')).toUtf8().constData());
  if (PQresultStatus(r) != PGRES_COPY_IN) {
    code = failure(c_, r, errorText);
    PQclear(r);
    return code;
  }
  PQclear(r);
  QByteArray buffer;
  bool sent = true;
  long long maxPos = 0;
  const Err read = readFile(
      *f, decl.label, cols,
      [&](const Row& row) {
        // keyAfter is in ascending order, so one index moving forward finds the columns that need
        // a key without searching.
        size_t next = 0;
        for (size_t c = 0; c < row.size(); ++c) {
          if (c) buffer += '\t';
          switch (cols.kinds[c]) {
            case Kind::Int: buffer += QByteArray::number(row[c].i); break;
            case Kind::Real: buffer += QByteArray::number(row[c].r, 'g', 17); break;
            case Kind::Text: appendText(buffer, row[c].s.toUtf8()); break;
          }
          if (next < keyAfter.size() && keyAfter[next] == int(c)) {
            // The literal yields a tab, two backslashes and x. COPY turns the two backslashes into
            // one, and bytea then reads \x followed by hex digits.
            buffer += "\t\\\\x";
            buffer += claveOrdenES(row[c].s).toHex();
            ++next;
          }
        }
        buffer += '\n';
        maxPos = std::max(maxPos, row[0].i);
        // Rows go out in pieces of a little over 64 KiB instead of one call per row. A failed send
        // makes the callback answer false, which ends the read of the file.
        if (buffer.size() > (1 << 16)) {
          sent = PQputCopyData(c_, buffer.constData(), int(buffer.size())) == 1;
          buffer.clear();
        }
        return sent;
      },
      rows, errorText);
  if (sent && !buffer.isEmpty()) sent = PQputCopyData(c_, buffer.constData(), int(buffer.size())) == 1;
  // Ending the COPY with a message makes the server refuse it, so the rows sent before a failed
  // read are not taken for a whole table. That refusal is expected, and so the server's error is
  // reported only when the copy was whole.
  const bool whole = read == Err::Ok && sent;
  PQputCopyEnd(c_, whole ? nullptr : "copia interrumpida");
  r = PQgetResult(c_);
  if (!good(r) && whole) {
    code = failure(c_, r, errorText);
  }
  PQclear(r);
  while ((r = PQgetResult(c_))) PQclear(r);
  if (read != Err::Ok) return read;
  if (!sent) {
    if (errorText) *errorText = QStringLiteral("se perdió la conexión con el servidor de datos");
    return Err::NotOpen;
  }
  if (code != Err::Ok) return code;
  // The table goes on numbering above every position the file ever gave.
  const long long given = std::max(maxPos, positionsGiven(*f, decl.label));
  // With true, the next position is one above the number set; with false, it is the number itself.
  // A file that never gave a position therefore starts at 1, since 0 lies below the sequence's
  // minimum. The quoted name sits inside an SQL string here, hence the doubled apostrophes.
  return run(given > 0 ? QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', '_pos'), %2, true)")
                             .arg(QString(q).replace(u'\'', QStringLiteral("''")))
                             .arg(given)
                       : QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', '_pos'), 1, false)")
                             .arg(QString(q).replace(u'\'', QStringLiteral("''"))),
             errorText);
}

// Uses the text reader, whose rows have the same form as those of fileDigest; that is what makes
// the two digests comparable.
Err Copier::digest(const QString& table, const TableDecl& decl, QByteArray* out, long long* rows, QString* errorText) {
  const Columns cols(decl);
  return digestRows(cols, out, [&](const std::function<bool(const Row&)>& each) {
    return readServer(c_, table, cols, each, rows, errorText);
  });
}

Err Copier::reindex(const QString& table, QString* errorText) {
  return run(QStringLiteral("REINDEX TABLE %1").arg(quoteId(table)), errorText);
}

// Rewrites the table and locks out even its readers meanwhile. VACUUM cannot run inside a
// transaction, so neither this nor vacuumAnalyze may be called between a begin and its commit.
Err Copier::vacuumFull(const QString& table, QString* errorText) {
  return run(QStringLiteral("VACUUM (FULL, ANALYZE) %1").arg(quoteId(table)), errorText);
}

Err Copier::putSharedFile(const QString& name, const QByteArray& content, QString* errorText) {
  if (Err rc = run(sharedFilesTable(), errorText); rc != Err::Ok) return rc;
  const QByteArray n = name.toUtf8();
  // The name goes as text, which ends at its NUL and ignores its length of 0. The content goes as
  // binary with its true length, so it may hold any byte. A new file starts at version 1, and each
  // replacement adds one.
  const char* values[] = {n.constData(), content.constData()};
  const int lengths[] = {0, int(content.size())};
  const int formats[] = {0, 1};
  pg_result* r = PQexecParams(c_,
                              "INSERT INTO \"_archivos\" VALUES ($1, $2, 1) ON CONFLICT (nombre) DO UPDATE SET "
                              "contenido = EXCLUDED.contenido, version = \"_archivos\".version + 1",
                              2, nullptr, values, lengths, formats, 0);
  const Err code = good(r) ? Err::Ok : failure(c_, r, errorText);
  PQclear(r);
  return code;
}

Err Copier::sharedFiles(std::vector<std::pair<QString, QByteArray>>& out, QString* errorText) {
  out.clear();
  pg_result* r = PQexec(c_, "SELECT to_regclass('\"_archivos\"') IS NOT NULL");
  Err code = Err::Ok;
  const bool present = good(r) && PQntuples(r) > 0 && PQgetvalue(r, 0, 0)[0] == 't';
  if (!good(r)) {
    code = failure(c_, r, errorText);
  }
  PQclear(r);
  if (code != Err::Ok || !present) return code;
  // The final 1 asks for binary results, so the content arrives as its raw bytes and not as hex.
  // Lengths come from PQgetlength because the content may include NUL bytes.
  r = PQexecParams(c_, "SELECT nombre, contenido FROM \"_archivos\" ORDER BY nombre", 0, nullptr, nullptr, nullptr,
                   nullptr, 1);
  if (!good(r)) {
    code = failure(c_, r, errorText);
    PQclear(r);
    return code;
  }
  for (int k = 0; k < PQntuples(r); ++k)
    out.emplace_back(QString::fromUtf8(PQgetvalue(r, k, 0), PQgetlength(r, k, 0)),
                     QByteArray(PQgetvalue(r, k, 1), PQgetlength(r, k, 1)));
  PQclear(r);
  return Err::Ok;
}

Err Copier::tableBytes(long long* bytes, QString* errorText) {
  // Indexes and out-of-line values are included. Only ordinary tables of the current schema count,
  // and coalesce gives 0 when there are none.
  return oneNumber(c_,
                   QStringLiteral("SELECT coalesce(sum(pg_total_relation_size(c.oid)), 0) FROM pg_class c JOIN "
                                  "pg_namespace n ON n.oid = c.relnamespace WHERE c.relkind = 'r' AND "
                                  "n.nspname = current_schema()"),
                   bytes, errorText);
}

// Unlike the FULL form, it lets stations read and write meanwhile; the space it frees mostly stays
// with the table for new rows.
Err Copier::vacuumAnalyze(const QString& table, QString* errorText) {
  return run(QStringLiteral("VACUUM (ANALYZE) %1").arg(quoteId(table)), errorText);
}

Err fileStructure(const QString& file, StoredTable* out, QString* errorText) {
  std::unique_ptr<store::Connection> f;
  if (Err rc = openFile(file, false, f, errorText); rc != Err::Ok) return rc;
  const StoredStructure s = readStructure(*f, errorText);
  if (!s.present) {
    // A cause already given by readStructure is kept; this general one only fills an empty text.
    if (errorText && errorText->isEmpty()) *errorText = QStringLiteral("no es un archivo de datos del programa");
    return Err::BadFile;
  }
  // The `table` member is left as the caller had it.
  out->label = s.label;
  out->version = s.version;
  out->signature = s.signature;
  return Err::Ok;
}

Err fileDigest(const QString& file, const TableDecl& decl, QByteArray* out, long long* rows, QString* errorText) {
  std::unique_ptr<store::Connection> f;
  if (Err rc = openFile(file, false, f, errorText); rc != Err::Ok) return rc;
  const Columns cols(decl);
  return digestRows(cols, out, [&](const std::function<bool(const Row&)>& each) {
    return readFile(*f, decl.label, cols, each, rows, errorText);
  });
}

}  // namespace talomir::store::pg
