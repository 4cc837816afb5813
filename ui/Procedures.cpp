/*
 * Keeps the program's procedures in one table under their lower-cased names, so lookups ignore
 * case. addWindow() and addProcess() fill it, call() runs an entry to its end before returning,
 * and start() passes the name to the installed starter.
 */
#include "ui/Procedures.h"

#include <QDialog>
#include <QEventLoop>
#include <QHash>
#include <QPointer>
#include <QWidget>

namespace talomir {

namespace {
struct Entry {
  QString name;
  WindowFactoryP make;
  ProcessFnP run;
};
// Registrations run during static initialisation, in no fixed order between source files, so the
// table is built at first use.
QHash<QString, Entry>& registry() {
  static QHash<QString, Entry> r;
  return r;
}
Procedures::Starter& starter() {
  static Procedures::Starter s;
  return s;
}
QString norm(const QString& name) { return name.toLower(); }
}  // namespace

void Procedures::addWindow(const QString& name, WindowFactoryP make) {
  Entry& e = registry()[norm(name)];
  e.name = name;
  e.make = std::move(make);
}

void Procedures::addProcess(const QString& name, ProcessFnP run) {
  Entry& e = registry()[norm(name)];
  e.name = name;
  e.run = std::move(run);
}

void Procedures::claim(const QString& name) {
  if (exists(name)) qFatal("El procedimiento %s está registrado dos veces", qPrintable(name));
}

bool Procedures::exists(const QString& name) { return registry().contains(norm(name)); }

QStringList Procedures::names() {
  QStringList out;
  for (const Entry& e : registry()) out << e.name;
  return out;
}

QWidget* Procedures::makeWindow(const QString& name, Thread& thread, const QStringList& params) {
  auto it = registry().constFind(norm(name));
  if (it == registry().constEnd() || !it->make) return nullptr;
  return it->make(thread, params);
}

bool Procedures::call(const QString& name, Thread& thread, const QStringList& params) {
  auto it = registry().constFind(norm(name));
  if (it == registry().constEnd()) return false;
  // An entry with both functions runs the process; the window factory is used only without one.
  if (it->run) {
    it->run(thread, params);
    return true;
  }
  QWidget* w = it->make(thread, params);
  if (!w) return true;  // the procedure refused to open its window
  if (auto* d = qobject_cast<QDialog*>(w)) {
    d->exec();
    delete d;
    return true;
  }
  QPointer<QWidget> guard(w);
  QEventLoop loop;
  // Closing deletes the window, and its destruction ends the local loop.
  QObject::connect(w, &QObject::destroyed, &loop, &QEventLoop::quit);
  w->setAttribute(Qt::WA_DeleteOnClose);
  w->show();
  // A window destroyed during show() has already sent its signal, and exec() would then wait for
  // ever.
  if (guard) loop.exec();
  return true;
}

bool Procedures::start(const QString& name, const QStringList& params) {
  auto& s = starter();
  return s && exists(name) && s(name, params);
}

void Procedures::setStarter(Starter s) { starter() = std::move(s); }

}  // namespace talomir
