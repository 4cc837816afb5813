#include <QApplication>

#include "app/InicioPrograma.h"
#include "app/TraduccionesQt.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  talomir::CargarTraduccionesQt();
  talomir::InicioPrograma program(QApplication::arguments());
  return program.Run();
}
