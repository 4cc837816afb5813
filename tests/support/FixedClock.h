#pragma once
#include "platform/runtime/Clock.h"

namespace talomir::testing {

// Holds the program's clock at one moment while it lives.
struct FixedClock {
  explicit FixedClock(const QDateTime& at) { Clock::setForTest(at); }
  ~FixedClock() { Clock::setForTest({}); }
  FixedClock(const FixedClock&) = delete;
  FixedClock& operator=(const FixedClock&) = delete;
};

}  // namespace talomir::testing
