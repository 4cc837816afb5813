/*
 * Prints the control listing of articles that pass a filter handed over as text. OpenView loads
 * the classifications for their descriptions, and joins the same tables to the view so that the
 * filter can name their fields. ReadNext moves the view on and PrintRecord reads the article from
 * the table's buffer, printing headings whenever family, rubro or sub-rubro changes. The count
 * printed under each group runs on through the whole listing, and PrintEnd adds it for the last
 * group.
 */
#include "catalogue/ListadoArticulos_Matriz.h"

#include <memory>

#include "ui/Procedures.h"
#include "catalogue/ReportesCatalogo.h"
#include "data/Thread.h"
#include "platform/reports/ReportView.h"
#include "platform/reports/ReporteConVistaPrevia.h"
#include "platform/runtime/Picture.h"

namespace talomir {

namespace {

class ListadoArticulos : public ReporteCatalogo {
 public:
  // The table list is built twice, once for the base class and once for tablas_, because the base
  // is constructed before any member exists.
  ListadoArticulos(Thread& t, const QString& filtro)
      : ReporteCatalogo(QStringLiteral("ListadoArticulos_Matriz"), QStringLiteral("Listado de Articulos para Control"),
                        tablasDe(t)),
        art_(t.access(u"Articulos")),
        tablas_(tablasDe(t)),
        filtro_(filtro) {
    report().setPageHeader(
        [this](int page) { return encabezadoListado(*this, page, report().title(), 46); });
  }

 protected:
  long long RecordsToProcess() override { return registros(art_); }

  // The articles that pass the filter, in family, rubro, sub-rubro and code order
  // as SQL gives them, read a page at a time as the report goes.
  bool OpenView(QString& error) override {
    if (!abierta(art_, error)) return false;
    // The positions follow tablasDe: 1 is CategIVA, 2 SubRubros, 3 Rubros, 4 Familias and 5
    // Marcas. Reordering that list without changing these lines would load the wrong table.
    iva_ = std::make_unique<FilasPorCodigo>(*tablas_[1], u"Cod_Iva");
    srb_ = std::make_unique<FilasPorCodigo>(*tablas_[2], u"Cod_Subrubro");
    rub_ = std::make_unique<FilasPorCodigo>(*tablas_[3], u"Cod_Rubro");
    fam_ = std::make_unique<FilasPorCodigo>(*tablas_[4], u"Cod_Familia");
    // A classification that could not be read: the run ends (reported).
    if (!iva_->whole() || !srb_->whole() || !rub_->whole() || !fam_->whole()) {
      // The view is not built yet, so after this true ReadNext reports no more records and nothing
      // is printed.
      failRun();
      return true;
    }
    // The filter may name the article's classifications and brand, as the browse's may.
    vista_ = std::make_unique<ReportView>(art_);
    // PrintRecord's grouping depends on this order; with another one the same headings would come
    // back several times.
    vista_->setSqlOrder(QStringLiteral("\"Cod_Familia\", \"Cod_Rubro\", \"Cod_SubRubro\", \"Cod_Articulo\""));
    vista_->addJoin(*tablas_[1], u"IVA01", {QStringLiteral("Cod_Iva")});
    vista_->addJoin(*tablas_[2], u"SRB01", {QStringLiteral("Cod_SubRubro")});
    vista_->addJoin(*tablas_[3], u"RUB01", {QStringLiteral("Cod_Rubro")});
    vista_->addJoin(*tablas_[4], u"FAM01", {QStringLiteral("Cod_Familia")});
    // The brand is joined for the filter alone; no column prints it.
    vista_->addJoin(*tablas_[5], u"MAR01", {QStringLiteral("Cod_Marca")});
    // The browse's filter as it was handed over, read once, whole.
    return vista_->setFilter(filtro_, &error);
  }

  ReadResult ReadNext(QString& error) override { return vista_ ? vista_->next(&error) : ReadResult::NoMoreRecords; }

  QString MainTable() const override { return QStringLiteral("Articulos"); }

  // The level says how far out the change is: 3 for family, 2 for rubro, 1 for sub-rubro. Going
  // from rubro 2 to 4 within one family gives 2, so the rubro and sub-rubro headings are printed
  // and the family's is not.
  void PrintRecord() override {
    const Record& a = art_.buffer();
    const long long familia = a.i(u"Cod_Familia"), rubro = a.i(u"Cod_Rubro"), sub = a.i(u"Cod_SubRubro");
    int nivel = 0;
    if (!iniciado_ || familia != ultFamilia_) nivel = 3;
    else if (rubro != ultRubro_) nivel = 2;
    else if (sub != ultSubRubro_) nivel = 1;
    if (nivel > 0) {
      // Comes before contador_ grows, so the total covers the articles up to the previous group.
      // Groups of 3 and 2 articles show 3 and then 5.
      pie();
      if (nivel >= 3) encabezado(u"Familia:", (*fam_)[familia], QStringLiteral("FAM:Descripcion"));
      if (nivel >= 2) encabezado(u"Rubro:", (*rub_)[rubro], QStringLiteral("RUB:Descripcion"));
      ultFamilia_ = familia;
      ultRubro_ = rubro;
      ultSubRubro_ = sub;
      // Set after pie(), which therefore prints no total above the first group.
      iniciado_ = true;
      const qreal y = 18;
      // The sub-rubro heading and the column titles form one band 34 high, so they are printed
      // together at every level of change.
      ReportBand b(y + 16);
      b.text(0, 0, 539, QStringLiteral("SubRubro: ") + formatPicture(u"@s80", (*srb_)[sub].s(u"Descripcion")),
             FuenteListado, 9, Qt::AlignLeft, true, QStringLiteral("SRB:Descripcion"))
          .text(0, y, 40, QStringLiteral("Cod."), FuenteListado, 7, Qt::AlignRight, true)
          .text(46, y, 250, QStringLiteral("Descripción"), FuenteListado, 7, Qt::AlignLeft, true)
          .text(300, y, 62, QStringLiteral("Stock"), FuenteListado, 7, Qt::AlignRight, true)
          .text(370, y, 70, QStringLiteral("I.V.A."), FuenteListado, 7, Qt::AlignLeft, true)
          .text(444, y, 95, QStringLiteral("P. Venta"), FuenteListado, 7, Qt::AlignRight, true)
          .rule(0, y + 13, 539);
      report().print(b);
    }
    ++contador_;
    // Positions and widths repeat those of the column titles above; move a column in both places.
    ReportBand d(11);
    d.text(0, 0, 40, formatPicture(u"@n8", a.i(u"Cod_Articulo")), FuenteListado, 7, Qt::AlignRight, false,
           QStringLiteral("ART:Cod_Articulo"))
        .wrap(46, 0, 250, formatPicture(u"@s80", a.s(u"Descripcion")), FuenteListado, 7, Qt::AlignLeft, false,
              QStringLiteral("ART:Descripcion"))
        .figure(300, 0, 62, formatPicture(u"@n-18.2", a.d(u"Stock_Unidades")), FuenteListado, 7, Qt::AlignRight,
                false, QStringLiteral("ART:Stock_Unidades"))
        .text(370, 0, 70, formatPicture(u"@s10", (*iva_)[a.i(u"Cod_Iva")].s(u"Descripcion")), FuenteListado, 7,
              Qt::AlignLeft, false, QStringLiteral("IVA:Descripcion"))
        .figure(444, 0, 95, formatPicture(kPicturePrecio, a.d(u"PrecioVenta")), FuenteListado, 7, Qt::AlignRight,
                false, QStringLiteral("ART:PrecioVenta"));
    report().print(d);
  }

  // The last sub-rubro group gets its count too.
  void PrintEnd() override { pie(); }

 private:
  // The articles and, in this order, what the view joins to them.
  static std::vector<TableManager*> tablasDe(Thread& t) {
    // OpenView picks tables by position, so a new one belongs at the end.
    return {&t.access(u"Articulos"), &t.access(u"CategIVA"), &t.access(u"SubRubros"), &t.access(u"Rubros"),
            &t.access(u"Familias"), &t.access(u"Marcas")};
  }
  // Serves family and rubro alike; the sub-rubro heading is printed apart because it carries the
  // column titles.
  void encabezado(QStringView rotulo, const Record& fila, const QString& nombre) {
    ReportBand b(16);
    b.text(0, 2, 539, rotulo.toString() + u' ' + formatPicture(u"@s80", fila.s(u"Descripcion")), FuenteListado, 10,
           Qt::AlignLeft, true, nombre);
    report().print(b);
  }
  // The count printed so far, after every sub-rubro group (never reset).
  void pie() {
    // A listing without articles gets no total at all, since PrintEnd calls this too.
    if (!iniciado_) return;
    ReportBand b(18);
    b.text(300, 2, 140, QStringLiteral("Total de Registros:"), FuenteListado, 7, Qt::AlignRight, true)
        .text(444, 2, 95, formatPicture(u"@n13", contador_), FuenteListado, 7, Qt::AlignRight, true,
              QStringLiteral("Contador"));
    report().print(b);
  }

  TableManager& art_;
  std::vector<TableManager*> tablas_;
  QString filtro_;
  // Filled by OpenView and read while printing, to turn the article's codes into descriptions.
  std::unique_ptr<FilasPorCodigo> iva_, srb_, rub_, fam_;
  std::unique_ptr<ReportView> vista_;
  // Tells the first article apart without relying on the codes: one whose family code is 0 would
  // otherwise equal the starting values and get no headings.
  bool iniciado_ = false;
  long long ultFamilia_ = 0, ultRubro_ = 0, ultSubRubro_ = 0;
  long long contador_ = 0;
};

}  // namespace

int ListadoArticulos_Matriz(Thread& thread, const QString& filtro, QWidget* parent) {
  return ejecutarReporte(thread, std::make_unique<ListadoArticulos>(thread, filtro), parent);
}

namespace {
const ProcedureRegistration registro(QStringLiteral("ListadoArticulos_Matriz"),
                                     ProcessFnP([](Thread& t, const QStringList& p) {
                                       // The first parameter is passed on as the filter text,
                                       // unchanged.
                                       ListadoArticulos_Matriz(t, Procedures::param(p, 0));
                                     }));
}  // namespace

}  // namespace talomir
