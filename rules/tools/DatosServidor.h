#pragma once
#include <QString>
#include <QStringList>
#include <QByteArray>
#include <functional>
#include <utility>
#include <vector>

#include "platform/runtime/Resultado.h"
#include "platform/store/Errors.h"

namespace talomir {

struct TableDecl;

// The data of a PostgreSQL server as data files: what a backup takes from it and
// what a load or a restore puts into it. Every table travels as the data file the
// data folder would hold (same structure, rows, positions and versions), so an
// archive moves between a folder and a server both ways.

// The name of a table's data file in a data folder ("Artics.tps").
QString ArchivoDeTabla(const QString& tablaServidor, const QString& etiqueta);

struct CopiaServidor {
  QString archivo;  // the data file written
  QString tabla;    // the server's table
  long long filas = 0;
};
// The settings files the stations share (*.ini), by name, with their bytes.
using AjustesServidor = std::vector<std::pair<QString, QByteArray>>;
// What is left of writing a table's data file once its rows are in: its indexes.
using TerminaCopia = std::function<store::Err(QString* error)>;
// Writes every table of the server into `carpeta`, as of one moment of the whole
// database (other stations go on posting), and reads the shared settings files
// as of the same moment into `ajustes` when given. Progress in tables. Given
// `aparte`, each file's indexes are handed to it to build (on another thread, say)
// while the next table is read: a file whose TerminaCopia is not run is removed.
store::Err CopiaTablasDelServidor(const QString& servidor, const QString& carpeta, std::vector<CopiaServidor>& copias,
                                  QString* error, const std::function<void(long long, long long)>& avance = {},
                                  AjustesServidor* ajustes = nullptr,
                                  const std::function<void(const CopiaServidor&, TerminaCopia)>& aparte = {});

// About the room the server's tables take as data files: what they take on the
// server with their indexes.
store::Err TamanoDelServidor(const QString& servidor, long long* bytes, QString* error);

// Loading data files into the server: a data folder or a backup archive.
struct PedidoCarga {
  QString origen;    // a data folder or a backup archive (.zip)
  QString servidor;  // the libpq connection string
  bool soloVacia = true;  // refuse a database that holds rows (moving a shop); false: restore over it
};
struct TablaCargada {
  QString archivo;
  QString tabla;
  long long filas = 0;      // rows of the file
  long long enServidor = -1;  // rows read back from the server
  bool iguales = false;     // the server's rows are the file's, row by row
};
// A settings file of the source (morvek.ini, respaldo.ini, ...): the stations of
// the server share it from the database.
struct AjusteCargado {
  QString archivo;       // as the source names it
  QString nombre;        // its shared name on the server ("morvek.ini")
  bool iguales = false;  // the server holds it byte for byte
};
struct ResultadoCarga : Resultado {
  std::vector<TablaCargada> tablas;
  std::vector<AjusteCargado> ajustes;
  QStringList avisos;     // what the user should know besides (files left out, ...)
  QStringList stock;      // articles whose stock is not their movements' sum
  bool stockRevisado = false;
  // Every table came back equal and every article's stock is its movements'.
  bool verificada() const;
};
// Puts every data file of the source into the server in one transaction, with its
// settings files (*.ini) over the shared ones of the same name: others see the old
// tables and settings or the new ones. A file of an older structure is brought to the
// present one first (on a copy: the source is never changed); a damaged file or one
// the program does not know stops the load before anything is written. Then reads
// every table back and compares it row by row with its file, and each settings file
// byte for byte. Needs the process
// not to be on the server itself (the files are converted as files).
ResultadoCarga CargaEnServidor(const PedidoCarga& pedido, const std::function<void(const QString&)>& linea = {});

// Every article's stock against the sums of its movements, through the store the
// process uses now. Lines "Artículo n: stock x, movimientos y" for each that differs.
store::Err RevisaStockContraMovimientos(QStringList* distintos, long long* articulos, QString* error);

}  // namespace talomir
