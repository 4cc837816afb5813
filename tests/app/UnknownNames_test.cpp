#include <gtest/gtest.h>

#include <QLineEdit>

#include "data/Thread.h"
#include "platform/windows/ListBrowser.h"
#include "platform/windows/RecordBinding.h"
#include "support/TestFolder.h"
#include "ui/BrowseExport.h"
#include "ui/BrowseSearch.h"
#include "ui/CodeLookup.h"
#include "ui/Procedures.h"

using namespace talomir;

// A window that names a field, key or column its tables or list lack is a
// programming error: it stops the program in every build, naming what is missing,
// instead of showing, binding or searching nothing.
TEST(UnknownNamesDeathTest, AWindowNamingWhatItsTablesOrListLackEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TestFolder folder;
  Thread t;
  TableManager& marcas = t.access(u"Marcas");
  EXPECT_DEATH(ListBrowser(marcas).addColumn("D", "MAR:Descripcon", "@s20"), "Marcas: MAR:Descripcon");
  EXPECT_DEATH(ListBrowser(marcas).addColumn("R", "RUB:Descripcion", "@s20"), "RUB:Descripcion");  // not joined
  EXPECT_DEATH(ListBrowser(marcas).addSortOrder("MAR:MAR09"), "Clave no declarada en Marcas: MAR:MAR09");
  EXPECT_DEATH(
      {
        QLineEdit entry;
        RecordBinding(t.buffer(u"Articulos")).bindEntry(&entry, "ART:Cod_Marcas", "@n6");
      },
      "Articulos: ART:Cod_Marcas");
  EXPECT_DEATH(
      {
        QLineEdit entry;
        RecordBinding binding(t.buffer(u"Articulos"));
        binding.bindEntry(&entry, "ART:Cod_Marca", "@n6");
        CodeLookup(t, binding, &entry, "ExaminarMarcas", "Marcas", "MAR:MAR07", nullptr, {}, false);
      },
      "Clave no declarada en Marcas: MAR:MAR07");

  // Search and export settings name the list's columns by their titles.
  ListBrowser list(marcas);
  list.addColumn("Cod", "MAR:Cod_Marca", "@n6");
  list.addColumn("Descripcion", "MAR:Descripcion", "@s80");
  EXPECT_DEATH(BrowseSearch(list, BrowseSearchEntry{.variables = {{"Descripción", "Nombre"}}}, nullptr),
               "Descripción");
  EXPECT_DEATH(BrowseSearch(list, BrowseSearchEntry{.variables = {{"Cod", "Codigo"}}}, nullptr), "Cod");  // a field
  EXPECT_DEATH(exportColumns(list, BrowseExportSite{.titles = {{"Código", "Cod."}}}), "Código");
}

// A name registered twice by the program's libraries stops it at start: the
// second registration would silently win over the first.
TEST(UnknownNamesDeathTest, AProcedureRegisteredTwiceEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ASSERT_TRUE(Procedures::exists("ExaminarMarcas"));
  EXPECT_DEATH(ProcedureRegistration("ExaminarMarcas", ProcessFn([](Thread&) {})),
               "ExaminarMarcas está registrado dos veces");
}
