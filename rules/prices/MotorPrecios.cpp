/*
 * Computes costs, margins and prices, checks that they fit their fields, and writes price rows
 * together with the articles that repeat their figures. The writing methods work on the buffers of
 * the thread's Precios and Articulos tables, so reading another row replaces what a buffer held.
 * GrabaFilas compares each changed row with the figures LeePrecioEnLista loaded before it writes,
 * and commits all rows or none. GrabaPrecioYArticulo instead wraps a save made by its caller and
 * has CopiaAlArticulo carry a price of list 1 to the article in the same transaction.
 */
#include "rules/prices/MotorPrecios.h"

#include "data/Thread.h"
#include "platform/runtime/StdDate.h"
#include "platform/store/Store.h"
#include "platform/tables/ErrorReporter.h"
#include "platform/tables/TableManager.h"
#include "platform/tables/Transaction.h"

namespace talomir {

// ---- arithmetic ----------------------------------------------------------------------

Decimal MargenSobreCosto(const Decimal& precio, const Decimal& costo) {
  if (costo.isZero()) return Decimal(0);
  return (precio / costo - Decimal(1)) * Decimal(100);
}

Decimal MargenDePrecio(const Decimal& precio, const Decimal& costo, bool* fuera) {
  // The limit is 9999.999. A price of 200 over a cost of 1 has a margin of 19900 and is held
  // there.
  static const Decimal limite = Decimal::fromScaled(9999999, 3);
  const Decimal m = MargenSobreCosto(precio, costo);
  const bool cabe = MargenCabe(m);
  // Written in both cases, so a flag left true by an earlier price is cleared.
  if (fuera) *fuera = !cabe;
  if (cabe) return m.rounded(3);
  // An overflow keeps no sign of its own: the quotient's is the operands'.
  const int signo = m.isOverflow() ? precio.sign() * costo.sign() : m.sign();
  return signo < 0 ? -limite : limite;
}

Decimal PrecioDerivado(const Decimal& base, const Decimal& porcentaje) {
  // base x (1 + p / 100) written as base + base x p / 100: exact, no quotient digits lost.
  return base + base * porcentaje * Decimal::fromScaled(1, 2);
}

Decimal PrecioConMargen(const Decimal& costo, const Decimal& margen) { return ConPorcentaje(costo, margen); }

Decimal ConPorcentaje(const Decimal& valor, const Decimal& porcentaje) {
  // A value of 80 raised by 25 is (0.25 + 1) x 80 = 100. A percentage under -100 turns a positive
  // value negative, which ImporteCabe then refuses.
  return ((porcentaje / Decimal(100) + Decimal(1)) * valor).rounded(3);
}

// Thirteen digits with three decimals reach 9999999999.999; zero passes.
bool ImporteCabe(const Decimal& importe) { return importe.fits(13, 3) && !importe.isNegative(); }
bool MargenCabe(const Decimal& margen) { return margen.fits(7, 3); }

// ---- one article's figures -----------------------------------------------------------

ModoPrecios ModoPreciosDeLetra(const QString& letra) {
  // A blank or unknown letter becomes Otro here, while ModoEdicionLetra turns it into "C".
  const QString l = letra.trimmed().toUpper();
  if (l == u"C") return ModoPrecios::CostoYMargen;
  if (l == u"V") return ModoPrecios::Directo;
  if (l == u"U") return ModoPrecios::SoloCosto;
  return ModoPrecios::Otro;
}

namespace {
FueraDeRango fueraDe(const CifrasPrecio& c) {
  if (!ImporteCabe(c.costo)) return {FueraDeRango::Costo, c.costo};
  if (!ImporteCabe(c.precio)) return {FueraDeRango::Precio, c.precio};
  if (!MargenCabe(c.margen)) return {FueraDeRango::Margen, c.margen};
  return {};
}
}  // namespace

FueraDeRango AplicaCambio(CifrasPrecio& cifras, CambioGlobal cambio, ModoPrecios modo, const Decimal& valor) {
  // The change is made on a copy, so a price that overflows after the cost was raised leaves both
  // as they were. Ninguno alters nothing, but the figures are still checked.
  CifrasPrecio c = cifras;
  if (cambio == CambioGlobal::Margen) {
    c.margen = valor;
    c.precio = PrecioConMargen(c.costo, c.margen);
  } else if (cambio == CambioGlobal::Porcentaje && modo == ModoPrecios::Directo) {
    c.precio = ConPorcentaje(c.precio, valor);
    // The margin is not held at its limit as in MargenDePrecio: one that does not fit refuses the
    // whole change.
    c.margen = MargenSobreCosto(c.precio, c.costo).rounded(3);
  } else if (cambio == CambioGlobal::Porcentaje) {
    // The price follows the new cost with the margin kept: cost 100, margin 30 and a rise of 10
    // give cost 110 and price 143.
    c.costo = ConPorcentaje(c.costo, valor);
    c.precio = PrecioConMargen(c.costo, c.margen);
  }
  const FueraDeRango fuera = fueraDe(c);
  if (!fuera) cifras = c;
  return fuera;
}

FueraDeRango RecalculaCifras(CifrasPrecio& cifras, ModoPrecios modo) {
  if (modo == ModoPrecios::CostoYMargen) {
    const Decimal precio = PrecioConMargen(cifras.costo, cifras.margen);
    // Just the computed figure is checked here; the cost and margin it came from are taken as
    // given.
    if (!ImporteCabe(precio)) return {FueraDeRango::Precio, precio};
    cifras.precio = precio;
  } else if (modo == ModoPrecios::Directo || modo == ModoPrecios::SoloCosto) {
    const Decimal margen = MargenSobreCosto(cifras.precio, cifras.costo).rounded(3);
    if (!MargenCabe(margen)) return {FueraDeRango::Margen, margen};
    cifras.margen = margen;
  }
  return {};
}

// ---- writes --------------------------------------------------------------------------

PrecioEnLista MotorPrecios::LeePrecioEnLista(const Record& articulo, int lista) {
  TableManager& pre = thread_.access(u"Precios");
  Record& p = pre.buffer();
  p.clear();
  p.set(u"COD_LISTA", lista);
  p.set(u"Cod_Articulo", articulo.i(u"Cod_Articulo"));
  PrecioEnLista e;
  // The cost comes from the article, not from the price row, so it is filled even when the list
  // has no row for it.
  e.cargado.costo = articulo.d(u"PrecioCosto");
  const Lookup hallado = pre.Find(pre.decl().keyIndex(u"PRE04"));
  e.cargado.existe = hallado == Lookup::Found;
  e.fallo = hallado == Lookup::Failed;
  // A missing row and a failed read leave by the same way, with the search keys cleared from the
  // buffer; `fallo` tells them apart.
  if (!e.cargado.existe) {
    p.clear();
    return e;
  }
  e.cargado.precio = p.d(u"PrecioVenta");
  e.cargado.margen = p.d(u"MARGEN");
  e.fecha = p.i(u"Fecha_Ultima_Actualizacion");
  e.anterior = p.d(u"PRECIOVENTAANTERIOR");
  return e;
}

// Each changed row is read again, compared with what was loaded and then written, all in one loop.
// Rows may therefore be written before a later one shows a conflict; from then on the rest are
// only compared, so that the answer names all the conflicts together. An error ends the loop at
// once.
ResultadoGrabacion MotorPrecios::GrabaFilas(int lista, ModoPrecios modo, const QList<FilaEditada>& filas,
                                            const QSet<long long>& dejar) {
  TableManager& pre = thread_.access(u"Precios");
  TableManager& art = thread_.access(u"Articulos");
  Record& p = pre.buffer();
  Record& a = art.buffer();
  const int keyPre = pre.decl().keyIndex(u"PRE04");
  const int keyArt = art.decl().keyIndex(u"ART01");
  const bool costos = GrabaCostos(modo), precios = GrabaPrecios(modo);
  const int hoy = todayStd();
  ResultadoGrabacion g;
  // Declared before the transaction and so destroyed after it: notices held back here come out
  // once the rollback or commit is done.
  ErrorReporter::Deferral later;
  Transaction tx(thread_.session());
  // When only costs are saved no price row is read or written, so the transaction covers the
  // articles file alone.
  if (tx.begin(precios ? QStringList{pre.filePath(), art.filePath()} : QStringList{art.filePath()}) !=
      store::Err::Ok) {
    g.error = tx.errorText();
    return g;
  }
  for (const FilaEditada& f : filas) {
    if (dejar.contains(f.codigo)) continue;
    const PrecioCargado& cargado = f.cargado;
    const Decimal &costo = f.cifras.costo, &precio = f.cifras.precio;
    // A cost of 0 saved alone leaves the article's cost as it is.
    const bool nuevoCosto = costos && costo != cargado.costo && (precios || !costo.isZero());
    const bool nuevoPrecio = precios && precio != cargado.precio;
    // An untouched row is skipped before it is read, so another station's change to it is no
    // conflict.
    if (!nuevoCosto && !nuevoPrecio) continue;
    auto falla = [&](const QString& que, const TableManager& m) {
      g.error = QStringLiteral("%1 del artículo %2: %3").arg(que, f.nombre, m.lastErrorText());
    };
    // The rows as they are now, against what was loaded.
    p.clear();
    p.set(u"COD_LISTA", lista);
    p.set(u"Cod_Articulo", f.codigo);
    // The fetched row stays in `p` for the comparison and the update below. When the price is
    // unchanged nothing is fetched and `existe` is false, which the later steps consult only for a
    // new price.
    const bool existe = nuevoPrecio && pre.TryFetch(keyPre) == TableResult::Ok;
    a.clear();
    a.set(u"Cod_Articulo", f.codigo);
    const bool articulo = art.TryFetch(keyArt) == TableResult::Ok;
    // A row that cannot be read is not a missing one.
    if (nuevoPrecio && !existe && pre.lastError() != store::Err::NoRecord)
      falla(QStringLiteral("No se pudo leer el precio"), pre);
    else if (!articulo && art.lastError() != store::Err::NoRecord)
      falla(QStringLiteral("No se pudo leer el artículo"), art);
    if (!g.error.isEmpty()) break;
    // A row that appeared or vanished since loading is a conflict too, as is a margin changed
    // under the same price.
    const bool otroPrecio = nuevoPrecio && (existe != cargado.existe ||
                                            (existe && (p.d(u"PrecioVenta") != cargado.precio ||
                                                        p.d(u"MARGEN") != cargado.margen)));
    // An article deleted since loading conflicts with a new cost. A price saved alone does not
    // conflict with a cost that moved: loaded at 100 and now 120, a price of 150 is stored with
    // margin 25, not 50.
    const bool otroCosto = nuevoCosto && (!articulo || a.d(u"PrecioCosto") != cargado.costo);
    if (otroPrecio || otroCosto) {
      g.conflictos << f.codigo;
      g.nombres << f.nombre;
      continue;
    }
    if (!g.conflictos.isEmpty()) continue;  // nothing is written in this pass: only the conflicts are gathered
    // The margin stored beside the price is over the cost stored with it: a cost
    // another station wrote since loading (this mode writes none) makes it anew.
    const Decimal margen = !nuevoCosto && articulo && a.d(u"PrecioCosto") != cargado.costo
                               ? MargenDePrecio(precio, a.d(u"PrecioCosto"))
                               : f.cifras.margen;
    if (nuevoPrecio) {
      if (precio.isZero()) {
        // A price set to 0 takes the article out of the list; the article stays.
        if (existe && pre.TryDelete() != TableResult::Ok) falla(QStringLiteral("No se pudo borrar el precio"), pre);
        if (!g.error.isEmpty()) break;
        // This passes over the article's update below, so its cost and its own price stay as they
        // are.
        continue;
      }
      if (!existe) {
        // The search keys are dropped before the row is numbered, and the fields are filled after
        // it. A new row has no earlier price, hence the 0 in PRECIOVENTAANTERIOR.
        p.clear();
        if (pre.TryPrimeAutoNumber() != TableResult::Ok) {
          falla(QStringLiteral("No se pudo numerar el precio"), pre);
          break;
        }
        p.set(u"COD_LISTA", lista);
        p.set(u"Cod_Articulo", f.codigo);
        p.set(u"MARGEN", margen);
        p.set(u"PrecioVenta", precio);
        p.set(u"Fecha_Ultima_Actualizacion", hoy);
        p.set(u"DctoMaximo", Decimal(0));
        p.set(u"PRECIOVENTAANTERIOR", Decimal(0));
        if (pre.TryInsert() != TableResult::Ok) falla(QStringLiteral("No se pudo agregar el precio"), pre);
      } else {
        p.set(u"MARGEN", margen);
        // Must come before the new PrecioVenta is set, while the buffer still has the old one:
        // going from 100 to 120 keeps 100 as the previous price.
        p.set(u"PRECIOVENTAANTERIOR", p.d(u"PrecioVenta"));
        p.set(u"PrecioVenta", precio);
        p.set(u"Fecha_Ultima_Actualizacion", hoy);
        if (pre.TryUpdate() != TableResult::Ok) falla(QStringLiteral("No se pudo grabar el precio"), pre);
      }
      if (!g.error.isEmpty()) break;
    }
    const bool precioArticulo = nuevoPrecio && EsListaDelArticulo(lista);
    // Without an article only a new price gets this far, since a new cost was already a conflict;
    // its price row is written and there is no article to update.
    if (!articulo || (!nuevoCosto && !precioArticulo)) continue;
    if (nuevoCosto) a.set(u"PrecioCosto", costo);
    if (precioArticulo) a.set(u"PrecioVenta", precio);
    if (art.TryUpdate() != TableResult::Ok) {
      falla(QStringLiteral("No se pudo grabar el artículo"), art);
      break;
    }
  }
  // A conflict also makes ok() false: with two rows written and the third in conflict, the commit
  // is skipped and the two are undone.
  if (g.ok() && tx.commit() != store::Err::Ok) g.error = tx.errorText();
  return g;  // anything else rolls the whole pass back
}

// `graba` must leave the saved row in `pre`'s buffer, because the copy to the article takes its
// price and codes from there. Rows of other lists go straight to `graba`, with no transaction
// begun here.
TableResult MotorPrecios::GrabaPrecioYArticulo(TableManager& pre, const std::function<TableResult()>& graba,
                                               QString* error) {
  if (!EsListaDelArticulo(pre.buffer().i(u"COD_LISTA"))) return graba();
  TableManager& art = thread_.access(u"Articulos");
  if (art.Open() != TableResult::Ok) return TableResult::Failed;
  // Starts as a failure, so a transaction that cannot begin returns one without calling `graba`.
  TableResult rc = TableResult::Failed;
  {
    ErrorReporter::Deferral later;  // notices after the rollback or commit
    Transaction tx(thread_.session());
    // A transaction that cannot begin has been told by begin().
    if (tx.begin({pre.filePath(), art.filePath()}, &pre.errors(), pre.fileName()) == store::Err::Ok) rc = graba();
    // The copy runs before the commit, so its failure also undoes the price row that `graba`
    // wrote.
    if (rc == TableResult::Ok) rc = CopiaAlArticulo(pre.buffer(), false, error);
    if (rc == TableResult::Ok && tx.commit() != store::Err::Ok) {
      if (error) *error = QStringLiteral("No se pudo grabar el precio: %1").arg(tx.errorText());
      rc = TableResult::Failed;
    }
  }
  // Closed after the inner block, when the transaction has already ended.
  art.Close();
  return rc;
}

TableResult MotorPrecios::CopiaAlArticulo(const Record& precio, bool avisa, QString* error) {
  if (!EsListaDelArticulo(precio.i(u"COD_LISTA"))) return TableResult::Ok;
  TableManager& art = thread_.access(u"Articulos");
  if (art.Open() != TableResult::Ok) return TableResult::Failed;
  Record& a = art.buffer();
  a.clear();
  a.set(u"Cod_Articulo", precio.i(u"Cod_Articulo"));
  // Starts as Ok so that a price row whose article does not exist counts as nothing to do.
  TableResult rc = TableResult::Ok;
  if (art.TryFetch(art.decl().keyIndex(u"ART01")) == TableResult::Ok) {
    a.set(u"PrecioVenta", precio.d(u"PrecioVenta"));
    rc = avisa ? art.Update() : art.TryUpdate();
    if (rc != TableResult::Ok && !avisa && error)
      *error = QStringLiteral("No se pudo grabar el precio de venta del artículo %1: %2. No se guardó ningún cambio.")
                   .arg(precio.i(u"Cod_Articulo"))
                   .arg(art.lastErrorText());
  }
  art.Close();
  return rc;
}

std::optional<PrecioPropio> MotorPrecios::LeePrecioPropio(TableManager& pre, long long articulo) {
  Record& r = pre.buffer();
  r.clear();
  r.set(u"Cod_Articulo", articulo);
  pre.SetOrder(pre.decl().keyIndex(u"PRE03"), false, false, 1);
  // Every row of the article: the list has one at most (key PRE04).
  PrecioPropio propio;
  Step paso;
  while ((paso = pre.Next()) == Step::Row) {
    if (!EsListaDelArticulo(r.i(u"COD_LISTA"))) continue;
    // Both sums start at zero, so with one row at most they are simply that row's figures.
    propio.precio += r.d(u"PrecioVenta");
    propio.margen += r.d(u"MARGEN");
    propio.hay = true;
  }
  // Figures gathered before the failure are dropped: otherwise a row not reached would pass for an
  // article without a price in list 1.
  if (paso == Step::Failed) return std::nullopt;
  return propio;
}

}  // namespace talomir
