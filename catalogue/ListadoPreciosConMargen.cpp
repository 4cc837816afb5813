/*
 * Prints the articles with cost, cost without tax, sale price in one list, and real and nominal
 * margin. The constructor looks up the list's name, OpenView loads classifications and the list's
 * prices into memory and orders the articles by descriptions, and ReadNext hands them over one by
 * one. PrintRecord prints group headings first and then a line, but only for an article priced in
 * the list. RecordsToProcess must run before RecordWeight, since it works out the weight that the
 * progress uses.
 */
#include "catalogue/ListadoPreciosConMargen.h"

#include <QFileInfo>
#include <algorithm>
#include <memory>
#include <unordered_map>

#include "ui/Procedures.h"
#include "catalogue/ReportesCatalogo.h"
#include "data/Thread.h"
#include "platform/reports/ReportView.h"
#include "platform/reports/ReporteConVistaPrevia.h"
#include "platform/runtime/Collation.h"
#include "platform/runtime/Picture.h"

namespace talomir {

namespace {

class ListadoMargenes : public ReporteCatalogo {
 public:
  // A list that is not found does not stop the run: the name in the page heading stays empty. Only
  // a lookup that failed sets ilegible_, which OpenView turns into a failed run.
  ListadoMargenes(Thread& t, int codLista)
      : ReporteCatalogo(QStringLiteral("ListadoPreciosConMargen"),
                        QStringLiteral("Listado de Articulos para Control de Lista de Precios"),
                        {&t.access(u"Articulos"), &t.access(u"CategIVA"), &t.access(u"SubRubros"),
                         &t.access(u"Rubros"), &t.access(u"Familias"), &t.access(u"ListasPrecios"),
                         &t.access(u"Precios")}),
        art_(t.access(u"Articulos")),
        iva_(t.access(u"CategIVA")),
        srb_(t.access(u"SubRubros")),
        rub_(t.access(u"Rubros")),
        fam_(t.access(u"Familias")),
        lis_(t.access(u"ListasPrecios")),
        pre_(t.access(u"Precios")),
        codLista_(codLista) {
    report().setPageHeader([this](int page) { return encabezado(page); });
    lis_.buffer().clear();
    lis_.buffer().set(u"Cod_Lista", codLista_);
    const Lookup lista = lis_.isOpen() ? lis_.Find(lis_.decl().keyIndex(u"LIS01")) : Lookup::Missing;
    ilegible_ = lista == Lookup::Failed;  // reported; the run ends as it starts
    // Cut to the 60 characters that the heading's picture shows.
    if (lista == Lookup::Found) nombreLista_ = lis_.buffer().s(u"Descripcion").left(60);
  }

 protected:
  // Progress by the file's size: each article weighs the file's average record.
  long long RecordsToProcess() override {
    const long long n = registros(art_);
    const long long bytes = QFileInfo(art_.filePath()).size();
    // With 100 articles in a file of 25,000 bytes each one weighs 250 and the total is 25,000. The
    // weight is at least 1, so progress still moves when the size is reported as 0.
    peso_ = n > 0 ? qMax(1LL, bytes / n) : 1;
    return n > 0 ? qMax(bytes, n) : 0;
  }
  long long RecordWeight() override { return peso_; }

  // Every article in the order of its family's, rubro's, sub-rubro's and own
  // description, then its code; the records are read again one by one.
  bool OpenView(QString& error) override {
    if (ilegible_) {
      // Returns true without a view, so that ReadNext finds nothing to read and the run ends as
      // failed.
      failRun();
      return true;
    }
    if (!abierta(art_, error)) return false;
    ivas_ = std::make_unique<FilasPorCodigo>(iva_, u"Cod_Iva");
    srbs_ = std::make_unique<FilasPorCodigo>(srb_, u"Cod_Subrubro");
    rubs_ = std::make_unique<FilasPorCodigo>(rub_, u"Cod_Rubro");
    fams_ = std::make_unique<FilasPorCodigo>(fam_, u"Cod_Familia");
    const bool precios = PorCadaPrecioDeLista(
        pre_, codLista_,
        [this](const Record& p) { precios_[p.i(u"Cod_Articulo")] = {p.d(u"PrecioVenta"), p.d(u"MARGEN")}; });
    // A classification or price that could not be read: the run ends (reported).
    if (!precios || !ivas_->whole() || !srbs_->whole() || !rubs_->whole() || !fams_->whole()) {
      failRun();
      return true;
    }
    vista_ = std::make_unique<ReportView>(art_);
    // The classifications are ordered by the rank of their descriptions, so the groups come out by
    // name and not by code.
    vista_->setSqlOrder(fams_->rangoSql(QStringLiteral("Cod_Familia")) + u',' +
                        rubs_->rangoSql(QStringLiteral("Cod_Rubro")) + u',' +
                        srbs_->rangoSql(QStringLiteral("Cod_SubRubro")) +
                        QStringLiteral(", \"Descripcion\", \"Cod_Articulo\""));
    return true;
  }

  ReadResult ReadNext(QString& error) override { return vista_ ? vista_->next(&error) : ReadResult::NoMoreRecords; }

  QString MainTable() const override { return QStringLiteral("Articulos"); }

  void PrintRecord() override {
    const Record& a = art_.buffer();
    const long long familia = a.i(u"Cod_Familia"), rubro = a.i(u"Cod_Rubro"), sub = a.i(u"Cod_SubRubro");
    const bool primero = !iniciado_;
    // Tested from the outside in: a new family prints all three headings and a new rubro two, even
    // when the inner code happens to equal the last one.
    if (primero || familia != ultFamilia_) {
      if (!primero) pies(true);
      encabezadoGrupo(u"Familia:", (*fams_)[familia], QStringLiteral("FAM:Descripcion"), 11);
      encabezadoGrupo(u"Rubro:", (*rubs_)[rubro], QStringLiteral("RUB:Descripcion"), 10);
      encabezadoSubRubro(sub);
    } else if (rubro != ultRubro_) {
      pies(false);
      encabezadoGrupo(u"Rubro:", (*rubs_)[rubro], QStringLiteral("RUB:Descripcion"), 10);
      encabezadoSubRubro(sub);
    } else if (sub != ultSubRubro_) {
      pies(false);
      encabezadoSubRubro(sub);
    }
    // Noted before the price check below, so an article without a price does not make the next one
    // repeat the headings.
    iniciado_ = true;
    ultFamilia_ = familia;
    ultRubro_ = rubro;
    ultSubRubro_ = sub;

    const auto precio = precios_.find(a.i(u"Cod_Articulo"));
    // The headings are already printed at this point, so a group in which no article has a price
    // still appears, without lines.
    if (precio == precios_.end() || precio->second.venta.isZero()) return;
    // Each value as its field keeps it: sale and costs 2 decimals, margins 3.
    const Decimal venta = precio->second.venta.rounded(2);
    const Decimal margenIndicado = precio->second.margen.rounded(3);
    const Decimal costo = a.d(u"PrecioCosto").rounded(2);
    const Decimal alicuota = (*ivas_)[a.i(u"Cod_Iva")].d(u"Alicuota1");
    // Takes the tax out of the unrounded cost: 121 at a rate of 21 gives 121 / 1.21 = 100.00.
    const Decimal costoGravado = (a.d(u"PrecioCosto") / (alicuota / Decimal(100) + Decimal(1))).rounded(2);
    // No cost, no margin over it: the column stays blank.
    const QString margenReal =
        costoGravado.isZero()
            ? QString()
            : formatPicture(u"@N~%~-8.`2", ((venta / costoGravado - Decimal(1)) * Decimal(100)).rounded(3));
    ReportBand d(11);
    d.text(0, 0, 38, formatPicture(u"@n8", a.i(u"Cod_Articulo")), FuenteListado, 7, Qt::AlignRight, false,
           QStringLiteral("ART:Cod_Articulo"))
        .wrap(42, 0, 185, formatPicture(u"@s80", a.s(u"Descripcion")), FuenteListado, 7, Qt::AlignLeft, false,
              QStringLiteral("ART:Descripcion"))
        .figure(229, 0, 66, formatPicture(kPicturePrecio, costo), FuenteListado, 7, Qt::AlignRight, false,
                QStringLiteral("PrecioCosto"))
        .figure(297, 0, 66, formatPicture(kPicturePrecio, costoGravado), FuenteListado, 7, Qt::AlignRight, false,
                QStringLiteral("PrecioCostoGravado"))
        .figure(365, 0, 66, formatPicture(kPicturePrecio, venta), FuenteListado, 7, Qt::AlignRight, false,
                QStringLiteral("PrecioVenta"))
        .figure(433, 0, 50, margenReal, FuenteListado, 7, Qt::AlignRight, false, QStringLiteral("MargenReal"))
        .figure(487, 0, 52, formatPicture(u"@N~%~-8.`2", margenIndicado), FuenteListado, 7, Qt::AlignRight, false,
                QStringLiteral("MargenIndicado"));
    report().print(d);
  }

  void PrintEnd() override {
    // Closes the last group; with no articles read there is none to close.
    if (iniciado_) pies(true);
  }

 private:
  struct Precio {
    Decimal venta, margen;
  };

  void encabezadoGrupo(QStringView rotulo, const Record& fila, const QString& nombre, qreal size) {
    // The band grows with the letter size: 19 high for a family at 11, 18 for a rubro at 10.
    ReportBand b(size + 8);
    b.text(0, 3, 539, rotulo.toString() + u' ' + formatPicture(u"@s80", fila.s(u"Descripcion")), FuenteListado, size,
           Qt::AlignLeft, true, nombre);
    report().print(b);
  }
  void encabezadoSubRubro(long long sub) {
    const qreal y = 16;
    ReportBand b(y + 16);
    b.text(0, 0, 539, QStringLiteral("SubRubro: ") + formatPicture(u"@s80", (*srbs_)[sub].s(u"Descripcion")),
           FuenteListado, 9, Qt::AlignLeft, true, QStringLiteral("SRB:Descripcion"));
    // Position, width and alignment of each title match the figures in PrintRecord, and the last
    // column ends at 487 + 52 = 539, the width of the rule.
    static const struct {
      qreal x, w;
      const char16_t* titulo;
      int align;
    } columnas[] = {{0, 38, u"Cod.", Qt::AlignRight},           {42, 185, u"Descripción", Qt::AlignLeft},
                    {229, 66, u"Costo", Qt::AlignRight},        {297, 66, u"Costo Grav.", Qt::AlignRight},
                    {365, 66, u"Venta", Qt::AlignRight},        {433, 50, u"M.Real", Qt::AlignRight},
                    {487, 52, u"M.Nominal", Qt::AlignRight}};
    for (const auto& c : columnas)
      b.text(c.x, y, c.w, QString::fromUtf16(c.titulo), FuenteListado, 7, c.align, true);
    b.rule(0, y + 13, 539);
    report().print(b);
  }
  // The sub-rubro footer (a rule), and the family footer (empty) when a family ends.
  void pies(bool familia) {
    // One band serves both footers: 6 high after a sub-rubro, 10 when the family ends too, the
    // extra 4 being empty space.
    ReportBand b(familia ? 10 : 6);
    b.rule(0, 2, 539);
    report().print(b);
  }

  ReportBand encabezado(int page) {
    // The band is 62 high, which leaves 16 below the common heading for the list's name at 46.
    ReportBand b = encabezadoListado(*this, page, report().title(), 62);
    b.text(0, 46, 539, QStringLiteral("Lista: ") + formatPicture(u"@s60", nombreLista_), FuenteEncabezado, 10,
           Qt::AlignLeft, true, QStringLiteral("NombreLista"));
    return b;
  }

  TableManager &art_, &iva_, &srb_, &rub_, &fam_, &lis_, &pre_;
  int codLista_;
  QString nombreLista_;
  bool ilegible_ = false;
  std::unique_ptr<FilasPorCodigo> ivas_, srbs_, rubs_, fams_;
  // An article that is absent here has no price in the list and gets no line.
  std::unordered_map<long long, Precio> precios_;
  std::unique_ptr<ReportView> vista_;
  // Starts at 1 so that the weight is valid even before RecordsToProcess has worked it out.
  long long peso_ = 1;
  bool iniciado_ = false;
  long long ultFamilia_ = 0, ultRubro_ = 0, ultSubRubro_ = 0;
};

}  // namespace

int ListadoPreciosConMargen(Thread& thread, int codLista, QWidget* parent) {
  return ejecutarReporte(thread, std::make_unique<ListadoMargenes>(thread, codLista), parent);
}

namespace {
const ProcedureRegistration registro(
    QStringLiteral("ListadoPreciosConMargen"), ProcessFnP([](Thread& t, const QStringList& params) {
      // An empty parameter falls back to the list code in the thread's ListasPrecios buffer, so
      // the listing can be started for the current list without naming it. Text that is not a
      // number becomes 0 and does not fall back.
      const QString cod = Procedures::param(params, 0).trimmed();
      ListadoPreciosConMargen(t, cod.isEmpty() ? int(t.buffer(u"ListasPrecios").i(u"Cod_Lista")) : cod.toInt());
    }));
}  // namespace

}  // namespace talomir
