#include <QApplication>

#include "app/InicioPrograma.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  talomir::InicioPrograma program(QApplication::arguments());
  return program.Run();
}
