#include "rules/stock/StockPosting.h"

#include <QFileInfo>
#include <optional>
#include <set>

#include "data/Thread.h"
#include "data/consultas/Stock.h"
#include "platform/runtime/Decimal.h"
#include "platform/store/Store.h"
#include "platform/tables/ErrorReporter.h"

namespace talomir {

using store::Err::Ok;

namespace {

const QString kTitulo = QStringLiteral("Detalle de Remito");

// The five tables of a posting, opened (counted) for its duration, and its one
// transaction over the session: begun over the three files it writes, the note
// and the concept read alongside with their read locks held to the end where
// free, so neither changes under the posting; rolled back unless committed.
class Apertura {
 public:
  explicit Apertura(Thread& t) : t_(t) {
    for (const char* l : kTablas) {
      if (t_.access(QString::fromLatin1(l)).Open() != TableResult::Ok) return;
      ++abiertas_;
    }
  }
  ~Apertura() {
    deshacer();
    lectura_.reset();  // before the files close
    for (int i = 0; i < abiertas_; ++i) t_.access(QString::fromLatin1(kTablas[i])).Close();
  }
  bool ok() const { return abiertas_ == 5; }
  store::TableStore& tabla(const char* label) { return *t_.access(QString::fromLatin1(label)).table(); }
  QString ruta(const char* label) { return t_.access(QString::fromLatin1(label)).filePath(); }
  store::StoreSession& sesion() { return t_.session(); }

  // Waits at most 2 seconds for the locks; when it cannot begin, message 24
  // (unless !mostrar) and the error.
  store::Err empezar(bool mostrar) {
    const store::Err rc = sesion().begin(
        {ruta("DetalleRemitoMovStock"), ruta("MovimientosStock"), ruta("Articulos")}, 2000, &error_);
    if (rc != Ok) {
      if (mostrar) {
        TableManager& m = t_.access(u"DetalleRemitoMovStock");
        const QString texto = ErrorReporter::errorText(rc);
        m.errors().setErrorText(texto.isEmpty() ? error_ : texto);
        m.errors().showFileMessage(24, m.fileName());
      }
      return rc;
    }
    activa_ = true;
    lectura_.emplace();
    lectura_->hold(sesion(), ruta("RemitosMovStock"));
    lectura_->hold(sesion(), ruta("ConceptosMovStock"));
    return Ok;
  }
  store::Err confirmar() {
    activa_ = false;
    return sesion().commit(&error_);
  }
  void deshacer() {
    if (activa_) sesion().rollback();
    activa_ = false;
  }
  const QString& error() const { return error_; }

 private:
  static constexpr const char* kTablas[] = {"DetalleRemitoMovStock", "MovimientosStock", "Articulos",
                                            "RemitosMovStock", "ConceptosMovStock"};
  Thread& t_;
  int abiertas_ = 0;
  bool activa_ = false;
  QString error_;
  std::optional<store::ReadScope> lectura_;
};

int clave(const TableDecl& d, const char* label) { return d.keyIndex(QString::fromLatin1(label)); }

// Reads the row whose key field equals `valor`; Ok, NoRecord or an error.
store::Err leerPorClave(store::TableStore& t, const char* key, const char* campo, long long valor, Record& out) {
  Record v(t.decl());
  v.set(QString::fromLatin1(campo), valor);
  return t.fetch(clave(t.decl(), key), v, out);
}

struct Estado {
  bool conflicto = false;  // the stored line changed since it was read
  QString error;           // empty: stored
};

QString textoStore(const QString& que, store::TableStore& t, store::Err rc) {
  QString e = ErrorReporter::errorText(rc);
  if (e.isEmpty()) e = t.lastErrorText();
  return QStringLiteral("No se pudo grabar %1 (%2).|Error: %3").arg(que, QFileInfo(t.path()).fileName(), e);
}

}  // namespace

ResultadoPosting StockPosting::fallo(const QString& texto, const QString& titulo) {
  ResultadoPosting r;
  r.fallar(texto);
  if (mostrar_) muestraFallo(r, titulo.isEmpty() ? kTitulo : titulo);
  return r;
}

namespace {

// Checks shared by writing and deleting a line: the note is stored and open, and
// (when writing) its concept exists. A concept's access level restricts nobody.
QString controlarRemitoYConcepto(Apertura& a, long long remito, long long concepto, bool exigirConcepto,
                                 Record& rms) {
  store::TableStore& tRms = a.tabla("RemitosMovStock");
  store::Err rc = leerPorClave(tRms, "RMS01", "Cod_RemitoMovStk", remito, rms);
  if (rc == store::Err::NoRecord)
    return QStringLiteral("El remito %1 no existe.|Grabe el encabezado del remito antes de cargar sus líneas.")
        .arg(remito);
  if (rc != Ok) return textoStore(QStringLiteral("el remito"), tRms, rc);
  if (rms.i(u"REMITOCERRADO") == 1)
    return QStringLiteral("El remito %1 está cerrado (ya fue impreso).|"
                          "No se pueden agregar, modificar ni borrar sus líneas.")
        .arg(remito);
  if (!exigirConcepto) return {};
  if (concepto == 0)
    return QStringLiteral("El remito no tiene concepto de movimiento.|"
                          "Elija el concepto en el encabezado del remito.");
  store::TableStore& tCms = a.tabla("ConceptosMovStock");
  Record cms(tCms.decl());
  rc = leerPorClave(tCms, "CMS01", "Cod_Concepto", concepto, cms);
  if (rc == store::Err::NoRecord) return QStringLiteral("El concepto de movimiento %1 no existe.").arg(concepto);
  if (rc != Ok) return textoStore(QStringLiteral("el concepto"), tCms, rc);
  return {};
}

// Fills the movement from the line and the note (a new movement is blank and takes
// the article's cost; an existing one keeps its number, its cost unless it is 0
// or the line now names another article, and every field the posting does not own).
void cargaMovimientoDesdeDetalle(Record& mov, const Record& linea, const Record& rms, const Decimal& costoArticulo,
                                 long long usuario) {
  const bool otroArticulo = mov.i(u"COD_ARTICULO") != linea.i(u"COD_ARTICULO");
  mov.set(u"COD_ARTICULO", linea.i(u"COD_ARTICULO"));
  mov.set(u"FECHA", rms.i(u"Fecha"));
  mov.set(u"HORA", rms.i(u"Hora"));
  mov.set(u"COD_CONCEPTO", linea.i(u"COD_CONCEPTO"));
  mov.set(u"CANTIDAD_UN", linea.d(u"CANTIDAD_UN"));
  mov.set(u"COD_USUARIO", usuario);
  if (otroArticulo || mov.d(u"PRECIOCOSTO").isZero()) mov.set(u"PRECIOCOSTO", costoArticulo);
  mov.set(u"COD_REMITOMOVSTK", rms.i(u"Cod_RemitoMovStk"));
  mov.set(u"DEVOLUCION", linea.i(u"DEVOLUCION"));
  mov.set(u"DISABLE", 1);
}

// Each article's stock from its movements, inside the posting's transaction.
QString recalcular(Apertura& a, const std::set<unsigned long>& articulos, std::vector<StockArticulo>& out) {
  for (unsigned long art : articulos) {
    if (art == 0) continue;
    consultas::StockCalculado st;
    QString error;
    if (consultas::recalcularStockDeArticulo(a.sesion(), a.ruta("Articulos"), a.ruta("MovimientosStock"),
                                             a.ruta("ConceptosMovStock"), art, &st, &error) != Ok)
      return QStringLiteral("No se pudo recalcular el stock del artículo %1.|Error: %2").arg(art).arg(error);
    out.push_back({art, st.unidades, st.devolucion});
  }
  return {};
}

// Opens the note's files and begins the posting's transaction, passing the
// checkpoints between; when !ok, what to tell.
ResultadoPosting iniciar(Apertura& a, bool mostrar, const std::function<void(const char*)>& paso) {
  ResultadoPosting r;
  if (!a.ok()) {  // the data layer has told the user
    r.fallar(QStringLiteral("No se pudieron abrir los archivos del remito."));
    return r;
  }
  paso("inicio");
  if (a.empezar(mostrar) != store::Err::Ok) {  // message 24 was shown
    r.fallar(QStringLiteral("No se pudo iniciar la transacción: %1").arg(a.error()));
    return r;
  }
  paso("transaccion");
  return r;
}

}  // namespace

ResultadoPosting StockPosting::GrabarLinea(const LineaRemito& entrada) {
  Record linea = entrada.fila;
  const Decimal cantidad = linea.d(u"CANTIDAD_UN");
  if (cantidad <= Decimal(0))
    return fallo(QStringLiteral("La cantidad debe ser mayor que cero.|"
                                "Ingrésela sin signo: el concepto del remito indica si el stock aumenta o "
                                "disminuye."),
                 QStringLiteral("Cantidad"));
  if (linea.i(u"COD_ARTICULO") == 0) return fallo(QStringLiteral("Ingrese el artículo de la línea."));

  Apertura a(thread_);
  if (ResultadoPosting r = iniciar(a, mostrar_, [this](const char* p) { paso(p); }); !r.ok) return r;

  store::TableStore& tDrm = a.tabla("DetalleRemitoMovStock");
  store::TableStore& tMst = a.tabla("MovimientosStock");
  store::TableStore& tArt = a.tabla("Articulos");
  const bool nueva = entrada.nueva || linea.position == 0;
  Record mov(tMst.decl());
  std::vector<StockArticulo> hechos;

  auto trabajo = [&]() -> Estado {
    Record rms(a.tabla("RemitosMovStock").decl());
    QString e = controlarRemitoYConcepto(a, linea.i(u"Cod_RemitoMovStk"), linea.i(u"COD_CONCEPTO"), true, rms);
    if (!e.isEmpty()) return {false, e};
    Record art(tArt.decl());
    store::Err rc = leerPorClave(tArt, "ART01", "Cod_Articulo", linea.i(u"COD_ARTICULO"), art);
    if (rc == store::Err::NoRecord)
      return {false, QStringLiteral("El artículo %1 no existe.").arg(linea.i(u"COD_ARTICULO"))};
    if (rc != Ok) return {false, textoStore(QStringLiteral("el artículo"), tArt, rc)};

    std::set<unsigned long> articulos{(unsigned long)linea.i(u"COD_ARTICULO")};
    long long nroMov = 0;
    if (!nueva) {
      Record guardada(tDrm.decl());
      // Changed or deleted since it was read: another station's. Positions are
      // never given again, so a row found there is this line.
      rc = tDrm.read(linea.position, guardada);
      if (rc == store::Err::NoRecord) return {true, {}};
      if (rc != Ok) return {false, textoStore(QStringLiteral("la línea"), tDrm, rc)};
      if (guardada.version != linea.version) return {true, {}};
      articulos.insert((unsigned long)guardada.i(u"COD_ARTICULO"));
      nroMov = guardada.i(u"COD_MOVSTOCK");
    }
    bool existe = false;
    if (nroMov != 0) {
      rc = leerPorClave(tMst, "MST01", "COD_MOVSTOCK", nroMov, mov);
      if (rc == Ok) {
        existe = true;
        articulos.insert((unsigned long)mov.i(u"COD_ARTICULO"));
      } else if (rc != store::Err::NoRecord) {
        return {false, textoStore(QStringLiteral("el movimiento de stock"), tMst, rc)};
      }
    }

    // The line: its unit cost is the article's current cost.
    const Decimal costo = art.d(u"PrecioCosto");
    linea.set(u"PRECIOCOSTO", costo);
    if (!linea.set(u"COSTOTOTAL", cantidad * costo))
      return {false, QStringLiteral("El costo total de la línea (cantidad × costo) excede el máximo del campo.")};

    // Its one movement first, so the line is written once, naming it.
    if (!existe) mov.clear();
    cargaMovimientoDesdeDetalle(mov, linea, rms, costo, entrada.usuario);
    rc = existe ? tMst.update(mov) : tMst.insertNumbered(tMst.decl().autoNumberKey(), mov);
    if (rc != Ok) return {false, textoStore(QStringLiteral("el movimiento de stock"), tMst, rc)};
    paso("movimiento");

    linea.set(u"COD_MOVSTOCK", mov.i(u"COD_MOVSTOCK"));
    if (nueva && linea.position != 0) rc = tDrm.update(linea);  // the reserved row becomes the line
    else if (nueva) rc = tDrm.insertNumbered(tDrm.decl().autoNumberKey(), linea);
    else rc = tDrm.update(linea);
    if (rc == store::Err::Changed) return {true, {}};
    if (rc != Ok) return {false, textoStore(QStringLiteral("la línea"), tDrm, rc)};
    paso("linea");
    paso("enlace");

    e = recalcular(a, articulos, hechos);
    if (!e.isEmpty()) return {false, e};
    paso("stock");
    return {};
  };

  Estado r = trabajo();
  if (!r.conflicto && r.error.isEmpty() && a.confirmar() != Ok)
    r.error = QStringLiteral("No se pudo confirmar la grabación de la línea.|Error: %1").arg(a.error());
  if (r.conflicto || !r.error.isEmpty()) {
    a.deshacer();
    if (r.conflicto) {
      // Another station stored the line since it was read: never overwrite theirs.
      TableManager& mDrm = thread_.access(u"DetalleRemitoMovStock");
      if (mostrar_) {
        mDrm.errors().setFile(mDrm.fileName());
        mDrm.errors().showMessage(8);
      }
      ResultadoPosting c;
      c.fallar(mDrm.errors().format(8));
      c.conflicto = true;
      return c;
    }
    return fallo(r.error + QStringLiteral("||No se grabó ningún cambio."));
  }
  paso("confirmado");
  ResultadoPosting hecho;
  hecho.linea = std::move(linea);
  hecho.movimiento = std::move(mov);
  hecho.stock = std::move(hechos);
  return hecho;
}

ResultadoPosting StockPosting::BorrarLinea(long long posicion) {
  if (posicion == 0) return {};
  Apertura a(thread_);
  if (ResultadoPosting r = iniciar(a, mostrar_, [this](const char* p) { paso(p); }); !r.ok) return r;

  store::TableStore& tDrm = a.tabla("DetalleRemitoMovStock");
  store::TableStore& tMst = a.tabla("MovimientosStock");
  std::vector<StockArticulo> hechos;
  auto trabajo = [&]() -> QString {
    Record guardada(tDrm.decl());
    store::Err rc = tDrm.read(posicion, guardada);
    if (rc == store::Err::NoRecord) return {};  // already deleted, with its movement
    if (rc != Ok) return textoStore(QStringLiteral("la línea"), tDrm, rc);
    Record rms(a.tabla("RemitosMovStock").decl());
    QString e =
        controlarRemitoYConcepto(a, guardada.i(u"Cod_RemitoMovStk"), guardada.i(u"COD_CONCEPTO"), false, rms);
    if (!e.isEmpty()) return e;
    std::set<unsigned long> articulos{(unsigned long)guardada.i(u"COD_ARTICULO")};
    rc = tDrm.remove(guardada.position);
    if (rc != Ok) return textoStore(QStringLiteral("la línea"), tDrm, rc);
    paso("linea");
    if (long long nro = guardada.i(u"COD_MOVSTOCK")) {
      Record mov(tMst.decl());
      rc = leerPorClave(tMst, "MST01", "COD_MOVSTOCK", nro, mov);
      if (rc == Ok) {
        articulos.insert((unsigned long)mov.i(u"COD_ARTICULO"));
        rc = tMst.remove(mov.position);
      }
      if (rc != Ok && rc != store::Err::NoRecord) return textoStore(QStringLiteral("el movimiento de stock"), tMst, rc);
    }
    paso("movimiento");
    e = recalcular(a, articulos, hechos);
    if (!e.isEmpty()) return e;
    paso("stock");
    return {};
  };
  QString error = trabajo();
  if (error.isEmpty() && a.confirmar() != Ok)
    error = QStringLiteral("No se pudo confirmar el borrado de la línea.|Error: %1").arg(a.error());
  if (!error.isEmpty()) {
    a.deshacer();
    return fallo(error + QStringLiteral("||No se borró nada."));
  }
  paso("confirmado");
  ResultadoPosting hecho;
  hecho.stock = std::move(hechos);
  return hecho;
}

}  // namespace talomir
