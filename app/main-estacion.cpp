// talomir-estacion: where this station keeps its data (see app/ComandoEstacion.h).
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>

#include "app/ComandoEstacion.h"

namespace {

termios g_terminal{};
bool g_ecoApagado = false;

void restaurarEco() {
  if (g_ecoApagado) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &g_terminal);
    g_ecoApagado = false;
  }
}

// Ctrl-C while the password is typed must not leave the terminal without echo.
void alInterrumpir(int signal) {
  if (g_ecoApagado) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_terminal);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// On a terminal the password is typed without echo; otherwise it is the first
// line of the standard input (a script or a pipe), never an argument.
std::optional<QString> pedirClave(const QString& pedido) {
  const bool terminal = ::isatty(STDIN_FILENO);
  if (terminal) {
    std::fputs(pedido.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    if (::tcgetattr(STDIN_FILENO, &g_terminal) == 0) {
      termios sinEco = g_terminal;
      sinEco.c_lflag &= ~tcflag_t(ECHO);
      std::signal(SIGINT, alInterrumpir);
      std::signal(SIGTERM, alInterrumpir);
      if (::tcsetattr(STDIN_FILENO, TCSAFLUSH, &sinEco) == 0) g_ecoApagado = true;
    }
  }
  std::string linea;
  const bool leida = static_cast<bool>(std::getline(std::cin, linea));
  if (terminal) {
    restaurarEco();
    std::fputs("\n", stderr);
  }
  if (!leida && linea.empty()) return std::nullopt;
  if (!linea.empty() && linea.back() == '\r') linea.pop_back();
  return QString::fromUtf8(linea.data(), qsizetype(linea.size()));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTextStream out(stdout);
  QTextStream err(stderr);
  talomir::ConsolaEstacion consola{
      pedirClave,
      [&out](const QString& linea) { out << linea << Qt::endl; },
      [&err](const QString& linea) { err << linea << Qt::endl; },
  };
  return talomir::comandoEstacion(QCoreApplication::arguments().mid(1), consola);
}
