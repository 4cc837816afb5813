#pragma once
#include <QString>
#include <atomic>
#include <functional>

namespace talomir {

// The frame's idle shut-down, apart from its timer so it can be tested with a
// clock of its own. Idle time is measured on a monotonic clock (milliseconds),
// so a change of the system clock or midnight never shortens or stretches it.
class IdleClock {
 public:
  using Clock = std::function<long long()>;  // milliseconds, never going back
  static constexpr long long kLimitMs = 10LL * 60 * 1000;

  explicit IdleClock(Clock clock = {});

  struct Tick {
    QString status;      // text for zone 2 of the status bar
    bool shutDown = false;
  };
  // One timer tick: `windowOpen` tells whether any window of the program is open.
  // An open window ends the idle period; the first tick without one starts it;
  // the program ends at the first tick more than ten minutes after that.
  Tick tick(bool windowOpen);
  bool idle() const { return start_ >= 0; }

 private:
  Clock clock_;
  long long start_ = -1;
};

// Work that runs without a window of its own (a batch pass on a worker thread)
// keeps the program from the idle shut-down while an IdleBlocker lives.
class IdleBlocker {
 public:
  IdleBlocker() { ++count(); }
  ~IdleBlocker() { --count(); }
  IdleBlocker(const IdleBlocker&) = delete;
  IdleBlocker& operator=(const IdleBlocker&) = delete;
  static bool active() { return count() > 0; }

 private:
  static std::atomic<int>& count();
};

}  // namespace talomir
