/*
 * Prints the stock movements of one article over a period, with opening balance, entries,
 * withdrawals and closing balance. The view yields the single article, and PrintRecord then loads
 * its movements up to the final date, sorts them and walks them once, keeping a running balance.
 * Movements before the period only build the opening figure. A read that fails marks the run as
 * failed, and the printing steps test this after their reads so that no partial figures follow.
 */
#include "stock/ListadoMovimientoStock.h"

#include <algorithm>
#include <vector>

#include "ui/EjecutarReporte.h"
#include "ui/Procedures.h"
#include "data/Globals.h"
#include "data/Thread.h"
#include "platform/reports/ReportView.h"
#include "platform/reports/ReporteConVistaPrevia.h"
#include "platform/runtime/Picture.h"
#include "rules/stock/ProcesoStock.h"

namespace talomir {

// Names a note by its number when it has one and by its internal code otherwise. With code 57 and
// number 0 the second form is used, showing 57.
QString comprobanteRemito(long long codRemito, long long nroRemito) {
  if (nroRemito != 0)
    return QStringLiteral("Rem. Mov. Stock Nº ") + formatPicture(u"@P####-########P", nroRemito);
  return QStringLiteral("Rem. Mov. Stock Cod. ") + formatPicture(u"@n08", codRemito);
}

namespace {

const QString Cabecera = QStringLiteral("Arial Monospaced 02");
const QString Titulos = QStringLiteral("Arial Monospaced 03");
const QString Cuerpo = QStringLiteral("Arial Monospaced 04");

// The picture pads to a fixed width. The padding is cut because the bands align the figures
// themselves.
QString importe(const Decimal& d) { return formatPicture(u"@n-18.2", d).trimmed(); }

// A copy of the fields needed from a movement, so that the list can be sorted and the other files
// read without depending on the movements buffer.
struct Movimiento {
  long long codigo, fecha, hora, concepto, usuario, remito;
  bool devolucion;
  Decimal cantidad;
};

class Listado : public ReporteConVistaPrevia {
 public:
  Listado(Thread& t, const OpcionesMovStock& o)
      : ReporteConVistaPrevia(QStringLiteral("ListadoMovimientoStock"), &t.access(u"Articulos").errors()),
        o_(o),
        art_(t.access(u"Articulos")),
        mst_(t.access(u"MovimientosStock")),
        cms_(t.access(u"ConceptosMovStock")),
        usu_(t.access(u"Usuarios")),
        rms_(t.access(u"RemitosMovStock")) {
    // Only the tables that opened are remembered, so the destructor closes exactly those. One that
    // did not open is dealt with where it is used.
    for (TableManager* m : {&art_, &mst_, &cms_, &usu_, &rms_})
      if (m->Open() == TableResult::Ok) abiertas_.push_back(m);
    report().setPageHeader([this](int page) { return cabecera(page); });
    report().setTitle(QStringLiteral("Listado de Movimientos de Stock"));
  }
  ~Listado() override {
    for (TableManager* m : abiertas_) m->Close();
  }

 protected:
  // The view reads one article: counting the whole articles file would only
  // make a large catalogue slower and the percentage meaningless.
  long long RecordsToProcess() override { return 1; }
  bool OpenView(QString& error) override {
    if (!art_.isOpen()) {
      error = art_.lastErrorText();
      return false;
    }
    view_ = std::make_unique<ReportView>(art_);
    view_->setOrder(u"ART01");
    // The one article by its key, not by a pass over the whole file.
    art_.buffer().clear();
    // The key value must be in the buffer before setRange, which takes the fixed part of the key
    // from it.
    art_.buffer().set(u"Cod_Articulo", o_.Cod_Articulo);
    view_->setRange(1);
    // Names that the view's filter expression can use. The values are read from o_ when asked for,
    // so the report must outlive the view.
    view_->bind(QStringLiteral("Cod_Articulo"), [this] { return Value::integer(o_.Cod_Articulo); });
    view_->bind(QStringLiteral("Cod_Concepto"), [this] { return Value::integer(o_.Cod_Concepto); });
    view_->bind(QStringLiteral("FechaInicio"), [this] { return Value::integer(o_.FechaInicio); });
    view_->bind(QStringLiteral("FechaFinal"), [this] { return Value::integer(o_.FechaFinal); });
    return view_->setFilter(QStringLiteral("ART:Cod_Articulo = Cod_Articulo"), &error);
  }
  ReadResult ReadNext(QString& error) override { return view_ ? view_->next(&error) : ReadResult::NoMoreRecords; }
  QString MainTable() const override { return QStringLiteral("Articulos"); }
  void PrintRecord() override { imprimeMovimientosArticulo(); }

 private:
  // The row of `m` whose key `key` is `value`; a read that fails ends the run.
  bool buscar(TableManager& m, QStringView key, QStringView field, long long value) {
    m.buffer().clear();
    m.buffer().set(field, value);
    // A closed table counts as a missing row, not as a failure: the listing goes on with that text
    // empty.
    const Lookup hallado = m.isOpen() ? m.Find(m.decl().keyIndex(key)) : Lookup::Missing;
    if (hallado == Lookup::Found) return true;
    if (hallado == Lookup::Failed) failRun();
    // The buffer is cleared so that the caller does not print the texts of an earlier row. False
    // covers both a missing row and a failed read; readFailed tells them apart.
    m.buffer().clear();
    return false;
  }

  // The article's movements up to the end of the period, in date and time order;
  // movements of the same moment in the order they were numbered. A read that
  // fails ends the run (reported): a listing of part of them would be wrong.
  std::vector<Movimiento> movimientos(long long articulo) {
    std::vector<Movimiento> out;
    if (!mst_.isOpen()) {
      failRun();  // the open said why
      return out;
    }
    Record& m = mst_.buffer();
    m.clear();
    m.set(u"COD_ARTICULO", articulo);
    mst_.SetOrder(mst_.decl().keyIndex(u"MST08"), true, false, 1);
    Step paso;
    while ((paso = mst_.Next()) == Step::Row) {
      // Stopping at the first row past the article or the final date relies on MST08 delivering
      // rows by article and then by date. In another order this would cut off movements that
      // belong to the listing.
      if (m.i(u"COD_ARTICULO") != articulo || m.i(u"FECHA") > o_.FechaFinal) break;
      out.push_back({m.i(u"COD_MOVSTOCK"), m.i(u"FECHA"), m.i(u"HORA"), m.i(u"COD_CONCEPTO"),
                     m.i(u"COD_USUARIO"), m.i(u"COD_REMITOMOVSTK"), m.i(u"DEVOLUCION") == 1,
                     m.d(u"CANTIDAD_UN")});
    }
    if (paso == Step::Failed) {
      failRun();
      out.clear();
    }
    std::stable_sort(out.begin(), out.end(), [](const Movimiento& a, const Movimiento& b) {
      // Compares date, then time, then code. Two movements of the same moment with codes 41 and 40
      // are printed as 40, 41, which also fixes the running balance shown beside each.
      return std::tie(a.fecha, a.hora, a.codigo) < std::tie(b.fecha, b.hora, b.codigo);
    });
    return out;
  }

  // Walks the movements once. If those before the period leave 6, and the period brings 5 in and 2
  // out, the opening figure is 6, the balance runs 11 and 9, and the summary shows 6, 5, 2 and 9.
  void imprimeMovimientosArticulo() {
    const long long articulo = art_.buffer().i(u"Cod_Articulo");
    Decimal stock, inicial, entradas, salidas;
    bool enPeriodo = false;
    const std::vector<Movimiento> lista = movimientos(articulo);
    if (readFailed()) return;
    for (const Movimiento& mv : lista) {
      // With a single concept chosen, the others are left out of the balances too, so the opening
      // and final figures are those of that concept alone.
      if (!o_.TODOSLOSCONCEPTOS && mv.concepto != o_.Cod_Concepto) continue;
      // The first movement inside the period prints the opening line. This must come before its
      // quantity is added below, or the opening balance would already include it.
      if (!enPeriodo && mv.fecha >= o_.FechaInicio) {
        enPeriodo = true;
        report().print(ReportBand(16)
                           .text(0, 2, 80, importe(stock), Cuerpo, 8, Qt::AlignRight, true, QStringLiteral("STOCK"))
                           .text(90, 2, 300,
                                 QStringLiteral("Stock Inicial al: ") + formatPicture(u"@d17", o_.FechaInicio),
                                 Cuerpo, 8, Qt::AlignLeft, true, QStringLiteral("FechaInicio")));
        inicial = stock;
      }
      buscar(cms_, u"CMS01", u"Cod_Concepto", mv.concepto);
      if (readFailed()) return;
      // The sign comes from the concept's type alone. The return mark does not alter it and only
      // prints a D at the start of the line.
      const bool resta = stockdetail::conceptoResta(cms_.buffer().s(u"TipoConcepto"));
      stock += resta ? -mv.cantidad : mv.cantidad;
      // Earlier movements have done their part once they are in the balance; they are neither
      // printed nor counted in the totals.
      if (mv.fecha < o_.FechaInicio) continue;
      Decimal entrada, salida;
      (resta ? salida : entrada) = mv.cantidad;
      (resta ? salidas : entradas) += mv.cantidad;
      QString comprobante;
      // A movement without a note, or whose note is not found, leaves the voucher column empty.
      if (mv.remito != 0 && buscar(rms_, u"RMS01", u"Cod_RemitoMovStk", mv.remito))
        comprobante = comprobanteRemito(mv.remito, (long long)rms_.buffer().getReal(rms_.decl().fieldIndex(u"NRO_REMITO")));
      buscar(usu_, u"USU01", u"COD_USUARIO", mv.usuario);
      // One test serves both lookups above. It must come before the band is printed, so that a
      // failed read does not appear as an empty text.
      if (readFailed()) return;
      ReportBand b(12);
      b.text(0, 0, 6, mv.devolucion ? QStringLiteral("D") : QStringLiteral(" "), Cuerpo, 7, Qt::AlignLeft, false,
             QStringLiteral("MODODEV"))
          .text(10, 0, 36, formatPicture(u"@d5", mv.fecha), Cuerpo, 7, Qt::AlignLeft, false, QStringLiteral("MST:FECHA"))
          .text(50, 0, 24, formatPicture(u"@T1", mv.hora), Cuerpo, 7, Qt::AlignLeft, false, QStringLiteral("MST:HORA"))
          .figure(154, 0, 58, importe(entrada), Cuerpo, 7, Qt::AlignRight, false, QStringLiteral("ENTRADA"))
          .figure(268, 0, 58, importe(salida), Cuerpo, 7, Qt::AlignRight, false, QStringLiteral("SALIDA"))
          .figure(330, 0, 64, importe(stock), Cuerpo, 7, Qt::AlignRight, false, QStringLiteral("STOCK"))
          // Texts longer than their column go on to further lines of the band.
          .wrap(78, 0, 72, formatPicture(u"@s60", cms_.buffer().s(u"Descripcion")), Cuerpo, 7, Qt::AlignLeft, false,
                QStringLiteral("CMS:Descripcion"))
          .wrap(220, 0, 44, formatPicture(u"@s20", usu_.buffer().s(u"LOGIN_USUARIO")), Cuerpo, 7, Qt::AlignLeft,
                false, QStringLiteral("USU:LOGIN_USUARIO"))
          .wrap(404, 0, 135, formatPicture(u"@s60", comprobante), Cuerpo, 7, Qt::AlignLeft, false,
                QStringLiteral("COMPROBANTE"));
      report().print(b);
    }
    // With no movement in the period the opening line was never printed, and the opening balance
    // is the final one.
    if (!enPeriodo) inicial = stock;
    auto linea = [](ReportBand& b, qreal y, const QString& rotulo, const QString& valor, const QString& nombre) {
      b.text(200, y, 200, rotulo, Cuerpo, 8, Qt::AlignLeft, true).text(400, y, 139, valor, Cuerpo, 8, Qt::AlignRight,
                                                                       true, nombre);
    };
    ReportBand s(70);
    s.rule(0, 2, 539);
    linea(s, 6, QStringLiteral("Stock Inicial al: ") + formatPicture(u"@d17", o_.FechaInicio), importe(inicial),
          QStringLiteral("STOCKINICIAL"));
    linea(s, 20, QStringLiteral("Entradas:"), importe(entradas), QStringLiteral("TOTALENTRADAS"));
    linea(s, 34, QStringLiteral("Salidas:"), importe(salidas), QStringLiteral("TOTALSALIDAS"));
    linea(s, 48, QStringLiteral("Stock Final al: ") + formatPicture(u"@d17", o_.FechaFinal), importe(stock),
          QStringLiteral("STOCKFINAL"));
    report().print(s);
  }

  // Runs at each page and takes the article from its table's buffer. The lookups made while
  // printing use the other tables' buffers, so the heading stays right on later pages.
  ReportBand cabecera(int page) {
    const Record& art = art_.buffer();
    ReportBand b(96);
    b.text(0, 0, 300, formatPicture(u"@s80", Globals::instance().USUARIOSISTEMA), Cabecera, 9, Qt::AlignLeft, true,
           QStringLiteral("GLO:USUARIOSISTEMA"))
        .text(380, 0, 159,
              QStringLiteral("Pag.: ") + formatPicture(u"@n-7", (long long)page).trimmed() + QStringLiteral(" de ?PP?"),
              Cabecera, 8, Qt::AlignRight, false, QStringLiteral("PGOFPGSTR"))
        .text(380, 12, 159,
              formatPicture(u"@T1", (long long)runTime()) + QStringLiteral("  ") +
                  formatPicture(u"@D17", (long long)runDate()),
              Cabecera, 8, Qt::AlignRight, false, QStringLiteral("RunDateTime"))
        .text(0, 26, 539, QStringLiteral("Listado de Movimientos de Stock"), Titulos, 12, Qt::AlignHCenter, true,
              QStringLiteral("Titulo"))
        .text(0, 46, 539,
              QStringLiteral("Periodo: ") + formatPicture(u"@d17", o_.FechaInicio) + QStringLiteral(" Hasta ") +
                  formatPicture(u"@d17", o_.FechaFinal),
              Titulos, 9, Qt::AlignLeft, false, QStringLiteral("Periodo"))
        .text(0, 60, 539,
              QStringLiteral("Artículo: ") + formatPicture(u"@n8", art.i(u"Cod_Articulo")).trimmed() +
                  QStringLiteral(" ") + formatPicture(u"@s80", art.s(u"Descripcion")).trimmed(),
              Titulos, 9, Qt::AlignLeft, true, QStringLiteral("ART:Descripcion"));
    // These headings use the same left edges and widths as the movement band, from 10 to 404 + 135
    // = 539. Moving a column means changing both places.
    const qreal y = 78;
    b.text(10, y, 36, QStringLiteral("Fecha"), Titulos, 7, Qt::AlignLeft, true)
        .text(50, y, 24, QStringLiteral("Hora"), Titulos, 7, Qt::AlignLeft, true)
        .text(78, y, 72, QStringLiteral("Concepto"), Titulos, 7, Qt::AlignLeft, true)
        .text(154, y, 58, QStringLiteral("Entradas"), Titulos, 7, Qt::AlignRight, true)
        .text(220, y, 44, QStringLiteral("Usuario"), Titulos, 7, Qt::AlignLeft, true)
        .text(268, y, 58, QStringLiteral("Salidas"), Titulos, 7, Qt::AlignRight, true)
        .text(330, y, 64, QStringLiteral("Stock"), Titulos, 7, Qt::AlignRight, true)
        .text(404, y, 135, QStringLiteral("Operacion"), Titulos, 7, Qt::AlignLeft, true)
        .rule(0, y + 13, 539);
    return b;
  }

  // Held by value, because the view's bindings and the page heading read it while the report runs.
  OpcionesMovStock o_;
  TableManager &art_, &mst_, &cms_, &usu_, &rms_;
  std::vector<TableManager*> abiertas_;
  std::unique_ptr<ReportView> view_;
};

}  // namespace

int ListadoMovimientoStock(Thread& thread, const OpcionesMovStock& opciones, QWidget* parent) {
  return ejecutarReporte(thread, std::make_unique<Listado>(thread, opciones), parent);
}

namespace {
const ProcedureRegistration registro(QStringLiteral("ListadoMovimientoStock"),
                                     ProcessFnP([](Thread& t, const QStringList& p) {
                                       OpcionesMovStock o;
                                       o.Cod_Articulo = p.value(0).toLongLong();
                                       o.Cod_Concepto = p.value(1).toLongLong();
                                       o.FechaInicio = p.value(2).toLongLong();
                                       o.FechaFinal = p.value(3).toLongLong();
                                       // Parameters go by position, and a missing number becomes
                                       // 0. A missing fifth one defaults to all concepts; "0"
                                       // limits the listing to the concept in the second.
                                       o.TODOSLOSCONCEPTOS = p.value(4, QStringLiteral("1")).toInt() != 0;
                                       ListadoMovimientoStock(t, o);
                                     }));
}  // namespace

}  // namespace talomir
