// Filter indexes of the large tables: the browses' filters on a field, in the
// orders those browses read, so a filter that few rows pass still reads a page;
// and the indexes older versions kept that are no longer wanted.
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
  // The stock sums read MST02's index, which carries all they read: the separate
  // index an older version kept for them is dropped.
  store::declareRetiredIndex(QStringLiteral("MovimientosStock"), QStringLiteral("MovimientosStock_sumas"));
  return true;
}();

}  // namespace
}  // namespace talomir
