/*
 * Prints the articles' stock at a given date as a grouped valued listing, an ungrouped valued
 * listing or a count sheet, with one report class that varies by Tipo. The public functions and
 * the registered procedures meet in correr, which builds a new report and hands it to
 * ejecutarReporte. BeforeLoop fills a map of units by article code, and it has to be filled before
 * the first row is read, because both the view's condition and fila() look units up in it. Rows
 * pass from the view through a small queue to PrintRecord, which compares each with the previous
 * one to print group footers and headings. Values are added to running totals that the footers
 * print and clear.
 */
#include "stock/ListadoStockAFecha.h"

#include <QElapsedTimer>

#include <algorithm>
#include <deque>
#include <optional>
#include <memory>
#include <vector>

#include "ui/EjecutarReporte.h"
#include "ui/Procedures.h"
#include "data/Globals.h"
#include "data/Thread.h"
#include "platform/reports/ReportView.h"
#include "platform/reports/ReporteConVistaPrevia.h"
#include "platform/runtime/Collation.h"
#include "platform/runtime/Message.h"
#include "platform/runtime/Picture.h"
#include "platform/store/Store.h"

namespace talomir {

// A flag that is on makes its code irrelevant, so the code counts only when the flag is off. With
// TFLIAS off and FLIA 3 and the other two flags on, an article of family 3 passes whatever its
// rubro; with FLIA 0 only articles coded 0 pass.
bool OpcionesStockAFecha::dentro(long long familia, long long rubro, long long subRubro, bool llevaStock) const {
  return (TFLIAS || familia == FLIA) && (TRUBROS || rubro == RUBRO) && (TSUBRUBROS || subRubro == SUBRUBRO) &&
         (!SOLOLLEVASTOCK || llevaStock);
}

namespace {

// Normal has group headings, footers and a choice of cost or sale price; Ranking has no groups;
// Inventario has the headings but no money, and leaves ruled blanks to write on.
enum class Tipo { Normal, Ranking, Inventario };

const QString Fuente = QStringLiteral("Arial");

// One printed row, copied out of the table buffers. The copy is needed because llenarCola reads
// ahead, so the buffers already hold a later article when this one prints.
struct Fila {
  long long codigo = 0, familia = 0, rubro = 0, subRubro = 0;
  QString descripcion, famDesc, rubDesc, srbDesc;
  bool llevaStock = false;
  Decimal precio, unidades, valor;
};

// A value is units (9,2) times a price (13,3), and totals add values: 17 digits,
// their separators, the sign's parentheses and the currency sign fit in 28 places.
QString dinero(const Decimal& d) { return formatPicture(u"N$(28.2)", d).trimmed(); }

class ListadoStock : public ReporteConVistaPrevia {
 public:
  // The page header callback keeps `this`, so the report object has to stay where it was built;
  // correr creates it on the heap.
  ListadoStock(Thread& t, const OpcionesStockAFecha& o, Tipo tipo)
      : ReporteConVistaPrevia(nombre(tipo), &t.access(u"Articulos").errors()),
        t_(t),
        o_(o),
        tipo_(tipo),
        art_(t.access(u"Articulos")),
        fam_(t.access(u"Familias")),
        rub_(t.access(u"Rubros")),
        srb_(t.access(u"SubRubros")) {
    // Only the tables that did open are noted, so the destructor closes no more than was opened.
    // An article table that failed to open is answered later, by OpenView.
    for (TableManager* m : {&art_, &fam_, &rub_, &srb_})
      if (m->Open() == TableResult::Ok) abiertas_.push_back(m);
    // Ranking and Inventario value at cost whatever the option says. In Normal a mode starting
    // with a capital C means cost, and another text means sale price.
    costo_ = tipo != Tipo::Normal || o.TIPOVALORIZACION.startsWith(u'C');
    report().setPageHeader([this](int page) { return cabecera(page); });
    report().setTitle(titulo());
  }
  ~ListadoStock() override {
    for (TableManager* m : abiertas_) m->Close();
  }

  // Static because the constructor calls it to build the base class, before tipo_ has a value.
  static QString nombre(Tipo t) {
    switch (t) {
      case Tipo::Normal: return QStringLiteral("Listado_StockaFecha2");
      case Tipo::Ranking: return QStringLiteral("Listado_StockaFechaRanking2");
      default: return QStringLiteral("Listado_StockaFechaInventario2");
    }
  }

 protected:
  // The count is given no filter, so it can exceed the rows printed. A failed count answers 0 and
  // does not stop the report.
  long long RecordsToProcess() override {
    long long n = 0;
    if (art_.table() && art_.table()->countWhere({}, art_.buffer(), {}, &n) != store::Err::Ok) n = 0;
    return n;
  }

  void BeforeLoop() override {
    ProgressWindow* w = progressWindow();
    w->setStockText(QStringLiteral("Procesando Stock..."));
    w->setStockPercent(0, 1);
    QString error;
    // Used only when the options bring no calculator. It may go away at the end of this method,
    // since its result is left in stock_.
    StockAFecha propio(t_);
    StockAFecha& calculo = o_.stock ? *o_.stock : propio;
    // The callback moves the progress bar and keeps the window responding during a calculation
    // that prints nothing yet.
    if (calculo.calcular(o_.FECDESDE, stock_, &error, [this, w](long long hechos, long long total) {
          w->setStockPercent(hechos, total);
          keepWindowAlive();
        }) != store::Err::Ok) {
      // Without complete units no row can be trusted: fallo_ makes ReadNext answer that there are
      // no records, and failRun marks the run as failed.
      fallo_ = true;
      Message(error, QStringLiteral("Listado de Stock a Fecha"), Icon::Exclamation, Button::Ok);
      failRun();
    }
  }

  bool OpenView(QString& error) override {
    if (!art_.isOpen()) {
      error = art_.lastErrorText();
      return false;
    }
    view_ = std::make_unique<ReportView>(art_);
    if (tipo_ == Tipo::Ranking) {
      view_->setSqlOrder(store::row::position());  // the file's order; no groups, no headings to join for
    } else {
      // Group breaks and empatan compare neighbouring rows, so this order has to bring together
      // the articles of one family, rubro and sub-rubro, and within them those of equal
      // description. Another order would repeat headings and split totals.
      view_->setOrder(u"ART11");
      // The joins load the group descriptions that fila() copies for the headings.
      view_->addJoin(srb_, u"SRB01", {QStringLiteral("Cod_SubRubro")});
      view_->addJoin(fam_, u"FAM01", {QStringLiteral("Cod_Familia")});
      view_->addJoin(rub_, u"RUB01", {QStringLiteral("Cod_Rubro")});
    }
    // With the option on, the filter below reads 1 = 0 OR LlevaStock = 1 and keeps the articles
    // that carry stock; with it off, 0 = 0 lets the rest through too.
    view_->bind(QStringLiteral("SoloLlevaStock"), [this] { return Value::integer(o_.SOLOLLEVASTOCK ? 1 : 0); });
    // For Normal and Ranking this test does two jobs: it drops articles with no units, and also
    // those outside the chosen groups, for which unidadesDe answers 0. Negative stock passes.
    if (tipo_ != Tipo::Inventario)
      view_->addCondition([this](const ViewRow& r) { return unidadesDe(r.primary) != 0; }, true);
    return view_->setFilter(QStringLiteral("SoloLlevaStock = 0 OR ART:LlevaStock = 1"), &error);
  }

  // Rows come from the view in the report's order, a page at a time, as the
  // record loop asks for them; rows that tie on the order follow their codes.
  ReadResult ReadNext(QString& error) override {
    if (fallo_ || !view_) return ReadResult::NoMoreRecords;
    // The view is asked again only while its last answer was Good, so it is not read past its end
    // or after an error.
    if (cola_.empty() && errorCola_ == ReadResult::Good) llenarCola();
    // An empty queue here means the view has ended or failed, and no row read earlier is still
    // waiting.
    if (cola_.empty()) {
      error = textoErrorCola_;
      return errorCola_ != ReadResult::Good ? errorCola_ : ReadResult::NoMoreRecords;
    }
    actual_ = std::move(cola_.front());
    cola_.pop_front();
    return ReadResult::Good;
  }

  QString MainTable() const override { return QStringLiteral("Articulos"); }

  void PrintRecord() override {
    const Fila& f = actual_;
    // The break comes before this row's value is added. In the other order the footer of the group
    // being closed would include the first row of the next one.
    if (tipo_ != Tipo::Ranking) corteDeGrupoStock(f);
    previa_ = f;
    // Also tells PrintEnd that at least one row was printed.
    hayPrevia_ = true;
    if (!f.unidades.isZero()) {
      totalSubRubro_ += f.valor;
      totalRubro_ += f.valor;
      totalFamilia_ += f.valor;
      totalTotal_ += f.valor;
    }
    ReportBand b(13);
    b.text(0, 0, 45, formatPicture(u"@n8", f.codigo).trimmed(), Fuente, 8, Qt::AlignRight, false,
           QStringLiteral("ART:Cod_Articulo"));
    // The rules at 310 and 385 lie under the titles for the counted units and the difference, at
    // the same x as in columnas.
    if (tipo_ == Tipo::Inventario) {
      b.wrap(50, 0, 190, formatPicture(u"@s80", f.descripcion), Fuente, 8, Qt::AlignLeft, false,
             QStringLiteral("ART:Descripcion"))
          .figure(245, 0, 55, formatPicture(u"@n-13.2", f.unidades), Fuente, 8, Qt::AlignRight, false,
                  QStringLiteral("ART:Temp_CantCajas"))
          .rule(310, 10, 65)
          .rule(385, 10, 65)
          .box(462, 1, QStringLiteral("OK"))
          .check(500, 1, f.llevaStock, QStringLiteral("ART:LlevaStock"));
    } else {
      b.wrap(50, 0, 230, formatPicture(u"@s80", f.descripcion), Fuente, 8, Qt::AlignLeft, false,
             QStringLiteral("ART:Descripcion"))
          .check(285, 1, f.llevaStock, QStringLiteral("ART:LlevaStock"))
          .figure(300, 0, 65, formatPicture(u"@n-13.2", f.unidades), Fuente, 8, Qt::AlignRight, false,
                  QStringLiteral("ART:Temp_CantCajas"))
          .figure(370, 0, 80, formatPicture(u"N$22.`6B", f.precio), Fuente, 8, Qt::AlignRight, false,
                  QStringLiteral("ART:PrecioCosto"))
          .figure(455, 0, 84, dinero(f.valor), Fuente, 8, Qt::AlignRight, false, QStringLiteral("ART:Temp_Monto"));
    }
    report().print(b);
  }

  void PrintEnd() override {
    // The last group has no following row to trigger its footers, so they are printed here. A
    // report without rows gets no total, and the count sheet has none to show.
    if (!hayPrevia_ || tipo_ == Tipo::Inventario) return;
    if (tipo_ == Tipo::Normal) pies(previa_, 3);
    report().print(ReportBand(20)
                       .text(300, 2, 150, QStringLiteral("Total General:"), Fuente, 9, Qt::AlignLeft, true)
                       .figure(455, 2, 84, dinero(totalTotal_), Fuente, 9, Qt::AlignRight, true,
                               QStringLiteral("LOC:TOTALTOTAL"))
                       .rule(300, 17, 239));
  }

 private:
  // Units are whole hundredths, so 1250 stands for 12.50. An article missing from the map answers
  // 0.
  long long unidadesDe(const Record& a) const {
    if (!o_.dentro(a.i(u"Cod_Familia"), a.i(u"Cod_Rubro"), a.i(u"Cod_SubRubro"), a.i(u"LlevaStock") == 1)) return 0;
    return stock_.value(a.i(u"Cod_Articulo"));
  }

  // The article in the view's buffers as a listing row.
  Fila fila() const {
    // Reads the buffers as they stand, so it has to be called right after a Good read and before
    // the next one.
    const Record& a = art_.buffer();
    Fila f{a.i(u"Cod_Articulo"),
           a.i(u"Cod_Familia"),
           a.i(u"Cod_Rubro"),
           a.i(u"Cod_SubRubro"),
           a.s(u"Descripcion"),
           fam_.buffer().s(u"Descripcion"),
           rub_.buffer().s(u"Descripcion"),
           srb_.buffer().s(u"Descripcion"),
           a.i(u"LlevaStock") == 1,
           a.d(costo_ ? u"PrecioCosto" : u"PrecioVenta"),
           Decimal::fromScaled(unidadesDe(a), 2),
           {}};
    // Rounded row by row, so the totals are the sum of the printed amounts: 12.50 units at 3.333
    // give 41.6625, and 41.66 is what gets added.
    f.valor = (f.unidades * f.precio).rounded(2);
    return f;
  }

  // Descriptions tie when compareText finds them equal, even if the strings are not identical.
  static bool empatan(const Fila& x, const Fila& y) {
    return x.familia == y.familia && x.rubro == y.rubro && x.subRubro == y.subRubro &&
           compareText(x.descripcion, y.descripcion) == 0;
  }

  // Queues the next row and those that tie with it on the order (sorted by code);
  // one row more is read ahead to see where the tie ends. A read error is kept
  // and answered once the rows read before it are printed.
  void llenarCola() {
    // The end of the view is stored in errorCola_ just like a failure, which is what stops later
    // calls.
    auto leer = [this]() -> bool {
      QString e;
      const ReadResult rc = view_->next(&e);
      if (rc == ReadResult::Good) return true;
      errorCola_ = rc;
      textoErrorCola_ = e;
      return false;
    };
    // For codes 9 and 4, both "Tornillo", then 7, "Tuerca", in the same groups: 9 is queued, 4
    // ties with it, and 7 is kept in adelantada_. The queue is sorted to 4, 9, and the next call
    // starts from 7 without reading it again.
    if (!adelantada_) {
      if (!leer()) return;
      adelantada_ = fila();
    }
    cola_.push_back(std::move(*adelantada_));
    adelantada_.reset();
    // Ranking keeps the view's order, so there are no ties to look for and nothing is read ahead.
    if (tipo_ == Tipo::Ranking) return;
    while (leer()) {
      Fila f = fila();
      // Comparing with the front is enough, because the rows already queued tie with it. The sort
      // has to wait until the loop ends.
      if (!empatan(f, cola_.front())) {
        adelantada_ = std::move(f);
        break;
      }
      cola_.push_back(std::move(f));
    }
    std::stable_sort(cola_.begin(), cola_.end(), [](const Fila& x, const Fila& y) { return x.codigo < y.codigo; });
  }

  // Heading bands of the family (nivel 1), rubro (2) and sub-rubro (3) groups of
  // `f` from `desde` down; a group coded 0 has none.
  void encabezados(const Fila& f, int desde) {
    if (desde <= 1 && f.familia != 0)
      report().print(ReportBand(16).text(0, 3, 539, QStringLiteral("Familia: ") + formatPicture(u"@s80", f.famDesc).trimmed(),
                                        Fuente, 10, Qt::AlignLeft, true, QStringLiteral("FAM:Descripcion")));
    if (desde <= 2 && f.rubro != 0)
      report().print(ReportBand(15).text(10, 2, 529, QStringLiteral("Rubro: ") + formatPicture(u"@s80", f.rubDesc).trimmed(),
                                        Fuente, 9, Qt::AlignLeft, true, QStringLiteral("RUB:Descripcion")));
    // No test of desde is needed: a break at an outer level also opens a new sub-rubro. The column
    // titles travel in this band.
    if (f.subRubro != 0) {
      ReportBand b(30);
      b.text(20, 1, 519, QStringLiteral("SubRubro: ") + formatPicture(u"@s80", f.srbDesc).trimmed(), Fuente, 9,
             Qt::AlignLeft, true, QStringLiteral("SRB:Descripcion"));
      columnas(b, 15);
      report().print(b);
    }
  }

  // The x positions repeat those of PrintRecord and have to change together with them. The y is
  // where the titles start inside the band: 15 under a sub-rubro heading, 66 in the Ranking page
  // header.
  void columnas(ReportBand& b, qreal y) {
    b.text(0, y, 45, QStringLiteral("Código"), Fuente, 7, Qt::AlignRight, true)
        .text(50, y, 150, QStringLiteral("Descripción"), Fuente, 7, Qt::AlignLeft, true);
    if (tipo_ == Tipo::Inventario) {
      b.text(245, y, 55, QStringLiteral("Unid."), Fuente, 7, Qt::AlignRight, true)
          .wrap(310, y, 68, QStringLiteral("Inventario Stok Un."), Fuente, 7, Qt::AlignLeft, true)
          .wrap(385, y, 68, QStringLiteral("Diferencia Stok Un."), Fuente, 7, Qt::AlignLeft, true)
          .text(458, y, 20, QStringLiteral("OK"), Fuente, 7, Qt::AlignLeft, true)
          .text(482, y, 57, QStringLiteral("Lleva Stock"), Fuente, 7, Qt::AlignRight, true);
    } else {
      b.text(250, y, 50, QStringLiteral("Lleva Stock"), Fuente, 7, Qt::AlignLeft, true)
          .text(300, y, 65, QStringLiteral("Unid."), Fuente, 7, Qt::AlignRight, true)
          .text(370, y, 80, costo_ ? QStringLiteral("Costo") : QStringLiteral("Venta"), Fuente, 7, Qt::AlignRight,
                true)
          .text(455, y, 84, QStringLiteral("Valorizado"), Fuente, 7, Qt::AlignRight, true);
    }
    b.rule(0, y + 11, 539);
  }

  // Footers of the sub-rubro, then rubro, then family of `f`, `cuantos` of them
  // (1: sub-rubro only); each clears its total and those inside it.
  void pies(const Fila& f, int cuantos) {
    // Decides only whether the footer is printed. The totals are cleared outside it, so a group
    // coded 0, or a count sheet, still starts the next group from zero.
    auto pie = [this](long long codigo, const QString& rotulo, const Decimal& total, const QString& nombre) {
      if (codigo == 0 || tipo_ != Tipo::Normal) return;
      report().print(ReportBand(18)
                         .text(300, 1, 150, rotulo, Fuente, 8, Qt::AlignLeft, true)
                         .figure(455, 1, 84, dinero(total), Fuente, 8, Qt::AlignRight, true, nombre)
                         .rule(300, 15, 239));
    };
    // Goes from the inner group outwards, the order in which footers appear on paper. With cuantos
    // 2, the sub-rubro and the rubro close and the family total keeps growing.
    pie(f.subRubro, QStringLiteral("Total SubRubro"), totalSubRubro_, QStringLiteral("LOC:TOTALSUBRUBRO"));
    totalSubRubro_ = Decimal();
    if (cuantos < 2) return;
    pie(f.rubro, QStringLiteral("Total Rubro"), totalRubro_, QStringLiteral("LOC:TOTALRUBRO"));
    totalRubro_ = Decimal();
    if (cuantos < 3) return;
    pie(f.familia, QStringLiteral("Total Familia"), totalFamilia_, QStringLiteral("LOC:TOTALFAMILIA"));
    totalFamilia_ = Decimal();
  }

  // Tests the outermost group first, because inner codes can repeat under another parent. From
  // family 1, rubro 2, sub-rubro 5 to family 2, rubro 2, sub-rubro 5, the three footers and the
  // headings from the family down are printed, though two codes did not change.
  void corteDeGrupoStock(const Fila& f) {
    if (!hayPrevia_) {
      encabezados(f, 1);
    } else if (f.familia != previa_.familia) {
      pies(previa_, 3);
      encabezados(f, 1);
    } else if (f.rubro != previa_.rubro) {
      pies(previa_, 2);
      encabezados(f, 2);
    } else if (f.subRubro != previa_.subRubro) {
      pies(previa_, 1);
      encabezados(f, 3);
    }
  }

  // The page's title, also the preview's caption and the PDF's title.
  QString titulo() const {
    return (tipo_ == Tipo::Inventario ? QStringLiteral("Listado de Inventario Stock a la fecha: ")
                                      : QStringLiteral("Listado de Stock Valorizado a la fecha: ")) +
           formatPicture(u"@d17", o_.FECDESDE);
  }

  ReportBand cabecera(int page) {
    // Ranking has no group headings, so its column titles go in the page header, which is taller
    // to hold them.
    ReportBand b(tipo_ == Tipo::Ranking ? 90 : 70);
    b.text(0, 0, 300, formatPicture(u"@s80", Globals::instance().USUARIOSISTEMA), Fuente, 9, Qt::AlignLeft, true,
           QStringLiteral("GLO:USUARIOSISTEMA"))
        .text(380, 0, 159,
              QStringLiteral("Pag.: ") + formatPicture(u"@n-7", (long long)page).trimmed() + QStringLiteral(" de ?PP?"),
              Fuente, 8, Qt::AlignRight, false, QStringLiteral("PGOFPGSTR"))
        .text(380, 12, 159,
              formatPicture(u"@T1", (long long)runTime()) + QStringLiteral("  ") +
                  formatPicture(u"@D17", (long long)runDate()),
              Fuente, 8, Qt::AlignRight, false, QStringLiteral("RunDateTime"))
        .text(0, 28, 539, titulo(), Fuente, 12, Qt::AlignHCenter, true, QStringLiteral("Titulo"));
    // Names the same price that fila() picks through costo_.
    if (tipo_ == Tipo::Normal)
      b.text(0, 46, 539, QStringLiteral("Valorizado a ") + (costo_ ? QStringLiteral("Costo") : QStringLiteral("Venta")),
             Fuente, 10, Qt::AlignHCenter, false, QStringLiteral("LOC:Titulo"));
    if (tipo_ == Tipo::Ranking) columnas(b, 66);
    return b;
  }

  Thread& t_;
  // A copy of the options, but its stock pointer still leads to the caller's calculator, which has
  // to live until the run ends.
  OpcionesStockAFecha o_;
  Tipo tipo_;
  TableManager &art_, &fam_, &rub_, &srb_;
  std::vector<TableManager*> abiertas_;
  bool costo_ = true;
  bool fallo_ = false;
  // Hundredths of a unit by article code.
  QHash<long long, long long> stock_;
  std::unique_ptr<ReportView> view_;
  // Rows that tie on the order, sorted by code and waiting to be printed.
  std::deque<Fila> cola_;
  // The first row after the tie, already read and not yet queued.
  std::optional<Fila> adelantada_;
  // Good while the view may still have rows; afterwards the answer ReadNext gives once the queue
  // is empty.
  ReadResult errorCola_ = ReadResult::Good;
  QString textoErrorCola_;
  Fila actual_, previa_;
  bool hayPrevia_ = false;
  // totalTotal_ is not cleared by the footers, so it holds the whole run.
  Decimal totalSubRubro_, totalRubro_, totalFamilia_, totalTotal_;
};

// A new object for each run starts with zero totals and an empty queue.
int correr(Thread& thread, const OpcionesStockAFecha& o, Tipo tipo, QWidget* parent) {
  return ejecutarReporte(thread, std::make_unique<ListadoStock>(thread, o, tipo), parent);
}

// Parameters as the procedure runner passes them: the three "all" flags, family,
// only-stock flag, date, sub-rubro, rubro and (Normal report) the valuation mode.
OpcionesStockAFecha desdeParametros(const QStringList& p) {
  // Missing flags read as 1, so a call without parameters lists all groups, while missing codes
  // and the date read as 0. Mind that sub-rubro comes before rubro in the list.
  OpcionesStockAFecha o;
  o.TFLIAS = p.value(0, QStringLiteral("1")).toInt() != 0;
  o.TRUBROS = p.value(1, QStringLiteral("1")).toInt() != 0;
  o.TSUBRUBROS = p.value(2, QStringLiteral("1")).toInt() != 0;
  o.FLIA = p.value(3).toLongLong();
  o.SOLOLLEVASTOCK = p.value(4).toInt() != 0;
  o.FECDESDE = p.value(5).toLongLong();
  o.SUBRUBRO = p.value(6).toLongLong();
  o.RUBRO = p.value(7).toLongLong();
  o.TIPOVALORIZACION = p.value(8);
  return o;
}

// Registers the report while the program's static objects are built. A run started by name has no
// parent window, and the lambda drops the returned number.
const ProcedureRegistration normal(QStringLiteral("Listado_StockaFecha2"),
                                   ProcessFnP([](Thread& t, const QStringList& p) {
                                     correr(t, desdeParametros(p), Tipo::Normal, nullptr);
                                   }));
const ProcedureRegistration ranking(QStringLiteral("Listado_StockaFechaRanking2"),
                                    ProcessFnP([](Thread& t, const QStringList& p) {
                                      correr(t, desdeParametros(p), Tipo::Ranking, nullptr);
                                    }));
const ProcedureRegistration inventario(QStringLiteral("Listado_StockaFechaInventario2"),
                                       ProcessFnP([](Thread& t, const QStringList& p) {
                                         correr(t, desdeParametros(p), Tipo::Inventario, nullptr);
                                       }));

}  // namespace

int Listado_StockaFecha2(Thread& thread, const OpcionesStockAFecha& o, QWidget* parent) {
  return correr(thread, o, Tipo::Normal, parent);
}
int Listado_StockaFechaRanking2(Thread& thread, const OpcionesStockAFecha& o, QWidget* parent) {
  return correr(thread, o, Tipo::Ranking, parent);
}
int Listado_StockaFechaInventario2(Thread& thread, const OpcionesStockAFecha& o, QWidget* parent) {
  return correr(thread, o, Tipo::Inventario, parent);
}

}  // namespace talomir
