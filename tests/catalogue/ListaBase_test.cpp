#include <gtest/gtest.h>

#include "data/DataLayerFixture.h"
#include "rules/prices/ListaBase.h"
#include "support/ReadBack.h"

using namespace talomir;
using talomir::testing::DataFolder;

namespace {

// Moving the base-list mark: exactly one list carries it and the result names the
// lists that changed; marking it again changes nothing.
TEST(MarcaListaBase, OnlyTheBaseListCarriesTheMark) {
  DataFolder d;
  ASSERT_EQ(d.openGroup(u"ListasPrecios"), TableResult::Ok);
  for (int code : {1, 2, 3})
    ASSERT_EQ(d.add(u"ListasPrecios", [&](Record& r) {
      r.set(u"Cod_Lista", code);
      r.set(u"Descripcion", QStringLiteral("L%1").arg(code));
      r.set(u"Lista_Base", code == 1 ? 1 : 0);
    }), TableResult::Ok);
  auto marcas = [&] {
    QList<int> out;
    for (const Record& r : readback::rows(d.thread, "ListasPrecios"))
      if (r.i(u"Lista_Base") != 0) out << int(r.i(u"Cod_Lista"));
    return out;
  };
  ResultadoListaBase r = MarcaListaBase(d.thread, 2);
  ASSERT_TRUE(r.ok) << r.mensaje.toStdString();
  EXPECT_EQ(r.cambiadas, (QList<int>{1, 2}));
  EXPECT_EQ(marcas(), QList<int>{2});
  r = MarcaListaBase(d.thread, 2);
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(r.cambiadas.isEmpty());
  // A code naming no list leaves none marked.
  r = MarcaListaBase(d.thread, 9);
  EXPECT_EQ(r.cambiadas, QList<int>{2});
  EXPECT_TRUE(marcas().isEmpty());
}

}  // namespace
