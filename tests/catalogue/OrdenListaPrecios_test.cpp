/*
 * Exercises renumbering a table's rows in code order and moving one row a step up or down, on both
 * classification tables in turn. Rows go into a fresh data folder, one row is fetched into the
 * table's buffer, and the move acts on the row it finds there. So the fetch must come before each
 * move. Afterwards the whole table is read back as a map from code to number, which shows changes
 * to the neighbours too.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "catalogue/OrdenListaPrecios.h"
#include "data/DataLayerFixture.h"
#include "support/Seed.h"

using namespace talomir;
using talomir::testing::DataFolder;

namespace {

// Both tables keep the order the same way; every case runs on each.
struct Tabla {
  const char16_t* label;
  const char16_t* code;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Tabla.
void PrintTo(const Tabla& t, std::ostream* os) { *os << QString::fromUtf16(t.label).toStdString(); }
const Tabla kTablas[] = {{u"Rubros", u"Cod_Rubro"}, {u"SubRubros", u"Cod_Subrubro"}};

struct Orden : ::testing::TestWithParam<Tabla> {
  DataFolder d;
  TableManager& t() { return d.thread.access(GetParam().label); }
  void SetUp() override { ASSERT_EQ(d.thread.relations(GetParam().label).Open(), TableResult::Ok); }

  void add(int code, int orden, int inactivo = 0) {
    seed::addClassification(d.thread, QString::fromUtf16(GetParam().label), QString::fromUtf16(GetParam().code), code,
                            QStringLiteral("R%1").arg(code), [&](Record& r) {
                              r.set(u"OrdenListaPrecios", orden);
                              r.set(u"Inactivo", inactivo);
                            });
  }
  // code -> order number, as stored.
  std::map<int, int> numeros() {
    std::map<int, int> out;
    // Nothing else here repositions the table: the scan relies on this call to begin at the first
    // row again after earlier reads.
    t().SetOrder(0);
    while (t().Next() == Step::Row) out[int(t().buffer().i(GetParam().code))] = int(t().buffer().i(u"OrdenListaPrecios"));
    return out;
  }
  // The highlighted row, as the browse leaves it in the buffer.
  void highlight(int code) {
    Record& b = t().buffer();
    // Clearing first keeps values of the previously buffered row out of the lookup.
    b.clear();
    b.set(GetParam().code, code);
    ASSERT_EQ(t().TryFetch(0), TableResult::Ok);
  }
  long long position(int code) {
    highlight(code);
    return t().buffer().position;
  }
};

TEST_P(Orden, RenumberingFollowsCodesOverEveryRow) {
  EXPECT_EQ(InicializarOrdenLista(t()), TableResult::Ok);  // empty table: nothing to do
  EXPECT_TRUE(numeros().empty());

  // Codes 3, 7 and 9 must end as 1, 2 and 3, whatever numbers they held. The inactive row 3 takes
  // a number like the others.
  add(9, 4);
  add(3, 9, /*inactivo=*/1);
  add(7, 0);
  EXPECT_EQ(InicializarOrdenLista(t()), TableResult::Ok);
  EXPECT_EQ(numeros(), (std::map<int, int>{{3, 1}, {7, 2}, {9, 3}}));
  EXPECT_TRUE(d.messages.texts.isEmpty());
}

struct Caso {
  const char* nombre;
  std::vector<std::pair<int, int>> filas;  // code, number
  int movida;
  int paso;  // -1 up, +1 down
  MovimientoOrden::Kind kind;
  int numero;                      // the number the browse positions at
  std::map<int, int> despues;      // code -> number afterwards
};

TEST_P(Orden, Moves) {
  // For SinVecino the expected number is the one looked for, not the row's own: row 2 going down
  // from 2 gives 3, although the next row holds 5, and nothing is written.
  const Caso casos[] = {
      {"down swaps", {{1, 1}, {2, 2}, {3, 3}}, 2, +1, MovimientoOrden::Movido, 3, {{1, 1}, {2, 3}, {3, 2}}},
      {"up swaps", {{1, 1}, {2, 2}, {3, 3}}, 2, -1, MovimientoOrden::Movido, 1, {{1, 2}, {2, 1}, {3, 3}}},
      {"gap: nothing", {{1, 1}, {2, 2}, {3, 5}}, 2, +1, MovimientoOrden::SinVecino, 3, {{1, 1}, {2, 2}, {3, 5}}},
      {"first up: nothing", {{1, 1}, {2, 2}}, 1, -1, MovimientoOrden::SinVecino, 0, {{1, 1}, {2, 2}}},
      {"last down: nothing", {{1, 1}, {2, 2}}, 2, +1, MovimientoOrden::SinVecino, 3, {{1, 1}, {2, 2}}},
      // 0 - 1 must not become 65535, nor 65535 + 1 become 0.
      {"0 up never wraps", {{1, 0}, {2, 65535}}, 1, -1, MovimientoOrden::Limite, 0, {{1, 0}, {2, 65535}}},
      {"65535 down never wraps", {{1, 0}, {2, 65535}}, 2, +1, MovimientoOrden::Limite, 65535, {{1, 0}, {2, 65535}}},
      {"never numbered goes down", {{1, 0}, {2, 1}}, 1, +1, MovimientoOrden::Movido, 1, {{1, 1}, {2, 0}}},
      // Two rows hold 4: only the first of them (file order) swaps.
      {"duplicates: first only", {{1, 4}, {2, 4}, {3, 5}}, 3, -1, MovimientoOrden::Movido, 4,
       {{1, 5}, {2, 4}, {3, 4}}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    Record& b = t().buffer();
    t().SetOrder(0);
    // Positions are gathered before the first deletion, so the scan never runs over a table that
    // is changing.
    std::vector<long long> all;
    while (t().Next() == Step::Row) all.push_back(b.position);
    for (long long p : all) {
      ASSERT_EQ(t().TryReget(p), TableResult::Ok);
      ASSERT_EQ(t().DeleteRecord(), TableResult::Ok);
    }
    for (auto [code, n] : c.filas) add(code, n);
    long long moved = position(c.movida);
    highlight(c.movida);
    MovimientoOrden m = c.paso < 0 ? SubirOrdenLista(t()) : BajarOrdenLista(t());
    EXPECT_EQ(m.kind, c.kind);
    // For Limite the number is not compared, so the value in those cases has no effect.
    if (c.kind != MovimientoOrden::Limite) {
      EXPECT_EQ(m.numero, c.numero);
    }
    if (c.kind == MovimientoOrden::Movido) {
      // A swap exchanges the numbers and leaves the rows in place, so the moved row is found at
      // its old position.
      EXPECT_EQ(m.position, moved);
    }
    EXPECT_EQ(numeros(), c.despues);
  }
  EXPECT_TRUE(d.messages.texts.isEmpty());
}

// The moved row deleted by another station after the list showed it: the
// neighbour's write is rolled back with it, and the user is told.
TEST_P(Orden, SwapIsOneTransaction) {
  add(1, 1);
  add(2, 2);
  highlight(1);
  {
    // A second Thread plays the other station, while the first one's buffer still holds row 1 as
    // it was before the deletion.
    Thread other;
    TableManager& o = other.access(GetParam().label);
    ASSERT_EQ(other.relations(GetParam().label).Open(), TableResult::Ok);
    o.buffer().set(GetParam().code, 1);
    ASSERT_EQ(o.TryFetch(0), TableResult::Ok);
    ASSERT_EQ(o.DeleteRecord(), TableResult::Ok);
    other.relations(GetParam().label).Close();
  }
  MovimientoOrden m = BajarOrdenLista(t());
  EXPECT_EQ(m.kind, MovimientoOrden::Fallo);
  // Had the neighbour's write survived, row 2 would hold 1. Its old 2 shows the rollback.
  EXPECT_EQ(numeros(), (std::map<int, int>{{2, 2}}));
  ASSERT_EQ(d.messages.texts.size(), 1);
  EXPECT_TRUE(d.messages.texts.front().contains(u"otra estación"));
}

INSTANTIATE_TEST_SUITE_P(Tablas, Orden, ::testing::ValuesIn(kTablas),
                         [](const auto& info) { return QString::fromUtf16(info.param.label).toStdString(); });

}  // namespace
