/*
 * Checks that PostgreSQL, comparing nothing but the bytes of a stored sort key, orders and finds
 * words just as compareText does in the program. The suite loads the words once into a temporary
 * table, with each row's id being the word's position in the list, so a query's ids can be
 * compared directly with positions worked out in memory. The table belongs to the session, so all
 * queries must use the one shared connection.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <numeric>
#include <vector>

#include "platform/runtime/Collation.h"
#include "postgres/TestServer.h"
#include "support/CollationWords.h"

using talomir::claveOrdenES;
using talomir::compareText;
using namespace talomir::test;

namespace {

// The word list stored on the server with its sort key in a bytea column, as the
// store will keep every text the program orders or looks up by "ES".
class ServerOrder : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    conn_.reset(PQconnectdb(serverConnInfo().toUtf8().constData()));
    ASSERT_EQ(PQstatus(conn_.get()), CONNECTION_OK) << PQerrorMessage(conn_.get());
    words_ = collationWords();
    // Both sides of each comparison case join the list. Repeated words do no harm: the id tells
    // them apart and the index on the key is not unique.
    for (const auto& c : collationCases()) words_ << QString::fromUtf8(c.a) << QString::fromUtf8(c.b);
    exec("CREATE TEMP TABLE palabras (id integer PRIMARY KEY, palabra text NOT NULL, clave bytea NOT NULL)");
    exec("CREATE INDEX palabras_clave ON palabras (clave)");
    exec("BEGIN");
    for (int i = 0; i < words_.size(); ++i) {
      const QByteArray id = QByteArray::number(i), text = words_[i].toUtf8(), key = claveOrdenES(words_[i]);
      const char* values[] = {id.constData(), text.constData(), key.constData()};
      // Lengths count for binary values only; the two texts end at their zero byte. The key is
      // sent as binary with its length because it is raw bytes.
      const int lengths[] = {0, 0, int(key.size())};
      const int formats[] = {0, 0, 1};
      PgResult r(PQexecParams(conn_.get(), "INSERT INTO palabras VALUES ($1, $2, $3)", 3, nullptr, values,
                              lengths, formats, 0));
      ASSERT_EQ(PQresultStatus(r.get()), PGRES_COMMAND_OK) << PQerrorMessage(conn_.get());
    }
    exec("COMMIT");
  }
  static void TearDownTestSuite() { conn_.reset(); }

  static void exec(const char* sql) {
    PgResult r(PQexec(conn_.get(), sql));
    ASSERT_EQ(PQresultStatus(r.get()), PGRES_COMMAND_OK) << sql << ": " << PQerrorMessage(conn_.get());
  }

  // The ids of a query's rows, its first column.
  static std::vector<int> ids(const char* sql, const QByteArray* key = nullptr) {
    // Without a key the parameter count is zero and these arrays are not read.
    const char* values[] = {key ? key->constData() : nullptr};
    const int lengths[] = {key ? int(key->size()) : 0};
    const int formats[] = {1};
    PgResult r(PQexecParams(conn_.get(), sql, key ? 1 : 0, nullptr, values, lengths, formats, 0));
    std::vector<int> out;
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) {
      ADD_FAILURE() << sql << ": " << PQerrorMessage(conn_.get());
      return out;
    }
    for (int row = 0; row < PQntuples(r.get()); ++row) out.push_back(std::atoi(PQgetvalue(r.get(), row, 0)));
    return out;
  }

  static inline PgConn conn_;
  static inline QStringList words_;
};

TEST_F(ServerOrder, SortsByTheKeyInTheProgramsOrder) {
  std::vector<int> expected(words_.size());
  std::iota(expected.begin(), expected.end(), 0);
  // Words that compare equal keep their list order here, which is what the id as second sort
  // column gives on the server. Without both, ties could differ and fail the test.
  std::stable_sort(expected.begin(), expected.end(),
                   [](int a, int b) { return compareText(words_[a], words_[b]) < 0; });
  const std::vector<int> got = ids("SELECT id FROM palabras ORDER BY clave, id");
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i)
    ASSERT_EQ(got[i], expected[i]) << "row " << i << ": \"" << words_[got[i]].toStdString() << "\" where \""
                                   << words_[expected[i]].toStdString() << "\" belongs";
  // The words come back as written: the key sits beside the text, it does not replace it.
  PgResult r(PQexec(conn_.get(), "SELECT palabra FROM palabras ORDER BY id"));
  // A failed query has no rows, so this count catches that too.
  ASSERT_EQ(PQntuples(r.get()), int(words_.size()));
  for (int i = 0; i < PQntuples(r.get()); ++i)
    EXPECT_EQ(QString::fromUtf8(PQgetvalue(r.get(), i, 0)), words_[i]);
}

TEST_F(ServerOrder, FindsByTheKeyExactlyTheWordsTheProgramCallsEqual) {
  QStringList probes = words_;
  probes << u"ÁRBOL"_qs << u"ñandú   "_qs << u"   "_qs;  // found or not, the server must agree
  int wrong = 0;
  for (const QString& probe : probes) {
    std::vector<int> expected;
    for (int i = 0; i < words_.size(); ++i)
      if (compareText(words_[i], probe) == 0) expected.push_back(i);
    const QByteArray key = claveOrdenES(probe);
    // The counter moves only on a mismatch and the first ten are printed: with 12 wrong words, ten
    // are named and the final check reports 12.
    if (ids("SELECT id FROM palabras WHERE clave = $1 ORDER BY id", &key) != expected && ++wrong <= 10)
      ADD_FAILURE() << "\"" << probe.toStdString() << "\" finds other words than the program calls equal";
  }
  EXPECT_EQ(wrong, 0) << "of " << probes.size() << " words looked up";
}

}  // namespace
