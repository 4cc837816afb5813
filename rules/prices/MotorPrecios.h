#pragma once
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "platform/runtime/Decimal.h"
#include "platform/tables/TableManager.h"

namespace talomir {

class Record;
class TableManager;
class Thread;

// The prices of the catalogue without a window: the arithmetic of costs, margins
// and sale prices, the list that holds the articles' own prices, and the writes
// that keep an article and its price rows together. The windows gather what the
// user typed, call this and show what it answers.

// ---- the articles' own price ---------------------------------------------------------

// The price list whose prices are the articles' own sale prices (ART:PrecioVenta):
// the first list, made at the first run. A fixed code, not the configured base list.
inline constexpr int kListaPrecioArticulo = 1;
inline bool EsListaDelArticulo(long long lista) { return lista == kListaPrecioArticulo; }

// ---- arithmetic ----------------------------------------------------------------------

// Margin over cost, (price / cost - 1) x 100, exact. A cost of 0 has no margin: 0.
Decimal MargenSobreCosto(const Decimal& precio, const Decimal& costo);

// The margin a price row stores (PRE:MARGEN, DECIMAL(7,3)), the one rule of the
// price writers: MargenSobreCosto rounded to 3 decimals and, when it does not fit,
// held at the nearest value the field holds (+-9999.999); `fuera` says so. A
// price far above a tiny cost so still stores, with its margin at the limit.
Decimal MargenDePrecio(const Decimal& precio, const Decimal& costo, bool* fuera = nullptr);

// The price of a derived list: base x (1 + percentage / 100), exact (not rounded:
// the store rounds it to the field's decimals).
Decimal PrecioDerivado(const Decimal& base, const Decimal& porcentaje);

// The sale price of a cost with a margin: cost x (margin / 100 + 1), to 3 decimals.
Decimal PrecioConMargen(const Decimal& costo, const Decimal& margen);

// A cost or price raised (or lowered) by a percentage: value x (p / 100 + 1), to 3
// decimals.
Decimal ConPorcentaje(const Decimal& valor, const Decimal& porcentaje);

// What the fields hold: a cost or a price DECIMAL(13,3) and never negative; a
// margin DECIMAL(7,3), of either sign.
bool ImporteCabe(const Decimal& importe);
bool MargenCabe(const Decimal& margen);

// ---- one article's figures in the quick editor -----------------------------------------

// How the quick editor edits ("Modalidad de Edicion", a letter): cost and margin
// ("C"), the sale price directly ("V"), or the cost only ("U"). Another letter
// edits like "C" but its row form recomputes nothing.
enum class ModoPrecios { CostoYMargen, Directo, SoloCosto, Otro };
ModoPrecios ModoPreciosDeLetra(const QString& letra);
// The modes that write the cost, and those that write the price of the list.
inline bool GrabaCostos(ModoPrecios m) { return m != ModoPrecios::Directo; }
inline bool GrabaPrecios(ModoPrecios m) { return m != ModoPrecios::SoloCosto; }

struct CifrasPrecio {
  Decimal costo, margen, precio;
};

// A figure that would leave its field's range, and the value it would have had.
struct FueraDeRango {
  enum Campo { Ninguno, Costo, Precio, Margen };
  Campo campo = Ninguno;
  Decimal valor;
  explicit operator bool() const { return campo != Ninguno; }
};

// The global changes: a margin given to every row, or a percentage on the price
// (mode "V") or on the cost (the other modes, the margin kept). The figures change
// only when every result fits its field; else they stay and the first figure out
// of range (cost, price, margin) is answered.
enum class CambioGlobal { Ninguno = 0, Margen = 1, Porcentaje = 2 };
FueraDeRango AplicaCambio(CifrasPrecio& cifras, CambioGlobal cambio, ModoPrecios modo, const Decimal& valor);

// The row form, after a figure was typed: mode "C" makes the price from the cost
// and the margin, modes "V" and "U" the margin from the price and the cost. The
// figure computed is stored only when it fits.
FueraDeRango RecalculaCifras(CifrasPrecio& cifras, ModoPrecios modo);

// ---- writes --------------------------------------------------------------------------

// What an article held when the quick editor loaded it: a save writes over no
// change another station made since then.
struct PrecioCargado {
  Decimal costo, precio, margen;
  bool existe = false;  // it had a row in the list
};

// An article's price in one list as the quick editor loads it.
struct PrecioEnLista {
  PrecioCargado cargado;
  bool fallo = false;  // the price could not be read (reported): nothing above holds
  long long fecha = 0;  // of the price's last change
  Decimal anterior;     // the price before it
};

// One row of the quick editor as a save needs it.
struct FilaEditada {
  long long codigo = 0;
  QString nombre;  // the article as messages name it
  CifrasPrecio cifras;
  PrecioCargado cargado;
};

struct ResultadoGrabacion {
  QString error;                // why nothing was saved; empty: saved (or conflicts)
  QList<long long> conflictos;  // articles another station changed since they were loaded
  QStringList nombres;          // the same, named
  bool ok() const { return error.isEmpty() && conflictos.isEmpty(); }
};

// The article's price and margin in its own list.
struct PrecioPropio {
  Decimal precio, margen;
  bool hay = false;  // it has a row there
};

class MotorPrecios {
 public:
  explicit MotorPrecios(Thread& thread) : thread_(thread) {}

  // What `articulo` (an Articulos record) holds in `lista`: its cost, and the
  // price, margin, date and previous price of its row there (0 without one).
  PrecioEnLista LeePrecioEnLista(const Record& articulo, int lista);

  // The quick editor's save of `filas` (their costs, and their prices in `lista`
  // unless `modo` edits costs only) in one transaction over the files it writes.
  // Rows left as loaded are not written, and of the others only what `modo`
  // edits (a cost of 0 saved alone leaves the article's as it is). A price of 0
  // takes the article out of the list.
  // Saving in list 1 also sets the article's own price. An article another
  // station changed in those figures since it was loaded is not overwritten: it
  // is named in `conflictos` and nothing is committed, unless it is in `dejar`
  // (left as the other station made it). Any failure rolls everything back.
  ResultadoGrabacion GrabaFilas(int lista, ModoPrecios modo, const QList<FilaEditada>& filas,
                                const QSet<long long>& dejar);

  // The write of the price row in `pre`'s buffer by `graba` (the form's own save)
  // and, for a row of list 1, of the article's own price, in one transaction:
  // both or neither. TableResult::Ok when written; else the failure, with `error` the text to
  // show when the data layer has not shown it.
  [[nodiscard]] TableResult GrabaPrecioYArticulo(TableManager& pre, const std::function<TableResult()>& graba,
                                                 QString* error);

  // ART:PrecioVenta := the price of `precio` when it is a row of list 1 and its
  // article exists; TableResult::Ok when written or nothing to do. `avisa`: a failed write is
  // shown by the data layer; else its text goes to `error`.
  [[nodiscard]] TableResult CopiaAlArticulo(const Record& precio, bool avisa, QString* error = nullptr);

  // The article's price and margin in list 1, walking its rows in `pre` (its
  // buffer is used); nullopt when the walk failed (already reported).
  std::optional<PrecioPropio> LeePrecioPropio(TableManager& pre, long long articulo);

 private:
  Thread& thread_;
};

}  // namespace talomir
