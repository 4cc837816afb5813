/*
 * Reads articles in pages and reads, changes and adds list prices with direct SQL instead of
 * record buffers. Each function resolves its table through tabla() and then runs the statement in
 * the dialect of the server or of SQLite. Rows from PreciosEnRango carry a position and a version,
 * which CambiaPrecio uses to detect a change made since the read. No function here begins or ends
 * a transaction: the caller must hold one around the reads and writes that belong together.
 */
#include "data/consultas/Precios.h"

#include <sqlite3.h>

#include "data/Thread.h"
#include "platform/store/Store.h"
#include "platform/store/postgres/PgConnection.h"
#include "platform/store/postgres/PgSession.h"
#include "platform/store/postgres/PgTable.h"

namespace talomir::consultas {

namespace {

// Where a table's file is reached now, with its declaration.
struct Tabla {
  store::StoreSession::Handle h;
  const TableDecl* decl = nullptr;
  QString nombre;  // schema-qualified, for the statement text
  // On the server (each function then answers in its dialect): the connection.
  store::pg::Connection* servidor = nullptr;
  // Path of the table's file; AgregaPrecio also builds the name of its numbering lock from it.
  QString ruta;

  // `campo` must be a declared field, because its index goes straight into the field list.
  int escala(QStringView campo) const { return decl->fields[decl->fieldIndex(campo)].scale; }
};

// The server is tried first, and then the file handle is left unset. Otherwise the handle's
// connection decides: without one the name stays empty and abierto() gives false, so callers test
// that before touching a connection.
Tabla tabla(Thread& thread, QStringView label) {
  TableManager& m = thread.access(label);
  Tabla t;
  t.decl = &m.decl();
  t.ruta = m.filePath();
  if (store::pg::Session* pg = thread.session().serverFor(t.ruta); pg && pg->main()) {
    t.servidor = pg->main();
    t.nombre = store::quoteId(store::pg::tableName(t.ruta));
    return t;
  }
  t.h = thread.session().handle(t.ruta);
  if (t.h.conn) t.nombre = store::quoteId(t.h.schema) + u'.' + store::quoteId(t.decl->label);
  return t;
}

bool abierto(const Tabla& t) { return t.servidor || t.h.conn; }

store::Err falloServidor(const store::pg::Result& r, QString* error) {
  if (error) *error = r.errorText();
  return r.err();
}

store::Err noAbierto(QString* error) {
  if (error) *error = QStringLiteral("el archivo no está abierto");
  return store::Err::NotOpen;
}

// Callers pass SQLITE_OK when the statement could not be prepared, as there is no step code to
// translate then; that case becomes Driver. Only for the file branch, since it reads the message
// from the file's connection.
store::Err fallo(const Tabla& t, int rc, QString* error) {
  if (error) *error = t.h.conn->errorMessage();
  return rc == SQLITE_OK ? store::Err::Driver : store::errorCode(rc);
}

// Amounts are stored as whole numbers at the field's scale: 12.50 in a field of scale 2 is bound
// as 1250. Decimal::fromScaled does the reverse on reading.
long long escalado(const Decimal& v, int escala) { return (long long)*v.scaledChecked(escala); }

}  // namespace

// Plan: SEARCH main.Articulos USING INDEX Articulos_ART01 (Cod_Articulo>?)
store::Err ArticulosDesde(Thread& thread, long long ultimo, int cuantos, std::vector<ArticuloDeRecalculo>& out,
                   QString* error) {
  // Pages by key instead of by offset: the caller passes the last code it received. With ultimo
  // 120 and cuantos 50 it gets at most 50 articles with codes above 120, and the next call passes
  // the last of those. Rows are appended to `out`, which is not cleared, so a page that adds
  // nothing marks the end.
  const Tabla a = tabla(thread, u"Articulos");
  if (!abierto(a)) return noAbierto(error);
  const int escala = a.escala(u"PrecioCosto");
  if (a.servidor) {
    // Plan: Limit -> Incremental Sort (Cod_Articulo, the position)
    //         -> Index Scan using artics_ART01_u (Cod_Articulo > $1)
    store::pg::Params p;
    p.add(ultimo);
    p.add((long long)cuantos);
    store::pg::Result r = a.servidor->run(QStringLiteral("SELECT \"Cod_Articulo\", \"Inactivo\", \"PrecioCosto\" FROM %1 "
                                                         "WHERE \"Cod_Articulo\">$1 AND %2 "
                                                         "ORDER BY \"Cod_Articulo\", %3 LIMIT $2")
                                              .arg(a.nombre, store::row::live(), store::row::position()),
                                          p);
    if (!r.ok()) return falloServidor(r, error);
    // The second member is true when Inactivo is 0.
    for (int i = 0; i < r.rows(); ++i)
      out.push_back({r.colInt(i, 0), r.colInt(i, 1) == 0, Decimal::fromScaled(r.colInt(i, 2), escala)});
    return store::Err::Ok;
  }
  store::Stmt s = a.h.conn->prepare(QStringLiteral("SELECT \"Cod_Articulo\", \"Inactivo\", \"PrecioCosto\" FROM %1 "
                                                   "WHERE \"Cod_Articulo\">?1 AND %2 "
                                                   "ORDER BY \"Cod_Articulo\", %3 LIMIT ?2")
                                        .arg(a.nombre, store::row::live(), store::row::position()));
  if (!s.ok()) return fallo(a, SQLITE_OK, error);
  s.bind(1, ultimo);
  s.bind(2, (long long)cuantos);
  int rc;
  while ((rc = s.step()) == SQLITE_ROW)
    out.push_back({s.colInt(0), s.colInt(1) == 0, Decimal::fromScaled(s.colInt(2), escala)});
  // SQLITE_DONE is the one good end of the loop. Rows read before an error remain in `out`, so its
  // content counts only when the result is Ok.
  return rc == SQLITE_DONE ? store::Err::Ok : fallo(a, rc, error);
}

// Plan: SEARCH main.Precios USING INDEX Precios_PRE04 (COD_LISTA=? AND Cod_Articulo>? AND Cod_Articulo<?)
store::Err PreciosEnRango(Thread& thread, int lista, long long lo, long long hi, std::vector<PrecioDeLista>& out,
                   QString* error) {
  // Both bounds are included: lo 100 and hi 199 cover both of those articles, and lo above hi
  // yields no rows and Ok. The rows come in article order, as in ArticulosDesde, so a caller can
  // walk both results in step. Here too `out` is appended to.
  const Tabla p = tabla(thread, u"Precios");
  if (!abierto(p)) return noAbierto(error);
  if (p.servidor) {
    // The rows read are held to the end of the transaction, as the files' write
    // lock holds them: no other station changes them before they are written.
    // Plan: LockRows -> Sort (Cod_Articulo, the position) -> Bitmap Heap Scan on precios
    //         -> Bitmap Index Scan on precios_PRE04_u (COD_LISTA = $1 AND Cod_Articulo >= $2 AND <= $3)
    store::pg::Params q;
    // Values are added in the order of their numbers in the statement: $1 list, $2 low, $3 high.
    q.add((long long)lista);
    q.add(lo);
    q.add(hi);
    store::pg::Result r = p.servidor->run(QStringLiteral("SELECT %2, %3, \"Cod_Articulo\", \"PrecioVenta\" "
                                                         "FROM %1 WHERE \"COD_LISTA\"=$1 AND \"Cod_Articulo\" BETWEEN $2 "
                                                         "AND $3 AND %4 ORDER BY \"Cod_Articulo\", %2 FOR UPDATE")
                                              .arg(p.nombre, store::row::position(), store::row::version(),
                                                   store::row::live()),
                                          q);
    if (!r.ok()) return falloServidor(r, error);
    const int escala = p.escala(u"PrecioVenta");
    for (int i = 0; i < r.rows(); ++i)
      out.push_back({r.colInt(i, 0), r.colInt(i, 1), r.colInt(i, 2), Decimal::fromScaled(r.colInt(i, 3), escala)});
    return store::Err::Ok;
  }
  // SQLite has no FOR UPDATE, so the caller must already hold the file's write lock for these rows
  // to stay unchanged until they are written.
  store::Stmt s = p.h.conn->prepare(QStringLiteral("SELECT %2, %3, \"Cod_Articulo\", \"PrecioVenta\" "
                                                   "FROM %1 WHERE \"COD_LISTA\"=?1 AND \"Cod_Articulo\" BETWEEN ?2 "
                                                   "AND ?3 AND %4 ORDER BY \"Cod_Articulo\", %2")
                                        .arg(p.nombre, store::row::position(), store::row::version(),
                                             store::row::live()));
  if (!s.ok()) return fallo(p, SQLITE_OK, error);
  s.bind(1, (long long)lista);
  s.bind(2, lo);
  s.bind(3, hi);
  const int escala = p.escala(u"PrecioVenta");
  int rc;
  while ((rc = s.step()) == SQLITE_ROW)
    out.push_back({s.colInt(0), s.colInt(1), s.colInt(2), Decimal::fromScaled(s.colInt(3), escala)});
  return rc == SQLITE_DONE ? store::Err::Ok : fallo(p, rc, error);
}

// Plan: SEARCH main.Precios USING INTEGER PRIMARY KEY (rowid=?)
store::Err CambiaPrecio(Thread& thread, const PrecioDeLista& fila, const Decimal& nuevo, int fecha, const Decimal& margen,
                 QString* error) {
  // Writes only if the row still has the version that was read with it. The price in `fila`
  // becomes the previous price: at scale 2, going from 100.00 to 110.00 stores 10000 in
  // PRECIOVENTAANTERIOR and 11000 in PrecioVenta. The update also sets the row's next version, so
  // a row must be read again before it is changed a second time.
  const Tabla p = tabla(thread, u"Precios");
  if (!abierto(p)) return noAbierto(error);
  const int ePv = p.escala(u"PrecioVenta");
  if (p.servidor) {
    // Plan: Update on precios -> Index Scan using precios_pkey (the position $5)
    store::pg::Params q;
    // The previous price is written with PrecioVenta's scale, so both fields must be declared with
    // the same number of decimals.
    q.add(escalado(fila.venta, ePv));
    q.add(escalado(nuevo, ePv));
    q.add((long long)fecha);
    q.add(escalado(margen, p.escala(u"MARGEN")));
    q.add(fila.posicion);
    q.add(fila.version);
    store::pg::Result r = p.servidor->run(
        QStringLiteral("UPDATE %1 SET \"PRECIOVENTAANTERIOR\"=$1, \"PrecioVenta\"=$2, "
                       "\"Fecha_Ultima_Actualizacion\"=$3, \"MARGEN\"=$4, %2 WHERE %3=$5 AND %4=$6")
            .arg(p.nombre, store::row::nextVersion(), store::row::position(), store::row::version()),
        q);
    if (!r.ok()) return falloServidor(r, error);
    // No matching row is not an SQL error, so the count must be tested. A row that has gone and a
    // row with another version both end as Changed.
    if (r.affected() != 1) {
      if (error) *error = QStringLiteral("el registro fue cambiado por otra estación");
      return store::Err::Changed;
    }
    return store::Err::Ok;
  }
  // unchangedAt(5, 6) builds the condition on parameters 5 and 6, so position and version must be
  // bound to exactly those numbers.
  store::Stmt s = p.h.conn->prepare(
      QStringLiteral("UPDATE %1 SET \"PRECIOVENTAANTERIOR\"=?1, \"PrecioVenta\"=?2, "
                     "\"Fecha_Ultima_Actualizacion\"=?3, \"MARGEN\"=?4, %2 WHERE %3")
          .arg(p.nombre, store::row::nextVersion(), store::row::unchangedAt(5, 6)));
  if (!s.ok()) return fallo(p, SQLITE_OK, error);
  s.bind(1, escalado(fila.venta, ePv));
  s.bind(2, escalado(nuevo, ePv));
  s.bind(3, (long long)fecha);
  s.bind(4, escalado(margen, p.escala(u"MARGEN")));
  s.bind(5, fila.posicion);
  s.bind(6, fila.version);
  const int rc = s.step();
  if (rc != SQLITE_DONE) return fallo(p, rc, error);
  // sqlite3_changes reports the last completed write on this connection, so it must be read before
  // another statement runs there.
  if (sqlite3_changes(p.h.conn->db()) != 1) {
    if (error) *error = QStringLiteral("el registro fue cambiado por otra estación");
    return store::Err::Changed;
  }
  return store::Err::Ok;
}

// Plans: SEARCH main.Precios USING COVERING INDEX Precios_PRE01 (the highest code);
// the insert has none.
store::Err AgregaPrecio(Thread& thread, int lista, long long articulo, const Decimal& venta, int fecha,
                 const Decimal& margen, QString* error) {
  // Numbers the new row itself and does not look for a price the article may already have in the
  // list. The maximum discount and the previous price start at 0.
  const Tabla p = tabla(thread, u"Precios");
  if (!abierto(p)) return noAbierto(error);
  const FieldDecl& campo = p.decl->fields[p.decl->fieldIndex(u"COD_PRECIO")];
  if (p.servidor) {
    // The code is counted under the lock every numbering of the key takes, held
    // to the end of the transaction: no station takes it in between.
    // Plans: Result -> InitPlan: Limit -> Index Only Scan Backward using precios_PRE01; the insert has none.
    store::pg::Params l;
    // hashtext turns the lock's name into the number an advisory lock needs, so stations numbering
    // the same key wait for each other.
    l.add(store::pg::numberingLock(p.ruta, p.decl->autoNumberKey()));
    store::pg::Result r = p.servidor->run(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext($1))"), l);
    if (!r.ok()) return falloServidor(r, error);
    // Must be a statement of its own, sent after the lock is granted: under Read Committed it then
    // sees the code the previous holder committed. An empty table gives 0+1 = 1, and a highest
    // code of 41 gives 42. There is no live() condition, so every row still in the table counts,
    // and gaps are not refilled.
    r = p.servidor->run(QStringLiteral("SELECT coalesce(max(\"COD_PRECIO\"),0)+1 FROM %1").arg(p.nombre));
    if (!r.ok()) return falloServidor(r, error);
    const long long codigo = r.colInt(0, 0);
    // The field's maximum itself can still be used; one above it is refused before the insert, so
    // no code is stored that the field cannot hold.
    if (codigo > campo.maxValue()) {
      if (error) *error = QStringLiteral("No quedan números libres para la clave");
      return store::Err::NumberingFull;
    }
    store::pg::Params q;
    q.add(codigo);
    q.add((long long)lista);
    q.add(articulo);
    q.add(escalado(venta, p.escala(u"PrecioVenta")));
    q.add((long long)fecha);
    q.add(escalado(margen, p.escala(u"MARGEN")));
    r = p.servidor->run(
        QStringLiteral("INSERT INTO %1(\"COD_PRECIO\", \"COD_LISTA\", \"Cod_Articulo\", \"PrecioVenta\", "
                       "\"DctoMaximo\", \"Fecha_Ultima_Actualizacion\", \"MARGEN\", \"PRECIOVENTAANTERIOR\") "
                       "VALUES($1, $2, $3, $4, 0, $5, $6, 0)")
            .arg(p.nombre),
        q);
    return r.ok() ? store::Err::Ok : falloServidor(r, error);
  }
  // The caller holds the file's write lock: nobody takes this code in between.
  long long codigo = 0;
  {
    // The inner block ends this statement's life before the insert is prepared.
    store::Stmt s = p.h.conn->prepare(QStringLiteral("SELECT coalesce(max(\"COD_PRECIO\"),0)+1 FROM %1").arg(p.nombre));
    if (!s.ok()) return fallo(p, SQLITE_OK, error);
    const int rc = s.step();
    // An aggregate without GROUP BY returns one row even on an empty table, so anything but
    // SQLITE_ROW is an error.
    if (rc != SQLITE_ROW) return fallo(p, rc, error);
    codigo = s.colInt(0);
  }
  if (codigo > campo.maxValue()) {
    if (error) *error = QStringLiteral("No quedan números libres para la clave");
    return store::Err::NumberingFull;
  }
  store::Stmt s = p.h.conn->prepare(
      QStringLiteral("INSERT INTO %1(\"COD_PRECIO\", \"COD_LISTA\", \"Cod_Articulo\", \"PrecioVenta\", "
                     "\"DctoMaximo\", \"Fecha_Ultima_Actualizacion\", \"MARGEN\", \"PRECIOVENTAANTERIOR\") "
                     "VALUES(?1, ?2, ?3, ?4, 0, ?5, ?6, 0)")
          .arg(p.nombre));
  if (!s.ok()) return fallo(p, SQLITE_OK, error);
  s.bind(1, codigo);
  s.bind(2, (long long)lista);
  s.bind(3, articulo);
  s.bind(4, escalado(venta, p.escala(u"PrecioVenta")));
  s.bind(5, (long long)fecha);
  s.bind(6, escalado(margen, p.escala(u"MARGEN")));
  const int rc = s.step();
  return rc == SQLITE_DONE ? store::Err::Ok : fallo(p, rc, error);
}

}  // namespace talomir::consultas
