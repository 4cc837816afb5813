#pragma once
#include <QString>
#include <functional>

class QWidget;

namespace talomir {

class Thread;

// Procedures register themselves by name when the library loads, so the frame
// enables a menu item only when its procedure exists, and one procedure calls
// another without depending on its folder:
//   static const ProcedureRegistration reg("ExaminarArticulos", [](Thread& t) { return new ...; });
using WindowFactory = std::function<QWidget*(Thread&)>;
using ProcessFn = std::function<void(Thread&)>;

class Procedures {
 public:
  static void addWindow(const QString& name, WindowFactory make);
  static void addProcess(const QString& name, ProcessFn run);
  static bool exists(const QString& name);

  // Runs the procedure on the caller's thread: a window modally (a QDialog is
  // exec'd, any other widget runs in a local loop until it is destroyed), then
  // destroyed. Returns false when no such procedure is registered.
  static bool call(const QString& name, Thread& thread);

  // START: a new Thread and the window as a non-modal child of the frame; the
  // frame installs the starter. Without a starter the call is refused (false).
  static bool start(const QString& name);
  static void setStarter(std::function<bool(const QString&)> starter);

  // The window of a procedure built on `thread` but not run (the frame's starter,
  // and tests that drive a window themselves); nullptr for unknown names.
  static QWidget* makeWindow(const QString& name, Thread& thread);
};

struct ProcedureRegistration {
  ProcedureRegistration(const QString& name, WindowFactory make) {
    Procedures::addWindow(name, std::move(make));
  }
  ProcedureRegistration(const QString& name, ProcessFn run) {
    Procedures::addProcess(name, std::move(run));
  }
};

}  // namespace talomir
