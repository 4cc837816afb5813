// The generated folder must hold the stock the program itself computes, or the
// benchmarks that start from it time a first write the program would not do.
#include <gtest/gtest.h>

#include <QDir>
#include <map>

#include "data/Thread.h"
#include "platform/store/Store.h"
#include "rules/stock/ReprocesoGeneralStock.h"
#include "support/Generator.h"
#include "support/TestFolder.h"

using namespace talomir;

namespace {
std::map<long long, std::pair<long long, long long>> stockOf(Thread& t) {
  std::map<long long, std::pair<long long, long long>> out;
  TableManager& art = t.access(u"Articulos");
  EXPECT_EQ(art.Open(), TableResult::Ok);
  std::unique_ptr<store::Connection> c;
  EXPECT_EQ(store::openConnection(art.filePath(), true, false, c, nullptr), store::Err::Ok);
  store::Stmt s = c->prepare(QStringLiteral("SELECT Cod_Articulo, Stock_Unidades, Stock_Devolucion FROM Articulos"));
  while (s.step() == 100) out[s.colInt(0)] = {s.colInt(1), s.colInt(2)};
  art.Close();
  return out;
}
}  // namespace

TEST(Generator, WritesTheStockTheProgramComputes) {
  TestFolder folder;
  bench::GeneratorOptions o;
  o.articles = 200;
  o.movements = 8000;
  o.notes = 300;
  bench::GeneratedFolder g = bench::generateDataFolder(folder.path(), o);
  ASSERT_EQ(g.articles, 200);
  Thread t;
  auto written = stockOf(t);
  ASSERT_EQ(written.size(), 200u);
  long long withReturns = 0;
  for (const auto& [code, stock] : written) withReturns += stock.second != 0;
  EXPECT_GT(withReturns, 0);  // returns are there, so keeping them apart is tested
  ASSERT_TRUE(ReprocesoGeneralStock(t, false).ok);
  EXPECT_EQ(stockOf(t), written);
}
