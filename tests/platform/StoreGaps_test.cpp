#include <sqlite3.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <numeric>
#include <set>

#include "StoreFixture.h"
#include "platform/store/Collation.h"
#include "platform/tables/Transaction.h"

using namespace talomir;
using namespace talomir::testing;

using StoreGaps = StoreTest;

TEST_F(StoreGaps, ATransactionThatCannotStartInTwoSecondsShowsMessage24) {
  Station s(itemsDecl());
  ASSERT_EQ(s.manager.Open(), TableResult::Ok);
  ASSERT_EQ(insertItem(s.manager, "a", 1), TableResult::Ok);
  // Another station holds the file's write lock.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open_v2(s.manager.filePath().toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr),
            SQLITE_OK);
  store::registerCollation(other);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; UPDATE Items SET Grupo=2", nullptr, nullptr, nullptr), SQLITE_OK);

  messages.clear();
  Transaction tx(s.session);
  QElapsedTimer waited;
  waited.start();
  EXPECT_EQ(tx.begin({s.manager.filePath()}, &errors(), s.manager.fileName()), store::Err::FileLocked);
  EXPECT_GE(waited.elapsed(), 1500);  // it waited for the lock...
  EXPECT_LT(waited.elapsed(), 4500);  // ...two seconds, not the store's longer lock wait
  EXPECT_FALSE(tx.active());
  ASSERT_EQ(messages.texts.size(), 1);
  EXPECT_EQ(messages.captions[0], QStringLiteral("Transacción Cancelada"));
  EXPECT_EQ(messages.texts[0],
            QStringLiteral("Error: (El archivo aún esta retenido) al intentar enmarcar una transacción sobre tabla Items."));
  EXPECT_FALSE(s.session.inTransaction());

  // Once the other station lets go, the same session frames and commits a transaction.
  ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  ASSERT_EQ(tx.begin({s.manager.filePath()}, &errors(), s.manager.fileName()), store::Err::Ok);
  ASSERT_EQ(insertItem(s.manager, "b", 1), TableResult::Ok);
  ASSERT_EQ(tx.commit(), store::Err::Ok);
  s.manager.SetOrder(1);
  int rows = 0;
  while (s.manager.Next() == Step::Row) {
    EXPECT_EQ(s.buffer.i(u"Grupo"), 1);  // the other station's change was rolled back
    ++rows;
  }
  EXPECT_EQ(rows, 2);
}

TEST_F(StoreGaps, AutoNumberingThatKeepsFailingAsks35AndNoAbandonsTheInsert) {
  // Every new record is primed with a code another record already holds in a unique
  // key, so every number reserved for it is refused as a duplicate.
  struct Primed : TableManager {
    using TableManager::TableManager;
    void PrimeFields() override { buffer().set(u"Codigo", "X1"); }
  };
  TableDecl d = itemsDecl();
  store::StoreSession session;
  Record buffer(d);
  Primed m(d, session);
  m.Setup(&buffer, &errors());
  ASSERT_EQ(m.Open(), TableResult::Ok);
  ASSERT_EQ(insertItem(m, "primero", 1, "X1"), TableResult::Ok);

  messages.clear();
  messages.answers = {Button::Yes, Button::No};  // try three more times, then give up
  EXPECT_EQ(m.PrimeRecord(), TableResult::Failed);
  EXPECT_EQ(messages.captions.count("Error AutoNumeración"), 2);
  ASSERT_FALSE(messages.texts.empty());
  EXPECT_TRUE(messages.texts[0].startsWith("Los intentos para numerar automaticamente han fallado. Error: "));
  EXPECT_TRUE(messages.texts[0].contains(QStringLiteral("(Código Externo)"))) << messages.texts[0].toStdString();
  EXPECT_TRUE(messages.texts[0].endsWith("¿ Intentar nuevamente?"));
  EXPECT_EQ(m.reservedPosition(), 0);

  // Nothing was left behind: the one saved row only.
  store::Stmt q = session.connection(m.filePath())->prepare("SELECT count(*) FROM \"Items\"");
  ASSERT_EQ(q.step(), SQLITE_ROW);
  EXPECT_EQ(q.colInt(0), 1);
}

TEST_F(StoreGaps, AFileLeftLockedByAStoppedProcessOpensAfterRecovery) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setMessageHandler({});
    Station s(itemsDecl());
    if (s.manager.Open() != TableResult::Ok || insertItem(s.manager, "guardado", 1) != TableResult::Ok) _exit(1);
    Transaction tx(s.session);
    if (tx.begin({s.manager.filePath()}) != store::Err::Ok) _exit(2);
    if (insertItem(s.manager, "a medias", 1) != TableResult::Ok) _exit(3);
    s.buffer.set(u"Cod", 1);
    if (s.manager.TryFetch(0) != TableResult::Ok) _exit(4);
    s.buffer.set(u"Nombre", "cambiado");
    if (s.manager.Update() != TableResult::Ok) _exit(5);
    ::kill(getpid(), SIGKILL);  // stops holding the lock, its journal still on disk
    _exit(6);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << WEXITSTATUS(status);
  ASSERT_TRUE(QFile::exists(folder.file("Items.tps-journal")));

  Station s(itemsDecl());
  messages.clear();
  ASSERT_EQ(s.manager.Open(), TableResult::Ok);
  EXPECT_FALSE(s.manager.readOnly());
  EXPECT_TRUE(messages.texts.empty());  // no "Acceso Denegado", nothing fatal
  EXPECT_TRUE(fatal.empty());
  s.manager.SetOrder(0);
  std::vector<QString> rows;
  while (s.manager.Next() == Step::Row) rows.push_back(s.buffer.s(u"Nombre"));
  EXPECT_EQ(rows, std::vector<QString>{"guardado"});  // the unfinished transaction is gone
  EXPECT_EQ(insertItem(s.manager, "nuevo", 1), TableResult::Ok);
  EXPECT_EQ(s.buffer.i(u"Cod"), 2);
}

// Key walks read ahead in growing batches; crossing batch ends, turning round in
// the middle and writing during a walk keep the walk's place.
TEST_F(StoreGaps, WalksKeepTheirPlaceAcrossBatchesTurnsAndWrites) {
  Station s(itemsDecl());
  ASSERT_EQ(s.manager.Open(), TableResult::Ok);
  Transaction tx(s.session);
  ASSERT_EQ(tx.begin({s.manager.filePath()}), store::Err::Ok);
  for (int i = 0; i < 300; ++i) {
    QString name = QStringLiteral("n%1").arg(i / 3, 3, 10, QLatin1Char('0'));  // threes of equal names
    ASSERT_EQ(insertItem(s.manager, name.toUtf8().constData(), 1 + i % 2), TableResult::Ok);
  }
  ASSERT_EQ(tx.commit(), store::Err::Ok);
  // By name (ascending): file order among equals.
  s.manager.SetOrder(1);
  std::vector<long long> codes;
  while (s.manager.Next() == Step::Row) codes.push_back(s.buffer.i(u"Cod"));
  std::vector<long long> byName(300);
  std::iota(byName.begin(), byName.end(), 1);
  EXPECT_EQ(codes, byName);

  // Past the first batch, turn back, then forward again.
  s.manager.SetOrder(1);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(s.manager.Next(), Step::Row);
  EXPECT_EQ(s.buffer.i(u"Cod"), 100);
  ASSERT_EQ(s.manager.Previous(), Step::Row);
  EXPECT_EQ(s.buffer.i(u"Cod"), 99);
  ASSERT_EQ(s.manager.Previous(), Step::Row);
  EXPECT_EQ(s.buffer.i(u"Cod"), 98);
  ASSERT_EQ(s.manager.Next(), Step::Row);
  EXPECT_EQ(s.buffer.i(u"Cod"), 99);

  // A write in the middle of a ranged walk (group 2, name descending): the walk
  // goes on after the written row.
  s.buffer.set(u"Grupo", 2);
  s.manager.SetOrder(2, false, false, 1);
  std::vector<long long> group2;
  while (s.manager.Next() == Step::Row) {
    group2.push_back(s.buffer.i(u"Cod"));
    if (group2.size() == 70) {
      s.buffer.setMemo("visto");
      ASSERT_EQ(s.manager.Update(), TableResult::Ok);
    }
  }
  ASSERT_EQ(group2.size(), 150u);
  EXPECT_EQ(std::set<long long>(group2.begin(), group2.end()).size(), 150u);
  for (size_t i = 1; i < group2.size(); ++i) {
    long long a = group2[i - 1], b = group2[i];
    EXPECT_TRUE((a - 1) / 3 > (b - 1) / 3 || ((a - 1) / 3 == (b - 1) / 3 && a < b)) << a << " " << b;
  }
  EXPECT_EQ(s.manager.Next(), Step::End);  // still at the end
}

// A ranged walk starts with a batch the size of the last whole range walked on its
// key: ranges of every size around the batch ends, one after another, each give
// all their rows once, a walk stopped early gives its first rows, and a turn back
// at the range's end finds the row before.
TEST_F(StoreGaps, RangedWalksOfAnySizeFollowOneAnother) {
  Station s(itemsDecl());
  ASSERT_EQ(s.manager.Open(), TableResult::Ok);
  const int sizes[] = {300, 1, 65, 64, 63, 130, 257};  // the groups 1..7
  Transaction tx(s.session);
  ASSERT_EQ(tx.begin({s.manager.filePath()}), store::Err::Ok);
  for (int g = 0; g < int(std::size(sizes)); ++g)
    for (int i = 0; i < sizes[g]; ++i)
      ASSERT_EQ(insertItem(s.manager, qPrintable(QStringLiteral("n%1").arg(i, 3, 10, QLatin1Char('0'))), g + 1), TableResult::Ok);
  ASSERT_EQ(tx.commit(), store::Err::Ok);
  auto walk = [&](int group, int stopAfter) {
    s.buffer.clear();
    s.buffer.set(u"Grupo", group);
    s.manager.SetOrder(2, false, false, 1);  // group, then name descending
    QStringList names;
    while (int(names.size()) != stopAfter && s.manager.Next() == Step::Row) {
      EXPECT_EQ(s.buffer.i(u"Grupo"), group);
      names << s.buffer.s(u"Nombre");
    }
    return names;
  };
  auto expected = [&](int group, int n) {
    QStringList names;
    for (int i = sizes[group - 1] - 1; i >= 0 && int(names.size()) != n; --i)
      names << QStringLiteral("n%1").arg(i, 3, 10, QLatin1Char('0'));
    return names;
  };
  for (int round = 0; round < 2; ++round)
    for (int g : {1, 2, 3, 1, 4, 5, 6, 6, 7, 2, 3}) {
      SCOPED_TRACE(QStringLiteral("%1/%2").arg(round).arg(g).toStdString());
      EXPECT_EQ(walk(g, -1), expected(g, -1));
      EXPECT_EQ(s.manager.Next(), Step::End);  // still at the end
      if (sizes[g - 1] > 1) {
        ASSERT_EQ(s.manager.Previous(), Step::Row);
        EXPECT_EQ(s.buffer.s(u"Nombre"), expected(g, -1).at(sizes[g - 1] - 2));
      }
      EXPECT_EQ(walk(g, 1), expected(g, 1));
      EXPECT_EQ(walk(g, 70), expected(g, 70));
    }
}
