#include "stock/ReprocesoGeneralStock.h"

#include <sqlite3.h>
#include <sys/file.h>

#include <QDir>
#include <QFile>

#include "data/Thread.h"
#include "platform/store/Store.h"
#include "platform/tables/ErrorReporter.h"
#include "platform/tables/Transaction.h"

namespace talomir {

using store::Err::Ok;

namespace {

const QString kTitulo = QStringLiteral("Reproceso de Stock");

struct Falla {
  int rc = Ok;
  QString texto;
};

Falla ejecutar(store::Connection& c, const QString& sql) {
  store::Stmt s = c.prepare(sql);
  if (!s.ok()) return {store::Err::Driver, c.errorMessage()};
  int rc = s.step();
  if (rc != SQLITE_DONE && rc != SQLITE_ROW) return {store::errorCode(rc), c.errorMessage()};
  return {};
}

// Inside the transaction holding the three files.
Falla recalcularTodo(store::StoreSession& session, const stockdetail::ArchivosStock& f, long long* fuera) {
  auto ha = session.handle(f.articulos), hm = session.handle(f.movimientos), hc = session.handle(f.conceptos);
  if (!ha.conn || ha.conn != hm.conn || ha.conn != hc.conn)
    return {store::Err::NotOpen, QStringLiteral("Los archivos de stock no están en una transacción")};
  store::Connection& c = *ha.conn;
  auto tabla = [](const store::StoreSession::Handle& h, const char* label) {
    return store::quoteId(h.schema) + u'.' + store::quoteId(QString::fromLatin1(label));
  };
  const QString art = tabla(ha, "Articulos");
  QString salidas, error;
  if (int rc = stockdetail::conceptosDeSalida(session, f.conceptos, &salidas, &error)) return {rc, error};
  const QString q = stockdetail::cantidadConSignoSql(salidas);
  // One pass over the movements: the sums of every article, kept aside. The
  // movements are stored in time order, so walking them by the article index would
  // read a random page of the table for each one: the table is read straight
  // through instead, and each movement added to its article's row of the sums
  // (a hundred thousand rows that stay in memory, where grouping would sort
  // millions of movements first).
  Falla r = ejecutar(c, QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS \"stock_sumas\"("
                                       "k INTEGER PRIMARY KEY, u INTEGER NOT NULL, d INTEGER NOT NULL)"));
  if (r.rc == Ok) r = ejecutar(c, QStringLiteral("DELETE FROM temp.\"stock_sumas\""));
  if (r.rc == Ok)
    r = ejecutar(c, QStringLiteral("INSERT INTO temp.\"stock_sumas\"(k, u, d) SELECT m.\"COD_ARTICULO\", "
                                   "CASE WHEN m.\"DEVOLUCION\"=1 THEN 0 ELSE %1 END, "
                                   "CASE WHEN m.\"DEVOLUCION\"=1 THEN %1 ELSE 0 END "
                                   "FROM %2 m NOT INDEXED WHERE %3 "
                                   "ON CONFLICT(k) DO UPDATE SET u=u+excluded.u, d=d+excluded.d")
                        .arg(q, tabla(hm, "MovimientosStock"), store::row::live(u"m")));
  if (r.rc != Ok) return r;
  {
    store::Stmt s = c.prepare(QStringLiteral("SELECT k FROM temp.\"stock_sumas\" WHERE abs(u)>?1 OR abs(d)>?1 "
                                             "ORDER BY k LIMIT 1"));
    if (!s.ok()) return {store::Err::Driver, c.errorMessage()};
    s.bind(1, stockdetail::kMaximoStockEscalado);
    if (s.step() == SQLITE_ROW) {
      *fuera = s.colInt(0);
      return {store::Err::Driver, QStringLiteral("El stock calculado del artículo %1 excede el máximo del campo")
                                      .arg(*fuera)};
    }
  }
  // Only the two stock columns of every (non-reserved) article.
  return ejecutar(c, QStringLiteral("UPDATE %1 SET "
                                    "\"Stock_Unidades\"=coalesce((SELECT u FROM temp.\"stock_sumas\" "
                                    "WHERE k=%1.\"Cod_Articulo\"),0), "
                                    "\"Stock_Devolucion\"=coalesce((SELECT d FROM temp.\"stock_sumas\" "
                                    "WHERE k=%1.\"Cod_Articulo\"),0) "
                                    "WHERE %2")
                         .arg(art, store::row::live()));
}

// One run per data folder. The lock is the system's, on the open file: it goes
// with the program holding it, however that program ends, so a file left behind
// (empty, or written by an older program) never blocks a later run. Taken on an
// open of its own, a second run in the same program is refused as well.
class CandadoReproceso {
 public:
  explicit CandadoReproceso(const QString& path) : archivo_(path) {
    abierto_ = archivo_.open(QIODevice::ReadWrite);
    tomado_ = abierto_ && ::flock(archivo_.handle(), LOCK_EX | LOCK_NB) == 0;
  }
  ~CandadoReproceso() {
    if (tomado_) ::flock(archivo_.handle(), LOCK_UN);
  }
  bool tomado() const { return tomado_; }
  // False when the file could not be opened at all (a folder without write access).
  bool abierto() const { return abierto_; }
  QString error() const { return archivo_.errorString(); }

 private:
  QFile archivo_;
  bool abierto_ = false, tomado_ = false;
};

}  // namespace

ResultadoStock ReprocesoGeneralStock(Thread& thread, bool mostrarErrores) {
  CandadoReproceso candado(QDir(store::dataFolder()).filePath(QStringLiteral("ReprocesoStock.lck")));
  if (!candado.tomado()) {
    ResultadoStock r{false, candado.abierto()
                                ? QStringLiteral("El Reproceso de Stock ya se está ejecutando.|Espere a que termine.")
                                : QStringLiteral("No se pudo crear el archivo ReprocesoStock.lck en la carpeta de "
                                                 "datos.|Error: %1")
                                      .arg(candado.error())};
    if (mostrarErrores) muestraFallo(r, kTitulo);
    return r;
  }
  AvisoProcesandoScope aviso;
  stockdetail::ArchivosStock f;
  if (!stockdetail::abrirArchivosProceso(thread, f))
    return {false, QStringLiteral("No se pudieron abrir los archivos de stock.")};
  ResultadoStock r;
  TableManager& art = thread.access(u"Articulos");
  {
    Transaction tx(thread.session());
    if (tx.begin({f.articulos, f.movimientos, f.conceptos}, mostrarErrores ? &art.errors() : nullptr,
                 art.fileName()) != Ok) {
      r = {false, QStringLiteral("No se pudo iniciar el Reproceso de Stock: %1").arg(tx.errorText())};
      mostrarErrores = false;  // message 24 was shown
    } else {
      long long fuera = 0;
      Falla falla = recalcularTodo(thread.session(), f, &fuera);
      if (falla.rc == Ok) {
        if (tx.commit() != Ok) falla = {store::Err::CannotCommit, tx.errorText()};
      } else {
        tx.rollback();
      }
      if (falla.rc != Ok)
        r = {false, QStringLiteral("El Reproceso de Stock no pudo completarse.|Error: %1|"
                                   "No se modificó el stock de ningún artículo.")
                        .arg(falla.texto)};
    }
  }
  if (store::Connection* c = thread.session().connection(f.articulos))
    c->exec(QStringLiteral("DROP TABLE IF EXISTS temp.\"stock_sumas\""));
  stockdetail::cerrarArchivosProceso(thread);
  if (mostrarErrores) muestraFallo(r, kTitulo);
  return r;
}

}  // namespace talomir
