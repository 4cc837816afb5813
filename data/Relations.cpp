// Relations between the tables, parent side, in declaration order: a delete
// examines the children in this order. The child side (which parents belong to a
// child's group when related tables are opened) follows from the same list.
#include "data/TableManagers.h"
#include "data/TableRegistry.h"

namespace talomir {
namespace {

using R = RelationRule;

RelationDecl rel(const char* parent, const char* child, const char* parentKey, const char* childKey,
                 const char* parentField, const char* childField, RelationRule onUpdate,
                 RelationRule onDelete) {
  return RelationDecl{parent, child, parentKey, childKey, {RelationLink{parentField, childField}},
                      onUpdate, onDelete};
}

static const RelationRegistration relationsReg({
    rel("Usuarios", "MovimientosStock", "USU:USU01", "MST:MST05",
        "USU:COD_USUARIO", "MST:COD_USUARIO", R::None, R::Restrict),
    rel("Usuarios", "RemitosMovStock", "USU:USU01", "RMS:RMS02",
        "USU:COD_USUARIO", "RMS:COD_USUARIO", R::None, R::Restrict),
    rel("Usuarios", "AgendaRecordatoria", "USU:USU01", "AGG:AGG04",
        "USU:COD_USUARIO", "AGG:COD_USUARIO", R::None, R::Restrict),
    rel("CategIVA", "Articulos", "IVA:IVA01", "ART:ART07",
        "IVA:Cod_Iva", "ART:Cod_Iva", R::None, R::Restrict),
    rel("MovimientosStock", "DetalleRemitoMovStock", "MST:MST01", "DRM:DRM05",
        "MST:COD_MOVSTOCK", "DRM:COD_MOVSTOCK", R::None, R::Restrict),
    rel("RubrosAgenda", "Agenda", "RAG:RAG01", "AGE:AGE04",
        "RAG:Cod_RubroAgenda", "AGE:COD_RUBROAGENDA", R::None, R::Restrict),
    // A changed postal code is carried to the town's address-book entries.
    rel("Localidades", "Agenda", "LOC:LOC01", "AGE:AGE03",
        "LOC:Cod_Postal", "AGE:COD_POSTAL", R::Cascade, R::Restrict),
    // Number against text: the SHORT province code compares with the two
    // characters of the town as its decimal text, left-aligned and blank-padded
    // (7 is "7 ", 12 is "12"). Only codes 1 to 99 fit; provinceCodeText() in
    // data/Defaults.h gives the text.
    rel("Provincias", "Localidades", "PRV:PRV01", "LOC:LOC02",
        "PRV:Cod_Provincia", "LOC:COD_PROVINCIA", R::None, R::Restrict),
    rel("ConceptosMovStock", "DetalleRemitoMovStock", "CMS:CMS01", "DRM:DRM04",
        "CMS:Cod_Concepto", "DRM:COD_CONCEPTO", R::None, R::Restrict),
    rel("ConceptosMovStock", "RemitosMovStock", "CMS:CMS01", "RMS:RMS03",
        "CMS:Cod_Concepto", "RMS:COD_CONCEPTO", R::None, R::Restrict),
    rel("ConceptosMovStock", "MovimientosStock", "CMS:CMS01", "MST:MST03",
        "CMS:Cod_Concepto", "MST:COD_CONCEPTO", R::None, R::Restrict),
    rel("Familias", "Copia_Articulos", "FAM:FAM01", "C_ART:ART05",
        "FAM:Cod_Familia", "C_ART:Cod_Familia", R::None, R::Restrict),
    rel("Familias", "Articulos", "FAM:FAM01", "ART:ART05",
        "FAM:Cod_Familia", "ART:Cod_Familia", R::None, R::Restrict),
    rel("SubRubros", "Copia_Articulos", "SRB:SRB01", "C_ART:ART04",
        "SRB:Cod_Subrubro", "C_ART:Cod_SubRubro", R::None, R::Restrict),
    rel("SubRubros", "Articulos", "SRB:SRB01", "ART:ART04",
        "SRB:Cod_Subrubro", "ART:Cod_SubRubro", R::None, R::Restrict),
    rel("Rubros", "Copia_Articulos", "RUB:RUB01", "C_ART:ART03",
        "RUB:Cod_Rubro", "C_ART:Cod_Rubro", R::None, R::Restrict),
    rel("Rubros", "Articulos", "RUB:RUB01", "ART:ART03",
        "RUB:Cod_Rubro", "ART:Cod_Rubro", R::None, R::Restrict),
    rel("Marcas", "Articulos", "MAR:MAR01", "ART:ART08",
        "MAR:Cod_Marca", "ART:Cod_Marca", R::None, R::Restrict),
    rel("ListasPrecios", "Precios", "LIS:LIS01", "PRE:PRE02",
        "LIS:Cod_Lista", "PRE:COD_LISTA", R::None, R::Restrict),
    rel("Presentaciones", "Articulos", "PRS:PRS01", "ART:ART15",
        "PRS:Cod_Presentacion", "ART:Cod_Presentacion", R::None, R::Restrict),
    rel("Articulos", "Precios", "ART:ART01", "PRE:PRE03",
        "ART:Cod_Articulo", "PRE:Cod_Articulo", R::None, R::Restrict),
    rel("Articulos", "DetalleRemitoMovStock", "ART:ART01", "DRM:DRM03",
        "ART:Cod_Articulo", "DRM:COD_ARTICULO", R::None, R::Restrict),
    rel("Articulos", "MovimientosStock", "ART:ART01", "MST:MST02",
        "ART:Cod_Articulo", "MST:COD_ARTICULO", R::None, R::Restrict),
    // Same file on both sides: a list named as some list's base cannot be deleted.
    rel("Copia_ListasPrecios", "ListasPrecios", "C_LIS:LIS01", "LIS:LIS03",
        "C_LIS:Cod_Lista", "LIS:Cod_ListaBase", R::None, R::Restrict),
    rel("RemitosMovStock", "DetalleRemitoMovStock", "RMS:RMS01", "DRM:DRM02",
        "RMS:Cod_RemitoMovStk", "DRM:Cod_RemitoMovStk", R::None, R::Restrict),
});

}  // namespace
}  // namespace talomir

namespace talomir {

namespace {
// Child-side declarations of each table, naming the parent: most tables declare
// them before their own parent-side relations; Articulos declares three of them
// after.
struct ChildSide {
  const char* table;
  std::vector<const char*> before, after;
};
const std::vector<ChildSide>& childSides() {
  static const std::vector<ChildSide> sides = {
      {"MovimientosStock", {"Usuarios", "Articulos", "ConceptosMovStock"}, {}},
      {"Precios", {"ListasPrecios", "Articulos"}, {}},
      {"Localidades", {"Provincias"}, {}},
      {"Agenda", {"RubrosAgenda", "Localidades"}, {}},
      {"DetalleRemitoMovStock", {"RemitosMovStock", "Articulos", "ConceptosMovStock", "MovimientosStock"}, {}},
      {"ListasPrecios", {"Copia_ListasPrecios"}, {}},
      {"Articulos", {"Presentaciones", "Marcas", "CategIVA"}, {"Rubros", "SubRubros", "Familias"}},
      {"Copia_Articulos", {"Rubros", "SubRubros", "Familias"}, {}},
      {"RemitosMovStock", {"Usuarios", "ConceptosMovStock"}, {}},
      {"AgendaRecordatoria", {"Usuarios"}, {}},
  };
  return sides;
}
}  // namespace

QStringList relationOrder(const QString& label) {
  QStringList out;
  const ChildSide* side = nullptr;
  for (const ChildSide& c : childSides())
    if (label.compare(QLatin1String(c.table), Qt::CaseInsensitive) == 0) side = &c;
  if (side)
    for (const char* p : side->before) out << QString::fromLatin1(p);
  for (const RelationDecl& r : declaredRelations())
    if (r.parent.compare(label, Qt::CaseInsensitive) == 0) out << r.child;
  if (side)
    for (const char* p : side->after) out << QString::fromLatin1(p);
  return out;
}

}  // namespace talomir
