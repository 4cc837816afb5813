// The catalogue tables: articles, price lists, prices, the quick price editor's
// scratch table and the classifications. Field order, types and widths, keys,
// memo sizes, file names and versions are the layout of the data files.
#include "data/DeclarationHelpers.h"
#include "data/TableRegistry.h"

namespace talomir {
namespace {

using namespace declare;

// Articulos and its second view Copia_Articulos share one file and one layout.
TableDecl articulos(const char* label, const char* prefix, const char* viewOf) {
  // The two callers differ in label, prefix and viewOf; everything else is built once here, so the
  // article table and its view cannot drift apart in layout.
  TableDecl t;
  t.label = label;
  t.prefix = prefix;
  t.fileName = "Artics.tps";
  // The classification codes have the same types as the keys of their own tables: UShort for
  // family, rubro, sub-rubro, brand and presentation, but signed Short for Cod_Iva, as in
  // CategIVA. Prices and costs are decimals of 13 digits with 3 after the point, up to
  // 9,999,999,999.999; the margin has 7 digits with 3 after the point, up to 9999.999.
  t.fields = {
      fld("Cod_Articulo", T::ULong),
      str("Descripcion", 80),
      fld("Cod_Rubro", T::UShort),
      fld("Cod_SubRubro", T::UShort),
      fld("Cod_Familia", T::UShort),
      fld("Cod_Marca", T::UShort),
      str("TipoArticulo", 1),
      dec("Stock_Unidades", 13, 2),
      dec("Stock_Devolucion", 13, 2),
      dec("Stock_Minimo", 13, 2),
      dec("Stock_Maximo", 13, 2),
      fld("Inactivo", T::Byte),
      str("DescripcionLista", 80),
      fld("Cod_Iva", T::Short),
      fld("CostoManual", T::Byte),
      dec("PrecioCosto", 13, 3),
      fld("Fecha_UltAct_Costo", T::Date),
      fld("Fecha_Ult_Compra", T::Date),
      dec("PrecioVenta", 13, 3),
      fld("MarcaAuxiliar", T::Byte),
      dec("MargenPredeterminado", 7, 3),
      fld("UxB", T::Byte),
      fld("Cod_Presentacion", T::UShort),
      dec("Unidades_Presentacion", 7, 3),
      fld("Romaniable", T::Byte),
      fld("Unidades_Pallet", T::UShort),
      dec("Temp_CantCajas", 9, 2),
      dec("Temp_Monto", 13, 2),
      dec("Aux_Porc", 7, 2),
      fld("OrdenListaPrecios_Rubro", T::UShort),
      fld("OrdenListaPrecios_SubRubro", T::UShort),
      dec("VolumenArticulo", 7, 0),
      fld("LlevaStock", T::Byte),
      str("ClasificacionABC", 1),
  };
  t.memoName = "Notas";
  t.memoSize = 1000;
  // The labels skip some numbers, which does no harm where a key is looked up by label, as
  // keyIndex does. ART11 groups by the codes of family, rubro and sub-rubro, not by their
  // descriptions; a listing in description order needs FilasPorCodigo::rangoSql instead. ART12,
  // ART13 and ART14 run downwards, so the largest value comes first. ART16 sorts by order numbers
  // stored on the article's own row, not by those in Rubros and SubRubros.
  t.keys = {
      key("ART01", "Codigo", {up("Cod_Articulo")}, Kind::PrimaryAuto),
      key("ART02", "Descripcion", {up("Descripcion")}, Kind::Dup),
      key("ART03", "Cod. Rubro", {up("Cod_Rubro")}, Kind::Dup),
      key("ART04", "Cod. SubRubro", {up("Cod_SubRubro")}, Kind::Dup),
      key("ART05", "Familia", {up("Cod_Familia")}, Kind::Dup),
      key("ART07", "Por categoria de IVA", {up("Cod_Iva")}, Kind::Dup),
      key("ART08", "Marca", {up("Cod_Marca")}, Kind::Dup),
      key("ART10", "Margen", {up("MargenPredeterminado")}, Kind::Dup),
      key("ART11", "Listado",
          {up("Cod_Familia"), up("Cod_Rubro"), up("Cod_SubRubro"), up("Descripcion")}, Kind::Dup),
      key("ART12", "Ranking", {down("Temp_Monto")}, Kind::Dup),
      key("ART13", "Ranking (Cajas)", {down("Temp_CantCajas")}, Kind::Dup),
      key("ART14", "Porcentaje", {down("Aux_Porc")}, Kind::Dup),
      key("ART15", "Presentacion", {up("Cod_Presentacion")}, Kind::Dup),
      key("ART16", "Lista de Precios",
          {up("OrdenListaPrecios_Rubro"), up("OrdenListaPrecios_SubRubro")}, Kind::Dup),
  };
  // The mark is set by field name after the list is built, so renaming either field above without
  // changing this line would drop its mark with no error.
  for (auto& f : t.fields)
    if (f.name == u"Stock_Unidades" || f.name == u"Stock_Devolucion") f.derived = true;
  t.version = 69;
  t.viewOf = viewOf;
  return t;
}

// ListasPrecios and its second view Copia_ListasPrecios (through which a list
// reaches its base list).
TableDecl listasPrecios(const char* label, const char* prefix, const char* viewOf) {
  // As with the articles, one function builds both declarations, so a change to a field or key
  // reaches the table and its second view together.
  TableDecl t;
  t.label = label;
  t.prefix = prefix;
  t.fileName = "listas.tps";
  // Cod_ListaBase holds a code of this same table and therefore has the type of Cod_Lista. Both
  // are UShort, which is why the recalculation window refuses list codes above 65535.
  t.fields = {
      fld("Cod_Lista", T::UShort),
      fld("ListaDirecta", T::Byte),
      fld("Cod_ListaBase", T::UShort),
      dec("Porcentaje_ListaBase", 13, 2),
      str("Descripcion", 100),
      fld("Lista_Base", T::Byte),
      fld("Inactivo", T::Byte),
      str("ArchivoLista", 255),
  };
  t.memoName = "Notas";
  t.memoSize = 1000;
  // LIS03 is not unique because several lists may share one base; reading along it finds the lists
  // that name a given base.
  t.keys = {
      key("LIS01", "Codigo Interno", {up("Cod_Lista")}, Kind::PrimaryAuto),
      key("LIS02", "Descripcion", {up("Descripcion")}, Kind::Dup),
      key("LIS03", "Lista Base", {up("Cod_ListaBase")}, Kind::Dup),
  };
  t.version = 7;
  t.viewOf = viewOf;
  return t;
}

// Static objects in one source file are constructed from top to bottom, so each table is
// registered before the view that names it. Keep that order when adding another view.
static const TableRegistration articulosReg(articulos("Articulos", "ART", ""));
static const TableRegistration copiaArticulosReg(articulos("Copia_Articulos", "C_ART", "Articulos"));
static const TableRegistration listasReg(listasPrecios("ListasPrecios", "LIS", ""));
static const TableRegistration copiaListasReg(listasPrecios("Copia_ListasPrecios", "C_LIS", "ListasPrecios"));

// Cod_Articulo and COD_LISTA have the types of the keys they refer to. The unique PRE04 is what
// gives PorCadaPrecioDeLista at most one row per article, while PRE02 and PRE03 allow repeats
// because a list has many articles and an article can be in many lists. MARGEN has 7 digits with 3
// after the point, so a margin above 9999.999 does not fit.
static const TableRegistration preciosReg(table("Precios", "PRE", "PRECIOS", 3,
    {
        fld("COD_PRECIO", T::ULong),
        fld("COD_LISTA", T::UShort),
        fld("Cod_Articulo", T::ULong),
        dec("PrecioVenta", 13, 3),
        dec("DctoMaximo", 7, 3),
        fld("Fecha_Ultima_Actualizacion", T::Date),
        dec("MARGEN", 7, 3),
        dec("PRECIOVENTAANTERIOR", 13, 3),
    },
    {
        key("PRE01", "Cod. Interno", {up("COD_PRECIO")}, Kind::PrimaryAuto),
        key("PRE02", "Listas", {up("COD_LISTA")}, Kind::Dup),
        key("PRE03", "Articulo", {up("Cod_Articulo")}, Kind::Dup),
        // One price row per list and article.
        key("PRE04", "Control Duplicados", {up("COD_LISTA"), up("Cod_Articulo")}, Kind::Unique),
    },
    "Notas", 1000));

// The file is a fresh temporary file, named at start-up in the global.
TableDecl tmpEdicionPrecios() {
  // Unlike the catalogue tables around it, this one has the description as its first key and the
  // code second, so code that takes key 0 for the code key would walk it by description. TMA02 is
  // a plain Primary key: the article code has to be supplied, not numbered automatically. The
  // price, margin, cost and rate fields are as wide as those in Precios, Articulos and CategIVA,
  // so values copied between them keep their digits.
  TableDecl t = table("TMPEdicionPreciosArticulos", "TMA", "", 6,
    {
        fld("COD_ARTICULO", T::ULong),
        str("DESCRIPCION", 80),
        dec("PRECIOVENTA", 13, 3),
        dec("MARGEN", 7, 3),
        dec("PRECIOCOSTO", 13, 3),
        dec("ALICUOTA1", 5, 2),
        fld("FECHA_ULTIMA_ACTUALIZACION", T::Date),
        dec("PRECIOVENTAANTERIOR", 13, 3),
    },
    {
        key("TMA01", "Descripcion", {up("DESCRIPCION")}, Kind::Dup),
        key("TMA02", "Codigo", {up("COD_ARTICULO")}, Kind::Primary),
    });
  // Added after table() returns; what is stored here is the name of the global, not a file name.
  t.fileNameGlobal = "GLO:ARCHIVO_TMP_EDICION_PRECIOS";
  return t;
}
static const TableRegistration tmpEdicionReg(tmpEdicionPrecios());

// The flag is spelled Inactiva here but Inactivo in Rubros, SubRubros and Marcas. Fields are
// looked up by name, so code shared between these tables has to allow for both.
static const TableRegistration familiasReg(table("Familias", "FAM", "Famil.Tps", 1,
    {
        fld("Cod_Familia", T::UShort),
        str("Descripcion", 80),
        fld("Inactiva", T::Byte),
    },
    {
        key("FAM01", "Codigo", {up("Cod_Familia")}, Kind::PrimaryAuto),
        key("FAM02", "Descripción", {up("Descripcion")}, Kind::Dup),
    },
    "Notas", 1000));

// RUB04 has to stay a key on the order number alone, since the ordering code looks for exactly
// that, and it has to allow duplicates. When the row numbered 5 moves down, its neighbour 6 is
// first rewritten as 5, so two rows hold 5 until the moved one becomes 6; a unique key would
// refuse the first write. The same code serves SubRubros because it finds fields by name and not
// by position.
static const TableRegistration rubrosReg(table("Rubros", "RUB", "Rubros.Tps", 9,
    {
        fld("Cod_Rubro", T::UShort),
        str("Descripcion", 80),
        fld("OmiteListaPrecios", T::Byte),
        fld("OrdenListaPrecios", T::UShort),
        fld("Inactivo", T::Byte),
    },
    {
        key("RUB01", "Codigo", {up("Cod_Rubro")}, Kind::PrimaryAuto),
        key("RUB02", "Descripcion", {up("Descripcion")}, Kind::Dup),
        key("RUB04", "Orden en Lista de Precios", {up("OrdenListaPrecios")}, Kind::Dup),
    },
    "Notas", 1000));

// The same fields as Rubros, but the order number comes before the omit flag.
static const TableRegistration subRubrosReg(table("SubRubros", "SRB", "SRubros.Tps", 6,
    {
        fld("Cod_Subrubro", T::UShort),
        str("Descripcion", 80),
        fld("OrdenListaPrecios", T::UShort),
        fld("OmiteListaPrecios", T::Byte),
        fld("Inactivo", T::Byte),
    },
    {
        key("SRB01", "Codigo", {up("Cod_Subrubro")}, Kind::PrimaryAuto),
        key("SRB02", "Descripcion", {up("Descripcion")}, Kind::Dup),
        key("SRB03", "Orden Lista de Precios", {up("OrdenListaPrecios")}, Kind::Dup),
    },
    "Notas", 1000));

// Cod_Marca is UShort here and in Articulos, so codes end at 65535; widening one means widening
// the other.
static const TableRegistration marcasReg(table("Marcas", "MAR", "MARCAS", 8,
    {
        fld("Cod_Marca", T::UShort),
        str("Descripcion", 80),
        fld("Inactivo", T::Byte),
    },
    {
        key("MAR01", "Codigo", {up("Cod_Marca")}, Kind::PrimaryAuto),
        key("MAR02", "Descripcion", {up("Descripcion")}, Kind::Dup),
    },
    "Notas", 1000));

// Descriptions here hold 20 characters, against 80 in the families, rubros, sub-rubros and brands,
// and there is no inactive flag, so code written for those tables cannot count on either.
static const TableRegistration presentacionesReg(table("Presentaciones", "PRS", "Presentaciones", 2,
    {
        fld("Cod_Presentacion", T::UShort),
        str("Descripcion", 20),
    },
    {
        key("PRS01", "Codigo", {up("Cod_Presentacion")}, Kind::PrimaryAuto),
        key("PRS02", "Descripción", {up("Descripcion")}, Kind::Dup),
    },
    "Notas", 1000));

// The key is a signed Short, so codes end at 32767 and not at 65535, and Cod_Iva in Articulos has
// the same type. The two rates have 5 digits with 2 after the point, so 21% is stored as 21.00 and
// the largest rate is 999.99. Being decimals, they do not suit FilasPorCodigo::campoSql, which
// reads a field as an integer; the Byte flags do.
static const TableRegistration categIvaReg(table("CategIVA", "IVA", "CatIVA", 2,
    {
        fld("Cod_Iva", T::Short),
        str("Descripcion", 30),
        dec("Alicuota1", 5, 2),
        dec("ALICUOTA2", 5, 2),
        fld("DiscriminaIVA", T::Byte),
        str("LETRACOMPROBANTE", 1),
        str("LETRACONTROLADORFISCAL", 1),
        fld("MONOTRIBUTO", T::Byte),
        fld("RESPONSABLEINSCRIPTO", T::Byte),
        fld("SoloArticulos", T::Byte),
        fld("IVAEXENTO", T::Byte),
    },
    {
        key("IVA01", "Codigo", {up("Cod_Iva")}, Kind::PrimaryAuto),
        key("IVA02", "Descripcion de Categoría de IVA", {up("Descripcion")}, Kind::Dup),
    },
    "Notas", 1000));

}  // namespace
}  // namespace talomir
