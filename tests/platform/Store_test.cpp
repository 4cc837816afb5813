#include <sqlite3.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>

#include "StoreFixture.h"
#include "platform/store/Maintenance.h"
#include "support/PreviousRowScheme.h"
#include "platform/tables/Transaction.h"
#include "platform/upgrade/ProfileIni.h"

using namespace talomir;
using namespace talomir::testing;

namespace {
std::vector<QString> names(TableManager& m, int key, bool reversed = false) {
  std::vector<QString> out;
  m.SetOrder(key, false, reversed);
  while (m.Next() == Step::Row) out.push_back(m.buffer().s(u"Nombre"));
  return out;
}
}  // namespace

using StoreFiles = StoreTest;
STORE_ENGINES(StoreEngines);

TEST_F(StoreFiles, CreatedOnFirstOpenWithTpsAddedAndFoundWithoutCase) {
  TableDecl d = itemsDecl("PRECIOS");
  {
    Station s(d);
    ASSERT_EQ(s.manager.Open(), TableResult::Ok);
    EXPECT_TRUE(QFile::exists(folder.file("PRECIOS.tps")));
    EXPECT_EQ(s.manager.fileName(), QStringLiteral("PRECIOS"));
    ASSERT_EQ(insertItem(s.manager, "uno", 1), TableResult::Ok);
  }
  QFile::rename(folder.file("PRECIOS.tps"), folder.file("precios.tps"));
  EXPECT_TRUE(store::fileExists("Precios.TPS"));
  Station s(d);
  ASSERT_EQ(s.manager.Open(), TableResult::Ok);
  EXPECT_EQ(names(s.manager, 1), std::vector<QString>{"uno"});
  EXPECT_FALSE(QFile::exists(folder.file("PRECIOS.tps")));
}

TEST_P(StoreEngines, KeysOrderWithDescendingComponentsAndRanges) {
  Station s(itemsDecl());
  ASSERT_EQ(s.manager.Open(), TableResult::Ok);
  const std::pair<const char*, int> rows[] = {{"Ñandú", 1}, {"nube", 1}, {"Árbol", 2}, {"zeta", 1}, {"abeto", 2}};
  for (auto [n, g] : rows) ASSERT_EQ(insertItem(s.manager, n, g), TableResult::Ok);

  EXPECT_EQ(names(s.manager, 1), (std::vector<QString>{"abeto", "Árbol", "nube", "Ñandú", "zeta"}));
  EXPECT_EQ(names(s.manager, 1, true), (std::vector<QString>{"zeta", "Ñandú", "nube", "Árbol", "abeto"}));
  // Grupo ascending, Nombre descending.
  EXPECT_EQ(names(s.manager, 2), (std::vector<QString>{"zeta", "Ñandú", "nube", "Árbol", "abeto"}));

  // Range: Grupo fixed to 2.
  s.buffer.set(u"Grupo", 2);
  s.manager.SetOrder(2, false, false, 1);
  std::vector<QString> got;
  while (s.manager.Next() == Step::Row) got.push_back(s.buffer.s(u"Nombre"));
  EXPECT_EQ(got, (std::vector<QString>{"Árbol", "abeto"}));

  // Starting from the buffer's values, case ignored; Previous turns back.
  s.buffer.set(u"Nombre", "NUBE");
  s.manager.SetOrder(1, true);
  ASSERT_EQ(s.manager.Next(), Step::Row);
  EXPECT_EQ(s.buffer.s(u"Nombre"), "nube");
  ASSERT_EQ(s.manager.Next(), Step::Row);
  EXPECT_EQ(s.buffer.s(u"Nombre"), "Ñandú");
  ASSERT_EQ(s.manager.Previous(), Step::Row);
  EXPECT_EQ(s.buffer.s(u"Nombre"), "nube");

  // A key that ignores case finds ÁREA when the user types área.
  ASSERT_EQ(insertItem(s.manager, "ÁREA", 3), TableResult::Ok);
  s.buffer.clear();
  s.buffer.set(u"Nombre", "área");
  ASSERT_EQ(s.manager.TryFetch(1), TableResult::Ok);
  EXPECT_EQ(s.buffer.s(u"Nombre"), "ÁREA");
  s.buffer.set(u"Nombre", "nada");
  EXPECT_EQ(s.manager.TryFetch(1), TableResult::Failed);
}

TEST_F(StoreFiles, WalksUseTheIndexWithoutSorting) {
  Station s(itemsDecl());
  ASSERT_EQ(s.manager.Open(), TableResult::Ok);
  store::Connection* c = s.session.connection(s.manager.filePath());
  store::Stmt q = c->prepare(
      "EXPLAIN QUERY PLAN SELECT * FROM \"Items\" WHERE \"_res\"=0 AND \"Grupo\"=?1 AND \"Nombre\"<?2 "
      "ORDER BY \"Nombre\" DESC, \"_pos\" LIMIT 30");
  QString plan;
  while (q.step() == SQLITE_ROW) plan += q.colText(3) + u'\n';
  EXPECT_TRUE(plan.contains("Items_ITM03")) << qPrintable(plan);
  EXPECT_FALSE(plan.contains("TEMP B-TREE")) << qPrintable(plan);
}

TEST_P(StoreEngines, UniqueKeysIgnoreBlankValuesAndNameTheKeyOnDuplicates) {
  Station s(itemsDecl());
  ASSERT_EQ(s.manager.Open(), TableResult::Ok);
  ASSERT_EQ(insertItem(s.manager, "a", 1), TableResult::Ok);
  ASSERT_EQ(insertItem(s.manager, "b", 1), TableResult::Ok);  // blank Codigo twice: allowed
  ASSERT_EQ(insertItem(s.manager, "c", 1, "X1"), TableResult::Ok);
  messages.clear();
  EXPECT_EQ(insertItem(s.manager, "d", 1, "x1 "), TableResult::Failed);  // same under the collation
  ASSERT_FALSE(messages.texts.empty());
  EXPECT_EQ(messages.captions.back(), QStringLiteral("Error Clave Duplicada"));
  EXPECT_EQ(messages.texts.back(),
            QStringLiteral("Agregar este registro crea una clave duplicada para la clave: Código Externo"));
  // The refused insert left no row (its number is free again).
  s.manager.CancelAutoIncrement();
  EXPECT_EQ(names(s.manager, 1), (std::vector<QString>{"a", "b", "c"}));
}

TEST_P(StoreEngines, AutoNumberingReservesAndCancelGivesTheNumberBack) {
  Station a(itemsDecl()), b(itemsDecl());
  ASSERT_EQ(a.manager.Open(), TableResult::Ok);
  ASSERT_EQ(b.manager.Open(), TableResult::Ok);
  ASSERT_EQ(a.manager.PrimeRecord(), TableResult::Ok);
  EXPECT_EQ(a.buffer.i(u"Cod"), 1);
  ASSERT_EQ(a.manager.CancelAutoIncrement(), TableResult::Ok);
  EXPECT_TRUE(names(a.manager, 0).empty());  // no row left
  ASSERT_EQ(a.manager.PrimeRecord(), TableResult::Ok);
  EXPECT_EQ(a.buffer.i(u"Cod"), 1);  // the same number again
  // Another Thread reserving meanwhile gets the next number, never the same.
  ASSERT_EQ(b.manager.PrimeRecord(), TableResult::Ok);
  EXPECT_EQ(b.buffer.i(u"Cod"), 2);
  EXPECT_TRUE(names(b.manager, 0).empty());  // reservations are never read
  a.buffer.set(u"Nombre", "primero");
  ASSERT_EQ(a.manager.Insert(), TableResult::Ok);
  b.buffer.set(u"Nombre", "segundo");
  ASSERT_EQ(b.manager.Insert(), TableResult::Ok);
  EXPECT_EQ(names(a.manager, 0), (std::vector<QString>{"primero", "segundo"}));
  ASSERT_EQ(a.manager.PrimeRecord(), TableResult::Ok);
  EXPECT_EQ(a.buffer.i(u"Cod"), 3);
}

// A reserved row written as a record in a transaction (as a posting writes its
// line) stays when the form then forgets its reservation, once committed; rolled
// back, it is a reservation again, and forgetting it gives the number back.
TEST_P(StoreEngines, AReservationWrittenInATransactionIsKeptOnlyWhenCommitted) {
  Station a(itemsDecl());
  ASSERT_EQ(a.manager.Open(), TableResult::Ok);
  store::TableStore& t = *a.manager.table();
  for (const bool confirmar : {false, true}) {
    SCOPED_TRACE(confirmar ? "confirmada" : "deshecha");
    ASSERT_EQ(a.manager.PrimeRecord(), TableResult::Ok);
    EXPECT_EQ(a.buffer.i(u"Cod"), 1);
    a.buffer.set(u"Nombre", "linea");
    ASSERT_EQ(a.session.begin({a.manager.filePath()}), store::Err::Ok);
    ASSERT_EQ(t.update(a.buffer), store::Err::Ok);
    if (confirmar) ASSERT_EQ(a.session.commit(), store::Err::Ok);
    else a.session.rollback();
    ASSERT_EQ(a.manager.CancelAutoIncrement(), TableResult::Ok);
    EXPECT_EQ(names(a.manager, 0), confirmar ? std::vector<QString>{"linea"} : std::vector<QString>{});
  }
  ASSERT_EQ(a.manager.PrimeRecord(), TableResult::Ok);
  EXPECT_EQ(a.buffer.i(u"Cod"), 2);
  ASSERT_EQ(a.manager.CancelAutoIncrement(), TableResult::Ok);
}

// Inside a transaction a row takes its number as it is added, stored at once (no
// reservation to complete), and a number past the field's range is never given.
TEST_F(StoreFiles, ARowNumberedAsItIsAddedIsStoredAtOnceWithinTheFieldsRange) {
  TableDecl d = groupsDecl();
  d.keys[0].autoNumber = true;  // a SHORT number
  Station a(d);
  ASSERT_EQ(a.manager.Open(), TableResult::Ok);
  store::TableStore& t = *a.manager.table();
  ASSERT_EQ(a.session.begin({a.manager.filePath()}), store::Err::Ok);
  Record r(a.decl);
  r.set(u"Titulo", "uno");
  ASSERT_EQ(t.insertNumbered(0, r), store::Err::Ok);
  EXPECT_EQ(r.i(u"Grupo"), 1);
  Record leido(a.decl);
  ASSERT_EQ(t.read(r.position, leido), store::Err::Ok);  // a reservation would not be read
  EXPECT_EQ(leido.s(u"Titulo"), "uno");
  EXPECT_EQ(leido.version, r.version);
  Record alto(a.decl);
  alto.set(u"Grupo", 32767);
  alto.set(u"Titulo", "alto");
  ASSERT_EQ(t.insert(alto), store::Err::Ok);
  Record otro(a.decl);
  otro.set(u"Titulo", "otro");
  EXPECT_EQ(t.insertNumbered(0, otro), store::Err::NumberingFull);
  ASSERT_EQ(a.session.commit(), store::Err::Ok);
  std::vector<Record> filas;
  store::TableStore::Walk w;
  ASSERT_EQ(t.walk(w, filas), store::Err::Ok);
  QStringList titulos;
  for (const Record& f : filas) titulos << f.s(u"Titulo");
  EXPECT_EQ(titulos, (QStringList{"uno", "alto"}));
  a.manager.Close();
}

TEST_F(StoreFiles, ReservationsOfAKilledProcessGoAtTheNextStart) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setMessageHandler({});
    Station s(itemsDecl());
    if (s.manager.Open() == TableResult::Ok && insertItem(s.manager, "guardado", 1) == TableResult::Ok && s.manager.PrimeRecord() == TableResult::Ok)
      ::kill(getpid(), SIGKILL);
    _exit(1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  {
    std::unique_ptr<store::Connection> c;
    ASSERT_EQ(store::openConnection(folder.file("Items.tps"), true, false, c, nullptr), store::Err::Ok);
    store::Stmt q = c->prepare("SELECT count(*) FROM \"Items\" WHERE \"_res\"<>0");
    ASSERT_EQ(q.step(), SQLITE_ROW);
    ASSERT_EQ(q.colInt(0), 1);  // left behind by the killed run
  }
  Station s(itemsDecl());
  ASSERT_EQ(s.manager.Open(), TableResult::Ok);
  ASSERT_EQ(s.manager.PrimeRecord(), TableResult::Ok);
  EXPECT_EQ(s.buffer.i(u"Cod"), 2);  // number 2 was free again
  store::Stmt q = s.session.connection(s.manager.filePath())->prepare("SELECT count(*) FROM \"Items\"");
  ASSERT_EQ(q.step(), SQLITE_ROW);
  EXPECT_EQ(q.colInt(0), 2);  // the saved row and the new reservation
}

TEST_F(StoreFiles, ReadOnlyFallbackWhenTheFileCannotBeWritten) {
  { Station s(itemsDecl()); ASSERT_EQ(s.manager.Open(), TableResult::Ok); ASSERT_EQ(insertItem(s.manager, "a", 1), TableResult::Ok); }
  store::setWriteDeniedForTest([](const QString& p) { return p.endsWith("Items.tps"); });
  Station s(itemsDecl());
  messages.clear();
  ASSERT_EQ(s.manager.Open(), TableResult::Ok);
  EXPECT_TRUE(s.manager.readOnly());
  ASSERT_EQ(messages.texts.size(), 1);
  EXPECT_EQ(messages.captions[0], QStringLiteral("Acceso Denegado"));
  EXPECT_EQ(messages.texts[0], QStringLiteral("No pudo obtener acceso de escritura en Tabla Items"));
  EXPECT_EQ(names(s.manager, 1), std::vector<QString>{"a"});
  messages.answers = {Button::No};  // "¿ Intentar nuevamente?" of the numbering
  EXPECT_NE(insertItem(s.manager, "b", 1), TableResult::Ok);
  EXPECT_EQ(errors().lastMessageId(), 4);
  EXPECT_TRUE(fatal.empty());
}

TEST_P(StoreEngines, AWriteOverAChangeOfAnotherStationIsRefusedAndShowsTheirs) {
  Station a(itemsDecl()), b(itemsDecl());
  ASSERT_EQ(a.manager.Open(), TableResult::Ok);
  ASSERT_EQ(b.manager.Open(), TableResult::Ok);
  ASSERT_EQ(insertItem(a.manager, "original", 1), TableResult::Ok);
  b.buffer.set(u"Cod", 1);
  ASSERT_EQ(b.manager.TryFetch(0), TableResult::Ok);
  a.buffer.set(u"Nombre", "de A");
  ASSERT_EQ(a.manager.Update(), TableResult::Ok);
  b.buffer.set(u"Nombre", "de B");
  messages.clear();
  EXPECT_EQ(b.manager.Update(), TableResult::Failed);
  ASSERT_EQ(messages.texts.size(), 1);
  EXPECT_EQ(messages.captions[0], QStringLiteral("Registro no Actualizado"));
  EXPECT_EQ(b.buffer.s(u"Nombre"), "de A");  // refreshed
  EXPECT_EQ(b.manager.Update(), TableResult::Ok);          // now based on the current row
  // A's buffer is untouched by B.
  EXPECT_EQ(a.buffer.s(u"Nombre"), "de A");
  // A write that changes nothing still moves the version: an older read is refused.
  ASSERT_EQ(a.manager.TryFetch(0), TableResult::Ok);
  ASSERT_EQ(b.manager.Update(), TableResult::Ok);
  a.buffer.set(u"Nombre", "otra de A");
  EXPECT_NE(a.manager.TryUpdate(), TableResult::Ok);
}

// An update writes only what differs from the stored row: what changed must
// still reach the row and its keys, and a value stored with another type is
// rewritten even when it compares equal.
TEST_F(StoreFiles, AnUpdateWritesEveryChangeAndKeepsKeysRight) {
  Station s(itemsDecl());
  ASSERT_EQ(s.manager.Open(), TableResult::Ok);
  ASSERT_EQ(insertItem(s.manager, "beta", 1, "B1"), TableResult::Ok);
  ASSERT_EQ(insertItem(s.manager, "alfa", 1, "A1"), TableResult::Ok);
  Record& r = s.buffer;
  r.clear();
  r.set(u"Cod", 1);
  ASSERT_EQ(s.manager.TryFetch(0), TableResult::Ok);
  r.set(u"Nombre", "zeta");
  r.set(u"Precio", Decimal::fromScaled(1250, 2));
  r.setMemo(QStringLiteral("nota"));
  ASSERT_EQ(s.manager.Update(), TableResult::Ok);
  EXPECT_EQ(names(s.manager, 1), (std::vector<QString>{"alfa", "zeta"}));  // the name key follows
  r.clear();
  r.set(u"Codigo", "A1");  // a unique key moved onto another row's value is refused
  r.set(u"Cod", 1);
  ASSERT_EQ(s.manager.TryFetch(0), TableResult::Ok);
  r.set(u"Codigo", "A1");
  EXPECT_NE(s.manager.TryUpdate(), TableResult::Ok);
  r.clear();
  r.set(u"Cod", 1);
  ASSERT_EQ(s.manager.TryFetch(0), TableResult::Ok);
  EXPECT_EQ(r.s(u"Codigo"), "B1");
  EXPECT_EQ(r.d(u"Precio"), Decimal::fromScaled(1250, 2));
  EXPECT_EQ(r.memo(), "nota");

  // A price stored as text by another program: same value, rewritten as a number.
  store::Connection* c = s.session.connection(s.manager.filePath());
  ASSERT_EQ(c->exec(QStringLiteral("UPDATE \"Items\" SET \"Precio\"='1250' WHERE \"Cod\"=1")), SQLITE_OK);
  ASSERT_EQ(s.manager.TryFetch(0), TableResult::Ok);
  ASSERT_EQ(s.manager.Update(), TableResult::Ok);
  store::Stmt q = c->prepare(QStringLiteral("SELECT typeof(\"Precio\") FROM \"Items\" WHERE \"Cod\"=1"));
  ASSERT_EQ(q.step(), SQLITE_ROW);
  EXPECT_EQ(q.colText(0), "integer");
}

TEST_F(StoreFiles, AnOlderStructureIsUpgradedKeepingEveryRecord) {
  TableDecl old = itemsDecl();
  old.version = 1;
  old.fields[3] = {"Precio", FieldType::Decimal, 7, 1};
  {
    Station s(old);
    ASSERT_EQ(s.manager.Open(), TableResult::Ok);
    for (const char* n : {"uno", "dos"}) {
      EXPECT_EQ(s.manager.PrimeRecord(), TableResult::Ok);
      s.buffer.set(u"Nombre", n);
      s.buffer.set(u"Precio", *Decimal::parse(u"12.5"));
      s.buffer.setMemo("nota");
      ASSERT_EQ(s.manager.Insert(), TableResult::Ok);
    }
  }
  Station s(itemsDecl());
  messages.clear();
  ASSERT_EQ(s.manager.Open(), TableResult::Ok);
  EXPECT_TRUE(messages.texts.empty());  // silently
  s.manager.SetOrder(0);
  ASSERT_EQ(s.manager.Next(), Step::Row);
  EXPECT_EQ(s.buffer.i(u"Cod"), 1);
  EXPECT_EQ(s.buffer.s(u"Nombre"), "uno");
  EXPECT_EQ(s.buffer.d(u"Precio"), *Decimal::parse(u"12.50"));
  EXPECT_EQ(s.buffer.i(u"Grupo"), 0);
  EXPECT_EQ(s.buffer.memo(), "nota");
  ASSERT_EQ(s.manager.Next(), Step::Row);
  EXPECT_EQ(s.buffer.s(u"Nombre"), "dos");
  ASSERT_EQ(s.manager.PrimeRecord(), TableResult::Ok);
  EXPECT_EQ(s.buffer.i(u"Cod"), 3);
  EXPECT_EQ(insertItem(s.manager, "tres", 1, "Z"), TableResult::Ok);  // new unique key works
}

namespace {
// Every row of the table as stored, columns of the store's own included, in the
// file's order.
QStringList storedRows(const QString& path, const QString& table) {
  QStringList out;
  std::unique_ptr<store::Connection> c;
  if (store::openConnection(path, true, false, c, nullptr) != store::Err::Ok) return out;
  store::Stmt s = c->prepare(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(store::quoteId(table)));
  while (s.step() == SQLITE_ROW) {
    QStringList row;
    for (int i = 0; i < sqlite3_column_count(s.raw()); ++i) row << s.colText(i);
    out << row.join(u'|');
  }
  return out;
}
}  // namespace

// A file whose table gave a deleted last row's position to the next row is
// upgraded when opened: every row keeps its position, version and fields, every key
// reads in the same order, and a new row never takes a position given before.
TEST_F(StoreFiles, AFileThatGavePositionsAgainIsUpgradedKeepingEveryRow) {
  const QString path = folder.file("Items.tps");
  auto orders = [&](TableManager& m) {
    std::vector<std::vector<QString>> out;
    for (int key = 0; key < 4; ++key)
      for (bool reversed : {false, true}) out.push_back(names(m, key, reversed));
    return out;
  };
  QStringList before;
  std::vector<std::vector<QString>> orderBefore;
  long long last = 0;
  {
    Station s(itemsDecl());
    ASSERT_EQ(s.manager.Open(), TableResult::Ok);
    for (int i = 0; i < 120; ++i)
      ASSERT_EQ(insertItem(s.manager, qPrintable(QStringLiteral("item %1").arg((i * 37) % 120, 3, 10, QChar(u'0'))), i % 4,
                           i % 3 ? qPrintable(QStringLiteral("C%1").arg(i)) : ""),TableResult::Ok);
    for (int cod : {5, 60, 119}) {  // rows at other versions, a memo, and a gap
      s.buffer.clear();
      s.buffer.set(u"Cod", cod);
      ASSERT_EQ(s.manager.TryFetch(0), TableResult::Ok);
      s.buffer.setMemo(QStringLiteral("nota %1").arg(cod));
      ASSERT_EQ(s.manager.Update(), TableResult::Ok);
    }
    s.buffer.set(u"Cod", 61);
    ASSERT_EQ(s.manager.TryFetch(0), TableResult::Ok);
    ASSERT_EQ(s.manager.TryDelete(), TableResult::Ok);
    s.buffer.set(u"Cod", 120);
    ASSERT_EQ(s.manager.TryFetch(0), TableResult::Ok);
    last = s.buffer.position;
    orderBefore = orders(s.manager);
  }
  ASSERT_TRUE(toPreviousRowScheme(path, QStringLiteral("Items")));
  before = storedRows(path, QStringLiteral("Items"));
  ASSERT_EQ(before.size(), 119);

  Station s(itemsDecl());
  messages.clear();
  ASSERT_EQ(s.manager.Open(), TableResult::Ok);
  EXPECT_TRUE(messages.texts.empty());  // silently
  EXPECT_TRUE(tableDefinition(path, QStringLiteral("Items")).contains(QLatin1String("AUTOINCREMENT")));
  EXPECT_EQ(storedRows(path, QStringLiteral("Items")), before);
  EXPECT_EQ(orders(s.manager), orderBefore);
  store::Connection* c = s.session.connection(s.manager.filePath());
  EXPECT_TRUE(store::indexesComplete(*c, s.decl));

  // The last row goes and another comes: past it, never in its place.
  s.buffer.clear();
  s.buffer.set(u"Cod", 120);
  ASSERT_EQ(s.manager.TryFetch(0), TableResult::Ok);
  ASSERT_EQ(s.manager.TryDelete(), TableResult::Ok);
  ASSERT_EQ(insertItem(s.manager, "nuevo", 1), TableResult::Ok);
  EXPECT_GT(s.buffer.position, last);
}

// A conversion to a newer structure keeps the positions given, a deleted last
// row's included.
TEST_F(StoreFiles, AConversionKeepsThePositionsGiven) {
  TableDecl old = itemsDecl();
  old.version = 1;
  old.fields[3] = {"Precio", FieldType::Decimal, 7, 1};
  long long last = 0;
  {
    Station s(old);
    ASSERT_EQ(s.manager.Open(), TableResult::Ok);
    ASSERT_EQ(insertItem(s.manager, "uno", 1), TableResult::Ok);
    ASSERT_EQ(insertItem(s.manager, "dos", 1), TableResult::Ok);
    last = s.buffer.position;
    ASSERT_EQ(s.manager.TryDelete(), TableResult::Ok);
  }
  Station s(itemsDecl());
  ASSERT_EQ(s.manager.Open(), TableResult::Ok);
  ASSERT_EQ(insertItem(s.manager, "tres", 1), TableResult::Ok);
  EXPECT_GT(s.buffer.position, last);
}

// Message 26 fails the open only: the program, and what its other windows hold, go on.
TEST_F(StoreFiles, ACorruptFileIsRecordedAsBadFileAndOnlyItsOpenFails) {
  QFile f(folder.file("Items.tps"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray(4096, 'x'));
  f.close();
  Station s(itemsDecl());
  EXPECT_NE(s.manager.Open(), TableResult::Ok);
  ASSERT_EQ(fatal, std::vector<int>{26});
  EXPECT_EQ(errors().lastMessageId(), 26);
  EXPECT_EQ(profile::readString(fileupg::ds_AppName(), "badfile"), folder.file("Items.tps"));
  EXPECT_TRUE(errors().lastText().startsWith("Archivo (Items) no pudo ser abierto.  Error: "))
      << errors().lastText().toStdString();
  EXPECT_FALSE(errors().lastText().contains("end this application"));
  EXPECT_FALSE(s.manager.isOpen());
}

// The structure row comes from the file: a scale or width no field can have marks
// the file damaged instead of dividing by zero or reading other numbers.
TEST_F(StoreFiles, ADamagedStructureRowIsRecordedAsBadFile) {
  TableDecl old = itemsDecl();
  old.version = 1;
  old.fields[3] = {"Precio", FieldType::Decimal, 7, 1};
  {
    Station s(old);
    ASSERT_EQ(s.manager.Open(), TableResult::Ok);
    ASSERT_EQ(insertItem(s.manager, "uno", 1), TableResult::Ok);
  }
  for (const char* damaged : {"DECIMAL(7,146)", "DECIMAL(7,40)", "DECIMAL(99,2)", "WHATEVER(7,1)", "DECIMAL(7"}) {
    {
      std::unique_ptr<store::Connection> c;
      ASSERT_EQ(store::openConnection(folder.file("Items.tps"), false, false, c, nullptr), store::Err::Ok);
      store::Stmt st = c->prepare("UPDATE \"_estructura\" SET valor = ?1 WHERE clave = 'estructura'");
      st.bind(1, store::structureSignature(old).replace("DECIMAL(7,1)", damaged));
      ASSERT_EQ(st.step(), SQLITE_DONE);
    }
    fatal.clear();
    profile::writeString(fileupg::ds_AppName(), "BadFile", "");
    Station s(itemsDecl());
    EXPECT_NE(s.manager.Open(), TableResult::Ok) << damaged;
    EXPECT_EQ(fatal, std::vector<int>{26}) << damaged;
    EXPECT_EQ(profile::readString(fileupg::ds_AppName(), "BadFile"), folder.file("Items.tps")) << damaged;
  }
}

TEST_F(StoreFiles, MissingKeysAreRebuiltAfterMessage30) {
  { Station s(itemsDecl()); ASSERT_EQ(s.manager.Open(), TableResult::Ok); ASSERT_EQ(insertItem(s.manager, "a", 1), TableResult::Ok); }
  {
    std::unique_ptr<store::Connection> c;
    ASSERT_EQ(store::openConnection(folder.file("Items.tps"), false, false, c, nullptr), store::Err::Ok);
    ASSERT_EQ(c->exec("DROP INDEX \"Items_ITM02\""), SQLITE_OK);
  }
  Station s(itemsDecl());
  ASSERT_EQ(s.manager.Open(), TableResult::Ok);
  EXPECT_EQ(errors().lastMessageId(), 30);
  EXPECT_TRUE(store::indexesComplete(*s.session.connection(s.manager.filePath()), itemsDecl()));
}

// A file opened before in this process and changed since by another program is
// checked again: the keys it lost are found missing on the next open.
TEST_F(StoreFiles, AFileChangedSinceItsLastOpenIsCheckedAgain) {
  Station s(itemsDecl());
  ASSERT_EQ(s.manager.Open(), TableResult::Ok);
  ASSERT_EQ(insertItem(s.manager, "a", 1), TableResult::Ok);
  s.manager.Close();
  ASSERT_EQ(s.manager.Open(), TableResult::Ok);  // unchanged: opens as it did
  s.manager.Close();
  {
    std::unique_ptr<store::Connection> c;
    ASSERT_EQ(store::openConnection(folder.file("Items.tps"), false, false, c, nullptr), store::Err::Ok);
    ASSERT_EQ(c->exec("DROP INDEX \"Items_ITM02\""), SQLITE_OK);
  }
  ASSERT_EQ(s.manager.Open(), TableResult::Ok);
  EXPECT_EQ(errors().lastMessageId(), 30);
  EXPECT_TRUE(store::indexesComplete(*s.session.connection(s.manager.filePath()), itemsDecl()));
}

// A file closed and opened again while nobody changed it is opened on the
// connection it had (no new connection, no schema read); one written by another
// program meanwhile, or put in its place, is opened afresh and read as it is now.
// Closed, it holds no lock and maintenance has it to itself.
TEST_F(StoreFiles, AFileOpenedAgainUnchangedKeepsItsConnectionAndAChangedOneIsReadAfresh) {
  Station s(itemsDecl());
  ASSERT_EQ(s.manager.Open(), TableResult::Ok);
  ASSERT_EQ(insertItem(s.manager, "a", 1), TableResult::Ok);
  s.manager.Close();
  const QString path = folder.file("Items.tps");
  // Written a while ago, as the files a window opens mostly are.
  auto envejecer = [&] {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
  };
  auto conexion = [&] { return s.session.connection(s.manager.filePath())->serial; };
  auto cuantos = [&] {
    long long n = 0;
    s.manager.SetOrder(0);
    while (s.manager.Next() == Step::Row) ++n;
    return n;
  };
  envejecer();
  ASSERT_EQ(s.manager.Open(), TableResult::Ok);
  const long long primera = conexion();
  s.manager.Close();
  EXPECT_EQ(store::connectionsOpen(path), 0);
  ASSERT_EQ(s.manager.Open(), TableResult::Ok);
  EXPECT_EQ(conexion(), primera);
  EXPECT_EQ(cuantos(), 1);
  s.manager.Close();

  // Another station holds the file whole: the open fails as on a new connection.
  {
    std::unique_ptr<store::Connection> c;
    ASSERT_EQ(store::openConnection(path, false, false, c, nullptr), store::Err::Ok);
    ASSERT_EQ(c->exec("BEGIN EXCLUSIVE"), SQLITE_OK);
    store::setLockTimeoutForTest(100);
    EXPECT_EQ(s.manager.Open(), TableResult::Failed);
    store::setLockTimeoutForTest(0);
    EXPECT_EQ(s.manager.lastError(), store::Err::FileLocked);
    ASSERT_EQ(c->exec("ROLLBACK"), SQLITE_OK);
  }
  ASSERT_EQ(s.manager.Open(), TableResult::Ok);
  s.manager.Close();

  // Another station in the middle of a write, nothing committed yet: the open goes
  // on and reads what is committed.
  {
    std::unique_ptr<store::Connection> c;
    ASSERT_EQ(store::openConnection(path, false, false, c, nullptr), store::Err::Ok);
    ASSERT_EQ(c->exec("BEGIN IMMEDIATE"), SQLITE_OK);
    ASSERT_EQ(c->exec("INSERT INTO Items(Cod, Nombre, Codigo) VALUES(8, 'c', '')"), SQLITE_OK);
    ASSERT_EQ(s.manager.Open(), TableResult::Ok);
    EXPECT_EQ(cuantos(), 1);
    s.manager.Close();
    ASSERT_EQ(c->exec("ROLLBACK"), SQLITE_OK);
  }

  // Another program takes the file whole and writes a row while it is closed here.
  {
    std::unique_ptr<store::Connection> c;
    ASSERT_EQ(store::openConnection(path, false, false, c, nullptr), store::Err::Ok);
    ASSERT_EQ(c->exec("BEGIN EXCLUSIVE"), SQLITE_OK);
    ASSERT_EQ(c->exec("INSERT INTO Items(Cod, Nombre, Codigo) VALUES(7, 'b', '')"), SQLITE_OK);
    ASSERT_EQ(c->exec("COMMIT"), SQLITE_OK);
  }
  ASSERT_EQ(s.manager.Open(), TableResult::Ok);
  EXPECT_NE(conexion(), primera);
  EXPECT_EQ(cuantos(), 2);
  s.manager.Close();

  // Another file put in its place (a restored copy holding the first row alone).
  {
    std::unique_ptr<store::Connection> c;
    ASSERT_EQ(store::openConnection(path, false, false, c, nullptr), store::Err::Ok);
    ASSERT_EQ(c->exec(QStringLiteral("VACUUM INTO '%1'").arg(folder.file("copia.tps"))), SQLITE_OK);
    ASSERT_EQ(c->exec("DELETE FROM Items WHERE Cod=7"), SQLITE_OK);
    ASSERT_EQ(c->exec(QStringLiteral("VACUUM INTO '%1'").arg(folder.file("uno.tps"))), SQLITE_OK);
  }
  ASSERT_TRUE(QFile::remove(path));
  ASSERT_TRUE(QFile::rename(folder.file("copia.tps"), path));
  envejecer();
  ASSERT_EQ(s.manager.Open(), TableResult::Ok);
  s.manager.Close();
  ASSERT_TRUE(QFile::remove(path));
  ASSERT_TRUE(QFile::rename(folder.file("uno.tps"), path));
  envejecer();
  ASSERT_EQ(s.manager.Open(), TableResult::Ok);
  EXPECT_EQ(cuantos(), 1);
  s.manager.Close();

  QString error;
  EXPECT_EQ(store::maintenance::pack(path, &error), store::Err::Ok) << error.toStdString();
}

TEST_F(StoreFiles, ACrossFileTransactionKilledHalfWayLeavesBothFilesAsBefore) {
  TableDecl other = itemsDecl("Otros");
  {
    Station a(itemsDecl()), b(other);
    ASSERT_EQ(a.manager.Open(), TableResult::Ok);
    ASSERT_EQ(b.manager.Open(), TableResult::Ok);
    ASSERT_EQ(insertItem(a.manager, "a", 1), TableResult::Ok);
    ASSERT_EQ(insertItem(b.manager, "b", 1), TableResult::Ok);
  }
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setMessageHandler({});
    store::StoreSession session;
    TableDecl d = itemsDecl();
    Record ra(d), rb(other);
    TableManager ma(d, session), mb(other, session);
    ma.Setup(&ra, nullptr);
    mb.Setup(&rb, nullptr);
    if (ma.Open() != TableResult::Ok || mb.Open() != TableResult::Ok) _exit(1);
    Transaction tx(session);
    if (tx.begin({ma.filePath(), mb.filePath()}) != store::Err::Ok) _exit(2);
    if (insertItem(ma, "a2", 1) != TableResult::Ok) _exit(3);
    ra.set(u"Cod", 1);
    if (ma.TryFetch(0) != TableResult::Ok) _exit(6);
    ra.set(u"Nombre", "cambiado");
    if (ma.Update() != TableResult::Ok) _exit(4);
    if (insertItem(mb, "b2", 1) != TableResult::Ok) _exit(5);
    ::kill(getpid(), SIGKILL);  // before the commit
    _exit(6);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << WEXITSTATUS(status);
  Station a(itemsDecl()), b(other);
  ASSERT_EQ(a.manager.Open(), TableResult::Ok);
  ASSERT_EQ(b.manager.Open(), TableResult::Ok);
  EXPECT_EQ(names(a.manager, 0), std::vector<QString>{"a"});
  EXPECT_EQ(names(b.manager, 0), std::vector<QString>{"b"});
  EXPECT_TRUE(QDir(folder.path()).entryList({"*-mj*"}).isEmpty());
}

TEST_P(StoreEngines, ACommittedCrossFileTransactionWritesBothFiles) {
  Station a(itemsDecl()), b(itemsDecl("Otros"));
  ASSERT_EQ(a.manager.Open(), TableResult::Ok);
  ASSERT_EQ(b.manager.Open(), TableResult::Ok);
  Transaction tx(a.session);
  // b's file is not open in a's session: refused, nothing started.
  EXPECT_NE(tx.begin({a.manager.filePath(), b.manager.filePath()}), store::Err::Ok);
  store::StoreSession& s = a.session;
  TableDecl od = itemsDecl("Otros");
  Record rb(od);
  TableManager mb(od, s);
  mb.Setup(&rb, nullptr);
  ASSERT_EQ(mb.Open(), TableResult::Ok);
  ASSERT_EQ(tx.begin({a.manager.filePath(), mb.filePath()}), store::Err::Ok);
  ASSERT_EQ(insertItem(a.manager, "a", 1), TableResult::Ok);
  ASSERT_EQ(insertItem(mb, "b", 1), TableResult::Ok);
  ASSERT_EQ(tx.commit(), store::Err::Ok);
  EXPECT_EQ(names(b.manager, 0), std::vector<QString>{"b"});
  EXPECT_EQ(names(a.manager, 0), std::vector<QString>{"a"});
}

// Files stay attached to the connection that led a transaction over them while
// the session has them open; a closed file is let go at once, and a connection
// that meets more files than SQLite can attach drops the ones it does not need.
TEST_F(StoreFiles, TransactionsKeepTheirFilesAttachedOnlyWhileOpen) {
  Station a(itemsDecl());
  ASSERT_EQ(a.manager.Open(), TableResult::Ok);
  store::StoreSession& s = a.session;
  store::Connection* main = s.connection(a.manager.filePath());
  auto attached = [&] {
    QStringList out;
    store::Stmt q = main->prepare(QStringLiteral("SELECT file FROM pragma_database_list WHERE name<>'main'"));
    while (q.step() == SQLITE_ROW) out << QFileInfo(q.colText(0)).baseName();
    return out;
  };
  std::vector<std::unique_ptr<TableDecl>> decls;
  std::vector<std::unique_ptr<Record>> records;
  std::vector<std::unique_ptr<TableManager>> others;
  for (int i = 0; i < 12; ++i) {
    decls.push_back(std::make_unique<TableDecl>(itemsDecl(QStringLiteral("Otro%1").arg(i))));
    records.push_back(std::make_unique<Record>(*decls.back()));
    others.push_back(std::make_unique<TableManager>(*decls.back(), s));
    others.back()->Setup(records.back().get(), nullptr);
    ASSERT_EQ(others.back()->Open(), TableResult::Ok);
    for (int round = 0; round < 2; ++round) {
      Transaction tx(s);
      ASSERT_EQ(tx.begin({a.manager.filePath(), others.back()->filePath()}), store::Err::Ok) << i;
      ASSERT_EQ(insertItem(*others.back(), "x", 1), TableResult::Ok);
      ASSERT_EQ(tx.commit(), store::Err::Ok);
    }
    EXPECT_TRUE(attached().contains(QStringLiteral("Otro%1").arg(i)));
    EXPECT_LE(attached().size(), 8);
  }
  for (auto& m : others) EXPECT_EQ(names(*m, 0), (std::vector<QString>{"x", "x"}));
  others.back()->Close();
  EXPECT_FALSE(attached().contains(QStringLiteral("Otro11")));
}

TEST_P(StoreEngines, ASecondViewWritesTheViewedFile) {
  TableDecl base = itemsDecl();
  TableDecl view = itemsDecl();
  view.label = "Copia_Items";
  view.prefix = "C_ITM";
  view.fileName.clear();
  view.viewOf = "Items";
  store::StoreSession session;
  Record rb(base), rv(view);
  TableManager mb(base, session), mv(view, session);
  mb.Setup(&rb, nullptr);
  mv.Setup(&rv, nullptr, &mb);
  ASSERT_EQ(mb.Open(), TableResult::Ok);
  ASSERT_EQ(mv.Open(), TableResult::Ok);
  EXPECT_EQ(mv.filePath(), mb.filePath());
  ASSERT_EQ(insertItem(mv, "por la copia", 4), TableResult::Ok);
  rb.set(u"Cod", 1);
  ASSERT_EQ(mb.TryFetch(0), TableResult::Ok);
  EXPECT_EQ(rb.s(u"Nombre"), "por la copia");
  rv.set(u"Nombre", "por la copia");
  ASSERT_EQ(mv.TryFetch(1), TableResult::Ok);  // the view's own keys
  EXPECT_EQ(rv.i(u"Grupo"), 4);
}
