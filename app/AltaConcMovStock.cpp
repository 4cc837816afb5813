/*
 * Fills the ConceptosMovStock table with nine starting stock movement concepts, inserted by
 * SiembraTabla in a single transaction.
 */
#include "app/InicializaVariablesGlobales.h"
#include "platform/store/Record.h"

namespace talomir {

namespace {
struct Concepto {
  const char* descripcion;
  const char* tipo;        // "E" entry, "S" exit
  const char* aplicacion;  // "O" operations, "A" adjustments
};
const Concepto kConceptos[] = {
    {"Ajuste por Stock Inicial", "E", "A"},
    {"Ingreso por Compras", "E", "O"},
    {"Egreso por Ventas", "S", "O"},
    {"Ingreso por Nota de Credito (Devolucion)", "E", "O"},
    {"Egreso por Devolucion a Proveedor", "S", "O"},
    {"Egreso por Consumo Propio", "S", "A"},
    {"Ajuste de Stock (+)", "E", "A"},
    {"Ajuste de Stock (-)", "S", "A"},
    {"Egreso por Rotura", "S", "A"},
};
}  // namespace

bool AltaConcMovStock() {
  return SiembraTabla("ConceptosMovStock", int(std::size(kConceptos)), [](int row, Record& r) {
    const Concepto& c = kConceptos[row];
    // The code is the array position plus one: "Ajuste por Stock Inicial" gets 1 and "Egreso por
    // Rotura" gets 9. A new concept belongs at the end, since one placed in the middle would
    // renumber those after it.
    r.set(u"Cod_Concepto", row + 1);
    r.set(u"Descripcion", c.descripcion);
    r.set(u"TipoConcepto", c.tipo);
    r.set(u"NIVELACCESO", 5);
    r.set(u"APLICACIONCONCEPTO", c.aplicacion);
    r.set(u"Inactivo", 0);
  });
}

}  // namespace talomir
