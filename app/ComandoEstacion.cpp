/*
 * Carries out the station's command line: the first argument picks an order, which shows or
 * changes where the station keeps its data, replaces the server password, or copies data into the
 * configured server. The setting and the password are stored separately, so the orders that need
 * both read them one after the other and stop if either is missing. Checks come before the
 * password prompt, and the prompt before anything is written. Text goes out only through the
 * ConsolaEstacion callbacks, and each order's return value becomes the exit code.
 */
#include "app/ComandoEstacion.h"

#include "platform/settings/ConfigServidor.h"
#include "rules/tools/DatosServidor.h"

namespace talomir {

namespace {

const QString kUso = QStringLiteral(
    "Uso:\n"
    "  talomir-estacion                 muestra dónde guarda sus datos esta estación\n"
    "  talomir-estacion servidor host=SERVIDOR [puerto=5432] base=BASE usuario=USUARIO\n"
    "                                   usa esa base de un servidor PostgreSQL; pide la clave\n"
    "  talomir-estacion clave           pide de nuevo la clave del servidor\n"
    "  talomir-estacion archivos        vuelve a los archivos de la carpeta de datos\n"
    "  talomir-estacion cargar CARPETA|RESPALDO.zip\n"
    "                                   carga una carpeta de datos o un respaldo, con sus .ini,\n"
    "                                   en la base VACÍA del servidor de esta estación y lo verifica\n"
    "  talomir-estacion restaurar RESPALDO.zip\n"
    "                                   reemplaza las tablas y los .ini del servidor por los del respaldo\n"
    "La clave se escribe sin que se vea, o llega en una línea por la entrada estándar;\n"
    "se guarda cifrada en la carpeta del perfil, nunca en un archivo .ini.");

// Both the reason and the whole usage text go to the error callback, and the 2 is passed straight
// up as the exit code.
int uso(const ConsolaEstacion& c, const QString& motivo) {
  c.error(motivo);
  c.error(kUso);
  return 2;
}

// 1 when the setting cannot be used as it is.
int mostrar(const ConsolaEstacion& c) {
  const LecturaConfigServidor leida = leerConfigServidor();
  // A problem with the stored setting does not end the listing: whatever could be read is still
  // shown, and only the exit code turns to 1.
  if (!leida.problema.isEmpty()) c.error(leida.problema);
  const ConfigServidor& s = leida.config;
  if (s.motor == ConfigServidor::Motor::Archivos) {
    c.salida(QStringLiteral("Esta estación usa los archivos de la carpeta de datos."));
    return leida.problema.isEmpty() ? 0 : 1;
  }
  c.salida(QStringLiteral("Esta estación usa el servidor PostgreSQL: host=%1 puerto=%2 base=%3 usuario=%4")
               .arg(s.host)
               .arg(s.puerto)
               .arg(s.base, s.usuario));
  // Tells only whether a password is stored; its text is not printed.
  const bool hayClave = leerClaveServidor().has_value();
  c.salida(hayClave ? QStringLiteral("Clave: guardada.") : QStringLiteral("Clave: ninguna."));
  const QString problema = problemaConfigServidor(s);
  if (!problema.isEmpty()) c.error(problema);
  return leida.problema.isEmpty() && problema.isEmpty() ? 0 : 1;
}

// The password first: when none comes, nothing is changed.
std::optional<QString> pedir(const ConsolaEstacion& c, const ConfigServidor& s) {
  std::optional<QString> clave =
      c.pedirClave(QStringLiteral("Clave del usuario %1 en el servidor %2: ").arg(s.usuario, s.host));
  if (!clave) {
    c.error(QStringLiteral("No se recibió la clave; no se cambió nada."));
    return std::nullopt;
  }
  // PostgreSQL's C client interface takes null-terminated text, where a null character would end
  // the password early.
  if (clave->contains(QChar(0))) {
    c.error(QStringLiteral("La clave no puede llevar el carácter nulo; no se cambió nada."));
    return std::nullopt;
  }
  return clave;
}

// The password and the setting go together: when the setting cannot be written
// the password that was there comes back.
int guardarAmbos(const ConsolaEstacion& c, const ConfigServidor& s, const QString& clave) {
  // Read before the overwrite, because it is the only copy from which the old password can be put
  // back.
  const std::optional<QString> anterior = leerClaveServidor();
  if (!guardarClaveServidor(clave)) {
    c.error(QStringLiteral("No se pudo guardar la clave en la carpeta del perfil; no se cambió nada."));
    return 1;
  }
  // If this write fails, the new password would be left beside the old server setting, so the old
  // one is written back, or an empty string when there was none.
  if (!guardarConfigServidor(s)) {
    (void)guardarClaveServidor(anterior.value_or(QString()));
    c.error(QStringLiteral("No se pudo escribir %1; no se cambió nada.").arg(archivoConfigServidor()));
    return 1;
  }
  return 0;
}

// Starts from a fresh ConfigServidor instead of the stored one, so a name left out takes the
// default and not the previous value. A name given twice keeps the last value. Nothing is saved
// until every argument has been read, the whole setting has passed its check and a password has
// come.
int servidor(const QStringList& args, const ConsolaEstacion& c) {
  ConfigServidor s;
  s.motor = ConfigServidor::Motor::Postgres;
  for (const QString& a : args) {
    // Splits at the first equals sign only: "BASE=a=b" gives the name "base" and the value "a=b".
    // Names ignore case, while values keep theirs.
    const qsizetype igual = a.indexOf(u'=');
    const QString clave = igual < 0 ? a : a.left(igual).toLower();
    const QString valor = igual < 0 ? QString() : a.mid(igual + 1);
    if (igual < 0) return uso(c, QStringLiteral("\"%1\" no es nombre=valor.").arg(a));
    if (clave == u"host") {
      s.host = valor;
    } else if (clave == u"puerto") {
      bool ok = false;
      // An empty value or text such as "54x2" leaves ok false, and the order ends before anything
      // is asked or saved.
      s.puerto = valor.toInt(&ok);
      if (!ok) return uso(c, QStringLiteral("El puerto \"%1\" no es un número.").arg(valor));
    } else if (clave == u"base") {
      s.base = valor;
    } else if (clave == u"usuario") {
      s.usuario = valor;
    } else {
      return uso(c, QStringLiteral("No se conoce \"%1\": se dan host, puerto, base y usuario.").arg(clave));
    }
  }
  // Checked ahead of the prompt, so an unusable setting ends as a usage error (2) without asking
  // for a password.
  if (QString p = problemaConfigServidor(s); !p.isEmpty()) return uso(c, p);
  const std::optional<QString> clave = pedir(c, s);
  if (!clave) return 1;
  if (int rc = guardarAmbos(c, s, *clave); rc != 0) return rc;
  c.salida(QStringLiteral("Listo: esta estación usará la base %1 del servidor %2 desde su próximo inicio.")
               .arg(s.base, s.host));
  return 0;
}

// Replaces the password alone and leaves the setting as it is. A valid PostgreSQL setting is
// required first, because the prompt names its user and host.
int clave(const ConsolaEstacion& c) {
  const LecturaConfigServidor leida = leerConfigServidor();
  const ConfigServidor& s = leida.config;
  if (!leida.problema.isEmpty() || s.motor != ConfigServidor::Motor::Postgres ||
      !problemaConfigServidor(s).isEmpty()) {
    c.error(QStringLiteral("Esta estación no tiene un servidor configurado; use \"talomir-estacion servidor ...\"."));
    return 1;
  }
  const std::optional<QString> nueva = pedir(c, s);
  if (!nueva) return 1;
  if (!guardarClaveServidor(*nueva)) {
    c.error(QStringLiteral("No se pudo guardar la clave en la carpeta del perfil; queda la anterior."));
    return 1;
  }
  c.salida(QStringLiteral("Listo: clave guardada."));
  return 0;
}

// Changes only the engine and writes the other values back, so the host, base and user stay in the
// setting. The reading problem is not looked at here, which lets a station with a faulty setting
// still return to its files. The stored password is not touched.
int archivos(const ConsolaEstacion& c) {
  ConfigServidor s = leerConfigServidor().config;
  s.motor = ConfigServidor::Motor::Archivos;
  if (!guardarConfigServidor(s)) {
    // Values that cannot be kept are dropped rather than keep the station on the server.
    if (!guardarConfigServidor(ConfigServidor{})) {
      c.error(QStringLiteral("No se pudo escribir %1; no se cambió nada.").arg(archivoConfigServidor()));
      return 1;
    }
  }
  c.salida(QStringLiteral("Listo: esta estación usará los archivos de la carpeta de datos desde su próximo inicio."));
  return 0;
}

// The server this station is set to use, with its password: empty when it has none.
QString conexionDeLaEstacion(const ConsolaEstacion& c) {
  // Every return of an empty string has already printed its reason, so the caller just gives 1.
  // The other result is built from the password and does not belong in any message.
  const LecturaConfigServidor leida = leerConfigServidor();
  const ConfigServidor& s = leida.config;
  if (!leida.problema.isEmpty() || s.motor != ConfigServidor::Motor::Postgres ||
      !problemaConfigServidor(s).isEmpty()) {
    c.error(QStringLiteral("Esta estación no tiene un servidor configurado; use primero \"talomir-estacion servidor ...\"."));
    return {};
  }
  const std::optional<QString> clave = leerClaveServidor();
  if (!clave) {
    c.error(QStringLiteral("No hay clave guardada para el servidor; use \"talomir-estacion clave\"."));
    return {};
  }
  return cadenaConexion(s, *clave);
}

// Loads (into an empty database) or restores (over what it holds), then prints the check.
int cargar(const QString& origen, bool soloVacia, const ConsolaEstacion& c) {
  const QString conexion = conexionDeLaEstacion(c);
  if (conexion.isEmpty()) return 1;
  const ResultadoCarga r = CargaEnServidor({origen, conexion, soloVacia}, c.salida);
  // Notices are printed before the outcome is looked at, so they also appear when the load failed.
  for (const QString& a : r.avisos) c.salida(a);
  if (!r.ok) {
    c.error(r.mensaje);
    return 1;
  }
  c.salida(QStringLiteral("Verificación:"));
  // A server count below zero prints as "?": 120 records in the file and -1 on the server read as
  // "120 registros en el archivo, ? en el servidor".
  for (const TablaCargada& t : r.tablas)
    c.salida(t.iguales ? QStringLiteral("  %1: %2 registros, iguales en el servidor.").arg(t.archivo).arg(t.filas)
                       : QStringLiteral("  %1: %2 registros en el archivo, %3 en el servidor: NO COINCIDEN.")
                             .arg(t.archivo)
                             .arg(t.filas)
                             .arg(t.enServidor < 0 ? QStringLiteral("?") : QString::number(t.enServidor)));
  for (const AjusteCargado& a : r.ajustes)
    c.salida(a.iguales ? QStringLiteral("  %1: igual en el servidor.").arg(a.archivo)
                       : QStringLiteral("  %1: NO COINCIDE con el del servidor.").arg(a.archivo));
  // With stockRevisado false and an empty list no stock line comes out, so a missing line does not
  // mean that the stock agreed.
  if (r.stockRevisado && r.stock.isEmpty())
    c.salida(QStringLiteral("  Stock: el de cada artículo es la suma de sus movimientos."));
  for (const QString& s : r.stock) c.salida(QStringLiteral("  Stock distinto de sus movimientos: ") + s);
  if (!r.stock.isEmpty())
    c.salida(QStringLiteral("  Ejecute \"Reproceso de Stock\" (menú General) en una estación antes de seguir."));
  // A load that finished can still fail its check. That also gives 1, although by then the server
  // has been written to.
  if (!r.verificada()) {
    c.error(QStringLiteral("La carga terminó, pero la verificación encontró diferencias (arriba)."));
    return 1;
  }
  c.salida(soloVacia ? QStringLiteral("Listo: los datos están en el servidor y coinciden con %1.").arg(origen)
                     : QStringLiteral("Listo: el servidor tiene los datos del respaldo %1.").arg(origen));
  return 0;
}

}  // namespace

int comandoEstacion(const QStringList& argumentos, const ConsolaEstacion& consola) {
  if (argumentos.isEmpty()) return mostrar(consola);
  // Only the order is lowercased; the remaining arguments keep their case, which matters for
  // paths, bases and users.
  const QString orden = argumentos.front().toLower();
  const QStringList resto = argumentos.mid(1);
  if (orden == u"servidor") return servidor(resto, consola);
  if (orden == u"cargar" || orden == u"restaurar") {
    // A path with spaces must arrive as one argument, quoted in the shell; split in two it is
    // refused here.
    if (resto.size() != 1)
      return uso(consola, QStringLiteral("\"%1\" lleva una carpeta de datos o un archivo de respaldo.").arg(orden));
    return cargar(resto.front(), orden == u"cargar", consola);
  }
  // Must stay after the orders that take arguments, since it turns down extra ones for all the
  // orders below.
  if (!resto.isEmpty()) return uso(consola, QStringLiteral("\"%1\" no lleva más datos.").arg(orden));
  if (orden == u"clave") return clave(consola);
  if (orden == u"archivos") return archivos(consola);
  if (orden == u"ayuda" || orden == u"--help" || orden == u"-h") {
    consola.salida(kUso);
    return 0;
  }
  return uso(consola, QStringLiteral("No se conoce la orden \"%1\".").arg(argumentos.front()));
}

}  // namespace talomir
