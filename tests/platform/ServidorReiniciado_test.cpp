// A station on a server that stops and starts again under it. The server is a
// throw-away cluster of this test's own: the one the other tests share never stops.
#include <libpq-fe.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "StoreFixture.h"
#include "platform/store/Location.h"
#include "platform/tables/Transaction.h"

using namespace talomir;
using namespace talomir::testing;

namespace {

class ServidorPropio {
 public:
  ServidorPropio() {
    state_ = QDir(folder_.path()).filePath(QStringLiteral("cluster"));
    QProcess p;
    p.start(script(), {QStringLiteral("start"), state_});
    p.waitForFinished(120000);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
      reason_ = p.exitCode() == 77 ? QStringLiteral("sin los programas del servidor PostgreSQL")
                                   : QString::fromUtf8(p.readAllStandardError());
      return;
    }
    conninfo_ = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    cluster_ = leer(QStringLiteral("cluster"));
    user_ = leer(QStringLiteral("user"));
    const QStringList bins = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& v : bins) {
      const QString ctl = QStringLiteral("/usr/lib/postgresql/%1/bin/pg_ctl").arg(v);
      if (QFile::exists(ctl)) pgCtl_ = ctl;
    }
    // The options it was started with, to start it again the same way.
    const QStringList opts = leerDe(QDir(cluster_).filePath(QStringLiteral("data/postmaster.opts"))).split(u'"');
    for (int i = 1; i < opts.size(); i += 2) startOptions_ << opts[i];
    if (startOptions_.size() >= 2 && startOptions_[0] == QLatin1String("-D")) startOptions_.remove(0, 2);  // pg_ctl's own
  }
  ~ServidorPropio() {
    if (!conninfo_.isEmpty()) QProcess::execute(script(), {QStringLiteral("stop"), state_});
  }
  bool ready() const { return !conninfo_.isEmpty() && !pgCtl_.isEmpty(); }
  const QString& reason() const { return reason_; }
  const QString& conninfo() const { return conninfo_; }

  // Stopped at once, as a power cut or a killed server does: no goodbye to anyone.
  bool stop() { return ctl({QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("stop")}); }
  bool start() {
    return ctl({QStringLiteral("-l"), QDir(cluster_).filePath(QStringLiteral("server.log")), QStringLiteral("-o"),
                QStringLiteral("'%1'").arg(startOptions_.join(QStringLiteral("' '"))), QStringLiteral("start")});
  }

  QStringList names() const {
    QStringList out;
    PGconn* c = PQconnectdb(conninfo_.toUtf8().constData());
    PGresult* r = PQexec(c, "SELECT \"Nombre\" FROM items WHERE \"_res\" = 0 ORDER BY \"_pos\"");
    for (int i = 0; i < PQntuples(r); ++i) out << QString::fromUtf8(PQgetvalue(r, i, 0));
    PQclear(r);
    PQfinish(c);
    return out;
  }

 private:
  static QString script() { return QStringLiteral(TALOMIR_SOURCE_DIR "/scripts/pg-cluster.sh"); }
  static QString leerDe(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
  }
  QString leer(const QString& name) const { return leerDe(QDir(state_).filePath(name)); }
  bool ctl(QStringList args) {
    args = QStringList{QStringLiteral("-D"), QDir(cluster_).filePath(QStringLiteral("data")), QStringLiteral("-w")} + args;
    QProcess p;
    p.setWorkingDirectory(cluster_);
    if (user_.isEmpty()) {
      p.start(pgCtl_, args);
    } else {
      p.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), user_, QStringLiteral("--"), pgCtl_} + args);
    }
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  }
  QTemporaryDir folder_;
  QString state_, conninfo_, cluster_, user_, pgCtl_, reason_;
  QStringList startOptions_;
};

class ServidorReiniciado : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    if (!server_.ready()) GTEST_SKIP() << qPrintable(server_.reason());
    store::useServer(server_.conninfo());
  }
  void TearDown() override {
    store::useServer({});
    StoreTest::TearDown();
  }
  // A question to try again is answered no: the test sees the first answer.
  void clear() {
    messages.clear();
    messages.answers = {Button::No, Button::No, Button::No};
  }
  ServidorPropio server_;
};

}  // namespace

// Between operations the server restarts (or is down for a while): the station
// goes on with its next operation on a new connection. A write while it is down
// fails, is told, and is not stored; nothing waits for the server to come back.
TEST_F(ServidorReiniciado, OutsideATransactionTheNextOperationConnectsAgain) {
  Station s(itemsDecl());
  ASSERT_EQ(s.manager.Open(), TableResult::Ok);
  ASSERT_EQ(insertItem(s.manager, "antes", 1), TableResult::Ok);

  ASSERT_TRUE(server_.stop() && server_.start());
  clear();
  EXPECT_EQ(insertItem(s.manager, "reiniciado", 1), TableResult::Ok);
  EXPECT_EQ(messages.texts, QStringList());

  ASSERT_TRUE(server_.stop());
  clear();
  EXPECT_NE(insertItem(s.manager, "caido", 1), TableResult::Ok);
  EXPECT_FALSE(messages.texts.isEmpty());
  ASSERT_TRUE(server_.start());
  clear();
  EXPECT_EQ(insertItem(s.manager, "de vuelta", 1), TableResult::Ok);
  EXPECT_EQ(messages.texts, QStringList());
  s.manager.Close();

  EXPECT_EQ(server_.names(), (QStringList{"antes", "reiniciado", "de vuelta"}));
}

// Inside a transaction a restart is the transaction's end: what follows in it is
// refused, never written on a new connection apart from it, and its commit fails,
// so nothing of it is stored. The next transaction starts on a new connection.
TEST_F(ServidorReiniciado, InsideATransactionTheTransactionFailsWholeAndTheNextOneGoesOn) {
  Station s(itemsDecl());
  ASSERT_EQ(s.manager.Open(), TableResult::Ok);
  ASSERT_EQ(insertItem(s.manager, "antes", 1), TableResult::Ok);
  clear();
  {
    Transaction tx(s.session);
    ASSERT_EQ(tx.begin({s.manager.filePath()}), store::Err::Ok);
    ASSERT_EQ(insertItem(s.manager, "primera", 2), TableResult::Ok);
    ASSERT_TRUE(server_.stop() && server_.start());
    EXPECT_NE(insertItem(s.manager, "segunda", 2), TableResult::Ok);
    EXPECT_NE(tx.commit(), store::Err::Ok);
  }
  // Restarted again while no transaction runs: the next begin connects again.
  ASSERT_TRUE(server_.stop() && server_.start());
  {
    Transaction tx(s.session);
    ASSERT_EQ(tx.begin({s.manager.filePath()}), store::Err::Ok);
    ASSERT_EQ(insertItem(s.manager, "tercera", 3), TableResult::Ok);
    ASSERT_EQ(tx.commit(), store::Err::Ok);
  }
  s.manager.Close();
  EXPECT_EQ(server_.names(), (QStringList{"antes", "tercera"}));
}
