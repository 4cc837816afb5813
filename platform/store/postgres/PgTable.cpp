#include "platform/store/postgres/PgTable.h"

#include <algorithm>

#include "platform/runtime/Collation.h"
#include "platform/store/Schema.h"

namespace talomir::store::pg {

namespace {
QString param(int n) { return QStringLiteral("$%1").arg(n); }
}  // namespace

QString numberingLock(const QString& path, int key) {
  return quoteId(tableName(path)) + u'/' + QString::number(key);
}

Table::Table(Session& session, const TableDecl& storage, const QString& path)
    : session_(&session), decl_(&storage), table_(quoteId(tableName(path))), path_(path) {
  QStringList cols, values;
  int n = 0;
  for (int f = 0; f < int(decl_->fields.size()); ++f) {
    cols << quoteId(decl_->fields[f].name);
    values << param(++n);
    if (isText(f)) {
      cols << sortKeyColumn(decl_->fields[f].name);
      values << param(++n);
    }
  }
  if (decl_->hasMemo()) {
    cols << quoteId(decl_->memoName);
    values << param(++n);
  }
  select_ = selectOf(nullptr);
  read_ = select_ + QStringLiteral(" WHERE \"_pos\"=$1 AND \"_res\"=0");
  insert_ = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING \"_pos\"")
                .arg(table_, cols.join(u','), values.join(u','));
}

QString Table::keyColumn(int f) const {
  return isText(f) ? sortKeyColumn(decl_->fields[f].name) : quoteId(decl_->fields[f].name);
}

void Table::addField(Params& p, const Record& r, int f) const {
  switch (decl_->fields[f].type) {
    case FieldType::String: p.add(r.getString(f)); break;
    case FieldType::Real: p.add(r.getReal(f)); break;
    default: p.add(r.rawInt(f)); break;
  }
}

void Table::addKeyValue(Params& p, const Record& r, int f) const {
  if (isText(f)) p.addBytes(claveOrdenES(r.getString(f)));
  else addField(p, r, f);
}

// A row's values in the order its insert and update statements bind them: each
// field (a text followed by its sort key), then the memo. `skip` leaves out the
// numbered field; derived fields go only when `derived`.
void Table::addRow(Params& p, const Record& r, int skip, bool derived) const {
  for (int f = 0; f < int(decl_->fields.size()); ++f) {
    if (f == skip || (!derived && decl_->fields[f].derived)) continue;
    addField(p, r, f);
    if (isText(f)) p.addBytes(claveOrdenES(r.getString(f)));
  }
  if (decl_->hasMemo()) p.add(r.memo());
}

// A value of another table's record in this table's field (a relation's link).
void Table::addConverted(Params& p, int field, const Record& src, int srcField, bool asKey) const {
  const FieldDecl& fd = decl_->fields[field];
  const FieldDecl& sd = src.decl().fields[srcField];
  if (fd.type == FieldType::String) {
    if (asKey) p.addBytes(claveOrdenES(src.getString(srcField)));
    else p.add(src.getString(srcField));
  } else if (fd.type == FieldType::Real) {
    p.add(src.getReal(srcField));
  } else if (fd.type == FieldType::Decimal) {
    p.add((long long)src.getDecimal(srcField).scaledTo(fd.scale));
  } else if (sd.type == FieldType::String || sd.type == FieldType::Decimal || sd.type == FieldType::Real) {
    p.add(src.getInt(srcField));
  } else {
    p.add(src.rawInt(srcField));
  }
}

QString Table::selectOf(const std::vector<bool>* columns) const {
  QStringList cols{QStringLiteral("\"_pos\""), QStringLiteral("\"_ver\"")};
  const int n = int(decl_->fields.size());
  for (int f = 0; f < n; ++f)
    if (!columns || (*columns)[size_t(f)]) cols << quoteId(decl_->fields[f].name);
  if (decl_->hasMemo() && (!columns || (*columns)[size_t(n)])) cols << quoteId(decl_->memoName);
  return QStringLiteral("SELECT ") + cols.join(u',') + QStringLiteral(" FROM ") + table_;
}

void Table::readRow(const Result& res, int row, Record& out, const std::vector<bool>* columns, int first) const {
  out.position = res.colInt(row, first);
  out.version = res.colInt(row, first + 1);
  int c = first + 2;
  const int n = int(decl_->fields.size());
  for (int f = 0; f < n; ++f) {
    if (columns && !(*columns)[size_t(f)]) continue;
    switch (decl_->fields[f].type) {
      case FieldType::String: out.setString(f, res.colText(row, c)); break;
      case FieldType::Real: out.setReal(f, res.colReal(row, c)); break;
      default: out.setRawInt(f, res.colInt(row, c)); break;
    }
    ++c;
  }
  if (decl_->hasMemo() && (!columns || (*columns)[size_t(n)])) out.setMemo(res.colText(row, c));
}

Err Table::fail(const Result& res) {
  lastError_ = res.errorText();
  return res.err();
}

Err Table::notOpen() {
  lastError_ = QStringLiteral("El archivo no esta abierto");
  return Err::NotOpen;
}

Err Table::readOne(const Result& res, Record& out) {
  if (!res.ok()) return fail(res);
  if (res.rows() == 0) {
    lastError_ = QStringLiteral("Registro no encontrado");
    return Err::NoRecord;
  }
  readRow(res, 0, out);
  return Err::Ok;
}

#define PG_CONN                         \
  Connection* c = session_->main();     \
  if (!c) return notOpen()

Err Table::read(long long position, Record& out) {
  PG_CONN;
  Params p;
  p.add(position);
  return readOne(c->run(read_, p), out);
}

QString Table::equalities(const std::vector<int>& fields, int first) const {
  QString where;
  for (size_t i = 0; i < fields.size(); ++i)
    where += QStringLiteral(" AND ") + keyColumn(fields[i]) + u'=' + param(first + int(i));
  return where;
}

Err Table::fetch(int key, const Record& values, Record& out) {
  PG_CONN;
  std::vector<int> fields;
  Params p;
  for (const KeyPart& part : decl_->keys[key].parts) {
    fields.push_back(decl_->fieldIndex(part.field));
    addKeyValue(p, values, fields.back());
  }
  QString& text = fetchText_[key];
  if (text.isEmpty())
    text = select_ + QStringLiteral(" WHERE \"_res\"=0") + equalities(fields, 1) + QStringLiteral(" ORDER BY \"_pos\" LIMIT 1");
  return readOne(c->run(text, p), out);
}

int Table::findDuplicate(const Record& r) {
  Connection* c = session_->main();
  for (int k = 0; k < int(decl_->keys.size()); ++k) {
    const KeyDecl& key = decl_->keys[k];
    if (!key.unique) continue;
    std::vector<int> fields;
    bool blank = true;
    Params p;
    for (const KeyPart& part : key.parts) {
      const int f = decl_->fieldIndex(part.field);
      fields.push_back(f);
      addKeyValue(p, r, f);
      if (isText(f) ? !r.getString(f).isEmpty() : r.rawInt(f) != 0 || r.getReal(f) != 0) blank = false;
    }
    if (blank) continue;
    p.add(r.position);
    Result res = c->run(QStringLiteral("SELECT 1 FROM ") + table_ + QStringLiteral(" WHERE \"_pos\"<>") +
                            param(int(fields.size()) + 1) + equalities(fields, 1) + QStringLiteral(" LIMIT 1"),
                        p);
    if (res.ok() && res.rows() > 0) return k;
  }
  return -1;
}

Err Table::insert(Record& r, int* dupKey) {
  PG_CONN;
  Params p;
  addRow(p, r);
  Result res = c->runGuarded(insert_, p);
  if (!res.ok()) {
    const Err code = fail(res);
    if (code == Err::DuplicateKey && dupKey) {
      const long long keep = r.position;
      r.position = 0;
      *dupKey = findDuplicate(r);
      r.position = keep;
    }
    return code;
  }
  r.position = res.colInt(0, 0);
  r.version = 1;
  return Err::Ok;
}

// The statement that adds r with the next number of `key` (the highest present
// + 1, counted in the statement itself), as a record or as a reservation, and the
// values it binds; *kf is the numbered field.
QString Table::numberedInsert(int key, const Record& r, bool live, Params& p, int* kf) const {
  *kf = decl_->fieldIndex(decl_->keys[key].parts.front().field);
  addRow(p, r, *kf);
  // The text depends on the table, the key and the kind of row alone: built once.
  QString& text = numberedText_[key * 2 + (live ? 1 : 0)];
  if (!text.isEmpty()) return text;
  QStringList cols, values;
  int n = 0;
  for (int f = 0; f < int(decl_->fields.size()); ++f) {
    cols << quoteId(decl_->fields[f].name);
    if (f == *kf) {
      values << QStringLiteral("(SELECT coalesce(max(%1),0)+1 FROM %2)").arg(quoteId(decl_->fields[f].name), table_);
      continue;
    }
    values << param(++n);
    if (isText(f)) {
      cols << sortKeyColumn(decl_->fields[f].name);
      values << param(++n);
    }
  }
  if (decl_->hasMemo()) {
    cols << quoteId(decl_->memoName);
    values << param(++n);
  }
  text = QStringLiteral("INSERT INTO %1 (%2,\"_res\") VALUES (%3,%4) RETURNING \"_pos\", %5")
             .arg(table_, cols.join(u','), values.join(u','), live ? QStringLiteral("0") : QStringLiteral("1"),
                  quoteId(decl_->fields[*kf].name));
  return text;
}

// The lock under which a key is numbered, taken by its own statement before the
// count, so the count sees what the lock's last holder committed. The lock's
// name is the program's own (a table and a key number), written as a literal.
QString Table::numberingLockStatement(int key) const {
  QString& text = lockText_[key];
  if (!text.isEmpty()) return text;
  QString lock = numberingLock(path_, key);
  lock.replace(u'\'', QStringLiteral("''"));
  text = QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('%1'))").arg(lock);
  return text;
}

// The number is counted and the record added in the caller's transaction, under
// the numbering's lock, which the transaction keeps to its end: a station that
// numbers the same key next waits for it and counts its row, or, after a
// rollback, counts without it. So two stations never get the same number, the
// record is written once, and a rollback leaves no row behind (its number is
// given again), as in the files.
Err Table::insertNumbered(int key, Record& r, int* dupKey) {
  PG_CONN;
  Params p;
  int kf = -1;
  const QString text = numberedInsert(key, r, true, p, &kf);
  const bool inTransaction = c->inTransaction();
  Result res = c->runGuarded(text, p, {numberingLockStatement(key)});
  if (res.ok() && inTransaction) session_->holdNumbering(numberingLock(path_, key));
  return numbered(res, kf, r, dupKey, true);
}

// A reservation is taken and stored at once in a short transaction of its own
// under the numbering's lock, so it is seen by every station before the next one
// counts: a form holds its number while it is being filled in.
Err Table::reserve(int key, Record& r, int* dupKey) {
  PG_CONN;
  Params p;
  int kf = -1;
  const QString text = numberedInsert(key, r, false, p, &kf);
  // This session's own transaction numbers the key already: it holds the lock,
  // and the number is taken inside it (a reservation that goes with a rollback).
  if (c->inTransaction() && session_->holdsNumbering(numberingLock(path_, key)))
    return numbered(c->runGuarded(text, p), kf, r, dupKey, false);
  Connection* side = session_->side(&lastError_);
  if (!side) return Err::NotOpen;
  // One round trip: the lock, the count and the row, the commit.
  Result res = side->runBetween({QStringLiteral("BEGIN"), numberingLockStatement(key)}, text, p,
                                {QStringLiteral("COMMIT")});
  if (!res.ok() && side->inTransaction()) (void)side->exec(QStringLiteral("ROLLBACK"));
  // This session's own transaction may hold a row the new number would meet:
  // then the number is taken inside it.
  if (res.err() == Err::FileLocked && c->inTransaction()) res = c->runGuarded(text, p);
  return numbered(res, kf, r, dupKey, false);
}

Err Table::numbered(const Result& res, int kf, Record& r, int* dupKey, bool live) {
  if (!res.ok()) {
    const Err code = fail(res);
    if (code == Err::DuplicateKey && dupKey) *dupKey = findDuplicate(r);
    return code;
  }
  const long long pos = res.colInt(0, 0), number = res.colInt(0, 1);
  if (decl_->fields[kf].isIntegral() && number > decl_->fields[kf].maxValue()) {
    // A SHORT or USHORT code would wrap onto an existing one: refuse instead.
    (void)(live ? remove(pos) : removeReservation(pos));
    lastError_ = QStringLiteral("No quedan números libres para la clave");
    return Err::NumberingFull;
  }
  r.setRawInt(kf, number);
  r.position = pos;
  r.version = 1;
  if (!live) reservedHere_.insert(pos);
  return Err::Ok;
}

long long Table::version(long long position) {
  Connection* c = session_->main();
  if (!c) return -1;
  Params p;
  p.add(position);
  Result res = c->run(QStringLiteral("SELECT \"_ver\" FROM ") + table_ + QStringLiteral(" WHERE \"_pos\"=$1"), p);
  return res.ok() && res.rows() > 0 ? res.colInt(0, 0) : -1;
}

Err Table::update(Record& r, int* dupKey, bool whole) {
  PG_CONN;
  Params p;
  addRow(p, r, -1, whole);
  p.add(r.position);
  p.add(r.version);
  // The text depends on the table and on whether derived fields go too: built once.
  QString& text = updateText_[whole ? 1 : 0];
  if (text.isEmpty()) {
    QStringList sets;
    int n = 0;
    for (int f = 0; f < int(decl_->fields.size()); ++f) {
      if (!whole && decl_->fields[f].derived) continue;
      sets << quoteId(decl_->fields[f].name) + u'=' + param(++n);
      if (isText(f)) sets << sortKeyColumn(decl_->fields[f].name) + u'=' + param(++n);
    }
    if (decl_->hasMemo()) sets << quoteId(decl_->memoName) + u'=' + param(++n);
    text = QStringLiteral("UPDATE %1 SET %2, \"_ver\"=\"_ver\"+1, \"_res\"=0 WHERE \"_pos\"=%3 AND \"_ver\"=%4")
               .arg(table_, sets.join(u','), param(n + 1), param(n + 2));
  }
  Result res = c->runGuarded(text, p);
  if (!res.ok()) {
    const Err code = fail(res);
    if (code == Err::DuplicateKey && dupKey) *dupKey = findDuplicate(r);
    return code;
  }
  if (res.affected() == 0) {
    const long long v = version(r.position);
    lastError_ = QStringLiteral("El registro fue cambiado por otra estación");
    return v < 0 ? Err::NoRecord : Err::Changed;
  }
  r.version += 1;
  if (reservedHere_.contains(r.position)) madeLive_.insert(r.position, session_->transaction());
  return Err::Ok;
}

Err Table::remove(long long position) {
  PG_CONN;
  Params p;
  p.add(position);
  Result res = c->runGuarded(QStringLiteral("DELETE FROM ") + table_ + QStringLiteral(" WHERE \"_pos\"=$1 AND \"_res\"=0"), p);
  if (!res.ok()) return fail(res);
  if (res.affected() == 0) {
    lastError_ = QStringLiteral("Registro no encontrado");
    return Err::NoRecord;
  }
  return Err::Ok;
}

Err Table::removeReservation(long long position) {
  PG_CONN;
  // A reservation this table made a record, committed, is no reservation left:
  // nothing to remove (positions are never given again).
  reservedHere_.remove(position);
  if (const auto it = madeLive_.constFind(position); it != madeLive_.cend()) {
    const long long serial = *it;
    madeLive_.erase(it);
    if (session_->committed(serial)) return Err::Ok;
  }
  Params p;
  p.add(position);
  Result res = c->runGuarded(QStringLiteral("DELETE FROM ") + table_ + QStringLiteral(" WHERE \"_pos\"=$1 AND \"_res\"<>0"), p);
  return res.ok() ? Err::Ok : fail(res);
}

// A joined key's component meets the row's field as the look-up's record would
// take it: the same kind of value, kept whole (no text cut, no number out of range).
namespace {
bool sameValue(const FieldDecl& row, const FieldDecl& key) {
  if (row.type == FieldType::String)
    return key.type == FieldType::String && key.numberText == row.numberText && key.length >= row.textCapacity();
  if (row.isIntegral() && key.isIntegral()) return key.minValue() <= row.minValue() && key.maxValue() >= row.maxValue();
  return row.type == FieldType::Decimal && key.type == FieldType::Decimal && key.scale == row.scale &&
         key.length >= row.length;
}
}  // namespace

// Each join is the first live row of its key, as fetch reads it, its columns named
// apart so the walk's own conditions and order still name the primary row's
// columns alone.
Table::Joins Table::joinsOf(const Walk& w) const {
  Joins out;
  if (!w.joins || !w.joined || w.joins->empty()) return out;
  for (size_t j = 0; j < w.joins->size(); ++j) {
    const Walk::Join& join = (*w.joins)[j];
    const Table* other = join.table ? dynamic_cast<const Table*>(&join.table->engine()) : nullptr;
    if (!other || other->session_ != session_) return {};
    const TableDecl& od = *other->decl_;
    if (join.key < 0 || join.key >= int(od.keys.size())) return {};
    const KeyDecl& k = od.keys[size_t(join.key)];
    if (k.parts.size() != join.fields.size()) return {};
    const QString alias = QStringLiteral("\"_j%1\"").arg(j);
    QStringList cols{QStringLiteral("\"_pos\""), QStringLiteral("\"_ver\"")};
    for (const FieldDecl& f : od.fields) cols << quoteId(f.name);
    if (od.hasMemo()) cols << quoteId(od.memoName);
    QStringList named;
    for (int c = 0; c < cols.size(); ++c) {
      named << QStringLiteral("o.%1 AS \"_j%2_%3\"").arg(cols[c]).arg(j).arg(c);
      out.columns += QStringLiteral(",%1.\"_j%2_%3\"").arg(alias).arg(j).arg(c);
    }
    QString match, same;
    QStringList filled;
    for (size_t i = 0; i < k.parts.size(); ++i) {
      const int of = od.fieldIndex(k.parts[i].field), pf = join.fields[i];
      if (of < 0 || pf < 0 || pf >= int(decl_->fields.size())) return {};
      if (!sameValue(decl_->fields[size_t(pf)], od.fields[size_t(of)])) return {};
      const QString col = other->keyColumn(of);
      match += QStringLiteral(" AND o.") + col + QStringLiteral("=a.") + keyColumn(pf);
      same += QStringLiteral(" AND d.") + col + QStringLiteral("=o.") + col;
      filled << QStringLiteral("o.") + quoteId(od.fields[size_t(of)].name) +
                    (od.fields[size_t(of)].type == FieldType::String ? QStringLiteral("<>''") : QStringLiteral("<>0"));
    }
    // A unique key holds one row for each value but the blank one (its index leaves
    // blank keys out): the first of those is taken as fetch takes it. The subquery
    // is then a plain join the server plans as it would the join written by hand;
    // a key that repeats takes the first row of its value.
    const QString first = QStringLiteral("o.\"_pos\"=(SELECT min(d.\"_pos\") FROM %1 d WHERE d.\"_res\"=0%2)").arg(other->table_, same);
    const QString where = k.unique ? QStringLiteral("%1%2 AND (%3 OR %4)").arg(QStringLiteral("o.\"_res\"=0"), match, filled.join(QStringLiteral(" OR ")), first)
                                   : QStringLiteral("o.\"_res\"=0%1 AND %2").arg(match, first);
    out.from += QStringLiteral(" LEFT JOIN LATERAL (SELECT %1 FROM %2 o WHERE %3) %4 ON true")
                    .arg(named.join(u','), other->table_, where, alias);
    out.tables.push_back(other);
  }
  return out;
}

Err Table::walk(const Walk& w, std::vector<Record>& out) {
  PG_CONN;
  if (!w.condition.isEmpty() && !w.serverCondition) {
    lastError_ = QStringLiteral("Filtro no disponible en el servidor de datos");
    return Err::Driver;
  }
  // Live rows that meet the filter, its values the statement's first parameters.
  auto rowsOf = [&](Params& p) {
    if (!w.serverCondition) return QStringLiteral("\"_res\"=0");
    return QStringLiteral("\"_res\"=0 AND (") + w.serverCondition(p) + u')';
  };
  const KeyDecl& k = decl_->keys[w.key];
  std::vector<int> f;
  std::vector<bool> desc;  // effective direction of each component
  for (const KeyPart& part : k.parts) {
    f.push_back(decl_->fieldIndex(part.field));
    desc.push_back(part.descending != (w.reversed != w.backward));
  }
  const bool posDesc = w.reversed != w.backward;
  const int n = int(f.size());
  const int fixed = std::clamp(w.fixed, 0, n);
  if (fixed > 0 && !w.range) return Err::BadDeclaration;
  const bool some = w.columns && w.columns->size() == decl_->fields.size() + (decl_->hasMemo() ? 1 : 0);
  const std::vector<bool>* columns = some ? w.columns : nullptr;
  const Joins joins = joinsOf(w);
  const QString select = columns ? selectOf(columns) : select_;
  const int primaryColumns = [&] {
    int n = 2;
    for (size_t f = 0; f < decl_->fields.size(); ++f) n += !columns || (*columns)[f];
    return n + (decl_->hasMemo() && (!columns || (*columns)[decl_->fields.size()]) ? 1 : 0);
  }();
  auto orderFrom = [&](int from) {
    QStringList o;
    for (int i = from; i < n; ++i) o << keyColumn(f[i]) + (desc[i] ? QStringLiteral(" DESC") : QString());
    o << QStringLiteral("\"_pos\"") + (posDesc ? QStringLiteral(" DESC") : QString());
    return o.join(u',');
  };
  // The count of rows written in the statement, not bound: a plan the server keeps
  // for a bound count guesses a tenth of the table and may sort all of it, where a
  // page reads a few rows of an index in order. Pages ask few different counts.
  auto limit = [&] { return QStringLiteral(" LIMIT ") + QString::number(std::max(0, w.limit - int(out.size()))); };
  // The page's rows first, then their joined rows: joined for the page alone
  // whatever plan the server picks for the rows (one that sorts every row a filter
  // lets through would otherwise join them all).
  auto statement = [&](const QString& where, const QString& order) {
    if (joins.tables.empty())
      return select + QStringLiteral(" WHERE ") + where + QStringLiteral(" ORDER BY ") + order + limit();
    const qsizetype from = select.lastIndexOf(QStringLiteral(" FROM "));
    return select.left(from) + joins.columns + QStringLiteral(" FROM (SELECT * FROM ") + table_ +
           QStringLiteral(" WHERE ") + where + QStringLiteral(" ORDER BY ") + order + limit() + QStringLiteral(") a") +
           joins.from + QStringLiteral(" ORDER BY ") + order;
  };
  auto collect = [&](const QString& text, const Params& p) -> Err {
    Result res = c->runSamePlan(text, p);
    if (!res.ok()) return fail(res);
    for (int row = 0; row < res.rows(); ++row) {
      out.emplace_back(*decl_);
      readRow(res, row, out.back(), columns);
      int first = primaryColumns;
      for (const Table* t : joins.tables) {
        w.joined->emplace_back(*t->decl_);
        Record& jr = w.joined->back();
        if (res.colInt(row, first) != 0) t->readRow(res, row, jr, nullptr, first);
        first += 2 + int(t->decl_->fields.size()) + (t->decl_->hasMemo() ? 1 : 0);
      }
    }
    return Err::Ok;
  };
  // One query per level: equal on the first `level` components, past the cursor on
  // the next one; each is a single ordered range of the key's index.
  auto run = [&](int level, bool withCursor) -> Err {
    Params p;
    QString where = rowsOf(p);
    for (int i = 0; i < level; ++i) {
      addKeyValue(p, i < fixed || !withCursor ? *w.range : *w.cursor, f[i]);
      where += QStringLiteral(" AND ") + keyColumn(f[i]) + u'=' + param(p.size());
    }
    if (withCursor && level < n) {
      addKeyValue(p, *w.cursor, f[level]);
      where += QStringLiteral(" AND ") + keyColumn(f[level]) + (desc[level] ? u'<' : u'>') + param(p.size());
    } else if (withCursor && !w.inclusive) {
      p.add(w.cursorPosition);
      where += QStringLiteral(" AND \"_pos\"") + (posDesc ? u'<' : u'>') + param(p.size());
    }
    return collect(statement(where, orderFrom(level < n ? level : n)), p);
  };
  // The filter index's leading fields, held equal to their values by the condition,
  // bound the read as well: only that index has them ahead of the order's columns,
  // so a plan made for any values (the server keeps one after a few pages) reads it
  // in order rather than another index of the order that the filter thins out.
  const bool lead = !w.leading.empty() && w.serverLeading && fixed == 0 &&
                    std::none_of(w.leading.begin(), w.leading.end(), [&](int l) {
                      return l < 0 || l >= int(decl_->fields.size()) || std::find(f.begin(), f.end(), l) != f.end();
                    });
  auto leadColumns = [&] {
    QStringList cols;
    for (int l : w.leading) cols << keyColumn(l);
    return cols;
  };
  auto leadValues = [&](Params& p) {
    const int first = p.size();
    w.serverLeading(p);
    QStringList values;
    for (int i = first; i < p.size(); ++i) values << param(i + 1);
    return values;
  };
  if (!w.cursor) {
    if (!lead) return run(fixed, false);
    Params p;
    const QString rows = rowsOf(p);
    const QStringList values = leadValues(p);
    if (values.size() != qsizetype(w.leading.size())) return run(fixed, false);
    return collect(statement(rows + QStringLiteral(" AND (") + leadColumns().join(u',') + QStringLiteral(")>=(") +
                                 values.join(u',') + u')',
                             orderFrom(0)),
                   p);
  }
  // When the free components all run the way of the row order, "after the cursor"
  // is one row-value range of the index: a single query instead of one per level.
  bool uniform = true;
  for (int i = fixed; i < n; ++i) uniform = uniform && desc[i] == posDesc;
  if (uniform) {
    Params p;
    QString where = rowsOf(p);
    for (int i = 0; i < fixed; ++i) {
      addKeyValue(p, *w.range, f[i]);
      where += QStringLiteral(" AND ") + keyColumn(f[i]) + u'=' + param(p.size());
    }
    QStringList lhs, rhs;
    if (lead) {
      const QStringList values = leadValues(p);
      if (values.size() == qsizetype(w.leading.size())) {
        lhs = leadColumns();
        rhs = values;
      }
    }
    for (int i = fixed; i < n; ++i) {
      addKeyValue(p, *w.cursor, f[i]);
      lhs << keyColumn(f[i]);
      rhs << param(p.size());
    }
    if (!w.inclusive) {
      p.add(w.cursorPosition);
      lhs << QStringLiteral("\"_pos\"");
      rhs << param(p.size());
    }
    if (!lhs.isEmpty())
      where += QStringLiteral(" AND (") + lhs.join(u',') + (posDesc ? QStringLiteral(")<") : QStringLiteral(")>")) +
               (w.inclusive ? QStringLiteral("=(") : QStringLiteral("(")) + rhs.join(u',') + u')';
    return collect(statement(where, orderFrom(fixed)), p);
  }
  for (int level = n; level >= fixed && int(out.size()) < w.limit; --level) {
    if (Err rc = run(level, true); rc != Err::Ok) return rc;
  }
  return Err::Ok;
}

Err Table::countWhere(const std::vector<int>& fields, const Record& src, const std::vector<int>& srcFields,
                      long long* count) {
  PG_CONN;
  Params p;
  for (size_t i = 0; i < fields.size(); ++i) addConverted(p, fields[i], src, srcFields[i], true);
  Result res = c->run(QStringLiteral("SELECT count(*) FROM ") + table_ + QStringLiteral(" WHERE \"_res\"=0") +
                          equalities(fields, 1),
                      p);
  if (!res.ok()) return fail(res);
  *count = res.colInt(0, 0);
  return Err::Ok;
}

Err Table::updateWhere(const std::vector<int>& fields, const Record& oldSrc, const Record& newSrc,
                       const std::vector<int>& srcFields, bool clear) {
  PG_CONN;
  QStringList sets;
  Params p;
  for (size_t i = 0; i < fields.size(); ++i) {
    const int fi = fields[i];
    if (clear) {
      if (isText(fi)) p.add(QString());
      else p.add(0LL);
    } else {
      addConverted(p, fi, newSrc, srcFields[i], false);
    }
    sets << quoteId(decl_->fields[fi].name) + u'=' + param(p.size());
    if (isText(fi)) {
      p.addBytes(clear ? claveOrdenES(QString()) : claveOrdenES(newSrc.getString(srcFields[i])));
      sets << sortKeyColumn(decl_->fields[fi].name) + u'=' + param(p.size());
    }
  }
  const int first = p.size() + 1;
  for (size_t i = 0; i < fields.size(); ++i) addConverted(p, fields[i], oldSrc, srcFields[i], true);
  Result res = c->runGuarded(QStringLiteral("UPDATE ") + table_ + QStringLiteral(" SET ") + sets.join(u',') +
                                 QStringLiteral(", \"_ver\"=\"_ver\"+1 WHERE \"_res\"=0") + equalities(fields, first),
                             p);
  return res.ok() ? Err::Ok : fail(res);
}

Err Table::deleteWhere(const std::vector<int>& fields, const Record& src, const std::vector<int>& srcFields) {
  PG_CONN;
  Params p;
  for (size_t i = 0; i < fields.size(); ++i) addConverted(p, fields[i], src, srcFields[i], true);
  Result res = c->runGuarded(QStringLiteral("DELETE FROM ") + table_ + QStringLiteral(" WHERE \"_res\"=0") +
                                 equalities(fields, 1),
                             p);
  return res.ok() ? Err::Ok : fail(res);
}

// The order as the files' statement writes it, read by the server: a field named
// (quoted or not, in any case, as the files' column names are found) is its
// column, a text field its sort key, so text orders by the program's collation.
QString Table::serverOrder(const QString& orderBy) const {
  QString out;
  const qsizetype n = orderBy.size();
  auto column = [&](const QString& name) -> QString {
    const int f = decl_->fieldIndex(name);
    if (f >= 0) return keyColumn(f);
    if (decl_->hasMemo() && name.compare(decl_->memoName, Qt::CaseInsensitive) == 0) return quoteId(decl_->memoName);
    return {};
  };
  for (qsizetype i = 0; i < n;) {
    const QChar c = orderBy[i];
    if (c == u'\'') {  // a text constant, as it is
      qsizetype j = i + 1;
      while (j < n && !(orderBy[j] == u'\'' && (j + 1 >= n || orderBy[j + 1] != u'\''))) j += orderBy[j] == u'\'' ? 2 : 1;
      out += orderBy.mid(i, j + 1 - i);
      i = j + 1;
    } else if (c == u'"') {
      qsizetype j = i + 1;
      while (j < n && orderBy[j] != u'"') ++j;
      const QString name = orderBy.mid(i + 1, j - i - 1);
      const QString col = column(name);
      out += col.isEmpty() ? orderBy.mid(i, j + 1 - i) : col;
      i = j + 1;
    } else if (c.isLetter() || c == u'_') {
      qsizetype j = i;
      while (j < n && (orderBy[j].isLetterOrNumber() || orderBy[j] == u'_')) ++j;
      const QString word = orderBy.mid(i, j - i);
      const QString col = column(word);
      out += col.isEmpty() ? word : col;
      i = j;
    } else {
      out += c;
      ++i;
    }
  }
  // A term that is NULL alone orders nothing; the server refuses a constant there.
  QStringList terms;
  int depth = 0;
  QChar quote;  // inside a text constant or a quoted name: its quote
  qsizetype from = 0;
  for (qsizetype i = 0; i <= out.size(); ++i) {
    const QChar c = i < out.size() ? out[i] : QChar(u',');
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
      continue;
    }
    if (c == u'\'' || c == u'"') {
      quote = c;
      continue;
    }
    if (c == u'(') ++depth;
    if (c == u')') --depth;
    if (c != u',' || depth != 0) continue;
    const QString term = out.mid(from, i - from);
    if (term.trimmed().compare(QLatin1String("NULL"), Qt::CaseInsensitive) != 0) terms << term;
    from = i + 1;
  }
  return terms.join(u',');
}

// Plan, for the articles by family, rubro, subrubro and code:
//   Sort (Cod_Familia, Cod_Rubro, Cod_SubRubro, Cod_Articulo, _pos) -> Seq Scan on articulos
Err Table::positionsInOrder(const QString& orderBy, std::vector<long long>& out) {
  out.clear();
  PG_CONN;
  // Orders are made up per report (codes written in): not worth preparing.
  const QString order = serverOrder(orderBy);
  Result res = c->exec(QStringLiteral("SELECT \"_pos\" FROM %1 WHERE \"_res\"=0 ORDER BY %2\"_pos\"")
                           .arg(table_, order.trimmed().isEmpty() ? QString() : order + QStringLiteral(", ")));
  if (!res.ok()) return fail(res);
  out.reserve(size_t(res.rows()));
  for (int row = 0; row < res.rows(); ++row) out.push_back(res.colInt(row, 0));
  return Err::Ok;
}

}  // namespace talomir::store::pg
