// Filter indexes of the large tables: the browses' filters on a field, in the
// orders those browses read, so a filter that few rows pass still reads a page;
// and the covering index of the stock sums.
#include "platform/store/ViewIndexes.h"

namespace talomir {
namespace {

const bool declared = [] {
  using store::declareViewIndex;
  // ExaminarArticulos: the product type and the active box, by code and by description.
  for (const char* key : {"ART01", "ART02"}) {
    declareViewIndex(QStringLiteral("Articulos"), {QStringLiteral("TipoArticulo")}, QString::fromLatin1(key));
    declareViewIndex(QStringLiteral("Articulos"), {QStringLiteral("Inactivo")}, QString::fromLatin1(key));
  }
  // ExaminarRemitosMovStock: always the firm notes, and the active box (most notes are closed).
  declareViewIndex(QStringLiteral("RemitosMovStock"), {QStringLiteral("Condicional"), QStringLiteral("Inactivo")},
                   QStringLiteral("RMS01"));
  declareViewIndex(QStringLiteral("RemitosMovStock"), {QStringLiteral("Condicional")}, QStringLiteral("RMS01"));
  // The stock sums (one article, every article, stock at a date) read every
  // movement of an article: held in article order with all they read, they read
  // this index alone, never the table (whose rows stand in time order).
  store::declareCoveringIndex(QStringLiteral("MovimientosStock"), QStringLiteral("sumas"),
                              {QStringLiteral("COD_ARTICULO"), QStringLiteral("DEVOLUCION"),
                               QStringLiteral("COD_CONCEPTO"), QStringLiteral("CANTIDAD_UN"), QStringLiteral("FECHA")});
  return true;
}();

}  // namespace
}  // namespace talomir
