#pragma once
#include <QString>
#include <string>

namespace talomir::store {
class Connection;
}

namespace talomir::bench {

// How SQLite reads `sql` on `c` (EXPLAIN QUERY PLAN), its steps in one line
// ("SCAN m; USE TEMP B-TREE FOR GROUP BY"): printed beside a baseline's figures, so
// a floor that walks an index where a straight read would do shows itself.
// Aborts when the statement does not compile: a baseline that cannot run is no floor.
std::string queryPlan(store::Connection& c, const QString& sql);

// Runs a statement of a bench's own set-up or baseline; aborts when it fails, so
// a bench never measures a floor that did not run.
void ejecutar(store::Connection& c, const QString& sql);

}  // namespace talomir::bench
