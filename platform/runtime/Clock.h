#pragma once
#include <QDate>
#include <QDateTime>
#include <QTime>

namespace talomir {

// The program's calendar and clock: every reading of today's date or of the time
// of day goes through here, so a test can hold them still (a run that crosses
// midnight sees one day throughout).
class Clock {
 public:
  static QDateTime now();  // local time
  static QDate today() { return now().date(); }
  static QTime time() { return now().time(); }

  // Tests: the moment every reading gives from now on; an invalid one puts the
  // real clock back.
  static void setForTest(const QDateTime& fixed);
};

}  // namespace talomir
