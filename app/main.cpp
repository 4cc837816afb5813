/*
 * Builds the Qt application, hooks termination signals, then returns Run's result as exit code.
 */
#include <QApplication>

#include "app/InicioPrograma.h"
#include "platform/runtime/TerminationSignals.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  talomir::quitOnTerminationSignals();
  talomir::InicioPrograma program(QApplication::arguments());
  return program.Run();
}
