/*
 * Reads, writes and walks the rows of one table through SQLite, turning a Record into bound
 * parameters and result columns back into a Record. An operation asks the session which connection
 * and schema path_ has now, takes or builds the SQL kept for that schema, binds, steps, and turns
 * the result code into an Err with its text in lastError_. Three bookkeeping columns carry the
 * rules: _pos identifies the row, _ver rises with each update so that a stale record is refused,
 * and _res marks a reserved row, which reads, walks, counts and bulk changes pass over until
 * update makes it a record.
 */
#include "platform/store/sqlite/SqliteTable.h"

#include <sqlite3.h>

#include <algorithm>

#include "platform/store/RowScheme.h"
#include "platform/store/Schema.h"

namespace talomir::store {

SqliteTable::SqliteTable(StoreSession& session, const TableDecl& storage, QString path)
    : session_(&session), decl_(&storage), path_(std::move(path)) {}

// Texts are kept by schema because the schema name is part of the table name in them. Columns
// follow the declaration, with the memo last, so field f is parameter f+1 of the insert and column
// f+2 of the select; readRow, update and addNumbered count on those positions.
SqliteTable::Sql& SqliteTable::sql(const QString& schema) {
  auto it = sql_.find(schema);
  if (it != sql_.end()) return *it;
  Sql s;
  s.table = quoteId(schema) + u'.' + quoteId(decl_->label);
  QStringList cols, params;
  for (const FieldDecl& f : decl_->fields) cols << quoteId(f.name);
  if (decl_->hasMemo()) cols << quoteId(decl_->memoName);
  for (int i = 0; i < cols.size(); ++i) params << QStringLiteral("?%1").arg(i + 1);
  s.select = QStringLiteral("SELECT \"_pos\", \"_ver\", ") + cols.join(u',') + QStringLiteral(" FROM ") + s.table;
  s.insert = QStringLiteral("INSERT INTO %1(%2) VALUES(%3)").arg(s.table, cols.join(u','), params.join(u','));
  s.selectAt = s.select + QStringLiteral(" WHERE \"_pos\"=?1");
  return *sql_.insert(schema, s);
}

// The mask must be the one the SELECT was built with, since c moves on only for selected columns:
// with fields 0 and 2 chosen, field 2 is read from result column 3. Fields left out keep whatever
// the record already held.
void SqliteTable::readRow(Stmt& s, Record& out, const std::vector<bool>* columns) const {
  out.position = s.colInt(0);
  out.version = s.colInt(1);
  int c = 2;
  const int n = int(decl_->fields.size());
  for (int f = 0; f < n; ++f) {
    if (columns && !(*columns)[f]) continue;
    switch (decl_->fields[f].type) {
      case FieldType::String: out.setString(f, s.colText(c)); break;
      case FieldType::Real: out.setReal(f, s.colReal(c)); break;
      default: out.setRawInt(f, s.colInt(c)); break;
    }
    ++c;
  }
  if (decl_->hasMemo() && (!columns || (*columns)[n])) out.setMemo(s.colText(c));
}

// The SELECT of some of the columns: a list reads what it shows, not the whole row
// (its memo above all).
const QString& SqliteTable::selectOf(Sql& q, const std::vector<bool>& columns) const {
  // The mask, one character per column with the memo last, is the key of the kept text, so lists
  // showing the same columns share one statement. With nothing selected the text still reads _pos
  // and _ver, which readRow expects in front.
  QByteArray mask(qsizetype(columns.size()), '0');
  for (size_t i = 0; i < columns.size(); ++i)
    if (columns[i]) mask[qsizetype(i)] = '1';
  auto it = q.selectOf.find(mask);
  if (it != q.selectOf.end()) return *it;
  QStringList cols;
  const int n = int(decl_->fields.size());
  for (int f = 0; f < n; ++f)
    if (columns[size_t(f)]) cols << quoteId(decl_->fields[f].name);
  if (decl_->hasMemo() && columns[size_t(n)]) cols << quoteId(decl_->memoName);
  QString text = QStringLiteral("SELECT \"_pos\", \"_ver\"");
  if (!cols.isEmpty()) text += u',' + cols.join(u',');
  return *q.selectOf.insert(mask, text + QStringLiteral(" FROM ") + q.table);
}

// Binds the whole row in the column order of sql() from parameter i on, and returns the next free
// parameter number.
int SqliteTable::bindAll(Stmt& s, const Record& r, int i) const {
  for (int f = 0; f < int(decl_->fields.size()); ++f) s.bindField(i++, r, f);
  if (decl_->hasMemo()) s.bind(i++, r.memo());
  return i;
}

// Takes the message from the connection, so it has to run before another statement there replaces
// it. A null connection means the file is not open, and rc is then ignored. After a failed prepare
// callers pass SQLITE_ERROR, as the statement only tells them that it is not ok.
Err SqliteTable::fail(Connection* c, int rc) {
  lastError_ = c ? c->errorMessage() : QStringLiteral("El archivo no esta abierto");
  return c ? errorCode(rc) : Err::NotOpen;
}

// Declares h and q in the calling method and leaves it with NotOpen when there is no connection,
// so it fits only methods that return Err. Methods that add to the kept texts through a non-const
// Sql, and version(), which returns a number, spell these steps out themselves.
#define TS_HANDLE                                              \
  StoreSession::Handle h = session_->handle(path_);            \
  if (!h.conn) return fail(nullptr, SQLITE_MISUSE);            \
  const Sql& q = sql(h.schema);                                \
  (void)q

// The row a single-row statement yields, or "Registro no encontrado".
Err SqliteTable::readOne(Stmt& s, Connection* c, Record& out) {
  int rc = s.step();
  if (rc == SQLITE_ROW) {
    readRow(s, out);
    return Err::Ok;
  }
  if (rc == SQLITE_DONE) {
    lastError_ = QStringLiteral("Registro no encontrado");
    return Err::NoRecord;
  }
  return fail(c, rc);
}

Err SqliteTable::read(long long position, Record& out) {
  TS_HANDLE;
  // A reserved row answers as not found here, though version() and update do see it.
  Stmt s = h.conn->prepare(q.select + QStringLiteral(" WHERE \"_pos\"=?1 AND \"_res\"=0"));
  if (!s.ok()) return fail(h.conn, SQLITE_ERROR);
  s.bind(1, position);
  return readOne(s, h.conn, out);
}

// Builds the look-up once per key and keeps the field numbers beside the text, in part order, so
// that the binding below matches. For a key on A and B the condition is "A"=?1 AND "B"=?2 AND
// "_res"=0. Every part is compared, so values must hold the complete key.
Err SqliteTable::fetch(int key, const Record& values, Record& out) {
  StoreSession::Handle h = session_->handle(path_);
  if (!h.conn) return fail(nullptr, SQLITE_MISUSE);
  Sql& q = sql(h.schema);
  auto by = q.fetchBy.find(key);
  if (by == q.fetchBy.end()) {
    Sql::Fetch f;
    QString where;
    for (const KeyPart& p : decl_->keys[key].parts) {
      f.fields.push_back(decl_->fieldIndex(p.field));
      where += quoteId(decl_->fields[f.fields.back()].name) + QStringLiteral("=?%1 AND ").arg(f.fields.size());
    }
    // When several rows share the key, the one with the lowest position is returned, which keeps
    // the answer the same from call to call.
    f.text = q.select + QStringLiteral(" WHERE ") + where + QStringLiteral("\"_res\"=0 ORDER BY \"_pos\" LIMIT 1");
    by = q.fetchBy.insert(key, std::move(f));
  }
  Stmt s = h.conn->prepare(by->text);
  if (!s.ok()) return fail(h.conn, SQLITE_ERROR);
  int i = 0;
  for (int f : by->fields) s.bindField(++i, values, f);
  return readOne(s, h.conn, out);
}

// Finds which unique key a refused write ran into, by looking for another row with the same
// values, key by key in declaration order. Returns the first match, or -1 when none is found.
// Reservations count too, since there is no test of _res.
int SqliteTable::findDuplicate(StoreSession::Handle& h, const Record& r) {
  const Sql& q = sql(h.schema);
  for (int k = 0; k < int(decl_->keys.size()); ++k) {
    const KeyDecl& key = decl_->keys[k];
    if (!key.unique) continue;
    QString where;
    std::vector<int> fields;
    bool blank = true;
    for (const KeyPart& p : key.parts) {
      int f = decl_->fieldIndex(p.field);
      fields.push_back(f);
      where += quoteId(decl_->fields[f].name) + QStringLiteral("=?%1 AND ").arg(fields.size());
      const FieldDecl& fd = decl_->fields[f];
      if (fd.type == FieldType::String ? !r.getString(f).isEmpty() : r.rawInt(f) != 0 || r.getReal(f) != 0) blank = false;
    }
    // A key whose parts are all empty or zero is passed over; one filled part is enough to have it
    // checked.
    if (blank) continue;
    Stmt s = h.conn->prepare(QStringLiteral("SELECT 1 FROM ") + q.table + QStringLiteral(" WHERE ") + where +
                             QStringLiteral("\"_pos\"<>?%1 LIMIT 1").arg(fields.size() + 1));
    if (!s.ok()) continue;
    for (size_t i = 0; i < fields.size(); ++i) s.bindField(int(i) + 1, r, fields[i]);
    // Leaves out the record's own row, which on an update naturally holds the same key values.
    s.bind(int(fields.size()) + 1, r.position);
    if (s.step() == SQLITE_ROW) return k;
  }
  return -1;
}

Err SqliteTable::insert(Record& r, int* dupKey) {
  TS_HANDLE;
  int rc;
  {
    Stmt s = h.conn->prepare(q.insert);
    if (!s.ok()) return fail(h.conn, SQLITE_ERROR);
    bindAll(s, r, 1);
    rc = s.step();
  }
  if (rc == SQLITE_DONE) {
    // The insert names none of _pos, _ver and _res. SQLite gives the position, and the version set
    // here has to equal the one the table gives a new row, because update compares the two.
    r.position = sqlite3_last_insert_rowid(h.conn->db());
    r.version = 1;
    return Err::Ok;
  }
  // The message is saved before findDuplicate runs its own statements on the same connection.
  Err code = fail(h.conn, rc);
  if (code == Err::DuplicateKey && dupKey) {
    long long keep = r.position;
    // The record may still carry the position of a row it was read from, and that row may be the
    // very one in the way. Position 0 keeps findDuplicate from leaving it out; the old value is
    // put back afterwards.
    r.position = 0;
    *dupKey = findDuplicate(h, r);
    r.position = keep;
  }
  return code;
}

Err SqliteTable::reserve(int key, Record& r, int* dupKey) { return addNumbered(key, r, dupKey, false); }
Err SqliteTable::insertNumbered(int key, Record& r, int* dupKey) { return addNumbered(key, r, dupKey, true); }

// Adds a row whose first key component is numbered by the statement itself, then reads the number
// back by position. The count runs over the whole table, reservations included, so a number
// reserved but not yet used is not handed out again. An empty table starts at 1.
Err SqliteTable::addNumbered(int key, Record& r, int* dupKey, bool live) {
  TS_HANDLE;
  int kf = decl_->fieldIndex(decl_->keys[key].parts.front().field);
  if (!q.numberAt.contains(kf))
    sql_[h.schema].numberAt.insert(kf, QStringLiteral("SELECT %1 FROM %2 WHERE \"_pos\"=?1")
                                           .arg(quoteId(decl_->fields[kf].name), q.table));
  // The text depends on the schema, the key and whether the row is live, so all three are in its
  // key, with the last sign telling a record from a reservation.
  QString& text = reserveSql_[h.schema + u'/' + QString::number(key) + (live ? u'+' : u'/')];
  if (text.isEmpty()) {
    // Highest number + 1 in the same statement that adds the row, so two stations
    // never take the same number; the row is marked as a reservation unless live.
    QString col = quoteId(decl_->fields[kf].name);
    // Made from the plain insert by adding _res at the end of both lists. That has to come before
    // the next replacement, which looks for the parameter with its comma: a last column has none
    // until the _res value follows it. The comma also keeps "?1," from matching inside "?11,".
    text = q.insert;
    text.chop(1);  // ")"
    text.replace(QStringLiteral(") VALUES("), QStringLiteral(",\"_res\") VALUES("));
    // (No RETURNING: it makes SQLite keep a statement journal that spills to disk.)
    text += live ? QStringLiteral(",0)") : QStringLiteral(",1)");
    text.replace(QStringLiteral("?%1,").arg(kf + 1), QStringLiteral("(SELECT coalesce(max(%1),0)+1 FROM %2),").arg(col, q.table));
  }
  int n = int(decl_->fields.size() + (decl_->hasMemo() ? 1 : 0));
  int rc;
  long long number = 0;
  {
    Stmt s = h.conn->prepare(text);
    if (!s.ok()) return fail(h.conn, SQLITE_ERROR);
    for (int f = 0, i = 1; f < n; ++f, ++i) {
      // The numbered column has no parameter left in the text. The others keep their numbers, so i
      // moves on past the gap.
      if (f == kf) continue;
      if (f < int(decl_->fields.size())) s.bindField(i, r, f);
      else s.bind(i, r.memo());
    }
    rc = s.step();
  }
  if (rc != SQLITE_DONE) {
    Err code = fail(h.conn, rc);
    if (code == Err::DuplicateKey && dupKey) *dupKey = findDuplicate(h, r);
    return code;
  }
  // Must be read before any other insert on this connection, as SQLite keeps only the latest row
  // id.
  const long long pos = sqlite3_last_insert_rowid(h.conn->db());
  {
    Stmt s = h.conn->prepare(q.numberAt.value(kf));
    if (!s.ok()) return fail(h.conn, SQLITE_ERROR);
    s.bind(1, pos);
    if ((rc = s.step()) != SQLITE_ROW) return fail(h.conn, rc);
    number = s.colInt(0);
  }
  // The check comes after the insert because only then is the number known. If maxValue() is 32767
  // and that number is taken, the row was stored with 32768 and is taken out again, by the method
  // that matches its _res. lastError_ is set last, since that removal may write to it.
  if (decl_->fields[kf].isIntegral() && number > decl_->fields[kf].maxValue()) {
    // A SHORT or USHORT code would wrap onto an existing one: refuse instead.
    // (a reservation left behind is released by maintenance)
    (void)(live ? remove(pos) : removeReservation(pos));
    lastError_ = QStringLiteral("No quedan números libres para la clave");
    return Err::NumberingFull;
  }
  r.setRawInt(kf, number);
  r.position = pos;
  r.version = 1;
  return Err::Ok;
}

// Answers for reservations as well as records. -1 stands for both no such row and no open file,
// which lets update tell a vanished row from a changed one.
long long SqliteTable::version(long long position) {
  StoreSession::Handle h = session_->handle(path_);
  if (!h.conn) return -1;
  Stmt s = h.conn->prepare(QStringLiteral("SELECT \"_ver\" FROM ") + sql(h.schema).table + QStringLiteral(" WHERE \"_pos\"=?1"));
  s.bind(1, position);
  return s.step() == SQLITE_ROW ? s.colInt(0) : -1;
}

// Parameters are numbered over the written columns only: for the mask 0101 the two columns are ?1
// and ?2, the position ?3 and the version ?4. With no column to write, the statement still raises
// _ver and clears _res, so saving an unchanged reservation makes it a record.
const QString& SqliteTable::updateSql(Sql& q, const QByteArray& written) const {
  auto it = q.updates.find(written);
  if (it != q.updates.end()) return *it;
  QString sets;
  int n = 0;
  for (int c = 0; c < written.size(); ++c) {
    if (written[c] != '1') continue;
    const QString name = c < int(decl_->fields.size()) ? decl_->fields[c].name : decl_->memoName;
    sets += quoteId(name) + QStringLiteral("=?%1,").arg(++n);
  }
  return *q.updates.insert(written, QStringLiteral("UPDATE %1 SET %2\"_ver\"=\"_ver\"+1, \"_res\"=0 "
                                                   "WHERE \"_pos\"=?%3 AND \"_ver\"=?%4")
                                        .arg(q.table, sets)
                                        .arg(n + 1)
                                        .arg(n + 2));
}

// Compares the record with the stored row, writes the differences, and succeeds only if the row
// still has the version the record was read with. Unless whole is set, derived fields are not
// compared or written, so differences in them stay unsaved. On success r.version follows the
// stored one, and the same record can be updated again.
Err SqliteTable::update(Record& r, int* dupKey, bool whole) {
  StoreSession::Handle h = session_->handle(path_);
  if (!h.conn) return fail(nullptr, SQLITE_MISUSE);
  Sql& q = sql(h.schema);
  // Only the columns that differ from the stored row are written, so SQLite
  // leaves alone every index whose columns did not change (a price rewrite
  // touches no key). A value stored with another type is rewritten.
  const int nFields = int(decl_->fields.size());
  QByteArray written(nFields + (decl_->hasMemo() ? 1 : 0), '0');
  {
    Stmt s = h.conn->prepare(q.selectAt);
    if (!s.ok()) return fail(h.conn, SQLITE_ERROR);
    s.bind(1, r.position);
    const int rc = s.step();
    // A first check that spares the write when the row is gone or already changed. It does not
    // replace the version test in the UPDATE, since another station may write between the two
    // statements.
    if (rc == SQLITE_DONE || (rc == SQLITE_ROW && s.colInt(1) != r.version)) {
      lastError_ = QStringLiteral("El registro fue cambiado por otra estación");
      return rc == SQLITE_DONE ? Err::NoRecord : Err::Changed;
    }
    if (rc != SQLITE_ROW) return fail(h.conn, rc);
    for (int f = 0; f < nFields; ++f) {
      if (!whole && decl_->fields[f].derived) continue;
      const int c = f + 2;
      bool same = false;
      switch (decl_->fields[f].type) {
        case FieldType::String: same = s.colType(c) == SQLITE_TEXT && s.colText(c) == r.getString(f); break;
        case FieldType::Real: same = s.colType(c) == SQLITE_FLOAT && s.colReal(c) == r.getReal(f); break;
        default: same = s.colType(c) == SQLITE_INTEGER && s.colInt(c) == r.rawInt(f); break;
      }
      if (!same) written[f] = '1';
    }
    if (decl_->hasMemo() && !(s.colType(nFields + 2) == SQLITE_TEXT && s.colText(nFields + 2) == r.memo()))
      written[nFields] = '1';
  }
  int rc;
  {
    Stmt s = h.conn->prepare(updateSql(q, written));
    if (!s.ok()) return fail(h.conn, SQLITE_ERROR);
    // The same order as in updateSql: written fields, memo, position, version.
    int i = 1;
    for (int f = 0; f < nFields; ++f)
      if (written[f] == '1') s.bindField(i++, r, f);
    if (decl_->hasMemo() && written[nFields] == '1') s.bind(i++, r.memo());
    s.bind(i, r.position);
    s.bind(i + 1, r.version);
    rc = s.step();
  }
  if (rc != SQLITE_DONE) {
    Err code = fail(h.conn, rc);
    if (code == Err::DuplicateKey && dupKey) *dupKey = findDuplicate(h, r);
    return code;
  }
  // No row matched position and version, so the row was changed or deleted after the comparison
  // above; version() tells which.
  if (sqlite3_changes(h.conn->db()) == 0) {
    long long v = version(r.position);
    lastError_ = QStringLiteral("El registro fue cambiado por otra estación");
    return v < 0 ? Err::NoRecord : Err::Changed;
  }
  r.version += 1;
  return Err::Ok;
}

// Deletes records only. A reservation at that position is left in place and reported as not found.
Err SqliteTable::remove(long long position) {
  TS_HANDLE;
  Stmt s = h.conn->prepare(QStringLiteral("DELETE FROM ") + q.table + QStringLiteral(" WHERE \"_pos\"=?1 AND \"_res\"=0"));
  if (!s.ok()) return fail(h.conn, SQLITE_ERROR);
  s.bind(1, position);
  int rc = s.step();
  if (rc != SQLITE_DONE) return fail(h.conn, rc);
  if (sqlite3_changes(h.conn->db()) == 0) {
    lastError_ = QStringLiteral("Registro no encontrado");
    return Err::NoRecord;
  }
  return Err::Ok;
}

// The counterpart of remove for reserved rows. Finding nothing to delete is a success here, so
// releasing twice, or after update has made the row a record, does no harm.
Err SqliteTable::removeReservation(long long position) {
  TS_HANDLE;
  Stmt s = h.conn->prepare(QStringLiteral("DELETE FROM ") + q.table + QStringLiteral(" WHERE \"_pos\"=?1 AND \"_res\"<>0"));
  if (!s.ok()) return fail(h.conn, SQLITE_ERROR);
  s.bind(1, position);
  int rc = s.step();
  return rc == SQLITE_DONE ? Err::Ok : fail(h.conn, rc);
}

// Appends to out up to w.limit records in key order, with the position as the last component so
// that equal keys have a fixed order too. The first w.fixed components must equal those of
// w.range; the walk starts at the beginning of that range or, given a cursor, past it (at it when
// inclusive). Records already in out count towards the limit.
Err SqliteTable::walk(const Walk& w, std::vector<Record>& out) {
  TS_HANDLE;
  const KeyDecl& k = decl_->keys[w.key];
  std::vector<int> f;
  std::vector<bool> desc;  // effective direction of each component
  for (const KeyPart& p : k.parts) {
    f.push_back(decl_->fieldIndex(p.field));
    // Reversed and backward cancel each other out. A descending part walked backward alone becomes
    // ascending, and the position turns with them.
    desc.push_back(p.descending != (w.reversed != w.backward));
  }
  const bool posDesc = w.reversed != w.backward;
  const int n = int(f.size());
  const int fixed = std::clamp(w.fixed, 0, n);
  auto col = [&](int i) { return quoteId(decl_->fields[f[i]].name); };
  // Components already held equal are left out of the ORDER BY, as they cannot change the order
  // within the range.
  auto orderFrom = [&](int from) {
    QStringList o;
    for (int i = from; i < n; ++i) o << col(i) + (desc[i] ? QStringLiteral(" DESC") : QString());
    o << QStringLiteral("\"_pos\"") + (posDesc ? QStringLiteral(" DESC") : QString());
    return o.join(u',');
  };
  // One query per level: equal on the first `level` components, past the cursor on
  // the next one; each is a single ordered range of the key's index.
  const QString base = w.condition.isEmpty() ? QStringLiteral("\"_res\"=0")
                                              : QStringLiteral("\"_res\"=0 AND (") + w.condition + u')';
  // A filter index the file has serves the condition in the key's order. Files
  // have it unless made by an older version and opened read-only since: the first
  // walk names it, and only a statement that does not compile for want of it
  // learns that the file lacks it.
  const bool some = w.columns && w.columns->size() == decl_->fields.size() + (decl_->hasMemo() ? 1 : 0);
  // A mask of the wrong size is ignored and the whole row is read.
  const std::vector<bool>* columns = some ? w.columns : nullptr;
  QString select = columns ? selectOf(sql(h.schema), *columns) : q.select;
  const QString known = w.index.isEmpty() ? QString() : h.schema + u'/' + w.index;
  const auto it = known.isEmpty() ? hasIndex_.end() : hasIndex_.find(known);
  const bool indexed = !known.isEmpty() && (it == hasIndex_.end() || *it);
  const bool indexUnsure = indexed && it == hasIndex_.end();
  if (indexed) select += QStringLiteral(" INDEXED BY ") + quoteId(w.index);
  const size_t start = out.size();
  bool redone = false;  // walked again without the index: that walk's result stands
  // Reached when a statement does not compile. If the index was still unproven, it is noted as
  // lacking, the rows this walk added are dropped, and the walk starts again without it. The
  // second walk finds the note and no longer names the index, so this cannot repeat more than
  // once.
  auto prepareFailed = [&]() -> Err {
    if (!indexUnsure || redone) return fail(h.conn, SQLITE_ERROR);
    hasIndex_.insert(known, false);
    out.erase(out.begin() + long(start), out.end());
    redone = true;
    return walk(w, out);
  };
  auto done = [&](Err rc) {
    if (indexUnsure && !redone && rc == Err::Ok) hasIndex_.insert(known, true);
    return rc;
  };
  // Runs the query of one level. Take a key on A ascending and B descending, nothing fixed, walked
  // forward from A=5, B=3, position 40: level 2 asks for A=5, B=3 and _pos>40, level 1 for A=5 and
  // B<3, level 0 for A>5.
  auto run = [&](int level, bool withCursor) -> Err {
    QString where = base;
    int p = 0;
    for (int i = 0; i < level; ++i) where += QStringLiteral(" AND ") + col(i) + QStringLiteral("=?%1").arg(++p);
    bool posTest = false;
    if (withCursor && level < n)
      where += QStringLiteral(" AND ") + col(level) + (desc[level] ? u'<' : u'>') + QStringLiteral("?%1").arg(++p);
    else if (withCursor && !w.inclusive) {
      where += QStringLiteral(" AND \"_pos\"") + (posDesc ? u'<' : u'>') + QStringLiteral("?%1").arg(++p);
      posTest = true;
    }
    QString text = select + QStringLiteral(" WHERE ") + where + QStringLiteral(" ORDER BY ") +
                   orderFrom(level < n ? level : n) + QStringLiteral(" LIMIT ?%1").arg(++p);
    Stmt s = h.conn->prepare(text);
    if (!s.ok()) return prepareFailed();
    int b = 0;
    for (int i = 0; i < level; ++i) s.bindField(++b, i < fixed || !withCursor ? *w.range : *w.cursor, f[i]);
    if (withCursor && level < n) s.bindField(++b, *w.cursor, f[level]);
    if (posTest) s.bind(++b, w.cursorPosition);
    s.bind(++b, (long long)(w.limit - int(out.size())));
    // Called for each query of the walk, so possibly several times, after the walk's own
    // parameters are bound. The condition's parameters must therefore not take the numbers ?1
    // onwards used above.
    if (w.bindCondition) w.bindCondition(s);
    int rc;
    while ((rc = s.step()) == SQLITE_ROW) {
      out.emplace_back(*decl_);
      readRow(s, out.back(), columns);
    }
    return rc == SQLITE_DONE ? Err::Ok : fail(h.conn, rc);
  };
  // The fixed components always come from the range, never from the cursor: a
  // locate sets only the locator's field and leaves the others blank.
  if (fixed > 0 && !w.range) return Err::BadDeclaration;
  // Without a cursor, equality on the fixed components is the whole range, and one query reads it
  // from its start.
  if (!w.cursor) return done(run(fixed, false));
  // When the free components all run the way of the row order, "after the cursor"
  // is one row-value range of the index: a single query instead of one per level.
  bool uniform = true;
  for (int i = fixed; i < n; ++i) uniform = uniform && desc[i] == posDesc;
  if (uniform) {
    QString where = base;
    int p = 0;
    for (int i = 0; i < fixed; ++i) where += QStringLiteral(" AND ") + col(i) + QStringLiteral("=?%1").arg(++p);
    QStringList lhs, rhs;
    for (int i = fixed; i < n; ++i) {
      lhs << col(i);
      rhs << QStringLiteral("?%1").arg(++p);
    }
    if (!w.inclusive) {
      lhs << QStringLiteral("\"_pos\"");
      rhs << QStringLiteral("?%1").arg(++p);
    }
    // For A and B ascending after A=5, B=3, position 40 this gives ("A","B","_pos")>(5,3,40).
    // Inclusive leaves the position out and uses >=, so every row equal to the cursor's values is
    // included, whatever its position. Inclusive with all components fixed leaves nothing to
    // compare.
    if (!lhs.isEmpty())
      where += QStringLiteral(" AND (") + lhs.join(u',') + (posDesc ? QStringLiteral(")<") : QStringLiteral(")>")) +
               (w.inclusive ? QStringLiteral("=(") : QStringLiteral("(")) + rhs.join(u',') + u')';
    QString text = select + QStringLiteral(" WHERE ") + where + QStringLiteral(" ORDER BY ") + orderFrom(fixed) +
                   QStringLiteral(" LIMIT ?%1").arg(++p);
    Stmt s = h.conn->prepare(text);
    if (!s.ok()) return prepareFailed();
    int b = 0;
    for (int i = 0; i < n; ++i) s.bindField(++b, i < fixed ? *w.range : *w.cursor, f[i]);
    if (!w.inclusive) s.bind(++b, w.cursorPosition);
    s.bind(++b, (long long)(w.limit - int(out.size())));
    if (w.bindCondition) w.bindCondition(s);
    int rc;
    while ((rc = s.step()) == SQLITE_ROW) {
      out.emplace_back(*decl_);
      readRow(s, out.back(), columns);
    }
    return done(rc == SQLITE_DONE ? Err::Ok : fail(h.conn, rc));
  }
  // From the deepest level up, because rows sharing most components with the cursor come first in
  // key order; the other direction would return them out of order. The loop ends once the limit is
  // reached. After a redone walk it returns at once, as further levels would add rows twice.
  for (int level = n; level >= fixed && int(out.size()) < w.limit; --level) {
    if (level == n && w.inclusive) {
      const Err rc = run(n, true);  // every row equal to the cursor's values
      if (rc != Err::Ok || redone) return rc;
      continue;
    }
    const Err rc = run(level, true);
    if (rc != Err::Ok || redone) return rc;
  }
  return done(Err::Ok);
}

// Binds a value from a record that may belong to another table, converted to the type of this
// table's column, so that fields declared differently on the two sides can still be compared.
void SqliteTable::bindConverted(Stmt& s, int i, int field, const Record& src, int srcField) const {
  const FieldDecl& fd = decl_->fields[field];
  const FieldDecl& sd = src.decl().fields[srcField];
  if (fd.type == FieldType::String) {
    s.bind(i, src.getString(srcField));
  } else if (fd.type == FieldType::Real) {
    s.bind(i, src.getReal(srcField));
  } else if (fd.type == FieldType::Decimal) {
    // Brought to this column's scale, as the source field may have another one.
    s.bind(i, (long long)src.getDecimal(srcField).scaledTo(fd.scale));
  } else if (sd.type == FieldType::String || sd.type == FieldType::Decimal || sd.type == FieldType::Real) {
    // Text, decimals and reals go through a conversion to integer; the remaining types pass their
    // raw value unchanged.
    s.bind(i, src.getInt(srcField));
  } else {
    s.bind(i, src.rawInt(srcField));
  }
}

// fields and srcFields run in parallel: fields[i] of this table is compared with srcFields[i] of
// src. With no fields, all records are counted.
Err SqliteTable::countWhere(const std::vector<int>& fields, const Record& src, const std::vector<int>& srcFields,
                           long long* count) {
  TS_HANDLE;
  QString where = QStringLiteral("\"_res\"=0");
  for (size_t i = 0; i < fields.size(); ++i)
    where += QStringLiteral(" AND ") + quoteId(decl_->fields[fields[i]].name) + QStringLiteral("=?%1").arg(i + 1);
  Stmt s = h.conn->prepare(QStringLiteral("SELECT count(*) FROM ") + q.table + QStringLiteral(" WHERE ") + where);
  if (!s.ok()) return fail(h.conn, SQLITE_ERROR);
  for (size_t i = 0; i < fields.size(); ++i) bindConverted(s, int(i) + 1, fields[i], src, srcFields[i]);
  int rc = s.step();
  if (rc != SQLITE_ROW) return fail(h.conn, rc);
  *count = s.colInt(0);
  return Err::Ok;
}

// Plan, for the articles by family, rubro, subrubro and code (a key leads with
// the first three):
//   SCAN main.Articulos USING INDEX Articulos_ART11
//   USE TEMP B-TREE FOR RIGHT PART OF ORDER BY
// and in the file's order (the position alone): SCAN main.Articulos.
Err SqliteTable::positionsInOrder(const QString& orderBy, std::vector<long long>& out) {
  // Emptied before the file is looked up, so a failed start leaves no old positions behind.
  out.clear();
  TS_HANDLE;
  // orderBy goes into the statement as SQL text and cannot be empty, as a comma follows it. The
  // position at the end settles ties, so the order is complete.
  Stmt s = h.conn->prepare(QStringLiteral("SELECT %3 FROM %1 WHERE %4 ORDER BY %2, %3")
                               .arg(q.table, orderBy, row::position(), row::live()));
  if (!s.ok()) {
    lastError_ = h.conn->errorMessage();
    return Err::Driver;
  }
  int rc;
  while ((rc = s.step()) == SQLITE_ROW) out.push_back(s.colInt(0));
  return rc == SQLITE_DONE ? Err::Ok : fail(h.conn, rc);
}

// Changes the given fields in every record that holds the old values, in one statement. New values
// take the first m parameters and old ones the next m: for two fields, SET uses ?1 and ?2, WHERE
// uses ?3 and ?4. Raising _ver makes a later update of a copy read before this fail with Changed.
// Matching no record is a success.
Err SqliteTable::updateWhere(const std::vector<int>& fields, const Record& oldSrc, const Record& newSrc,
                            const std::vector<int>& srcFields, bool clear) {
  TS_HANDLE;
  QStringList sets;
  QString where = QStringLiteral("\"_res\"=0");
  int m = int(fields.size());
  for (int i = 0; i < m; ++i) {
    sets << quoteId(decl_->fields[fields[i]].name) + QStringLiteral("=?%1").arg(i + 1);
    where += QStringLiteral(" AND ") + quoteId(decl_->fields[fields[i]].name) + QStringLiteral("=?%1").arg(m + i + 1);
  }
  Stmt s = h.conn->prepare(QStringLiteral("UPDATE ") + q.table + QStringLiteral(" SET ") + sets.join(u',') +
                           QStringLiteral(", \"_ver\"=\"_ver\"+1 WHERE ") + where);
  if (!s.ok()) return fail(h.conn, SQLITE_ERROR);
  for (int i = 0; i < m; ++i) {
    // When clearing, newSrc is not read: text fields get an empty string and the others 0.
    if (clear) {
      if (decl_->fields[fields[i]].type == FieldType::String) s.bind(i + 1, QString());
      else s.bind(i + 1, 0LL);
    } else {
      bindConverted(s, i + 1, fields[i], newSrc, srcFields[i]);
    }
    bindConverted(s, m + i + 1, fields[i], oldSrc, srcFields[i]);
  }
  int rc = s.step();
  return rc == SQLITE_DONE ? Err::Ok : fail(h.conn, rc);
}

// Deletes every record matching all the fields, and succeeds even if there is none. With no fields
// the condition is _res=0 alone, which takes every record of the table and leaves the
// reservations.
Err SqliteTable::deleteWhere(const std::vector<int>& fields, const Record& src, const std::vector<int>& srcFields) {
  TS_HANDLE;
  QString where = QStringLiteral("\"_res\"=0");
  for (size_t i = 0; i < fields.size(); ++i)
    where += QStringLiteral(" AND ") + quoteId(decl_->fields[fields[i]].name) + QStringLiteral("=?%1").arg(i + 1);
  Stmt s = h.conn->prepare(QStringLiteral("DELETE FROM ") + q.table + QStringLiteral(" WHERE ") + where);
  if (!s.ok()) return fail(h.conn, SQLITE_ERROR);
  for (size_t i = 0; i < fields.size(); ++i) bindConverted(s, int(i) + 1, fields[i], src, srcFields[i]);
  int rc = s.step();
  return rc == SQLITE_DONE ? Err::Ok : fail(h.conn, rc);
}

}  // namespace talomir::store
