#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace talomir {

// talomir-estacion: shows and sets where this station keeps its data (the data
// folder's files, or a PostgreSQL server) and the server's password.
struct ConsolaEstacion {
  // Asks the password on the terminal without echo; nullopt when none came.
  std::function<std::optional<QString>(const QString& pedido)> pedirClave;
  std::function<void(const QString&)> salida;  // lines for the user
  std::function<void(const QString&)> error;   // lines about what went wrong
};

// `argumentos` without the program's name. Answers the exit code: 0 done, 1 not
// done (nothing changed), 2 the command was not understood.
int comandoEstacion(const QStringList& argumentos, const ConsolaEstacion& consola);

}  // namespace talomir
