#include "catalogue/OrdenListaPrecios.h"

#include "platform/runtime/Message.h"
#include "platform/tables/ErrorReporter.h"
#include "platform/tables/TableManager.h"
#include "platform/tables/Transaction.h"

namespace talomir {

namespace {

constexpr long long kMaxOrden = 65535;  // USHORT

struct Campos {
  int orden = -1;      // OrdenListaPrecios
  int codigo = -1;     // the code, first component of the primary key
  int claveCodigo = -1;
  int claveOrden = -1;  // the key whose only component is the order number
};

Campos campos(const TableManager& t) {
  const TableDecl& d = t.decl();
  Campos c;
  c.orden = d.fieldIndex(u"OrdenListaPrecios");
  for (int k = 0; k < int(d.keys.size()); ++k) {
    const KeyDecl& key = d.keys[k];
    if (key.parts.size() != 1) continue;
    int f = d.fieldIndex(key.parts.front().field);
    if (key.primary && c.claveCodigo < 0) {
      c.claveCodigo = k;
      c.codigo = f;
    } else if (f == c.orden && c.claveOrden < 0) {
      c.claveOrden = k;
    }
  }
  Q_ASSERT(c.orden >= 0 && c.codigo >= 0 && c.claveCodigo >= 0 && c.claveOrden >= 0);
  return c;
}

MovimientoOrden mover(TableManager& t, int paso) {
  const Campos c = campos(t);
  Record& buf = t.buffer();
  MovimientoOrden out;
  const long long codigo = buf.getInt(c.codigo);
  const long long n = buf.getInt(c.orden);
  const long long destino = n + paso;
  // The number never wraps: above the first place or below the last there is nowhere to go.
  if (destino < 0 || destino > kMaxOrden) {
    out.kind = MovimientoOrden::Limite;
    out.position = buf.position;
    out.numero = int(n);
    return out;
  }
  out.numero = int(destino);

  ErrorReporter::Deferral later;  // messages once the transaction has ended
  Transaction tx(t.session());
  if (tx.begin({t.filePath()}, &t.errors(), t.fileName()) != store::Err::Ok) {
    out.kind = MovimientoOrden::Fallo;
    return out;
  }
  buf.clear();
  buf.setInt(c.orden, destino);
  if (t.TryFetch(c.claveOrden) != TableResult::Ok) {
    // Nobody holds the next number: nothing to swap.
    tx.rollback();
    buf.clear();
    buf.setInt(c.codigo, codigo);
    (void)t.TryFetch(c.claveCodigo);  // the row back for the highlight; the browse reloads anyway
    out.kind = MovimientoOrden::SinVecino;
    return out;
  }
  // The neighbour takes the moved row's number, the moved row the next one; both
  // writes commit together or not at all.
  buf.setInt(c.orden, n);
  bool ok = t.Update() == TableResult::Ok;
  if (ok) {
    buf.clear();
    buf.setInt(c.codigo, codigo);
    ok = t.TryFetch(c.claveCodigo) == TableResult::Ok;
    if (!ok) t.errors().showFileMessage(7, t.fileName());  // gone since the list showed it
    if (ok) {
      long long nuevo = buf.getInt(c.orden) + paso;
      ok = nuevo >= 0 && nuevo <= kMaxOrden && buf.setInt(c.orden, nuevo) && t.Update() == TableResult::Ok;
    }
  }
  if (ok && tx.commit() == store::Err::Ok) {
    out.kind = MovimientoOrden::Movido;
    out.position = buf.position;
    return out;
  }
  tx.rollback();
  out.kind = MovimientoOrden::Fallo;
  return out;
}

}  // namespace

TableResult InicializarOrdenLista(TableManager& t) {
  const Campos c = campos(t);
  Record& buf = t.buffer();
  ErrorReporter::Deferral later;
  Transaction tx(t.session());
  if (store::Err rc = tx.begin({t.filePath()}, &t.errors(), t.fileName()); rc != store::Err::Ok) return TableResult::Failed;
  buf.clear();
  t.SetOrder(c.claveCodigo);
  long long contador = 1;
  Step paso;
  while ((paso = t.Next()) == Step::Row) {
    if (contador > kMaxOrden) {
      tx.rollback();
      Message(QStringLiteral("%1 tiene más de 65535 registros: no se pueden numerar.").arg(t.fileName()),
              QStringLiteral("Orden en Lista de Precios"), Icon::Exclamation);
      return TableResult::Failed;
    }
    if (!buf.setInt(c.orden, contador) || t.Update() != TableResult::Ok) {
      tx.rollback();
      return TableResult::Failed;
    }
    ++contador;
  }
  if (paso == Step::Failed) {  // reported: numbering part of the rows would be wrong
    tx.rollback();
    return TableResult::Fatal;
  }
  if (tx.commit() != store::Err::Ok) {
    t.errors().setErrorText(tx.errorText());
    t.errors().showFileMessage(28, t.fileName());
    return TableResult::Failed;
  }
  return TableResult::Ok;
}

MovimientoOrden SubirOrdenLista(TableManager& t) { return mover(t, -1); }
MovimientoOrden BajarOrdenLista(TableManager& t) { return mover(t, +1); }

}  // namespace talomir
