// What two stations meet on each engine of the store: numbers reserved at once,
// a stale write, a lock held past the wait, a transaction over two tables.
#include <set>
#include <thread>

#include "StoreFixture.h"
#include "platform/tables/Transaction.h"

using namespace talomir;
using namespace talomir::testing;

namespace {

// A table opened straight through the store, as a Thread's table layer does.
struct Direct {
  explicit Direct(const QString& name = QStringLiteral("Items")) : decl(itemsDecl(name)), record(decl) {
    path = store::resolveFileName(decl.fileName);
    QString text;
    store::Err rc = fileupg::ds_FileOpen(session, decl, path, false, &text);
    if (rc == store::Err::NotFound) {
      (void)fileupg::createFile(decl, path, &text);
      rc = fileupg::ds_FileOpen(session, decl, path, false, &text);
    }
    opened = rc;
    if (rc == store::Err::Ok) table = std::make_unique<store::TableStore>(session, decl, path);
  }
  ~Direct() {
    table.reset();
    if (opened == store::Err::Ok) session.close(path);
  }
  store::Err add(const char* nombre, int grupo = 1) {
    record.clear();
    record.set(u"Nombre", nombre);
    record.set(u"Grupo", grupo);
    if (store::Err rc = table->reserve(0, record); rc != store::Err::Ok) return rc;
    return table->update(record, nullptr, true);
  }
  std::vector<QString> names(int key = 1) {
    std::vector<Record> rows;
    store::TableStore::Walk w;
    w.key = key;
    w.limit = 1000;
    if (table->walk(w, rows) != store::Err::Ok) return {QStringLiteral("(falló)")};
    std::vector<QString> out;
    for (const Record& r : rows) out.push_back(r.s(u"Nombre"));
    return out;
  }
  TableDecl decl;
  Record record;
  QString path;
  store::StoreSession session;
  store::Err opened = store::Err::NotOpen;
  std::unique_ptr<store::TableStore> table;
};

}  // namespace

// Stations reserving at the same time: every number given once, none skipped.
TEST_P(StoreEngines, StationsReservingAtOnceNeverGetTheSameNumber) {
  { Direct make; ASSERT_EQ(make.opened, store::Err::Ok); }
  constexpr int kStations = 4, kEach = 15;
  std::vector<std::vector<long long>> got(kStations);
  std::vector<std::thread> threads;
  for (int s = 0; s < kStations; ++s)
    threads.emplace_back([&got, s] {
      Direct d;
      if (d.opened != store::Err::Ok) return;
      for (int i = 0; i < kEach; ++i) {
        d.record.clear();
        d.record.set(u"Nombre", QStringLiteral("s%1").arg(s));
        if (d.table->reserve(0, d.record) == store::Err::Ok) got[s].push_back(d.record.i(u"Cod"));
      }
    });
  for (auto& t : threads) t.join();
  std::multiset<long long> all;
  for (const auto& g : got) {
    EXPECT_EQ(g.size(), size_t(kEach));
    all.insert(g.begin(), g.end());
  }
  std::set<long long> distinct(all.begin(), all.end());
  EXPECT_EQ(distinct.size(), all.size());
  EXPECT_EQ(*distinct.rbegin(), kStations * kEach);
}

// A write based on an older read meets Changed; on a row removed since, NoRecord.
TEST_P(StoreEngines, AStaleWriteMeetsChangedAndAGoneRowNoRecord) {
  Direct a, b;
  ASSERT_EQ(a.opened, store::Err::Ok);
  ASSERT_EQ(b.opened, store::Err::Ok);
  ASSERT_EQ(a.add("uno"), store::Err::Ok);
  const long long pos = a.record.position;
  ASSERT_EQ(b.table->read(pos, b.record), store::Err::Ok);
  a.record.set(u"Nombre", "de A");
  ASSERT_EQ(a.table->update(a.record), store::Err::Ok);
  b.record.set(u"Nombre", "de B");
  EXPECT_EQ(b.table->update(b.record), store::Err::Changed);
  ASSERT_EQ(b.table->read(pos, b.record), store::Err::Ok);
  EXPECT_EQ(b.record.s(u"Nombre"), "de A");
  EXPECT_EQ(a.table->remove(pos), store::Err::Ok);
  EXPECT_EQ(b.table->update(b.record), store::Err::NoRecord);
  EXPECT_EQ(b.table->read(pos, b.record), store::Err::NoRecord);
  EXPECT_EQ(a.table->remove(pos), store::Err::NoRecord);
  // A new row never takes the removed row's position.
  ASSERT_EQ(a.add("dos"), store::Err::Ok);
  EXPECT_GT(a.record.position, pos);
}

// A station holding a write past the other's wait: the other is told the table
// is busy (message 21), it does not wait for ever, and once the first is done it
// writes.
TEST_P(StoreEngines, ALockHeldPastTheWaitAnswersBusy) {
  struct ShortWait {
    ShortWait() { store::setLockTimeoutForTest(300); }
    ~ShortWait() { store::setLockTimeoutForTest(0); }
  } shortWait;
  Direct a, b;
  ASSERT_EQ(a.opened, store::Err::Ok);
  ASSERT_EQ(b.opened, store::Err::Ok);
  ASSERT_EQ(a.add("uno"), store::Err::Ok);
  ASSERT_EQ(b.table->read(a.record.position, b.record), store::Err::Ok);
  ASSERT_EQ(a.session.begin({a.path}, 300), store::Err::Ok);
  a.record.set(u"Nombre", "de A");
  ASSERT_EQ(a.table->update(a.record), store::Err::Ok);
  b.record.set(u"Nombre", "de B");
  store::Err rc = b.session.begin({b.path}, 300);
  if (rc == store::Err::Ok) {
    rc = b.table->update(b.record);
    b.session.rollback();
  }
  EXPECT_EQ(rc, store::Err::FileLocked);
  ASSERT_EQ(a.session.commit(), store::Err::Ok);
  EXPECT_EQ(b.table->update(b.record), store::Err::Changed);  // A's write came first
}

// A transaction over two tables commits both or neither; a refused write inside
// it leaves the rest of it standing.
TEST_P(StoreEngines, ATransactionOverTwoTablesCommitsWholeOrNotAtAll) {
  Direct items;
  ASSERT_EQ(items.opened, store::Err::Ok);
  TableDecl otherDecl = itemsDecl(QStringLiteral("Otros"));
  QString text;
  const QString otherPath = store::resolveFileName(otherDecl.fileName);
  store::Err rc = fileupg::ds_FileOpen(items.session, otherDecl, otherPath, false, &text);
  if (rc == store::Err::NotFound) {
    ASSERT_EQ(fileupg::createFile(otherDecl, otherPath, &text), store::Err::Ok);
    rc = fileupg::ds_FileOpen(items.session, otherDecl, otherPath, false, &text);
  }
  ASSERT_EQ(rc, store::Err::Ok) << qPrintable(text);
  store::TableStore others(items.session, otherDecl, otherPath);
  Record o(otherDecl);
  auto addOther = [&](const char* nombre, const char* codigo) {
    o.clear();
    o.set(u"Nombre", nombre);
    o.set(u"Codigo", codigo);
    int dup = -1;
    return others.insert(o, &dup);
  };
  {
    Transaction tx(items.session);
    ASSERT_EQ(tx.begin({items.path, otherPath}), store::Err::Ok);
    ASSERT_EQ(items.add("deshecho"), store::Err::Ok);
    ASSERT_EQ(addOther("deshecho", "X"), store::Err::Ok);
  }  // rolled back
  Direct reader;
  EXPECT_TRUE(reader.names().empty());
  {
    Transaction tx(items.session);
    ASSERT_EQ(tx.begin({items.path, otherPath}), store::Err::Ok);
    ASSERT_EQ(items.add("guardado"), store::Err::Ok);
    ASSERT_EQ(addOther("otro", "X"), store::Err::Ok);
    EXPECT_EQ(addOther("repetido", "x"), store::Err::DuplicateKey);  // the same code under the collation
    ASSERT_EQ(addOther("tercero", "Y"), store::Err::Ok);
    ASSERT_EQ(tx.commit(), store::Err::Ok);
  }
  EXPECT_EQ(reader.names(), std::vector<QString>{"guardado"});
  std::vector<Record> rows;
  store::TableStore::Walk w;
  w.key = 1;
  ASSERT_EQ(others.walk(w, rows), store::Err::Ok);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].s(u"Nombre"), "otro");
  EXPECT_EQ(rows[1].s(u"Nombre"), "tercero");
  items.session.close(otherPath);
}

// A transaction begun inside another joins it only over what that one holds: a
// scratch table in memory (never on the server) is refused, and neither the
// refusal nor an inner commit ends the outer transaction's writes.
TEST_P(StoreEngines, ABeginInsideATransactionJoinsItOnlyOverWhatItHolds) {
  Direct items;
  ASSERT_EQ(items.opened, store::Err::Ok);
  TableDecl scratchDecl = itemsDecl(QStringLiteral("Borrador"));
  const QString scratch = store::memoryFileName(QStringLiteral("borrador-%1").arg(GetParam()));
  QString text;
  ASSERT_EQ(fileupg::createFile(scratchDecl, scratch, &text), store::Err::Ok) << qPrintable(text);
  ASSERT_EQ(fileupg::ds_FileOpen(items.session, scratchDecl, scratch, false, &text), store::Err::Ok) << qPrintable(text);
  {
    Transaction outer(items.session);
    ASSERT_EQ(outer.begin({items.path}), store::Err::Ok);
    ASSERT_EQ(items.add("antes"), store::Err::Ok);
    {
      Transaction inner(items.session);
      EXPECT_EQ(inner.begin({scratch}), store::Err::InTransaction);
    }
    {
      Transaction inner(items.session);
      ASSERT_EQ(inner.begin({items.path}), store::Err::Ok);
      ASSERT_EQ(items.add("adentro"), store::Err::Ok);
      ASSERT_EQ(inner.commit(), store::Err::Ok);
    }
    ASSERT_EQ(items.add("despues"), store::Err::Ok);
  }  // the outer one rolls everything back
  Direct reader;
  EXPECT_TRUE(reader.names().empty());
  items.session.close(scratch);
}

// Key-ordered reads from a cursor, both ways, with the leading component fixed.
TEST_P(StoreEngines, WalksFromACursorBothWaysWithinARange) {
  Direct d;
  ASSERT_EQ(d.opened, store::Err::Ok);
  const std::pair<const char*, int> rows[] = {{"Ñandú", 1}, {"nube", 1}, {"Árbol", 2}, {"zeta", 1},
                                              {"abeto", 2}, {"NUBE", 1}, {"oso", 1}};
  for (auto [n, g] : rows) ASSERT_EQ(d.add(n, g), store::Err::Ok);
  auto walk = [&](store::TableStore::Walk w) {
    std::vector<Record> got;
    EXPECT_EQ(d.table->walk(w, got), store::Err::Ok);
    QStringList out;
    for (const Record& r : got) out << r.s(u"Nombre");
    return out.join(u',');
  };
  Record cursor(d.decl), range(d.decl);
  std::vector<Record> all;
  store::TableStore::Walk first;
  first.key = 1;
  ASSERT_EQ(d.table->walk(first, all), store::Err::Ok);
  ASSERT_EQ(all.size(), 7u);
  const Record& nube = all[2];  // abeto, Árbol, nube, NUBE, Ñandú, oso, zeta
  ASSERT_EQ(nube.s(u"Nombre"), "nube");
  struct Case {
    const char* what;
    bool backward, inclusive, reversed;
    int limit;
    const char* expected;
  } cases[] = {
      {"after", false, false, false, 3, "NUBE,Ñandú,oso"},
      {"from, equal ones too", false, true, false, 64, "nube,NUBE,Ñandú,oso,zeta"},
      {"before", true, false, false, 64, "Árbol,abeto"},
      {"reversed order, after", false, false, true, 64, "Árbol,abeto"},
  };
  for (const Case& c : cases) {
    store::TableStore::Walk w;
    w.key = 1;
    w.cursor = &nube;
    w.cursorPosition = nube.position;
    w.backward = c.backward;
    w.inclusive = c.inclusive;
    w.reversed = c.reversed;
    w.limit = c.limit;
    EXPECT_EQ(walk(w), QString::fromUtf8(c.expected)) << c.what;
  }
  // Grupo 1 fixed, Nombre descending (zeta, oso, Ñandú, nube, NUBE): the
  // component against the position's way is read level by level.
  range.set(u"Grupo", 1);
  cursor.set(u"Grupo", 1);
  cursor.set(u"Nombre", "nube");
  store::TableStore::Walk w;
  w.key = 2;
  w.fixed = 1;
  w.range = &range;
  w.cursor = &cursor;
  w.inclusive = true;
  EXPECT_EQ(walk(w), QStringLiteral("nube,NUBE"));
  const Record& nandu = all[4];
  ASSERT_EQ(nandu.s(u"Nombre"), "Ñandú");
  w.cursor = &nandu;
  w.cursorPosition = nandu.position;
  w.inclusive = false;
  w.backward = true;
  EXPECT_EQ(walk(w), QStringLiteral("oso,zeta"));
  w.backward = false;
  EXPECT_EQ(walk(w), QStringLiteral("nube,NUBE"));
}

// The writes of the relations (a code's cascade to the rows that name it, the
// count before a delete) find the rows by the program's equality of text: case
// and trailing blanks ignored, accents and Ñ kept apart.
TEST_P(StoreEngines, RelationWritesMatchTextAsTheKeysDo) {
  Direct d;
  ASSERT_EQ(d.opened, store::Err::Ok);
  for (const char* n : {"PEÑA", "peña", "pena", "otro"}) ASSERT_EQ(d.add(n), store::Err::Ok);
  const int nombre = d.decl.fieldIndex(u"Nombre");
  Record was(d.decl), now(d.decl), roca(d.decl);
  was.set(u"Nombre", "Peña ");
  now.set(u"Nombre", "ROCA");
  roca.set(u"Nombre", "roca");
  long long count = -1;
  ASSERT_EQ(d.table->countWhere({nombre}, was, {nombre}, &count), store::Err::Ok);
  EXPECT_EQ(count, 2);
  ASSERT_EQ(d.table->updateWhere({nombre}, was, now, {nombre}, false), store::Err::Ok);
  EXPECT_EQ(d.names(), (std::vector<QString>{"otro", "pena", "ROCA", "ROCA"}));
  ASSERT_EQ(d.table->countWhere({nombre}, roca, {nombre}, &count), store::Err::Ok);
  EXPECT_EQ(count, 2);  // found again by the new value, in either case
  ASSERT_EQ(d.table->deleteWhere({nombre}, roca, {nombre}), store::Err::Ok);
  EXPECT_EQ(d.names(), (std::vector<QString>{"otro", "pena"}));
}

// A table opened with another declaration than the one that made it: the files
// are converted keeping every row; the server's table is not converted (yet) and
// is refused with a clear cause, its rows left as they were.
TEST_P(StoreEngines, ATableOfAnotherStructureIsConvertedOrRefusedWhole) {
  {
    Direct d;
    ASSERT_EQ(d.opened, store::Err::Ok);
    ASSERT_EQ(d.add("guardado"), store::Err::Ok);
  }
  TableDecl wider = itemsDecl();
  wider.fields.push_back({"Extra", FieldType::Long});
  wider.version = 3;
  store::StoreSession session;
  const QString path = store::resolveFileName(wider.fileName);
  QString text;
  const store::Err rc = fileupg::ds_FileOpen(session, wider, path, false, &text);
  if (onServer()) {
    EXPECT_EQ(rc, store::Err::BadFile);
    EXPECT_EQ(text, QStringLiteral("La tabla del servidor tiene otra estructura"));
    Direct again;
    EXPECT_EQ(again.names(), std::vector<QString>{"guardado"});
    return;
  }
  ASSERT_EQ(rc, store::Err::Ok) << qPrintable(text);
  {
    store::TableStore t(session, wider, path);
    std::vector<Record> rows;
    store::TableStore::Walk w;
    w.key = 1;
    ASSERT_EQ(t.walk(w, rows), store::Err::Ok);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].s(u"Nombre"), "guardado");
  }
  session.close(path);
}

// A file named in another case is the same table, on the server as in the folder.
TEST_P(StoreEngines, AFileNamedInAnotherCaseIsTheSameTable) {
  Direct a(QStringLiteral("Items"));
  ASSERT_EQ(a.opened, store::Err::Ok);
  ASSERT_EQ(a.add("compartido"), store::Err::Ok);
  Direct b(QStringLiteral("ITEMS"));
  ASSERT_EQ(b.opened, store::Err::Ok);
  EXPECT_EQ(b.names(), std::vector<QString>{"compartido"});
}
