/*
 * Compares the declared tables, keys, fields and relations with expected values written out by
 * hand, so a change of layout has to be made in both places. Each expected entry is looked up by
 * its label, and the declaration found is compared piece by piece. Keys are first turned into
 * short text, which lets one comparison cover their order, labels and kinds. Only declarations are
 * read, no table is opened, and the tests can run in any order.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "data/TableRegistry.h"

using namespace talomir;

namespace {

struct TableCase {
  const char* label;
  const char* prefix;
  const char* file;
  int fieldCount;
  // Empty, with a size of 0, for a table without a memo.
  const char* memo;
  int memoSize;
  int version;
  // Label of the table whose file this one shares, empty for a table that stands alone.
  // Copia_Articulos names Articulos and repeats its file, memo and version.
  const char* viewOf;
};

// The twenty tables declared here (the four stock tables are declared apart).
const TableCase kTables[] = {
    {"Articulos", "ART", "Artics.tps", 34, "Notas", 1000, 69, ""},
    {"Copia_Articulos", "C_ART", "Artics.tps", 34, "Notas", 1000, 69, "Articulos"},
    {"ListasPrecios", "LIS", "listas.tps", 8, "Notas", 1000, 7, ""},
    {"Copia_ListasPrecios", "C_LIS", "listas.tps", 8, "Notas", 1000, 7, "ListasPrecios"},
    {"Precios", "PRE", "PRECIOS", 8, "Notas", 1000, 3, ""},
    {"TMPEdicionPreciosArticulos", "TMA", "", 8, "", 0, 6, ""},
    {"Familias", "FAM", "Famil.Tps", 3, "Notas", 1000, 1, ""},
    {"Rubros", "RUB", "Rubros.Tps", 5, "Notas", 1000, 9, ""},
    {"SubRubros", "SRB", "SRubros.Tps", 5, "Notas", 1000, 6, ""},
    {"Marcas", "MAR", "MARCAS", 3, "Notas", 1000, 8, ""},
    {"Presentaciones", "PRS", "Presentaciones", 2, "Notas", 1000, 2, ""},
    {"CategIVA", "IVA", "CatIVA", 11, "Notas", 1000, 2, ""},
    {"Usuarios", "USU", "Usuario", 6, "Notas", 1000, 0, ""},
    {"Agenda", "AGE", "AGENDA", 11, "Notas", 1000, 1, ""},
    {"RubrosAgenda", "RAG", "RUBROSAG", 2, "Notas", 1000, 1, ""},
    {"Localidades", "LOC", "Locali", 4, "", 0, 4, ""},
    {"Provincias", "PRV", "Provin", 2, "", 0, 0, ""},
    {"AgendaRecordatoria", "AGG", "AGENDARE", 9, "Notas", 1000, 3, ""},
    {"Temas", "TEM", "TEMAS", 6, "Notas", 5000, 0, ""},
    {"Notas", "TEX", "NOTAS", 3, "Nota", 10000, 2, ""},
};

// Per table, its keys in declaration order: "label|description|kind", kind being
// P (unique, primary, numbered), p (unique, primary), U (unique) or D (duplicates).
const std::pair<const char*, const char*> kKeys[] = {
    {"Articulos",
     "ART01|Codigo|P ART02|Descripcion|D ART03|Cod. Rubro|D ART04|Cod. SubRubro|D ART05|Familia|D "
     "ART07|Por categoria de IVA|D ART08|Marca|D ART10|Margen|D ART11|Listado|D ART12|Ranking|D "
     "ART13|Ranking (Cajas)|D ART14|Porcentaje|D ART15|Presentacion|D ART16|Lista de Precios|D"},
    {"ListasPrecios", "LIS01|Codigo Interno|P LIS02|Descripcion|D LIS03|Lista Base|D"},
    {"Precios", "PRE01|Cod. Interno|P PRE02|Listas|D PRE03|Articulo|D PRE04|Control Duplicados|U"},
    {"TMPEdicionPreciosArticulos", "TMA01|Descripcion|D TMA02|Codigo|p"},
    {"Familias", "FAM01|Codigo|P FAM02|Descripción|D"},
    {"Rubros", "RUB01|Codigo|P RUB02|Descripcion|D RUB04|Orden en Lista de Precios|D"},
    {"SubRubros", "SRB01|Codigo|P SRB02|Descripcion|D SRB03|Orden Lista de Precios|D"},
    {"Marcas", "MAR01|Codigo|P MAR02|Descripcion|D"},
    {"Presentaciones", "PRS01|Codigo|P PRS02|Descripción|D"},
    {"CategIVA", "IVA01|Codigo|P IVA02|Descripcion de Categoría de IVA|D"},
    {"Usuarios", "USU01|Codigo Interno|P USU02|Nombre|D USU03|Login|D"},
    {"Agenda", "AGE01|Codigo|P AGE02|Nombre|D AGE03|Localidad|D AGE04|Rubro|D"},
    {"RubrosAgenda", "RAG01|Codigo Interno|P RAG02|Descripcion|D"},
    {"Localidades", "LOC01|Codigo postal|p LOC02|Provincia|D LOC03|Nombre de Localidad|D"},
    {"Provincias", "PRV01|Cód. de Provincia|P PRV02|Nombre de Provincia|D"},
    {"AgendaRecordatoria",
     "AGG01|Por Fecha y Hora|D AGG00|Por Codigo Interno|P AGG03|Por Alarma|D AGG04|Usuario|D "
     "AGG06|Alarma y Completa|D"},
    {"Temas", "TEM_001|Codigo interno del Tema|P TEM_002|Fecha|D TEM_006|Fecha y Hora|D"},
    {"Notas", "TEX01|Por Codigo Interno|P TEX02|Descripcion|U"},
};

// Gives the form used in kKeys, such as "LIS02|Descripcion|D". Descriptions contain spaces and so
// does the separator, so the result is fit for comparing whole, not for splitting.
QString keysOf(const TableDecl& t) {
  QStringList out;
  for (const KeyDecl& k : t.keys) {
    // The narrowest kind is tested first: a numbered key is primary and unique too, and a test of
    // unique ahead of the others would turn both P and p into U.
    QChar kind = k.autoNumber ? u'P' : k.primary ? u'p' : k.unique ? u'U' : u'D';
    // A numbered key that is not both primary and unique becomes "?", which no expected entry
    // contains, so the comparison fails.
    if (k.autoNumber && !(k.primary && k.unique)) kind = u'?';
    out << k.label + u'|' + k.description + u'|' + kind;
  }
  return out.join(u' ');
}

// Lists a key's fields in order, with "-" before a descending one. The key must exist in the
// table, as its index is used unchecked.
QString partsOf(const TableDecl& t, const char* key) {
  QStringList out;
  for (const KeyPart& p : t.keys[t.keyIndex(QString::fromUtf8(key))].parts)
    out << QString::fromLatin1(p.descending ? "-" : "") + p.field;
  return out.join(u',');
}

}  // namespace

TEST(Declarations, EveryTableAsTheLayoutGivesIt) {
  for (const TableCase& c : kTables) {
    SCOPED_TRACE(c.label);
    const TableDecl* t = tableDecl(QString::fromUtf8(c.label));
    // Fatal, because the lines below dereference the pointer.
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->label, QString::fromUtf8(c.label));
    EXPECT_EQ(t->prefix, c.prefix);
    EXPECT_EQ(t->fileName, c.file);
    EXPECT_EQ(int(t->fields.size()), c.fieldCount);
    EXPECT_EQ(t->memoName, c.memo);
    EXPECT_EQ(t->memoSize, c.memoSize);
    EXPECT_EQ(t->version, c.version);
    EXPECT_EQ(t->viewOf, c.viewOf);
    // Every key names fields of its table; at most one auto-numbered key, on one
    // integral field.
    for (const KeyDecl& k : t->keys)
      for (const KeyPart& p : k.parts) EXPECT_GE(t->fieldIndex(p.field), 0) << k.label.toStdString();
    // Negative when no key is numbered, as in Localidades, whose postal code is a primary key that
    // is entered rather than counted.
    int autoKey = t->autoNumberKey();
    if (autoKey >= 0) {
      // Fatal, since the next line reads the first part and takes it for the whole key.
      ASSERT_EQ(t->keys[autoKey].parts.size(), 1u);
      EXPECT_TRUE(t->fields[t->fieldIndex(t->keys[autoKey].parts[0].field)].isIntegral());
    }
  }
  // The one table here with an empty file name declares the name of a global instead.
  EXPECT_EQ(tableDecl(u"TMPEdicionPreciosArticulos")->fileNameGlobal, "GLO:ARCHIVO_TMP_EDICION_PRECIOS");
}

TEST(Declarations, KeysWithDescriptionsAndKinds) {
  // The two copies are not listed in kKeys. Their keys are compared with those of the viewed table
  // in SecondViewsShareTheViewedLayout.
  for (const auto& [label, keys] : kKeys) {
    const TableDecl* t = tableDecl(QString::fromUtf8(label));
    ASSERT_NE(t, nullptr) << label;
    EXPECT_EQ(keysOf(*t), QString::fromUtf8(keys)) << label;
  }
  const TableDecl& art = *tableDecl(u"Articulos");
  // The text from keysOf leaves out the fields, so the keys with several parts or a descending one
  // are spelled out here. They are found by label, since position and number differ: ART06 does
  // not exist, so ART07 is at index 5.
  EXPECT_EQ(partsOf(art, "ART11"), "Cod_Familia,Cod_Rubro,Cod_SubRubro,Descripcion");
  EXPECT_EQ(partsOf(art, "ART12"), "-Temp_Monto");
  EXPECT_EQ(partsOf(art, "ART13"), "-Temp_CantCajas");
  EXPECT_EQ(partsOf(art, "ART14"), "-Aux_Porc");
  EXPECT_EQ(partsOf(art, "ART16"), "OrdenListaPrecios_Rubro,OrdenListaPrecios_SubRubro");
  EXPECT_EQ(partsOf(*tableDecl(u"Precios"), "PRE04"), "COD_LISTA,Cod_Articulo");
  EXPECT_EQ(partsOf(*tableDecl(u"AgendaRecordatoria"), "AGG06"), "ALARMA,COMPLETA");
  EXPECT_EQ(partsOf(*tableDecl(u"Temas"), "TEM_006"), "Fecha,Hora");
  // AGG00 is declared after AGG01, so the primary key is not at index 0 here and cannot be assumed
  // to come first.
  EXPECT_EQ(tableDecl(u"AgendaRecordatoria")->primaryKey(), 1);
}

TEST(Declarations, SecondViewsShareTheViewedLayout) {
  for (auto [copy, viewed] : {std::pair{u"Copia_Articulos", u"Articulos"},
                              std::pair{u"Copia_ListasPrecios", u"ListasPrecios"}}) {
    const TableDecl& c = *tableDecl(copy);
    const TableDecl& v = *tableDecl(viewed);
    // Fatal, because the loop uses one index for both field lists.
    ASSERT_EQ(c.fields.size(), v.fields.size());
    for (size_t i = 0; i < c.fields.size(); ++i) {
      EXPECT_EQ(c.fields[i].name, v.fields[i].name);
      EXPECT_EQ(c.fields[i].type, v.fields[i].type);
      // Both views read the same file, so a single differing width would shift every field after
      // it in one of them.
      EXPECT_EQ(c.fields[i].width(), v.fields[i].width());
    }
    // The labels are compared too, so the copy's keys are still called ART01 and so on, while its
    // fields answer to its own prefix, C_ART.
    EXPECT_EQ(keysOf(c), keysOf(v));
  }
  EXPECT_EQ(tableDecl(u"Copia_Articulos")->fieldIndex(u"C_ART:ClasificacionABC"), 33);
}

TEST(Declarations, FieldTypesAndOffsetsThatMatter) {
  // Offsets are the sums of the widths before a field.
  auto offset = [](const TableDecl& t, QStringView name) {
    // A name that is not found has a negative index, which skips the loop and gives 0, the same as
    // a first field. That is why the cases check the index before they compare offsets.
    int n = 0;
    for (int i = 0; i < t.fieldIndex(name); ++i) n += t.fields[i].width();
    return n;
  };
  struct Case { QStringView table; QStringView field; FieldType type; int offset; int width; };
  // An offset checks all the fields before it at once: if one ahead of ART:PrecioCosto grew by 2
  // bytes, 205 would become 207.
  const Case cases[] = {
      {u"Articulos", u"ART:PrecioCosto", FieldType::Decimal, 205, 7},
      {u"Articulos", u"ART:MargenPredeterminado", FieldType::Decimal, 228, 4},
      {u"Articulos", u"ART:Temp_CantCajas", FieldType::Decimal, 242, 5},
      {u"Articulos", u"ART:VolumenArticulo", FieldType::Decimal, 262, 4},
      {u"Articulos", u"ART:ClasificacionABC", FieldType::String, 267, 1},
      {u"ListasPrecios", u"LIS:ArchivoLista", FieldType::String, 114, 255},
      {u"TMPEdicionPreciosArticulos", u"TMA:ALICUOTA1", FieldType::Decimal, 102, 3},
      {u"CategIVA", u"IVA:Cod_Iva", FieldType::Short, 0, 2},
      {u"Usuarios", u"USU:PASSWORD_USUARIO", FieldType::String, 82, 20},
      {u"Localidades", u"LOC:COD_PROVINCIA", FieldType::String, 54, 2},
      {u"Provincias", u"PRV:Cod_Provincia", FieldType::Short, 0, 2},
      {u"AgendaRecordatoria", u"AGG:HORA", FieldType::Time, 68, 4},
      {u"Temas", u"TEM:Asunto", FieldType::String, 268, 120},
  };
  for (const Case& c : cases) {
    const TableDecl& t = *tableDecl(c.table);
    int f = t.fieldIndex(c.field);
    ASSERT_GE(f, 0) << c.field.toString().toStdString();
    EXPECT_EQ(t.fields[f].type, c.type) << c.field.toString().toStdString();
    EXPECT_EQ(offset(t, c.field), c.offset) << c.field.toString().toStdString();
    EXPECT_EQ(t.fields[f].width(), c.width) << c.field.toString().toStdString();
  }
  // Auto-numbered codes keep their types' ranges: nothing wraps past them.
  EXPECT_EQ(tableDecl(u"Provincias")->fields[0].maxValue(), 32767);
  // Both codes take two bytes. The signed one ends at 32767, the unsigned one at 65535.
  EXPECT_EQ(tableDecl(u"Familias")->fields[0].maxValue(), 65535);
}

TEST(Relations, AllTwentyFiveInDeclarationOrder) {
  const char* expected[] = {
      "Usuarios>MovimientosStock", "Usuarios>RemitosMovStock", "Usuarios>AgendaRecordatoria",
      "CategIVA>Articulos", "MovimientosStock>DetalleRemitoMovStock", "RubrosAgenda>Agenda",
      "Localidades>Agenda", "Provincias>Localidades", "ConceptosMovStock>DetalleRemitoMovStock",
      "ConceptosMovStock>RemitosMovStock", "ConceptosMovStock>MovimientosStock",
      "Familias>Copia_Articulos", "Familias>Articulos", "SubRubros>Copia_Articulos",
      "SubRubros>Articulos", "Rubros>Copia_Articulos", "Rubros>Articulos", "Marcas>Articulos",
      "ListasPrecios>Precios", "Presentaciones>Articulos", "Articulos>Precios",
      "Articulos>DetalleRemitoMovStock", "Articulos>MovimientosStock",
      "Copia_ListasPrecios>ListasPrecios", "RemitosMovStock>DetalleRemitoMovStock"};
  const auto& rels = declaredRelations();
  // Fatal, because the loop indexes the expected names by the position of the declared relation.
  ASSERT_EQ(rels.size(), std::size(expected));
  for (size_t i = 0; i < rels.size(); ++i) {
    const RelationDecl& r = rels[i];
    SCOPED_TRACE(expected[i]);
    EXPECT_EQ(r.parent + u'>' + r.child, expected[i]);
    EXPECT_EQ(r.onDelete, RelationRule::Restrict);
    // Only a change of postal code is passed on, to the rows of Agenda. The other relations have
    // no update rule.
    bool cascade = r.parent == u"Localidades";
    EXPECT_EQ(r.onUpdate, cascade ? RelationRule::Cascade : RelationRule::None);
    ASSERT_EQ(r.links.size(), 1u);
    // Keys and fields name what the tables declare (stock tables are checked
    // where they are declared).
    for (auto [label, key, field] : {std::tuple{r.parent, r.parentKey, r.links[0].parentField},
                                     std::tuple{r.child, r.childKey, r.links[0].childField}}) {
      const TableDecl* t = tableDecl(label);
      // Skips just this end of the relation. The other end is still checked if its table is
      // declared.
      if (!t) continue;
      int k = t->keyIndex(key);
      ASSERT_GE(k, 0) << key.toStdString();
      ASSERT_GE(t->fieldIndex(field), 0) << field.toStdString();
      // The linked field must lead the key, or the key could not find rows by that value alone.
      // Comparing indexes instead of names lets a prefixed name such as LOC:COD_PROVINCIA match
      // the plain one in the key.
      EXPECT_EQ(t->fieldIndex(t->keys[k].parts[0].field), t->fieldIndex(field)) << key.toStdString();
    }
  }
  // Taken by place: Provincias>Localidades is the eighth in the list above, so inserting a
  // relation before it moves this index.
  const RelationDecl& prv = rels[7];
  EXPECT_EQ(prv.links[0].parentField, "PRV:Cod_Provincia");
  // The two ends differ in type, a Short in Provincias and a two-character String in Localidades,
  // so linked fields cannot be assumed to share one.
  EXPECT_EQ(prv.links[0].childField, "LOC:COD_PROVINCIA");
}
