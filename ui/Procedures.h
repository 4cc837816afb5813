#pragma once
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace talomir {

class Thread;

// Procedures register themselves by name when the library loads, so the frame
// enables a menu item only when its procedure exists, and one procedure calls
// another without depending on its folder:
//   static const ProcedureRegistration reg("ExaminarArticulos", [](Thread& t) { return new ...; });
// A procedure that takes parameters registers the form with a QStringList; a
// caller passes them in order (a missing one reads as blank).
using WindowFactory = std::function<QWidget*(Thread&)>;
using ProcessFn = std::function<void(Thread&)>;
using WindowFactoryP = std::function<QWidget*(Thread&, const QStringList&)>;
using ProcessFnP = std::function<void(Thread&, const QStringList&)>;

class Procedures {
 public:
  static void addWindow(const QString& name, WindowFactoryP make);
  static void addProcess(const QString& name, ProcessFnP run);
  static void addWindow(const QString& name, WindowFactory make) {
    addWindow(name, [make = std::move(make)](Thread& t, const QStringList&) { return make(t); });
  }
  static void addProcess(const QString& name, ProcessFn run) {
    addProcess(name, [run = std::move(run)](Thread& t, const QStringList&) { run(t); });
  }
  static bool exists(const QString& name);
  // Every registered name, as registered.
  static QStringList names();

  // Runs the procedure on the caller's thread: a window modally (a QDialog is
  // exec'd, any other widget runs in a local loop until it is destroyed), then
  // destroyed. Returns false when no such procedure is registered.
  static bool call(const QString& name, Thread& thread, const QStringList& params = {});

  // START: a new Thread and the window as a non-modal child of the frame; the
  // frame installs the starter. Without a starter the call is refused (false).
  static bool start(const QString& name, const QStringList& params = {});
  using Starter = std::function<bool(const QString&, const QStringList&)>;
  static void setStarter(Starter starter);

  // The window of a procedure built on `thread` but not run (the frame's starter,
  // and tests that drive a window themselves); nullptr for unknown names.
  static QWidget* makeWindow(const QString& name, Thread& thread, const QStringList& params = {});

  // Parameter i of a list, blank when the caller passed fewer.
  static QString param(const QStringList& params, int i) { return i < params.size() ? params[i] : QString(); }

  // A name a library registers a second time stops the program at start: one of
  // the two would silently never run. (addWindow and addProcess replace on
  // purpose: tests put stand-ins in place that way.)
  static void claim(const QString& name);
};

struct ProcedureRegistration {
  ProcedureRegistration(const QString& name, WindowFactory make) {
    Procedures::claim(name);
    Procedures::addWindow(name, std::move(make));
  }
  ProcedureRegistration(const QString& name, ProcessFn run) {
    Procedures::claim(name);
    Procedures::addProcess(name, std::move(run));
  }
  ProcedureRegistration(const QString& name, WindowFactoryP make) {
    Procedures::claim(name);
    Procedures::addWindow(name, std::move(make));
  }
  ProcedureRegistration(const QString& name, ProcessFnP run) {
    Procedures::claim(name);
    Procedures::addProcess(name, std::move(run));
  }
};

}  // namespace talomir
