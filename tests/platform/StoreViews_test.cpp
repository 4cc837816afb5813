#include <sqlite3.h>

#include "StoreFixture.h"

#include "platform/tables/TableRelations.h"
#include "platform/tables/ViewReader.h"

using namespace talomir;
using namespace talomir::testing;

namespace {
QStringList namesOf(const std::vector<ViewRow>& rows) {
  QStringList out;
  for (const ViewRow& r : rows) out << r.primary.s(u"Nombre");
  return out;
}
}  // namespace

using StoreViews = StoreTest;

TEST_F(StoreViews, PagesLocateFiltersAndJoins) {
  Station items(itemsDecl()), groups(groupsDecl());
  ASSERT_EQ(items.manager.Open(), TableResult::Ok);
  ASSERT_EQ(groups.manager.Open(), TableResult::Ok);
  // 200 rows "n000".."n199", group = i % 3, and titles for groups 0 and 1 only.
  for (int i = 0; i < 200; ++i)
    ASSERT_EQ(insertItem(items.manager, qPrintable(QStringLiteral("n%1").arg(i, 3, 10, QLatin1Char('0'))), i % 3), TableResult::Ok);
  for (int g : {0, 1}) {
    groups.buffer.clear();
    groups.buffer.set(u"Grupo", g);
    groups.buffer.set(u"Titulo", QStringLiteral("grupo %1").arg(g));
    ASSERT_EQ(groups.manager.Insert(), TableResult::Ok);
  }
  ViewReader v(items.manager);
  v.setOrder(1);
  auto first = v.firstPage(3);
  EXPECT_EQ(namesOf(first), (QStringList{"n000", "n001", "n002"}));
  EXPECT_EQ(namesOf(v.pageAfter(first.back(), 2)), (QStringList{"n003", "n004"}));
  auto last = v.lastPage(2);
  EXPECT_EQ(namesOf(last), (QStringList{"n198", "n199"}));
  EXPECT_EQ(namesOf(v.pageBefore(last.front(), 2)), (QStringList{"n196", "n197"}));
  Record probe(items.decl);
  probe.set(u"Nombre", "N1");  // first name >= "N1", case ignored
  EXPECT_EQ(namesOf(v.locate(probe, 2)), (QStringList{"n100", "n101"}));

  // Reversed order, range on a key's leading component, a filter and a join.
  v.setOrder(2, true);
  probe.set(u"Grupo", 2);
  v.setRange(probe, 1);
  v.setFilter("fin9", [](const ViewRow& r) { return r.primary.s(u"Nombre").endsWith(u'9'); });
  EXPECT_EQ(namesOf(v.firstPage(3)), (QStringList{"n029", "n059", "n089"}));  // Nombre was descending
  v.clearRange();
  v.setOrder(1);
  int j = v.addJoin(groups.manager, 0, {items.decl.fieldIndex(u"Grupo")});
  auto rows = v.firstPage(3);
  ASSERT_EQ(namesOf(rows), (QStringList{"n009", "n019", "n029"}));
  EXPECT_EQ(rows[0].joined[j].s(u"Titulo"), "grupo 0");
  EXPECT_EQ(rows[1].joined[j].s(u"Titulo"), "grupo 1");
  EXPECT_EQ(rows[2].joined[j].s(u"Titulo"), "");  // no group 2: blank record
  // Reservations never appear.
  ASSERT_EQ(items.manager.PrimeRecord(), TableResult::Ok);
  v.clearFilters();
  EXPECT_EQ(v.lastPage(1).front().primary.s(u"Nombre"), "n199");
}

// A page and its joined rows are one snapshot: the joined file stays locked from
// its first look-up to the end of the read (another station cannot commit a change
// in the middle of a page), and is free again once the page is read; a later read
// sees a change made in between.
TEST_F(StoreViews, APageAndItsJoinsAreReadUnderOneLockThatEndsWithTheRead) {
  Station items(itemsDecl()), groups(groupsDecl());
  ASSERT_EQ(items.manager.Open(), TableResult::Ok);
  ASSERT_EQ(groups.manager.Open(), TableResult::Ok);
  for (int i = 0; i < 8; ++i)
    ASSERT_EQ(insertItem(items.manager, qPrintable(QStringLiteral("n%1").arg(i)), i % 2), TableResult::Ok);
  for (int g : {0, 1}) {
    groups.buffer.clear();
    groups.buffer.set(u"Grupo", g);
    groups.buffer.set(u"Titulo", QStringLiteral("grupo %1").arg(g));
    ASSERT_EQ(groups.manager.Insert(), TableResult::Ok);
  }
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open_v2(groups.manager.filePath().toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr),
            SQLITE_OK);
  auto otherCanWrite = [&] {
    const bool free = sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (free) sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    return free;
  };
  ViewReader v(items.manager);
  v.setOrder(1);
  const int j = v.addJoin(groups.manager, 0, {items.decl.fieldIndex(u"Grupo")});
  std::vector<bool> freeDuringRead;
  v.setFilter("mira", [&](const ViewRow&) {  // runs after each row's joins
    freeDuringRead.push_back(otherCanWrite());
    return true;
  });
  auto page = v.firstPage(6);
  ASSERT_EQ(page.size(), 6u);
  EXPECT_EQ(freeDuringRead, std::vector<bool>(6, false));
  for (size_t i = 0; i < page.size(); ++i)
    EXPECT_EQ(page[i].joined[j].s(u"Titulo"), QStringLiteral("grupo %1").arg(i % 2));
  EXPECT_TRUE(otherCanWrite());

  ASSERT_EQ(sqlite3_exec(other, "UPDATE Grupos SET Titulo='cambiado' WHERE Grupo=1", nullptr, nullptr, nullptr),
            SQLITE_OK);
  v.removeFilter("mira");
  page = v.pageAfter(page.front(), 2);
  ASSERT_EQ(page.size(), 2u);
  EXPECT_EQ(page[0].joined[j].s(u"Titulo"), "cambiado");
  EXPECT_EQ(page[1].joined[j].s(u"Titulo"), "grupo 0");
  EXPECT_EQ(v.row(page[0].position)->joined[j].s(u"Titulo"), "cambiado");
  EXPECT_TRUE(otherCanWrite());

  // The other station writing the joined file again after a change (the joined
  // rows kept are stale): the read holds no lock while it waits for that one (a
  // commit over both files would wait for it in turn); the rows come, their join
  // blank once the wait is over.
  store::setLockTimeoutForTest(50);
  ASSERT_EQ(sqlite3_exec(other, "UPDATE Grupos SET Titulo='otra vez' WHERE Grupo=0", nullptr, nullptr, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open_v2(items.manager.filePath().toUtf8().constData(), &writer, SQLITE_OPEN_READWRITE, nullptr),
            SQLITE_OK);
  std::vector<bool> itemsFree;
  v.setFilter("mira", [&](const ViewRow&) {
    const bool free = sqlite3_exec(writer, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (free) sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    itemsFree.push_back(free);
    return true;
  });
  page = v.firstPage(2);
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  store::setLockTimeoutForTest(0);
  ASSERT_EQ(page.size(), 2u);
  EXPECT_EQ(itemsFree, std::vector<bool>(2, true));
  EXPECT_EQ(page[0].joined[j].s(u"Titulo"), "");
  sqlite3_close(writer);
  sqlite3_close(other);
}

// Another station in a long write of the joined file (a lock held, nothing
// committed yet) neither holds up the next pages nor blanks their joined rows:
// the rows found before are kept while the file's commits stand still.
TEST_F(StoreViews, PagesKeepTheirJoinedRowsWhileAnotherStationHoldsTheJoinedFile) {
  Station items(itemsDecl()), groups(groupsDecl());
  ASSERT_EQ(items.manager.Open(), TableResult::Ok);
  ASSERT_EQ(groups.manager.Open(), TableResult::Ok);
  for (int i = 0; i < 6; ++i)
    ASSERT_EQ(insertItem(items.manager, qPrintable(QStringLiteral("n%1").arg(i)), i % 2), TableResult::Ok);
  for (int g : {0, 1}) {
    groups.buffer.clear();
    groups.buffer.set(u"Grupo", g);
    groups.buffer.set(u"Titulo", QStringLiteral("grupo %1").arg(g));
    ASSERT_EQ(groups.manager.Insert(), TableResult::Ok);
  }
  ViewReader v(items.manager);
  v.setOrder(1);
  const int j = v.addJoin(groups.manager, 0, {items.decl.fieldIndex(u"Grupo")});
  auto first = v.firstPage(2);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[1].joined[j].s(u"Titulo"), "grupo 1");

  store::setLockTimeoutForTest(50);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open_v2(groups.manager.filePath().toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  auto next = v.pageAfter(first.back(), 4);
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  store::setLockTimeoutForTest(0);
  ASSERT_EQ(namesOf(next), (QStringList{"n2", "n3", "n4", "n5"}));
  for (size_t i = 0; i < next.size(); ++i)
    EXPECT_EQ(next[i].joined[j].s(u"Titulo"), QStringLiteral("grupo %1").arg(i % 2));
  EXPECT_EQ(v.lastError(), store::Err::Ok);

  // Once it commits, the next page reads the joined rows again.
  ASSERT_EQ(sqlite3_exec(other, "UPDATE Grupos SET Titulo='otro' WHERE Grupo=0", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(other);
  next = v.pageAfter(first.back(), 1);
  ASSERT_EQ(next.size(), 1u);
  EXPECT_EQ(next[0].joined[j].s(u"Titulo"), "otro");
}

// Joined rows are kept from one read to the next only while nobody writes their
// file: a change this program makes through the same connection, one committed by
// a transaction led from another file, and one rolled back after a read inside its
// transaction each show on the next page.
TEST_F(StoreViews, JoinedRowsKeptBetweenReadsFollowEveryWriteOfTheirFile) {
  Station items(itemsDecl());
  TableDecl gd = groupsDecl();
  Record gb(gd);
  TableManager groups(gd, items.session);  // the same session: the same connections
  groups.Setup(&gb, &ErrorReporter::shared());
  ASSERT_EQ(items.manager.Open(), TableResult::Ok);
  ASSERT_EQ(groups.Open(), TableResult::Ok);
  for (int i = 0; i < 4; ++i) ASSERT_EQ(insertItem(items.manager, qPrintable(QStringLiteral("n%1").arg(i)), 1), TableResult::Ok);
  gb.clear();
  gb.set(u"Grupo", 1);
  gb.set(u"Titulo", "antes");
  ASSERT_EQ(groups.Insert(), TableResult::Ok);
  ViewReader v(items.manager);
  v.setOrder(1);
  const int j = v.addJoin(groups, 0, {items.decl.fieldIndex(u"Grupo")});
  auto title = [&] {
    auto page = v.firstPage(2);
    return page.size() == 2 && page[0].joined[j].s(u"Titulo") == page[1].joined[j].s(u"Titulo")
               ? page[0].joined[j].s(u"Titulo")
               : QStringLiteral("?");
  };
  auto retitle = [&](const char* t) {
    gb.set(u"Grupo", 1);
    if (groups.Fetch(0) != TableResult::Ok) return false;
    gb.set(u"Titulo", t);
    return groups.Update() == TableResult::Ok;
  };
  EXPECT_EQ(title(), "antes");
  EXPECT_EQ(title(), "antes");

  ASSERT_TRUE(retitle("propio"));
  EXPECT_EQ(title(), "propio");

  const QStringList both{items.manager.filePath(), groups.filePath()};
  ASSERT_EQ(items.session.begin(both), store::Err::Ok);
  ASSERT_TRUE(retitle("en grupo"));
  ASSERT_EQ(items.session.commit(), store::Err::Ok);
  EXPECT_EQ(title(), "en grupo");

  ASSERT_EQ(items.session.begin(both), store::Err::Ok);
  ASSERT_TRUE(retitle("deshecho"));
  EXPECT_EQ(title(), "deshecho");  // the transaction reads its own change
  items.session.rollback();
  EXPECT_EQ(title(), "en grupo");
  groups.Close();
}

// A list that reads only what it shows still pages by every key and joins: the
// keys' and the joins' fields come with each row and the rest (the memo above all)
// is not read; a filter only the evaluator decides, and a search, get whole rows.
TEST_F(StoreViews, PagesReadTheColumnsAskedAndWholeRowsWhereAnyFieldMayBeNamed) {
  Station items(itemsDecl()), groups(groupsDecl());
  ASSERT_EQ(items.manager.Open(), TableResult::Ok);
  ASSERT_EQ(groups.manager.Open(), TableResult::Ok);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(items.manager.PrimeRecord(), TableResult::Ok);
    items.buffer.set(u"Nombre", QStringLiteral("n%1").arg(i));
    items.buffer.set(u"Grupo", i % 2);
    items.buffer.set(u"Codigo", QStringLiteral("c%1").arg(5 - i));
    items.buffer.set(u"Precio", *Decimal::parse(QStringLiteral("%1.50").arg(i)));
    items.buffer.setMemo(QStringLiteral("nota %1").arg(i));
    ASSERT_EQ(items.manager.Insert(), TableResult::Ok);
  }
  groups.buffer.clear();
  groups.buffer.set(u"Grupo", 1);
  groups.buffer.set(u"Titulo", "uno");
  ASSERT_EQ(groups.manager.Insert(), TableResult::Ok);
  ViewReader v(items.manager);
  v.setOrder(1);
  const int j = v.addJoin(groups.manager, 0, {items.decl.fieldIndex(u"Grupo")});
  v.setColumns(ViewReader::Columns{{items.decl.fieldIndex(u"Nombre")}, false});
  auto page = v.firstPage(3);
  ASSERT_EQ(namesOf(page), (QStringList{"n0", "n1", "n2"}));
  EXPECT_EQ(page[1].primary.s(u"Codigo"), "c4");  // a key's field
  EXPECT_EQ(page[1].joined[j].s(u"Titulo"), "uno");
  EXPECT_TRUE(page[1].primary.d(u"Precio").isZero());
  EXPECT_EQ(page[1].primary.memo(), "");
  // Paged on by another key: the cursor holds that key's values.
  v.setOrder(3);
  page = v.firstPage(2);
  ASSERT_EQ(namesOf(page), (QStringList{"n5", "n4"}));
  EXPECT_EQ(namesOf(v.pageAfter(page.back(), 2)), (QStringList{"n3", "n2"}));

  const int precio = items.decl.fieldIndex(u"Precio");
  v.setFilter("caro", [precio](const ViewRow& r) { return r.primary.rawInt(precio) > 400; });  // over 4.00
  page = v.firstPage(5);
  ASSERT_EQ(namesOf(page), (QStringList{"n5", "n4"}));
  EXPECT_EQ(page[0].primary.memo(), "nota 5");
  v.removeFilter("caro");
  {
    const ViewReader::WholeRows whole(v);
    EXPECT_EQ(v.firstPage(1).front().primary.memo(), "nota 5");
  }
  EXPECT_EQ(v.firstPage(1).front().primary.memo(), "");
}

TEST_F(StoreViews, RelationsRestrictDeletesAndCascadeChangesInOneTransaction) {
  // The relations' own message (added by their layer).
  errors().addMessage(33, 5, QStringLiteral("Error de Integridad Referencial (Borrado)"),
                      QStringLiteral("Este registro esta siendo referenciado desde la tabla %File. "
                                     "Este registro no puede ser eliminado mientras exista esta referencia."));
  // One session: the Thread's managers share it.
  store::StoreSession session;
  TableDecl gd = groupsDecl(), id = itemsDecl();
  Record gb(gd), ib(id);
  TableManager gm(gd, session), im(id, session);
  gm.Setup(&gb, nullptr);
  im.Setup(&ib, nullptr);
  TableRelations gr(gm), ir(im);
  int grupo = gd.fieldIndex(u"Grupo"), itemGrupo = id.fieldIndex(u"Grupo");
  gr.setDeclarer([&](TableRelations& r) {
    r.AddRelation(&ir, TableRelations::Cascade, TableRelations::Restrict, 2);
    r.AddRelationLink(grupo, itemGrupo);
  });
  ir.setDeclarer([&](TableRelations& r) { r.AddRelation(&gr); });
  ir.EnableOpenRelated();
  ASSERT_EQ(ir.Open(), TableResult::Ok);
  EXPECT_TRUE(gm.isOpen());  // opened through the relation
  for (int g : {1, 2}) {
    gb.clear();
    gb.set(u"Grupo", g);
    ASSERT_EQ(gm.Insert(), TableResult::Ok);
  }
  ASSERT_EQ(insertItem(im, "a", 1), TableResult::Ok);
  ASSERT_EQ(insertItem(im, "b", 1), TableResult::Ok);
  ASSERT_EQ(insertItem(im, "c", 2), TableResult::Ok);

  gb.set(u"Grupo", 1);
  ASSERT_EQ(gm.TryFetch(0), TableResult::Ok);
  messages.clear();
  EXPECT_EQ(gr.Delete(false), TableResult::Failed);
  ASSERT_EQ(errors().lastMessageId(), 33);
  EXPECT_EQ(errors().lastText(),
            QStringLiteral("Este registro esta siendo referenciado desde la tabla Items. "
                           "Este registro no puede ser eliminado mientras exista esta referencia."));
  EXPECT_EQ(gm.TryFetch(0), TableResult::Ok);  // still there

  // Changing group 1 to 5 carries its items along.
  gb.set(u"Grupo", 5);
  ASSERT_EQ(gr.Update(), TableResult::Ok);
  ViewReader v(im);
  v.setOrder(2);
  QStringList got;
  for (const ViewRow& r : v.firstPage(10)) got << QStringLiteral("%1%2").arg(r.primary.s(u"Nombre")).arg(r.primary.i(u"Grupo"));
  EXPECT_EQ(got, (QStringList{"c2", "b5", "a5"}));

  // A group without items goes, after the confirmation.
  ASSERT_EQ(insertItem(im, "d", 2), TableResult::Ok);
  gb.clear();
  gb.set(u"Grupo", 9);
  ASSERT_EQ(gm.Insert(), TableResult::Ok);
  messages.answers = {Button::No};
  EXPECT_EQ(gr.Delete(true), TableResult::Cancelled);
  EXPECT_EQ(gr.Delete(true), TableResult::Ok);
  gb.set(u"Grupo", 9);
  EXPECT_EQ(gm.TryFetch(0), TableResult::Failed);
  ir.Close();
  EXPECT_FALSE(gm.isOpen());
}
