#pragma once
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "platform/runtime/Resultado.h"
#include "platform/store/Errors.h"
#include "platform/store/Record.h"

namespace talomir {

class Thread;

// A delivery-note line (a DetalleRemitoMovStock row) as its form holds it.
struct LineaRemito {
  Record fila;            // a stored line keeps the position and version it was read with
  bool nueva = false;     // not stored yet: fila.position is 0 or the number reserved for it
  long long usuario = 0;  // the logged user, whom the movement names
};

// The stock an article was left with (scaled by 100, as stored).
struct StockArticulo {
  unsigned long articulo = 0;
  long long unidades = 0, devolucion = 0;
  bool operator==(const StockArticulo&) const = default;
};

// What a posting stored. When !ok nothing was stored and `mensaje` is the Spanish
// text the user was (or is to be) shown.
struct ResultadoPosting : Resultado {
  bool conflicto = false;            // another station changed or deleted the line since it was read
  std::optional<Record> linea;       // the line as stored (number, movement, costs, position, version)
  std::optional<Record> movimiento;  // its movement as stored
  std::vector<StockArticulo> stock;  // every article recomputed
};

// Posting of one delivery-note line with its one stock movement (MovimientosStock).
//
// The note's header must be stored in the file. Each operation runs in ONE
// transaction over the lines, movements and articles files, the three it writes
// (the note and concept files are only read): the line, its movement, the link
// between them and the stock of every article concerned are stored together or
// not at all. On a refusal or failure the Spanish message is shown (unless
// disabled) and returned. Nothing is read from or written to the thread's record
// buffers: the caller keeps its form's reserved number and buffers itself. The
// thread gives the session and the opened files; the stock of each article is
// recomputed by consultas::recalcularStockDeArticulo, the recomputation's own.
class StockPosting {
 public:
  explicit StockPosting(Thread& thread) : thread_(thread) {}

  // Stores the line (insert when linea.nueva, else change) and exactly one
  // movement mirroring it: article, quantity and return mark of the line; concept
  // of the line; date and time of the note; the user; the note's number;
  // MST:DISABLE 1; the article's current cost for a new movement (an existing one
  // keeps its cost unless it is 0). The line's unit cost becomes the article's
  // current cost and its total quantity x cost. The movement's number is stored in
  // the line; a change keeps the movement's number. Then the stock of the line's
  // article (and of the article it named before) is recomputed. Refused: quantity
  // 0 or less, a closed note, a missing note, concept or article; a line changed
  // or deleted elsewhere since it was read (conflicto, message 8).
  ResultadoPosting GrabarLinea(const LineaRemito& linea);

  // Deletes the stored line at `posicion` and its movement and recomputes the
  // article's stock. Refused for a closed note. A line already gone is no error.
  ResultadoPosting BorrarLinea(long long posicion);

  void setMostrarMensajes(bool mostrar) { mostrar_ = mostrar; }

  // Tests: called between the steps of a posting ("inicio", "transaccion",
  // "movimiento", "linea", "enlace", "stock", "confirmado"; a deletion: "linea"
  // before "movimiento", no "enlace"), so a test can stop
  // the program or look at the files at each of them.
  using PuntoControl = std::function<void(const char* paso)>;
  void setPuntoControl(PuntoControl punto) { punto_ = std::move(punto); }

 private:
  ResultadoPosting fallo(const QString& texto, const QString& titulo = {});
  void paso(const char* nombre) const {
    if (punto_) punto_(nombre);
  }
  Thread& thread_;
  PuntoControl punto_;
  bool mostrar_ = true;
};

}  // namespace talomir
