#pragma once
#include <QStringView>
#include <vector>

// The text operations the evaluator is built on (the public ones, fold and
// wildcardMatch, are declared in Expression.h).
namespace talomir {

// The text without its trailing blanks, as a fixed-width field compares.
QStringView clipped(QStringView s);
// Comparison that keeps case apart, in the collation's letter order.
int compareExact(QStringView a, QStringView b);
// Knuth-Morris-Pratt border table of `what`.
std::vector<qsizetype> borders(QStringView what);
// wildcardMatch with the pattern already folded when ignoreCase is set.
bool wildcardMatchFolded(QStringView text, QStringView pattern, bool ignoreCase);
// INSTRING: 1-based position of `what` in `s` from `start` in steps of `step`.
qint64 inString(QStringView what, QStringView s, qint64 step, qint64 start);

}  // namespace talomir
