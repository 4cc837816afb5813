#pragma once
#include <QString>
#include <functional>

#include "rules/stock/ProcesoStock.h"

namespace talomir {

class Thread;

// Posting of one delivery-note line (DetalleRemitoMovStock) with its one stock
// movement (MovimientosStock), as the line form completes it.
//
// The line is the thread's DetalleRemitoMovStock buffer: a new line primed by its
// file manager (number reserved, DRM:Cod_RemitoMovStk, DRM:COD_CONCEPTO set) or a
// stored line read for change or delete. The note's header must be stored in the
// file. Each operation runs in ONE transaction over the lines, movements and
// articles files (and reads the note and concept files there): the line, its
// movement, the link between them and the stock of every article concerned are
// stored together or not at all. On a refusal or failure nothing is stored, the
// buffer is left as it was (or shows the stored line when another station changed
// it), the Spanish message is shown (unless disabled) and returned.
//
// The line form uses it so:
//   OK in insert or change mode:  if (!StockPosting(thread).GrabarLinea().ok) stay in the form;
//   OK in delete mode:            if (!StockPosting(thread).BorrarLinea().ok) stay in the form;
//   every close (OK, Cancel, view, delete), in its clean-up:  StockPosting(thread).CerrarLinea();
class StockPosting {
 public:
  explicit StockPosting(Thread& thread) : thread_(thread) {}

  // Stores the line (insert or change, told by the buffer: a reserved or unnumbered
  // line is new) and exactly one movement mirroring it: article, quantity and
  // return mark of the line; concept of the line; date and time of the note; the
  // logged user; the note's number; MST:DISABLE 1; the article's current cost for a
  // new movement (an existing one keeps its cost unless it is 0). The line's unit
  // cost becomes the article's current cost and its total quantity x cost. The
  // movement's number is stored in the line; a change keeps the movement's number.
  // Then the stock of the line's article (and of the article it named before)
  // is recomputed. Refused: quantity 0 or less, a closed note, a missing note,
  // concept or article.
  ResultadoStock GrabarLinea();

  // Deletes the stored line and its movement and recomputes the article's stock.
  // Refused for a closed note. A line never stored (a reserved number) only gives
  // its number back.
  ResultadoStock BorrarLinea();

  // Closing of the line form in any mode: gives back a reserved line number that
  // was not stored and recomputes the stock of the article in the buffer.
  void CerrarLinea();

  void setMostrarMensajes(bool mostrar) { mostrar_ = mostrar; }

  // Tests: called between the steps of a posting ("inicio", "transaccion",
  // "linea", "movimiento", "enlace", "stock", "confirmado"), so a test can stop
  // the program at each of them.
  using PuntoControl = std::function<void(const char* paso)>;
  static void setPuntoControl(PuntoControl punto);

 private:
  ResultadoStock fallo(const QString& texto, const QString& titulo = {});
  Thread& thread_;
  bool mostrar_ = true;
};

}  // namespace talomir
