/*
 * Rewrites the prices of the lists derived from one base list, walking the articles by code in
 * batches that are one transaction each. abre() has to succeed first, since it opens the tables
 * and loads the derived lists; lote() is then called until it returns false, each call resuming
 * after the code in ultimo_. Counts and out-of-range articles gather in locals and reach
 * resultado_ only after the commit, so a failed batch adds nothing there but its error.
 * RecalculaPreciosListas runs the whole sequence.
 */
#include "rules/prices/RecalculoListas.h"

#include <algorithm>
#include <map>
#include <vector>

#include "data/Thread.h"
#include "data/consultas/Precios.h"
#include "platform/runtime/StdDate.h"
#include "platform/store/Store.h"
#include "platform/tables/ErrorReporter.h"
#include "platform/tables/TableManager.h"
#include "platform/tables/Transaction.h"

namespace talomir {

namespace {
// Each entry begins with the bar that separates the lines of these texts, so the result can be
// appended straight to a heading.
QString articulosNombrados(const QList<ArticuloFueraDeRango>& articulos) {
  constexpr int kMostrados = 20;  // a long list would not fit the message window
  QString out;
  for (int i = 0; i < articulos.size() && i < kMostrados; ++i) {
    const ArticuloFueraDeRango& a = articulos[i];
    QStringList listas;
    for (int l : a.listas) listas << QString::number(l);
    out += QStringLiteral("|   %1 (%2 %3)")
               .arg(a.nombre, a.listas.size() == 1 ? QStringLiteral("lista") : QStringLiteral("listas"),
                    listas.join(QStringLiteral(", ")));
  }
  // With 23 articles, 20 are named and this line says 3 more.
  if (articulos.size() > kMostrados)
    out += QStringLiteral("|   ... y %1 artículos más.").arg(articulos.size() - kMostrados);
  return out;
}
}  // namespace

QString ResultadoRecalculo::avisoFueraDeRango() const {
  QString texto;
  if (!margenFuera.isEmpty())
    texto = QStringLiteral("El margen sobre el costo de estos artículos queda fuera de rango:|se grabó su precio con "
                           "el margen en el límite (±9999,999 %). Revise su costo:") +
            articulosNombrados(margenFuera);
  if (!precioFuera.isEmpty()) {
    // The double bar leaves an empty line between the two notices.
    if (!texto.isEmpty()) texto += QStringLiteral("||");
    texto += QStringLiteral("El precio calculado de estos artículos queda fuera de rango:|no se grabó y conservan el "
                            "precio anterior. Revise su precio en la lista base:") +
             articulosNombrados(precioFuera);
  }
  return texto;
}

RecalculoListas::RecalculoListas(Thread& thread, int lista) : thread_(&thread), lista_(lista) {}

RecalculoListas::~RecalculoListas() { cierra(); }

// Does nothing unless abre() got all three tables open, so each successful opening is matched by
// one closing.
void RecalculoListas::cierra() {
  if (!abiertas_) return;
  thread_->access(u"Precios").Close();
  thread_->access(u"ListasPrecios").Close();
  thread_->access(u"Articulos").Close();
  abiertas_ = false;
}

// Returns false so that callers can record the error and leave in one statement. Once ok is false,
// lote() refuses to run.
bool RecalculoListas::falla(const QString& texto) {
  resultado_.ok = false;
  resultado_.mensaje = texto;
  return false;
}

// A table that fails to open closes those opened before it. After abiertas_ is set, a failed read
// leaves the closing to the destructor.
bool RecalculoListas::abre() {
  TableManager& art = thread_->access(u"Articulos");
  TableManager& lis = thread_->access(u"ListasPrecios");
  TableManager& pre = thread_->access(u"Precios");
  bool abiertas = false;
  if (art.Open() == TableResult::Ok) {
    if (lis.Open() == TableResult::Ok) {
      if (pre.Open() == TableResult::Ok)
        abiertas = true;
      else
        lis.Close();
    }
    if (!abiertas) art.Close();
  }
  if (!abiertas) return falla(QStringLiteral("No se pudieron abrir los archivos de precios."));
  abiertas_ = true;
  // The lists derived from this one, in code order; a list never counts as its
  // own derived list. Lists derived from those wait for their own run.
  derivadas_.clear();
  Record& l = lis.buffer();
  l.clear();
  l.set(u"Cod_ListaBase", lista_);
  lis.SetOrder(lis.decl().keyIndex(u"LIS03"), true, false, 1);
  // Starting at End makes list 0 skip the reading without counting as a failure; it simply has no
  // derived lists.
  Step paso = Step::End;
  if (lista_ != 0)
    while ((paso = lis.Next()) == Step::Row)
      if (l.i(u"Cod_Lista") != lista_) derivadas_ << Derivada{int(l.i(u"Cod_Lista")), l.d(u"Porcentaje_ListaBase")};
  if (paso == Step::Failed) {  // reported; recalculating some of the derived lists would pass for all
    derivadas_.clear();
    return falla(QStringLiteral("No se pudieron leer las listas de precios derivadas."));
  }
  // lote() goes through the lists in this order, which is what puts each article's `listas` in
  // code order.
  std::sort(derivadas_.begin(), derivadas_.end(),
            [](const Derivada& a, const Derivada& b) { return a.codigo < b.codigo; });
  // Progress by article code: the first and last codes bound the walk.
  Record& a = art.buffer();
  const int key = art.decl().keyIndex(u"ART01");
  art.SetOrder(key);
  const Step primero = art.Next();
  primero_ = primero == Step::Row ? a.i(u"Cod_Articulo") : 0;
  art.SetOrder(key, false, true);
  // A failed first read is carried over, so the single check below covers both reads. An empty
  // table gives End twice and leaves both bounds at 0.
  const Step ultimo = primero == Step::Failed ? Step::Failed : art.Next();
  ultimoCodigo_ = ultimo == Step::Row ? a.i(u"Cod_Articulo") : 0;
  if (ultimo == Step::Failed) return falla(QStringLiteral("No se pudieron leer los artículos."));  // reported
  return true;
}

// Measures the distance in codes, not in articles, so gaps in the numbering make it advance
// unevenly. With codes 101 to 300 and ultimo_ at 150, span is 200, done is 50 and the result is
// 25.
int RecalculoListas::porcentaje() const {
  const long long span = ultimoCodigo_ - primero_ + 1;
  const long long done = ultimo_ - primero_ + 1;
  // Before the first batch ultimo_ is -1, so done can be negative; the clamp turns that into 0.
  return span > 0 ? int(std::clamp<long long>(done * 100 / span, 0, 100)) : 100;
}

// Takes the description from the thread's Articulos buffer, so the caller must have loaded that
// article there first, as `nombre` in lote() does.
QString RecalculoListas::articulo(long long codigo) const {
  const QString desc = thread_->buffer(u"Articulos").s(u"Descripcion").trimmed();
  return desc.isEmpty() ? QStringLiteral("%1").arg(codigo) : QStringLiteral("%1 \"%2\"").arg(codigo).arg(desc);
}

bool RecalculoListas::lote(const std::function<bool(int)>& bastante) {
  if (!abiertas_ || !resultado_.ok) return false;
  // Ends the run with ok still true: having no derived lists is not an error.
  if (derivadas_.isEmpty()) return false;  // nothing to write for any article
  TableManager& art = thread_->access(u"Articulos");
  TableManager& pre = thread_->access(u"Precios");
  Record& a = art.buffer();
  const int fArt = a.field(u"Cod_Articulo");
  // Derived prices are rounded to the column's own scale, so the comparison with the stored price
  // below is between like figures.
  const int ePv = pre.decl().fields[pre.decl().fieldIndex(u"PrecioVenta")].scale;
  const int hoy = todayStd();

  // Declared before the transaction, and therefore destroyed after it.
  ErrorReporter::Deferral later;  // notices once the transaction has ended
  Transaction tx(thread_->session());
  if (tx.begin({pre.filePath()}, &pre.errors(), pre.fileName()) != store::Err::Ok)
    return falla(tx.errorText().isEmpty() ? QStringLiteral("El archivo de Precios está en uso.") : tx.errorText());
  ResultadoRecalculo hecho;
  // Overwrites the shared article buffer, which does not disturb the walk because the chunk lives
  // in its own vector. Clearing first keeps an earlier article's description out of the message if
  // the fetch fails.
  auto nombre = [&](long long codigo) {
    a.clear();
    a.setInt(fArt, codigo);
    (void)art.TryFetch(art.decl().keyIndex(u"ART01"));  // without it the message names the code alone
    return articulo(codigo);
  };
  // Out of range in this batch, by article code.
  std::map<long long, ArticuloFueraDeRango> margenFuera, precioFuera;
  // The loops go list by list, so one article can come up several times: its name is looked up
  // only the first time, and later calls just add the list.
  auto anota = [&](std::map<long long, ArticuloFueraDeRango>& fuera, long long codigo, int lista) {
    auto [it, nuevo] = fuera.try_emplace(codigo);
    if (nuevo) it->second = {codigo, nombre(codigo), {}};
    it->second.listas << lista;
  };
  auto deshace = [&](const QString& texto) {
    tx.rollback();
    return falla(texto);
  };
  auto fallaLectura = [&](const QString& error) {
    return deshace(QStringLiteral("No se pudieron leer los precios: %1").arg(error));
  };

  // A working copy: ultimo_ itself moves only after the commit, so after a failure it still marks
  // the last article stored.
  long long ultimo = ultimo_;
  int leidos = 0;
  bool quedan = true;
  bool basta = false;
  QString error;
  // From past the last article handled: no read stays open between batches. The
  // batch goes in chunks; the time slice is looked at after each article.
  while (quedan && !basta) {
    std::vector<consultas::ArticuloDeRecalculo> chunk;
    constexpr int kChunk = 256;
    if (consultas::ArticulosDesde(*thread_, ultimo, kChunk, chunk, &error) != store::Err::Ok)
      return fallaLectura(error);
    // A short chunk means the articles have ended; a full one may still be followed by an empty
    // one.
    if (int(chunk.size()) < kChunk) quedan = false;
    // Asked for the chunk before its prices are read, so a cut also narrows the range queried
    // below. With a limit of 500, the first chunk gives 256 articles and the second is cut to 244.
    for (size_t i = 0; i < chunk.size(); ++i)
      if (bastante(leidos + int(i) + 1)) {
        // The rest of the chunk waits for the next batch.
        if (i + 1 < chunk.size()) quedan = true;
        chunk.resize(i + 1);
        basta = true;
        break;
      }
    // Happens when no article is left after ultimo, for instance when the previous chunk was the
    // last full one; front() and back() need at least one element.
    if (chunk.empty()) break;
    const long long lo = chunk.front().codigo, hi = chunk.back().codigo;
    std::vector<consultas::PrecioDeLista> bases;
    if (consultas::PreciosEnRango(*thread_, lista_, lo, hi, bases, &error) != store::Err::Ok)
      return fallaLectura(error);
    for (const Derivada& d : derivadas_) {
      std::vector<consultas::PrecioDeLista> actuales;
      if (consultas::PreciosEnRango(*thread_, d.codigo, lo, hi, actuales, &error) != store::Err::Ok)
        return fallaLectura(error);
      // Both indexes only move forward, in step with the chunk, which requires all three sequences
      // in ascending article order. With articles 10, 12 and 15 and base prices for 10 and 15, ib
      // stops at 15 while 12 is handled, so 12 has no base price.
      size_t ib = 0, ia = 0;
      for (const consultas::ArticuloDeRecalculo& art1 : chunk) {
        while (ib < bases.size() && bases[ib].articulo < art1.codigo) ++ib;
        while (ia < actuales.size() && actuales[ia].articulo < art1.codigo) ++ia;
        // Inactive articles keep whatever price they have in the derived lists.
        if (!art1.activo) continue;
        const Decimal base = ib < bases.size() && bases[ib].articulo == art1.codigo ? bases[ib].venta : Decimal(0);
        // A missing base row and a base price of zero are treated alike: the derived row is
        // neither created nor changed.
        if (base.isZero()) continue;
        const Decimal nuevo = PrecioDerivado(base, d.porcentaje).rounded(ePv);
        // A price that does not fit leaves this row alone; the run goes on.
        if (!ImporteCabe(nuevo)) {
          anota(precioFuera, art1.codigo, d.codigo);
          continue;
        }
        bool margenFueraDeRango = false;
        const Decimal margen = MargenDePrecio(nuevo, art1.costo, &margenFueraDeRango);
        if (ia < actuales.size() && actuales[ia].articulo == art1.codigo) {
          const consultas::PrecioDeLista& r = actuales[ia];
          // An equal price is not written, so its row keeps its date and margin and the article is
          // neither counted nor listed for its margin.
          if (r.venta == nuevo) continue;
          // The rows were read inside this transaction: nobody else can have
          // changed them, but the version still moves so an open form sees the change.
          if (consultas::CambiaPrecio(*thread_, r, nuevo, hoy, margen, &error) != store::Err::Ok)
            return deshace(QStringLiteral("No se pudo grabar el precio del artículo %1 en la lista %2: %3")
                               .arg(nombre(art1.codigo))
                               .arg(d.codigo)
                               .arg(error));
          ++hecho.actualizados;
        } else {
          const store::Err rc = consultas::AgregaPrecio(*thread_, d.codigo, art1.codigo, nuevo, hoy, margen, &error);
          if (rc == store::Err::NumberingFull)
            return deshace(QStringLiteral("No se pudo numerar un nuevo precio: %1").arg(error));
          if (rc != store::Err::Ok)
            return deshace(QStringLiteral("No se pudo agregar el precio del artículo %1 en la lista %2: %3")
                               .arg(nombre(art1.codigo))
                               .arg(d.codigo)
                               .arg(error));
          ++hecho.agregados;
        }
        // Reached only after a successful write, so this list names only prices that were stored.
        if (margenFueraDeRango) anota(margenFuera, art1.codigo, d.codigo);
      }
    }
    leidos += int(chunk.size());
    ultimo = hi;
  }
  if (tx.commit() != store::Err::Ok)
    return deshace(QStringLiteral("No se pudieron grabar los precios: %1").arg(tx.errorText()));
  ultimo_ = ultimo;
  resultado_.actualizados += hecho.actualizados;
  resultado_.agregados += hecho.agregados;
  // The maps iterate by code and each batch starts past the previous one, so appending keeps the
  // whole run in article order with no article repeated.
  for (auto& [codigo, f] : margenFuera) resultado_.margenFuera << std::move(f);
  for (auto& [codigo, f] : precioFuera) resultado_.precioFuera << std::move(f);
  return quedan;
}

ResultadoRecalculo RecalculaPreciosListas(Thread& thread, int lista, int porLote,
                                          const std::function<void(int)>& avance) {
  RecalculoListas run(thread, lista);
  if (run.abre()) {
    // The count restarts with each batch. With 1200 articles and batches of 500 the batches take
    // 500, 500 and 200; `avance` is called after the first two and then once with 100.
    while (run.lote([porLote](int leidos) { return leidos >= porLote; }))
      if (avance) avance(run.porcentaje());
    if (avance && run.resultado().ok) avance(100);
  }
  return run.resultado();
}

}  // namespace talomir
