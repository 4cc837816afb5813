#include "data/consultas/Stock.h"

#include <sqlite3.h>

#include <QStringList>
#include <algorithm>
#include <vector>

#include "platform/store/Store.h"
#include "platform/store/postgres/PgSession.h"

namespace talomir::consultas {

using store::Err::Ok;

namespace {

QString tabla(const store::StoreSession::Handle& h, const char* label) {
  return store::quoteId(h.schema) + u'.' + store::quoteId(QString::fromLatin1(label));
}

// The signed quantity of a movement aliased m. The codes are numbers read from
// the concepts file, never outside text.
QString cantidadConSigno(const QString& salidas) {
  if (salidas.isEmpty()) return QStringLiteral("m.\"CANTIDAD_UN\"");
  return QStringLiteral("CASE WHEN m.\"COD_CONCEPTO\" IN (%1) THEN -m.\"CANTIDAD_UN\" ELSE m.\"CANTIDAD_UN\" END")
      .arg(salidas);
}

store::Err fallo(store::Connection& c, int rc, QString* error) {
  if (error) *error = c.errorMessage();
  return rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE ? store::Err::Driver : store::errorCode(rc);
}

store::Err noAbierto(QString* error) {
  if (error) *error = QStringLiteral("Los archivos de stock no están abiertos");
  return store::Err::NotOpen;
}

// SQLite's sum() stops at a total that passes 64 bits. The sums then walk the
// same rows one by one to name the first article whose figure does not fit.
// (The driver's own words: the connection's message is the user's, in Spanish.)
bool desbordaSuma(store::Connection& c) {
  return QString::fromUtf8(sqlite3_errmsg(c.db())).contains(QLatin1String("integer overflow"), Qt::CaseInsensitive);
}

store::Err primerDesborde(store::Connection& c, const QString& movimientos, const QString& signo, const QString& donde,
                   const std::function<void(store::Stmt&)>& enlazar, long long* cod, QString* error) {
  // Plan: SCAN m USING COVERING INDEX MovimientosStock_MST02
  store::Stmt s = c.prepare(QStringLiteral("SELECT m.\"COD_ARTICULO\", m.\"DEVOLUCION\"=1, %1 FROM %2 m WHERE %3 "
                                           "ORDER BY m.\"COD_ARTICULO\"")
                                .arg(signo, movimientos, donde));
  if (!s.ok()) return fallo(c, SQLITE_ERROR, error);
  if (enlazar) enlazar(s);
  long long actual = 0, u = 0, d = 0;
  bool primero = true;
  int rc;
  while ((rc = s.step()) == SQLITE_ROW) {
    const long long art = s.colInt(0);
    if (primero || art != actual) {
      actual = art;
      u = d = 0;
      primero = false;
    }
    long long& suma = s.colInt(1) ? d : u;
    if (__builtin_add_overflow(suma, s.colInt(2), &suma)) {
      *cod = art;
      return store::Err::Driver;
    }
  }
  if (rc != SQLITE_DONE) return fallo(c, rc, error);
  if (error) *error = QStringLiteral("La suma de los movimientos no cabe en un número");
  *cod = 0;
  return store::Err::Driver;
}


// The server's side of a file when the session keeps it there: each function
// below answers in the server's dialect when this finds one, else in the files'.
struct Servidor {
  store::pg::Connection* c = nullptr;
  QString tabla;  // quoted; the connection's search path finds it
  explicit operator bool() const { return c != nullptr; }
};

Servidor servidor(const store::StoreSession& session, const QString& path) {
  store::pg::Session* pg = session.serverFor(path);
  if (!pg || !pg->main()) return {};
  return {pg->main(), store::quoteId(store::pg::tableName(path))};
}

// The server names a table after its file; the label says which table the
// statement reads, as tabla(h, label) does on the files.
const QString& tabla(const Servidor& sv, const char* /*label*/) { return sv.tabla; }

store::Err falloServidor(const store::pg::Result& r, QString* error) {
  if (error) *error = r.errorText();
  return r.err();
}

// The server sums 64-bit integers into a numeric that never overflows: a sum
// that does not fit a number is one whose text does not read back as one.
bool sumaQueCabe(const store::pg::Result& r, int fila, int col, long long* v) {
  bool ok = false;
  const QString t = r.colText(fila, col);
  *v = t.isEmpty() ? 0 : t.toLongLong(&ok);
  return t.isEmpty() || ok;
}

// The sums read every movement. Through MST02's index alone (its pages marked
// all-visible) they take a third of the time of the table read with a hash, but
// with the server's default page costs the planner reckons each index page a
// read out of order and picks the table. While one of these sums runs, a page
// read out of order costs what it costs on a disk without a head, as on today's
// PCs; nothing else of the station is planned with it.
const QString kCostosDeSumas = QStringLiteral("SET LOCAL random_page_cost = 1.1");

// A sum's statement under those costs. Outside a transaction it runs in one of
// its own, begun, set, run and ended in one round trip with the statement.
store::pg::Result conCostosDeSumas(store::pg::Connection* c, const QString& sql, const store::pg::Params& p) {
  if (c->inTransaction())
    return c->runBetween({kCostosDeSumas}, sql, p, {QStringLiteral("SET LOCAL random_page_cost TO DEFAULT")});
  store::pg::Result r = c->runBetween({QStringLiteral("BEGIN READ ONLY"), kCostosDeSumas}, sql, p, {QStringLiteral("COMMIT")});
  // A failed statement skips the end: its transaction is undone here.
  if (c->inTransaction()) (void)c->exec(QStringLiteral("ROLLBACK"));
  return r;
}

// One article's recompute holds its row from before the sums until the end of
// the transaction, so two stations posting to it at once read each other's
// movements. On the files the transaction already holds the whole articles file;
// on the server a reprocess holds the table against this (see reprocesarStock).
store::Err tomarArticulo(store::StoreSession& session, const QString& archivoArticulos, unsigned long codArticulo,
                         QString* error) {
  Servidor sv = servidor(session, archivoArticulos);
  if (!sv) return Ok;
  // Plan: LockRows -> Index Scan using artics_ART01_u (Cod_Articulo = $1)
  store::pg::Params p;
  p.add((long long)codArticulo);
  store::pg::Result r = sv.c->run(
      QStringLiteral("SELECT 1 FROM %1 WHERE \"Cod_Articulo\"=$1 AND %2 FOR UPDATE").arg(tabla(sv, "Articulos"), store::row::live()),
      p);
  return r.ok() ? Ok : falloServidor(r, error);
}

// The whole reprocess's sums, one row per article with movements, in article
// order, looked up by the articles' write as the function stock_suma(code, 0 for
// units or 1 for returns). The articles are mostly stored in code order, so the
// next article is looked for right after the last one found first.
struct SumasPorArticulo {
  struct Fila {
    long long k, u, d;
  };
  std::vector<Fila> filas;
  size_t ultima = 0;
  const Fila* buscar(long long k) {
    if (ultima < filas.size() && filas[ultima].k == k) return &filas[ultima];
    if (ultima + 1 < filas.size() && filas[ultima + 1].k == k) return &filas[++ultima];
    auto it = std::lower_bound(filas.begin(), filas.end(), k, [](const Fila& f, long long v) { return f.k < v; });
    if (it == filas.end() || it->k != k) return nullptr;
    ultima = size_t(it - filas.begin());
    return &*it;
  }
};

void stockSuma(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto* sumas = static_cast<SumasPorArticulo*>(sqlite3_user_data(ctx));
  const SumasPorArticulo::Fila* f = sumas->buscar(sqlite3_value_int64(argv[0]));
  sqlite3_result_int64(ctx, !f ? 0 : sqlite3_value_int(argv[1]) ? f->d : f->u);
}

// stock_suma on a connection for one statement's time. Removing it makes the
// connection prepare its kept statements again: only after a reprocess.
class FuncionSumas {
 public:
  FuncionSumas(store::Connection& c, SumasPorArticulo& sumas) : c_(c) {
    ok_ = sqlite3_create_function_v2(c.db(), "stock_suma", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY,
                                     &sumas, stockSuma, nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  ~FuncionSumas() {
    if (ok_) sqlite3_create_function_v2(c_.db(), "stock_suma", 2, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr);
  }
  bool ok() const { return ok_; }

 private:
  store::Connection& c_;
  bool ok_ = false;
};

}  // namespace

store::Err conceptosDeSalida(store::StoreSession& session, const QString& archivoConceptos, QString* salidas,
                      QString* error) {
  if (Servidor sv = servidor(session, archivoConceptos)) {
    // Plan: Unique -> Sort (Cod_Concepto, the position) -> Seq Scan on conmstk (a few rows)
    store::pg::Result r = sv.c->run(QStringLiteral("SELECT DISTINCT ON (\"Cod_Concepto\") \"Cod_Concepto\", "
                                                   "\"TipoConcepto\" FROM %1 WHERE %2 ORDER BY \"Cod_Concepto\", %3")
                                        .arg(tabla(sv, "ConceptosMovStock"), store::row::live(), store::row::position()));
    if (!r.ok()) return falloServidor(r, error);
    QStringList codigos;
    for (int i = 0; i < r.rows(); ++i)
      if (r.colText(i, 1) == QLatin1String("S")) codigos << QString::number(r.colInt(i, 0));
    *salidas = codigos.join(u',');
    return Ok;
  }
  auto h = session.handle(archivoConceptos);
  if (!h.conn) {
    if (error) *error = QStringLiteral("El archivo de conceptos no está abierto");
    return store::Err::NotOpen;
  }
  // One row per concept code, the first in file order (as a keyed read finds it);
  // reservation rows are not concepts. Exactly "S" subtracts.
  // Plan: SCAN ConceptosMovStock USING INDEX ConceptosMovStock_CMS01 (a few rows)
  store::Stmt s = h.conn->prepare(
      QStringLiteral("SELECT \"Cod_Concepto\", \"TipoConcepto\", min(%2) FROM %1 WHERE %3 GROUP BY \"Cod_Concepto\"")
          .arg(tabla(h, "ConceptosMovStock"), store::row::position(), store::row::live()));
  if (!s.ok()) return fallo(*h.conn, SQLITE_ERROR, error);
  QStringList codigos;
  int rc;
  while ((rc = s.step()) == SQLITE_ROW)
    if (s.colText(1) == QLatin1String("S")) codigos << QString::number(s.colInt(0));
  if (rc != SQLITE_DONE) return fallo(*h.conn, rc, error);
  *salidas = codigos.join(u',');
  return Ok;
}

store::Err stockDeArticulo(store::StoreSession& session, const QString& archivoMovimientos, const QString& salidas,
                    unsigned long codArticulo, StockCalculado* stock, QString* error) {
  if (Servidor sv = servidor(session, archivoMovimientos)) {
    // Plan: GroupAggregate -> Sort -> Bitmap Heap Scan on movstock m
    //         -> Bitmap Index Scan on movstock_MST08 (COD_ARTICULO = $1)
    store::pg::Params p;
    p.add((long long)codArticulo);
    store::pg::Result r = sv.c->run(QStringLiteral("SELECT (m.\"DEVOLUCION\"=1)::int, SUM(%1) FROM %2 m "
                                                   "WHERE m.\"COD_ARTICULO\"=$1 AND %3 GROUP BY 1")
                                        .arg(cantidadConSigno(salidas), tabla(sv, "MovimientosStock"), store::row::live(u"m")),
                                    p);
    if (!r.ok()) return falloServidor(r, error);
    StockCalculado st;
    for (int i = 0; i < r.rows(); ++i)
      if (!sumaQueCabe(r, i, 1, r.colInt(i, 0) ? &st.devolucion : &st.unidades)) {
        if (error) *error = QStringLiteral("El stock calculado excede el máximo del campo");
        return store::Err::Driver;
      }
    *stock = st;
    return Ok;
  }
  auto h = session.handle(archivoMovimientos);
  if (!h.conn) return noAbierto(error);
  // Plan: SEARCH m USING COVERING INDEX MovimientosStock_MST02 (COD_ARTICULO=?)
  //       USE TEMP B-TREE FOR GROUP BY (the article's own rows, two groups)
  store::Stmt s = h.conn->prepare(QStringLiteral("SELECT m.\"DEVOLUCION\"=1, SUM(%1) FROM %2 m "
                                                 "WHERE m.\"COD_ARTICULO\"=?1 AND %3 GROUP BY 1")
                                      .arg(cantidadConSigno(salidas), tabla(h, "MovimientosStock"),
                                           store::row::live(u"m")));
  if (!s.ok()) return fallo(*h.conn, SQLITE_ERROR, error);
  s.bind(1, (long long)codArticulo);
  StockCalculado r;
  int rc;
  while ((rc = s.step()) == SQLITE_ROW) (s.colInt(0) ? r.devolucion : r.unidades) = s.colInt(1);
  if (rc != SQLITE_DONE) {
    if (desbordaSuma(*h.conn)) {
      if (error) *error = QStringLiteral("El stock calculado excede el máximo del campo");
      return store::Err::Driver;
    }
    return fallo(*h.conn, rc, error);
  }
  *stock = r;
  return Ok;
}

store::Err grabarStockDeArticulo(store::StoreSession& session, const QString& archivoArticulos, unsigned long codArticulo,
                          const StockCalculado& stock, QString* error) {
  if (Servidor sv = servidor(session, archivoArticulos)) {
    // Plan: Update on artics -> Index Scan using artics_ART01_u (Cod_Articulo = $3)
    store::pg::Params p;
    p.add(stock.unidades);
    p.add(stock.devolucion);
    p.add((long long)codArticulo);
    store::pg::Result r = sv.c->run(QStringLiteral("UPDATE %1 SET \"Stock_Unidades\"=$1, \"Stock_Devolucion\"=$2 "
                                                   "WHERE \"Cod_Articulo\"=$3 AND %2")
                                        .arg(tabla(sv, "Articulos"), store::row::live()),
                                    p);
    return r.ok() ? Ok : falloServidor(r, error);
  }
  auto h = session.handle(archivoArticulos);
  if (!h.conn) return noAbierto(error);
  // Plan: SEARCH Articulos USING INDEX Articulos_ART01 (Cod_Articulo=?)
  store::Stmt w = h.conn->prepare(QStringLiteral("UPDATE %1 SET \"Stock_Unidades\"=?1, \"Stock_Devolucion\"=?2 "
                                                 "WHERE \"Cod_Articulo\"=?3 AND %2")
                                      .arg(tabla(h, "Articulos"), store::row::live()));
  if (!w.ok()) return fallo(*h.conn, SQLITE_ERROR, error);
  w.bind(1, stock.unidades);
  w.bind(2, stock.devolucion);
  w.bind(3, (long long)codArticulo);
  if (int rc = w.step(); rc != SQLITE_DONE) return fallo(*h.conn, rc, error);
  return Ok;
}

store::Err recalcularStockDeArticulo(store::StoreSession& session, const QString& archivoArticulos,
                                     const QString& archivoMovimientos, const QString& archivoConceptos,
                                     unsigned long codArticulo, StockCalculado* stock, QString* error) {
  constexpr long long maximo = kMaximoStockEscalado;
  const Servidor sa = servidor(session, archivoArticulos), sm = servidor(session, archivoMovimientos),
                 sc = servidor(session, archivoConceptos);
  if (!(sa && sm && sc))
    if (store::Err rc = tomarArticulo(session, archivoArticulos, codArticulo, error); rc != Ok) return rc;
  if (sa && sm && sc) {
    // The article's row is held by the first statement of the round trip (as
    // tomarArticulo holds it; the code is a number, written in): the next one then
    // sums its movements, signed by the concepts as conceptosDeSalida reads them,
    // and writes the two figures when both fit the field. It starts after the
    // hold, so it sees every movement committed before it.
    // Plan: LockRows -> Index Scan using artics_ART01_u (Cod_Articulo = the code)
    // Plan: CTE s: Aggregate -> Index Only Scan using movstock_MST02 (COD_ARTICULO = $1)
    //              (hashed SubPlan: Unique -> Sort -> Seq Scan on conmstk, a few rows)
    //       CTE w: Update on artics -> Nested Loop -> Index Scan using artics_ART01_u (Cod_Articulo = $1)
    const QString signada =
        QStringLiteral("SELECT m.\"DEVOLUCION\"=1 AS dev, CASE WHEN m.\"COD_CONCEPTO\" IN (SELECT x.c FROM "
                       "(SELECT DISTINCT ON (\"Cod_Concepto\") \"Cod_Concepto\" AS c, \"TipoConcepto\" AS t FROM %1 "
                       "WHERE %2 ORDER BY \"Cod_Concepto\", %3) x WHERE x.t='S') THEN -m.\"CANTIDAD_UN\" "
                       "ELSE m.\"CANTIDAD_UN\" END AS q FROM %4 m WHERE m.\"COD_ARTICULO\"=$1 AND %5")
            .arg(tabla(sc, "ConceptosMovStock"), store::row::live(), store::row::position(),
                 tabla(sm, "MovimientosStock"), store::row::live(u"m"));
    store::pg::Params p;
    p.add((long long)codArticulo);
    p.add(maximo);
    const QString toma = QStringLiteral("SELECT 1 FROM %1 WHERE \"Cod_Articulo\"=%2 AND %3 FOR UPDATE")
                             .arg(tabla(sa, "Articulos"), QString::number(codArticulo), store::row::live());
    store::pg::Result r = sa.c->runBetween(
        {toma},
        QStringLiteral("WITH s AS (SELECT coalesce(sum(q) FILTER (WHERE NOT dev),0) AS u, "
                       "coalesce(sum(q) FILTER (WHERE dev),0) AS d FROM (%1) m), "
                       "w AS (UPDATE %2 a SET \"Stock_Unidades\"=s.u, \"Stock_Devolucion\"=s.d FROM s "
                       "WHERE a.\"Cod_Articulo\"=$1 AND %3 AND abs(s.u)<=$2 AND abs(s.d)<=$2 RETURNING 1) "
                       "SELECT u, d FROM s")
            .arg(signada, tabla(sa, "Articulos"), store::row::live(u"a")),
        p, {});
    if (!r.ok()) return falloServidor(r, error);
    StockCalculado st;
    if (r.rows() != 1 || !sumaQueCabe(r, 0, 0, &st.unidades) || !sumaQueCabe(r, 0, 1, &st.devolucion) ||
        st.unidades > maximo || st.unidades < -maximo || st.devolucion > maximo || st.devolucion < -maximo) {
      if (error) *error = QStringLiteral("El stock calculado excede el máximo del campo");
      return store::Err::Driver;
    }
    if (stock) *stock = st;
    return Ok;
  }
  QString salidas;
  if (store::Err rc = conceptosDeSalida(session, archivoConceptos, &salidas, error); rc != Ok) return rc;
  StockCalculado st;
  if (store::Err rc = stockDeArticulo(session, archivoMovimientos, salidas, codArticulo, &st, error); rc != Ok)
    return rc;
  if (st.unidades > maximo || st.unidades < -maximo || st.devolucion > maximo || st.devolucion < -maximo) {
    if (error) *error = QStringLiteral("El stock calculado excede el máximo del campo");
    return store::Err::Driver;
  }
  if (store::Err rc = grabarStockDeArticulo(session, archivoArticulos, codArticulo, st, error); rc != Ok) return rc;
  if (stock) *stock = st;
  return Ok;
}

store::Err reprocesarStock(store::StoreSession& session, const QString& archivoArticulos,
                    const QString& archivoMovimientos, const QString& salidas, long long maximo, long long* fuera,
                    QString* error) {
  const Servidor sa = servidor(session, archivoArticulos), sm = servidor(session, archivoMovimientos);
  if (sa && sm) {
    // Every writer of an article's stock holds its row first: the table is held
    // against them until the end of the transaction, so no posting lands between
    // the sums and their write. Plain reads go on. (With the lock, the sums'
    // page costs: see kCostosDeSumas; they end with the transaction.)
    if (store::pg::Result r = sa.c->exec(QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE; ").arg(tabla(sa, "Articulos")) +
                                         kCostosDeSumas);
        !r.ok())
      return falloServidor(r, error);
    // One statement: the sums, the first article past the maximum (if any), and
    // when there is none the write of the articles whose two columns differ:
    // those with movements from the sums, those without to zero.
    // Plan (20 000 articles, 400 000 movements):
    //   CTE s: GroupAggregate -> Index Only Scan using movstock_MST02 on movstock m
    //   CTE f: Aggregate -> CTE Scan on s (past the maximum)
    //   CTE c: Update on artics a -> Result (One-Time Filter: f is empty)
    //            -> Hash Join (s.k = a.Cod_Articulo) -> CTE Scan on s; Seq Scan on artics a
    //   CTE z: Update on artics a -> Result (One-Time Filter: f is empty)
    //            -> Hash Anti Join (a.Cod_Articulo = s.k) -> Seq Scan on artics a; CTE Scan on s
    const QString q = cantidadConSigno(salidas);
    store::pg::Params p;
    p.add(maximo);
    store::pg::Result r = sa.c->run(
        QStringLiteral("WITH s AS (SELECT m.\"COD_ARTICULO\" AS k, "
                       "sum(CASE WHEN m.\"DEVOLUCION\"=1 THEN 0 ELSE %1 END) AS u, "
                       "sum(CASE WHEN m.\"DEVOLUCION\"=1 THEN %1 ELSE 0 END) AS d "
                       "FROM %2 m WHERE %3 GROUP BY m.\"COD_ARTICULO\"), "
                       "f AS (SELECT min(k) AS k FROM s WHERE abs(u)>$1 OR abs(d)>$1), "
                       "c AS (UPDATE %4 a SET \"Stock_Unidades\"=s.u, \"Stock_Devolucion\"=s.d FROM s "
                       "WHERE s.k=a.\"Cod_Articulo\" AND %5 AND (SELECT k FROM f) IS NULL AND "
                       "(a.\"Stock_Unidades\", a.\"Stock_Devolucion\") IS DISTINCT FROM (s.u, s.d) RETURNING 1), "
                       "z AS (UPDATE %4 a SET \"Stock_Unidades\"=0, \"Stock_Devolucion\"=0 "
                       "WHERE %5 AND (a.\"Stock_Unidades\"<>0 OR a.\"Stock_Devolucion\"<>0) AND (SELECT k FROM f) IS NULL "
                       "AND NOT EXISTS (SELECT 1 FROM s WHERE s.k=a.\"Cod_Articulo\") RETURNING 1) "
                       "SELECT k FROM f")
            .arg(q, tabla(sm, "MovimientosStock"), store::row::live(u"m"), tabla(sa, "Articulos"), store::row::live(u"a")),
        p);
    if (!r.ok()) return falloServidor(r, error);
    if (r.rows() > 0 && !r.colText(0, 0).isEmpty()) {
      *fuera = r.colInt(0, 0);
      if (error) *error = QStringLiteral("El stock calculado del artículo %1 excede el máximo del campo").arg(*fuera);
      return store::Err::Driver;
    }
    return Ok;
  }
  auto ha = session.handle(archivoArticulos), hm = session.handle(archivoMovimientos);
  if (!ha.conn || !hm.conn) return noAbierto(error);
  store::Connection& ca = *ha.conn;
  store::Connection& cm = *hm.conn;
  const QString q = cantidadConSigno(salidas);
  // Every movement read once, from the covering index in article order: the
  // groups come out one after another, with no sort and no look at the table.
  // The sums are kept in memory in that order (the two files may be reached
  // through different connections): nothing is written until all are read.
  // Plan: SCAN m USING COVERING INDEX MovimientosStock_MST02
  store::OnePassRead pasada(cm, hm.schema);
  store::Stmt s = cm.prepare(QStringLiteral("SELECT m.\"COD_ARTICULO\", "
                                            "sum(CASE WHEN m.\"DEVOLUCION\"=1 THEN 0 ELSE %1 END), "
                                            "sum(CASE WHEN m.\"DEVOLUCION\"=1 THEN %1 ELSE 0 END) "
                                            "FROM %2 m WHERE %3 GROUP BY m.\"COD_ARTICULO\"")
                                 .arg(q, tabla(hm, "MovimientosStock"), store::row::live(u"m")));
  if (!s.ok()) return fallo(cm, SQLITE_ERROR, error);
  SumasPorArticulo sumas;
  int rc;
  while ((rc = s.step()) == SQLITE_ROW) {
    const long long k = s.colInt(0), u = s.colInt(1), d = s.colInt(2);
    if (u > maximo || u < -maximo || d > maximo || d < -maximo) {
      *fuera = k;
      if (error) *error = QStringLiteral("El stock calculado del artículo %1 excede el máximo del campo").arg(k);
      return store::Err::Driver;
    }
    sumas.filas.push_back({k, u, d});
  }
  if (rc != SQLITE_DONE) {
    if (!desbordaSuma(cm)) return fallo(cm, rc, error);
    store::Err r = primerDesborde(cm, tabla(hm, "MovimientosStock"), q, store::row::live(u"m"), {}, fuera, error);
    if (*fuera && error)
      *error = QStringLiteral("El stock calculado del artículo %1 excede el máximo del campo").arg(*fuera);
    return r;
  }
  // One pass over the articles: each live one whose two columns differ from its
  // sums (0 without movements) is written once; the others are left as they are.
  // Plan: SCAN Articulos
  FuncionSumas funcion(ca, sumas);
  if (!funcion.ok()) return fallo(ca, SQLITE_ERROR, error);
  const QString u = QStringLiteral("stock_suma(\"Cod_Articulo\",0)"), d = QStringLiteral("stock_suma(\"Cod_Articulo\",1)");
  rc = ca.exec(QStringLiteral("UPDATE %1 SET \"Stock_Unidades\"=%3, \"Stock_Devolucion\"=%4 "
                              "WHERE %2 AND (\"Stock_Unidades\"<>%3 OR \"Stock_Devolucion\"<>%4)")
                   .arg(tabla(ha, "Articulos"), store::row::live(), u, d));
  if (rc != SQLITE_OK) return fallo(ca, rc, error);
  return Ok;
}

store::Err stockAFecha(store::StoreSession& session, const QString& archivoMovimientos, const QString& salidas,
                long long fecha, const std::function<void(long long, long long)>& fila, long long* desbordado,
                QString* error) {
  if (Servidor sv = servidor(session, archivoMovimientos)) {
    // Plan: GroupAggregate -> Index Only Scan using movstock_MST02 on movstock m
    //         (Index Cond: FECHA <= $1, live; Filter: not a return; Heap Fetches: 0)
    store::pg::Params p;
    p.add(fecha);
    store::pg::Result r =
        conCostosDeSumas(sv.c,
                         QStringLiteral("SELECT m.\"COD_ARTICULO\", sum(%1) FROM %2 m "
                                        "WHERE %3 AND m.\"FECHA\"<=$1 AND NOT (m.\"DEVOLUCION\"=1) "
                                        "GROUP BY m.\"COD_ARTICULO\" ORDER BY m.\"COD_ARTICULO\"")
                             .arg(cantidadConSigno(salidas), tabla(sv, "MovimientosStock"), store::row::live(u"m")),
                         p);
    if (!r.ok()) return falloServidor(r, error);
    for (int i = 0; i < r.rows(); ++i) {
      long long u = 0;
      if (!sumaQueCabe(r, i, 1, &u)) {
        *desbordado = r.colInt(i, 0);
        if (error) *error = QStringLiteral("La suma de los movimientos no cabe en un número");
        return store::Err::Driver;
      }
      fila(r.colInt(i, 0), u);
    }
    return Ok;
  }
  auto h = session.handle(archivoMovimientos);
  if (!h.conn) return noAbierto(error);
  store::Connection& c = *h.conn;
  const QString q = cantidadConSigno(salidas), movimientos = tabla(h, "MovimientosStock");
  const QString donde = QStringLiteral("%1 AND m.\"FECHA\"<=?1 AND NOT (m.\"DEVOLUCION\"=1)").arg(store::row::live(u"m"));
  // The date and the returns are tested in the index: the table is never read.
  // Plan: SCAN m USING COVERING INDEX MovimientosStock_MST02
  store::Stmt s = c.prepare(QStringLiteral("SELECT m.\"COD_ARTICULO\", sum(%1) FROM %2 m WHERE %3 "
                                           "GROUP BY m.\"COD_ARTICULO\"")
                                .arg(q, movimientos, donde));
  if (!s.ok()) return fallo(c, SQLITE_ERROR, error);
  s.bind(1, fecha);
  int rc;
  while ((rc = s.step()) == SQLITE_ROW) fila(s.colInt(0), s.colInt(1));
  if (rc != SQLITE_DONE) {
    if (!desbordaSuma(c)) return fallo(c, rc, error);
    return primerDesborde(c, movimientos, q, donde, [fecha](store::Stmt& p) { p.bind(1, fecha); }, desbordado,
                          error);
  }
  return Ok;
}

long long ultimoArticuloConMovimientos(store::StoreSession& session, const QString& archivoMovimientos) {
  if (Servidor sv = servidor(session, archivoMovimientos)) {
    // Plan: Result -> InitPlan: Limit -> Index Only Scan Backward using movstock_MST02
    store::pg::Result r = sv.c->run(QStringLiteral("SELECT max(m.\"COD_ARTICULO\") FROM %1 m").arg(tabla(sv, "MovimientosStock")));
    return r.ok() && r.rows() > 0 ? r.colInt(0, 0) : 0;
  }
  auto h = session.handle(archivoMovimientos);
  if (!h.conn) return 0;
  // Plan: SEARCH m USING COVERING INDEX MovimientosStock_MST02 (its last entry)
  store::Stmt s = h.conn->prepare(
      QStringLiteral("SELECT max(m.\"COD_ARTICULO\") FROM %1 m").arg(tabla(h, "MovimientosStock")));
  return s.ok() && s.step() == SQLITE_ROW ? s.colInt(0) : 0;
}

}  // namespace talomir::consultas
