// Declarations of the stock tables: movement concepts, delivery notes with their
// lines, and stock movements. Field order, types and widths are the file format.
#include "data/TableRegistry.h"

namespace talomir {
namespace {

using T = FieldType;
FieldDecl F(const char* name, FieldType t, int length = 0, int scale = 0) {
  return FieldDecl{QString::fromLatin1(name), t, length, scale};
}
FieldDecl Str(const char* name, int n) { return F(name, T::String, n); }
FieldDecl Dec(const char* name, int d, int s) { return F(name, T::Decimal, d, s); }

KeyDecl K(const char* label, const char* description, std::initializer_list<const char*> parts,
          bool unique = false, bool primary = false, bool autoNumber = false) {
  KeyDecl k;
  k.label = QString::fromLatin1(label);
  k.description = QString::fromUtf8(description);
  for (const char* p : parts) k.parts.push_back(KeyPart{QString::fromLatin1(p), false});
  k.unique = unique;
  k.primary = primary;
  k.autoNumber = autoNumber;
  return k;
}
KeyDecl Primary(const char* label, const char* description, const char* field) {
  return K(label, description, {field}, true, true, true);
}

TableDecl conceptos() {
  TableDecl t;
  t.label = "ConceptosMovStock";
  t.prefix = "CMS";
  t.fileName = "ConMStk.tps";
  t.fields = {F("Cod_Concepto", T::UShort), Str("Descripcion", 60), Str("TipoConcepto", 1),
              F("NIVELACCESO", T::Byte), Str("APLICACIONCONCEPTO", 1), F("Inactivo", T::Byte)};
  t.memoName = "Notas";
  t.memoSize = 1000;
  t.keys = {Primary("CMS01", "Codigo", "Cod_Concepto"), K("CMS02", "Descripción", {"Descripcion"})};
  t.version = 2;
  return t;
}

TableDecl remitos() {
  TableDecl t;
  t.label = "RemitosMovStock";
  t.prefix = "RMS";
  t.fileName = "RemiMStk.tps";
  t.fields = {F("Cod_RemitoMovStk", T::ULong), F("Fecha", T::Date), F("Hora", T::Time),
              F("COD_USUARIO", T::UShort), F("COD_CONCEPTO", T::UShort), F("PROCESADO", T::Byte),
              F("COD_CLIENTE", T::UShort), Str("TIPOCONDICIONAL", 1), Str("TIPORETORNABLE", 1),
              F("Inactivo", T::Byte), F("EncabezadoCerrado", T::Byte), F("REMITOCERRADO", T::Byte),
              F("COMPRA", T::Byte), F("Condicional", T::Byte), F("TRASPASO", T::Byte), F("BULTOS", T::UShort),
              F("NRO_REMITO_PROVEEDOR", T::Real), F("NRO_REMITO_TRANSPORTE", T::Real),
              F("FECHA_REM_PROVEEDOR", T::Date), F("NRO_REMITO", T::Real), F("COD_PROVEEDOR", T::UShort),
              F("COD_PEDIDO", T::ULong), F("COD_REDESPACHO", T::UShort), Dec("MONTOTOTALVENTA", 13, 2),
              F("EnEdicion", T::Byte), F("FLETE_CARGO_CLIENTE", T::Byte), F("COD_DIRECCIONENTREGA", T::UShort)};
  t.memoName = "Notas";
  t.memoSize = 1000;
  t.keys = {Primary("RMS01", "Codigo Interno", "Cod_RemitoMovStk"),
            K("RMS02", "Usuario", {"COD_USUARIO"}),
            K("RMS03", "Concepto", {"COD_CONCEPTO"}),
            K("RMS04", "Cod. Cliente", {"COD_CLIENTE"}),
            K("RMS05", "Cod_Proveedor", {"COD_PROVEEDOR"}),
            K("RMS06", "Proveedor y Remito", {"COD_PROVEEDOR", "NRO_REMITO_PROVEEDOR"}),
            K("RMS07", "Pedido", {"COD_PEDIDO"}),
            K("RMS08", "Redespacho", {"COD_REDESPACHO"}),
            K("RMS09", "Dirección de Entrega", {"COD_DIRECCIONENTREGA"})};
  t.version = 19;
  return t;
}

TableDecl detalle() {
  TableDecl t;
  t.label = "DetalleRemitoMovStock";
  t.prefix = "DRM";
  t.fileName = "DetRMstk.tps";
  t.fields = {F("COD_DETALLEREMMOVSTK", T::ULong), F("Cod_RemitoMovStk", T::ULong), F("COD_ARTICULO", T::ULong),
              F("COD_MOVSTOCK", T::ULong), F("COD_CONCEPTO", T::UShort), Dec("CANTIDAD_UN", 13, 2),
              F("FECHA", T::Date), F("HORA", T::Time), F("FACTURADO", T::Byte), F("COD_CLIENTE", T::UShort),
              F("CONDICIONAL", T::Byte), F("PEDIDO", T::Byte), Dec("COSTOTOTAL", 13, 2), Str("TIPOCONDICIONAL", 1),
              Dec("PRECIOCOSTO", 13, 3), Dec("PENDIENTE_UN", 13, 2), Dec("PRECIOVENTA", 13, 3),
              Dec("VENTATOTAL", 13, 2), F("DEVOLUCION", T::Byte), F("RETORNABLE", T::Byte),
              Dec("CANTIDAD", 13, 2), F("BULTOS", T::Byte), F("UXB", T::Byte)};
  t.memoName = "Notas";
  t.memoSize = 1000;
  t.keys = {Primary("DRM01", "Cod. Interno", "COD_DETALLEREMMOVSTK"),
            K("DRM02", "Remito", {"Cod_RemitoMovStk"}),
            K("DRM03", "Articulo", {"COD_ARTICULO"}),
            K("DRM04", "Concepto", {"COD_CONCEPTO"}),
            K("DRM05", "Mov. Stock", {"COD_MOVSTOCK"}, true),
            K("DRM06", "Cod. Cliente", {"COD_CLIENTE"})};
  t.version = 12;
  return t;
}

TableDecl movimientos() {
  TableDecl t;
  t.label = "MovimientosStock";
  t.prefix = "MST";
  t.fileName = "MovStock.tps";
  t.fields = {F("COD_MOVSTOCK", T::ULong), F("COD_ARTICULO", T::ULong), F("COD_CONCEPTO", T::UShort),
              F("FECHA", T::Date), F("HORA", T::Time), Dec("CANTIDAD_UN", 13, 2), F("DISABLE", T::Byte),
              Dec("PRECIOCOSTO", 13, 3), F("COD_USUARIO", T::UShort), F("COD_CPTEVENTA", T::UShort),
              F("COD_REMITOMOVSTK", T::ULong), F("COD_COMPRA", T::ULong), F("COD_PEDIDO", T::ULong),
              F("DEVOLUCION", T::Byte), F("COD_ORDEN_PRODUCCION", T::ULong), F("COD_ORDEN_PRODEXTERNA", T::ULong)};
  t.memoName = "Notas";
  t.memoSize = 1000;
  t.keys = {Primary("MST01", "Codigo", "COD_MOVSTOCK"),
            K("MST02", "Articulo", {"COD_ARTICULO"}),
            K("MST03", "Concepto", {"COD_CONCEPTO"}),
            K("MST04", "Orden Listado", {"COD_CONCEPTO", "COD_ARTICULO", "FECHA", "HORA"}),
            K("MST05", "Usuario", {"COD_USUARIO"}),
            K("MST06", "Cod. Cpte. Venta", {"COD_CPTEVENTA"}),
            K("MST07", "Pedido", {"COD_PEDIDO"}),
            K("MST08", "Orden Browse", {"COD_ARTICULO", "FECHA", "HORA"}),
            K("MST09", "Orden de Produccio", {"COD_ORDEN_PRODUCCION"}),
            K("MST10", "Orden de Produccion Externa", {"COD_ORDEN_PRODEXTERNA"})};
  t.version = 12;
  return t;
}

const TableRegistration regConceptos(conceptos());
const TableRegistration regRemitos(remitos());
const TableRegistration regDetalle(detalle());
const TableRegistration regMovimientos(movimientos());

}  // namespace
}  // namespace talomir
