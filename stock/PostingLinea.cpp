/*
 * Connects stock postings to the thread: the posting recomputes each article through
 * recalcularArticulo(), and sigueStock() copies the resulting figures into the article buffer. The
 * callback holds the thread by reference, so the thread must outlive the posting.
 */
#include "stock/PostingLinea.h"

#include "data/Thread.h"
#include "rules/stock/ProcesoStock.h"

namespace talomir {

StockPosting stockPosting(Thread& thread) {
  return StockPosting(thread, [&thread](unsigned long articulo, long long* unidades, long long* devolucion,
                                        QString* error) {
    const stockdetail::ArchivosStock f{thread.access(u"Articulos").filePath(),
                                       thread.access(u"MovimientosStock").filePath(),
                                       thread.access(u"ConceptosMovStock").filePath()};
    return stockdetail::recalcularArticulo(thread.session(), f, articulo, unidades, devolucion, error);
  });
}

void sigueStock(Thread& thread, const std::vector<StockArticulo>& stock) {
  Record& b = thread.buffer(u"Articulos");
  // A buffer at position 0, or one holding an article that is not in the list, stays untouched.
  if (b.position == 0) return;
  for (const StockArticulo& s : stock)
    if ((unsigned long)b.i(u"Cod_Articulo") == s.articulo) {
      b.setRawInt(b.field(u"Stock_Unidades"), s.unidades);
      b.setRawInt(b.field(u"Stock_Devolucion"), s.devolucion);
    }
}

}  // namespace talomir
