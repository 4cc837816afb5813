// Declarations of the stock tables: movement concepts, delivery notes with their
// lines, and stock movements. Field order, types and widths are the file format.
#include "data/DeclarationHelpers.h"
#include "data/TableRegistry.h"

namespace talomir {
namespace {

using namespace declare;

TableDecl conceptos() {
  return table("ConceptosMovStock", "CMS", "ConMStk.tps", 2,
      {fld("Cod_Concepto", T::UShort), str("Descripcion", 60), str("TipoConcepto", 1),
       fld("NIVELACCESO", T::Byte), str("APLICACIONCONCEPTO", 1), fld("Inactivo", T::Byte)},
      {key("CMS01", "Codigo", {up("Cod_Concepto")}, Kind::PrimaryAuto),
       key("CMS02", "Descripción", {up("Descripcion")}, Kind::Dup)},
      "Notas", 1000);
}

// A note's client, supplier, supplier's note number, order, forwarder and
// delivery address, and a line's client, are never set by this program (0 in
// every row it writes) and no procedure or relation reads their keys: their
// indexes hold only the rows that carry one.
TableDecl remitos() {
  return table("RemitosMovStock", "RMS", "RemiMStk.tps", 19,
      {fld("Cod_RemitoMovStk", T::ULong), fld("Fecha", T::Date), fld("Hora", T::Time),
       fld("COD_USUARIO", T::UShort), fld("COD_CONCEPTO", T::UShort), fld("PROCESADO", T::Byte),
       fld("COD_CLIENTE", T::UShort), str("TIPOCONDICIONAL", 1), str("TIPORETORNABLE", 1),
       fld("Inactivo", T::Byte), fld("EncabezadoCerrado", T::Byte), fld("REMITOCERRADO", T::Byte),
       fld("COMPRA", T::Byte), fld("Condicional", T::Byte), fld("TRASPASO", T::Byte), fld("BULTOS", T::UShort),
       fld("NRO_REMITO_PROVEEDOR", T::Real), fld("NRO_REMITO_TRANSPORTE", T::Real),
       fld("FECHA_REM_PROVEEDOR", T::Date), fld("NRO_REMITO", T::Real), fld("COD_PROVEEDOR", T::UShort),
       fld("COD_PEDIDO", T::ULong), fld("COD_REDESPACHO", T::UShort), dec("MONTOTOTALVENTA", 13, 2),
       fld("EnEdicion", T::Byte), fld("FLETE_CARGO_CLIENTE", T::Byte), fld("COD_DIRECCIONENTREGA", T::UShort)},
      {key("RMS01", "Codigo Interno", {up("Cod_RemitoMovStk")}, Kind::PrimaryAuto),
       key("RMS02", "Usuario", {up("COD_USUARIO")}, Kind::Dup),
       key("RMS03", "Concepto", {up("COD_CONCEPTO")}, Kind::Dup),
       sparse(key("RMS04", "Cod. Cliente", {up("COD_CLIENTE")}, Kind::Dup)),
       sparse(key("RMS05", "Cod_Proveedor", {up("COD_PROVEEDOR")}, Kind::Dup)),
       sparse(key("RMS06", "Proveedor y Remito", {up("COD_PROVEEDOR"), up("NRO_REMITO_PROVEEDOR")}, Kind::Dup)),
       sparse(key("RMS07", "Pedido", {up("COD_PEDIDO")}, Kind::Dup)),
       sparse(key("RMS08", "Redespacho", {up("COD_REDESPACHO")}, Kind::Dup)),
       sparse(key("RMS09", "Dirección de Entrega", {up("COD_DIRECCIONENTREGA")}, Kind::Dup))},
      "Notas", 1000);
}

TableDecl detalle() {
  return table("DetalleRemitoMovStock", "DRM", "DetRMstk.tps", 12,
      {fld("COD_DETALLEREMMOVSTK", T::ULong), fld("Cod_RemitoMovStk", T::ULong), fld("COD_ARTICULO", T::ULong),
       fld("COD_MOVSTOCK", T::ULong), fld("COD_CONCEPTO", T::UShort), dec("CANTIDAD_UN", 13, 2),
       fld("FECHA", T::Date), fld("HORA", T::Time), fld("FACTURADO", T::Byte), fld("COD_CLIENTE", T::UShort),
       fld("CONDICIONAL", T::Byte), fld("PEDIDO", T::Byte), dec("COSTOTOTAL", 13, 2), str("TIPOCONDICIONAL", 1),
       dec("PRECIOCOSTO", 13, 3), dec("PENDIENTE_UN", 13, 2), dec("PRECIOVENTA", 13, 3),
       dec("VENTATOTAL", 13, 2), fld("DEVOLUCION", T::Byte), fld("RETORNABLE", T::Byte),
       dec("CANTIDAD", 13, 2), fld("BULTOS", T::Byte), fld("UXB", T::Byte)},
      {key("DRM01", "Cod. Interno", {up("COD_DETALLEREMMOVSTK")}, Kind::PrimaryAuto),
       key("DRM02", "Remito", {up("Cod_RemitoMovStk")}, Kind::Dup),
       key("DRM03", "Articulo", {up("COD_ARTICULO")}, Kind::Dup),
       key("DRM04", "Concepto", {up("COD_CONCEPTO")}, Kind::Dup),
       key("DRM05", "Mov. Stock", {up("COD_MOVSTOCK")}, Kind::Unique),
       sparse(key("DRM06", "Cod. Cliente", {up("COD_CLIENTE")}, Kind::Dup))},
      "Notas", 1000);
}

// The sales voucher, order and production order codes of a movement are never set
// by this program (0 in every movement it writes) and no procedure reads their
// keys: their indexes hold only the rows that carry one. The stock sums read every
// movement of an article: MST02's index, in article order, carries all they read,
// so they never read the table (whose rows stand in time order). Its key is one
// field, so the row id that follows it is short: the smallest index that keeps
// the key's order and carries the sums.
TableDecl movimientos() {
  return table("MovimientosStock", "MST", "MovStock.tps", 12,
      {fld("COD_MOVSTOCK", T::ULong), fld("COD_ARTICULO", T::ULong), fld("COD_CONCEPTO", T::UShort),
       fld("FECHA", T::Date), fld("HORA", T::Time), dec("CANTIDAD_UN", 13, 2), fld("DISABLE", T::Byte),
       dec("PRECIOCOSTO", 13, 3), fld("COD_USUARIO", T::UShort), fld("COD_CPTEVENTA", T::UShort),
       fld("COD_REMITOMOVSTK", T::ULong), fld("COD_COMPRA", T::ULong), fld("COD_PEDIDO", T::ULong),
       fld("DEVOLUCION", T::Byte), fld("COD_ORDEN_PRODUCCION", T::ULong), fld("COD_ORDEN_PRODEXTERNA", T::ULong)},
      {key("MST01", "Codigo", {up("COD_MOVSTOCK")}, Kind::PrimaryAuto),
       covering(key("MST02", "Articulo", {up("COD_ARTICULO")}, Kind::Dup),
                {"DEVOLUCION", "COD_CONCEPTO", "CANTIDAD_UN", "FECHA"}),
       key("MST03", "Concepto", {up("COD_CONCEPTO")}, Kind::Dup),
       key("MST04", "Orden Listado", {up("COD_CONCEPTO"), up("COD_ARTICULO"), up("FECHA"), up("HORA")}, Kind::Dup),
       key("MST05", "Usuario", {up("COD_USUARIO")}, Kind::Dup),
       sparse(key("MST06", "Cod. Cpte. Venta", {up("COD_CPTEVENTA")}, Kind::Dup)),
       sparse(key("MST07", "Pedido", {up("COD_PEDIDO")}, Kind::Dup)),
       key("MST08", "Orden Browse", {up("COD_ARTICULO"), up("FECHA"), up("HORA")}, Kind::Dup),
       sparse(key("MST09", "Orden de Produccio", {up("COD_ORDEN_PRODUCCION")}, Kind::Dup)),
       sparse(key("MST10", "Orden de Produccion Externa", {up("COD_ORDEN_PRODEXTERNA")}, Kind::Dup))},
      "Notas", 1000);
}

const TableRegistration regConceptos(conceptos());
const TableRegistration regRemitos(remitos());
const TableRegistration regDetalle(detalle());
const TableRegistration regMovimientos(movimientos());

}  // namespace
}  // namespace talomir
