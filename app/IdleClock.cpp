/*
 * Turns a supplied or built-in monotonic clock into the idle status text and a shut-down signal,
 * and holds the counter behind IdleBlocker.
 */
#include "app/IdleClock.h"

#include <QElapsedTimer>

namespace talomir {

IdleClock::IdleClock(Clock clock) : clock_(std::move(clock)) {
  if (!clock_) {
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    clock_ = [timer] { return timer->elapsed(); };
  }
}

IdleClock::Tick IdleClock::tick(bool windowOpen) {
  if (windowOpen) {
    start_ = -1;
    return {};
  }
  const long long now = clock_();
  if (start_ < 0) start_ = now;
  const long long idleMs = now - start_;
  const long long secs = idleMs / 1000;
  Tick t;
  t.status = QStringLiteral("Tiempo Sin Uso: %1:%2:%3")
                 .arg(secs / 3600, 2, 10, QLatin1Char('0'))
                 .arg(secs / 60 % 60, 2, 10, QLatin1Char('0'))
                 .arg(secs % 60, 2, 10, QLatin1Char('0'));
  // Strictly above the limit: 600000 ms shows 00:10:00 and carries on, while 600001 ms asks for
  // the shut-down.
  t.shutDown = idleMs > kLimitMs;
  return t;
}

std::atomic<int>& IdleBlocker::count() {
  static std::atomic<int> c{0};
  return c;
}

}  // namespace talomir
