/*
 * Fills the CategIVA table with its eight starting rows, taken from a constant array. SiembraTabla
 * calls the lambda once per array index on a cleared record and inserts the rows in one
 * transaction, so a failure keeps none of them.
 */
#include "app/InicializaVariablesGlobales.h"
#include "platform/runtime/Decimal.h"
#include "platform/store/Record.h"

namespace talomir {

namespace {
struct Categoria {
  int codigo;
  const char* descripcion;
  // Rates are text so that 10.50 reaches Decimal::parse exactly as written, without passing
  // through a binary double.
  const char* alicuota1;
  const char* alicuota2;
  int discrimina;
  const char* letra;
  int monotributo, inscripto, soloArticulos, exento;
};
// Rows 1 to 5 are customer tax categories, 6 to 8 article VAT rates.
const Categoria kCategorias[] = {
    {1, "Consumidor Final", "21.00", "0.00", 0, "C", 0, 0, 0, 0},
    {2, "Responsable Inscripto", "21.00", "0.00", 1, "A", 0, 1, 0, 0},
    {3, "Responsable No Inscripto", "21.00", "10.50", 1, "A", 0, 1, 0, 0},
    {4, "Responsable Monotributo", "21.00", "0.00", 0, "B", 1, 0, 0, 0},
    {5, "Responsable Exento", "0.00", "0.00", 0, "B", 0, 0, 0, 1},
    {6, "21%", "21.00", "0.00", 0, "", 0, 0, 1, 0},
    {7, "10.5%", "10.50", "0.00", 0, "", 0, 0, 1, 0},
    {8, "27%", "27.00", "0.00", 0, "", 0, 0, 1, 0},
};
}  // namespace

bool AltaCategoriasIVA() {
  return SiembraTabla("CategIVA", int(std::size(kCategorias)), [](int row, Record& r) {
    const Categoria& c = kCategorias[row];
    r.set(u"Cod_Iva", c.codigo);
    r.set(u"Descripcion", c.descripcion);
    // The result is dereferenced unchecked, so each rate in the array must be a literal that
    // Decimal::parse accepts.
    r.set(u"Alicuota1", *Decimal::parse(QString::fromLatin1(c.alicuota1)));
    r.set(u"ALICUOTA2", *Decimal::parse(QString::fromLatin1(c.alicuota2)));
    r.set(u"DiscriminaIVA", c.discrimina);
    r.set(u"LETRACOMPROBANTE", c.letra);
    r.set(u"MONOTRIBUTO", c.monotributo);
    r.set(u"RESPONSABLEINSCRIPTO", c.inscripto);
    r.set(u"SoloArticulos", c.soloArticulos);
    r.set(u"IVAEXENTO", c.exento);
  });
}

}  // namespace talomir
