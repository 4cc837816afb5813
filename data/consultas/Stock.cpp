#include "data/consultas/Stock.h"

#include <sqlite3.h>

#include <QStringList>

#include "platform/store/Store.h"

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
bool desbordaSuma(store::Connection& c) {
  return c.errorMessage().contains(QLatin1String("integer overflow"), Qt::CaseInsensitive);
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

}  // namespace

store::Err conceptosDeSalida(store::StoreSession& session, const QString& archivoConceptos, QString* salidas,
                      QString* error) {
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
  auto ha = session.handle(archivoArticulos), hm = session.handle(archivoMovimientos);
  if (!ha.conn || !hm.conn) return noAbierto(error);
  store::Connection& ca = *ha.conn;
  store::Connection& cm = *hm.conn;
  // The sums are kept aside beside the articles (their files may be reached
  // through different connections), a row per article in article order.
  for (const char* sql : {"CREATE TEMP TABLE IF NOT EXISTS \"stock_sumas\"("
                          "k INTEGER PRIMARY KEY, u INTEGER NOT NULL, d INTEGER NOT NULL)",
                          "DELETE FROM temp.\"stock_sumas\""})
    if (int rc = ca.exec(QString::fromLatin1(sql)); rc != SQLITE_OK) return fallo(ca, rc, error);
  const QString q = cantidadConSigno(salidas);
  // Every movement read once, from the covering index in article order: the
  // groups come out one after another, with no sort and no look at the table.
  // Plan: SCAN m USING COVERING INDEX MovimientosStock_MST02
  store::Stmt s = cm.prepare(QStringLiteral("SELECT m.\"COD_ARTICULO\", "
                                            "sum(CASE WHEN m.\"DEVOLUCION\"=1 THEN 0 ELSE %1 END), "
                                            "sum(CASE WHEN m.\"DEVOLUCION\"=1 THEN %1 ELSE 0 END) "
                                            "FROM %2 m WHERE %3 GROUP BY m.\"COD_ARTICULO\"")
                                 .arg(q, tabla(hm, "MovimientosStock"), store::row::live(u"m")));
  if (!s.ok()) return fallo(cm, SQLITE_ERROR, error);
  // (Rows come in key order: each is appended at the end of the temp table.)
  store::Stmt ins = ca.prepare(QStringLiteral("INSERT INTO temp.\"stock_sumas\"(k, u, d) VALUES(?1, ?2, ?3)"));
  if (!ins.ok()) return fallo(ca, SQLITE_ERROR, error);
  int rc;
  while ((rc = s.step()) == SQLITE_ROW) {
    const long long k = s.colInt(0), u = s.colInt(1), d = s.colInt(2);
    if (u > maximo || u < -maximo || d > maximo || d < -maximo) {
      *fuera = k;
      if (error) *error = QStringLiteral("El stock calculado del artículo %1 excede el máximo del campo").arg(k);
      return store::Err::Driver;
    }
    sqlite3_reset(ins.raw());  // a statement that has run takes no new values until reset
    ins.bind(1, k);
    ins.bind(2, u);
    ins.bind(3, d);
    if (int w = ins.step(); w != SQLITE_DONE) return fallo(ca, w, error);
  }
  if (rc != SQLITE_DONE) {
    if (!desbordaSuma(cm)) return fallo(cm, rc, error);
    store::Err r = primerDesborde(cm, tabla(hm, "MovimientosStock"), q, store::row::live(u"m"), {}, fuera, error);
    if (*fuera && error)
      *error = QStringLiteral("El stock calculado del artículo %1 excede el máximo del campo").arg(*fuera);
    return r;
  }
  // Only the two stock columns of every (non-reserved) article.
  // Plan: SCAN Articulos
  //       CORRELATED SCALAR SUBQUERY 1: SEARCH temp.stock_sumas USING INTEGER PRIMARY KEY (rowid=?)
  //       CORRELATED SCALAR SUBQUERY 2: SEARCH temp.stock_sumas USING INTEGER PRIMARY KEY (rowid=?)
  const QString art = tabla(ha, "Articulos");
  rc = ca.exec(QStringLiteral("UPDATE %1 SET "
                              "\"Stock_Unidades\"=coalesce((SELECT u FROM temp.\"stock_sumas\" "
                              "WHERE k=%1.\"Cod_Articulo\"),0), "
                              "\"Stock_Devolucion\"=coalesce((SELECT d FROM temp.\"stock_sumas\" "
                              "WHERE k=%1.\"Cod_Articulo\"),0) "
                              "WHERE %2")
                   .arg(art, store::row::live()));
  if (rc != SQLITE_OK) return fallo(ca, rc, error);
  (void)ca.exec(QStringLiteral("DELETE FROM temp.\"stock_sumas\""));  // memory only: each run clears it first
  return Ok;
}

store::Err stockAFecha(store::StoreSession& session, const QString& archivoMovimientos, const QString& salidas,
                long long fecha, const std::function<void(long long, long long)>& fila, long long* desbordado,
                QString* error) {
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
  auto h = session.handle(archivoMovimientos);
  if (!h.conn) return 0;
  // Plan: SEARCH m USING COVERING INDEX MovimientosStock_MST02 (its last entry)
  store::Stmt s = h.conn->prepare(
      QStringLiteral("SELECT max(m.\"COD_ARTICULO\") FROM %1 m").arg(tabla(h, "MovimientosStock")));
  return s.ok() && s.step() == SQLITE_ROW ? s.colInt(0) : 0;
}

}  // namespace talomir::consultas
