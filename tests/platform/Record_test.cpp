#include <gtest/gtest.h>

#include "platform/store/Record.h"
#include "StoreFixture.h"

using namespace talomir;
using talomir::testing::itemsDecl;

// A misspelt field name is a programming error: it must stop the program in every
// build, naming table and field, instead of reading or writing outside the record.
TEST(RecordNamesDeathTest, AnUnknownFieldNameEndsTheProgramNamingTableAndField) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const TableDecl decl = itemsDecl();
  Record r(decl);
  EXPECT_DEATH(r.set(u"NoSuchField", 7), "Campo no declarado en Items: NoSuchField");
  EXPECT_DEATH(r.set(u"Nombres", "x"), "Campo no declarado en Items: Nombres");
  EXPECT_DEATH((void)r.i(u"Cod_Articulo"), "Cod_Articulo");
  EXPECT_DEATH((void)r.s(u"ART:Nombre"), "ART:Nombre");  // another table's prefix
  EXPECT_DEATH((void)r.d(u"Preico"), "Items: Preico");
}

TEST(RecordNames, KnownNamesInAnyCaseWithOrWithoutThePrefix) {
  const TableDecl decl = itemsDecl();
  Record r(decl);
  EXPECT_TRUE(r.set(u"ITM:NOMBRE", "tuerca"));
  EXPECT_EQ(r.s(u"nombre"), "tuerca");
  EXPECT_TRUE(r.set(u"precio", Decimal(12)));
  EXPECT_EQ(r.d(u"ITM:Precio"), Decimal(12));
  // A probe by name still answers -1 for a name that is not there.
  EXPECT_EQ(r.field(u"NoSuchField"), -1);
  EXPECT_EQ(decl.fieldIndex(u"OTR:Nombre"), -1);
}
