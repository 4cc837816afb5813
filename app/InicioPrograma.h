#pragma once
#include <QStringList>
#include <functional>
#include <memory>

namespace talomir {

class ErrorReporter;
class SettingsStore;
class TextTranslator;
class Thread;

// The program's main procedure, split so tests can run the start-up and the
// shut-down around their own work instead of the frame.
class InicioPrograma {
 public:
  // Where the networking kit's trace lines go (standard error by default).
  using TraceSink = std::function<void(const QString&)>;

  explicit InicioPrograma(QStringList arguments, TraceSink trace = {});
  ~InicioPrograma();

  // Every step before the frame; false when the station's store cannot be used
  // (the user has been told why), and then nothing else was done.
  bool StartUp();
  void ShutDown();  // the steps after the frame returns
  int Run();        // StartUp, the frame until it closes, ShutDown

  bool traceOn() const;
  Thread& mainThread() { return *mainThread_; }

  static const QStringList& netSwitches();

 private:
  bool chooseStore();
  void registerTables();
  void checkBadFile();
  void writeBanner(bool closing);

  QStringList args_;
  TraceSink trace_;
  std::unique_ptr<ErrorReporter> errors_;
  std::unique_ptr<TextTranslator> translator_;
  std::unique_ptr<SettingsStore> settings_;
  std::unique_ptr<Thread> mainThread_;
};

}  // namespace talomir
