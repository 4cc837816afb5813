#include "platform/runtime/Clock.h"

#include <atomic>
#include <limits>

namespace talomir {

namespace {
constexpr qint64 kRealClock = std::numeric_limits<qint64>::min();
// Milliseconds since the epoch of the fixed moment; atomic because worker threads
// read the date too.
std::atomic<qint64> fixedMs{kRealClock};
}  // namespace

QDateTime Clock::now() {
  const qint64 ms = fixedMs.load(std::memory_order_relaxed);
  return ms == kRealClock ? QDateTime::currentDateTime() : QDateTime::fromMSecsSinceEpoch(ms);
}

void Clock::setForTest(const QDateTime& fixed) {
  fixedMs.store(fixed.isValid() ? fixed.toMSecsSinceEpoch() : kRealClock, std::memory_order_relaxed);
}

}  // namespace talomir
