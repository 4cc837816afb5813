#pragma once
#include <QHash>
#include <QString>
#include <functional>

#include "rules/stock/ProcesoStock.h"

namespace talomir {

class Thread;

// The stock of every article at the end of a date, in units scaled by 100 (two
// decimals), computed into the caller's own map: no shared row is written, so
// runs at the same time (here or on other stations) never see each other's
// figures. The same sums for every date, today included, with the stock
// recomputation's sign rule and returns left out, so the figure at today is the
// article's stock. A stock too large for the listing's field is refused, naming
// the article.
// Once it has computed, the movements, articles and concepts files stay open in
// its Thread while it lives, so a window that runs several keeps SQLite's cache.
class StockAFecha {
 public:
  explicit StockAFecha(Thread& thread);
  ~StockAFecha();
  StockAFecha(const StockAFecha&) = delete;
  StockAFecha& operator=(const StockAFecha&) = delete;

  // Opens the files the first time (and again after a failed open). Returns 0, else an error with its Spanish text in *error. `progreso` (done,
  // total: the article reached of the last one moved) is called now and then.
  store::Err calcular(long long fecha, QHash<long long, long long>& unidades, QString* error,
               const std::function<void(long long, long long)>& progreso = {});

 private:
  Thread& thread_;
  stockdetail::ArchivosStock archivos_;
  bool abiertos_ = false;
  qsizetype articulosVistos_ = 0;
};

// One computation on its own (the files opened for it unless they already are).
store::Err CalculaStockAFecha(Thread& thread, long long fecha, QHash<long long, long long>& unidades, QString* error,
                       const std::function<void(long long, long long)>& progreso = {});

}  // namespace talomir
