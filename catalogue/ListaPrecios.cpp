/*
 * Prints one price list and keeps it as a PDF. The report's constructor looks up the list and
 * fixes the file path; OpenView then loads classifications and prices into memory and sets up a
 * filtered, sorted view of the articles. ReadNext steps through that view and notes whether it
 * reached the end, ImprimeArticulo prints headings and lines, PrintEnd saves the PDF of a complete
 * run, and Finish writes the path into the list's record. The path helpers at the top serve this
 * report and callers that need to recognise its files.
 */
#include "catalogue/ListaPrecios.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>
#include <unordered_map>

#include "ui/Procedures.h"
#include "catalogue/ReportesCatalogo.h"
#include "data/Globals.h"
#include "data/Thread.h"
#include "platform/reports/ReportView.h"
#include "platform/reports/ReporteConVistaPrevia.h"
#include "platform/runtime/Environment.h"
#include "platform/runtime/Message.h"
#include "platform/runtime/Picture.h"
#include "platform/runtime/StdDate.h"

namespace talomir {

// The working directory is read at each call, so changing it changes the folder that is returned.
QString CarpetaListas() { return longPath(QDir::currentPath()) + QStringLiteral("/Listas"); }

// A list "Mayorista 1/2" printed on 5 March 2024 becomes "Mayorista 1_2 - 05-03-2024.PDF" in the
// lists folder. Printing the same list again that day gives the same name, so the newer file takes
// the older one's place.
QString ArchivoListaPrecios(const QString& descripcion, int codLista, int fecha) {
  // Only what any file system takes: no folder separators, no reserved or
  // control characters, no leading dot.
  QString nombre = descripcion.trimmed();
  // Each refused character is swapped for one underscore, so the length does not change here.
  for (QChar& c : nombre)
    if (c.unicode() < 0x20 || c.unicode() == 0x7f || QStringLiteral("/\\:*?\"<>|").contains(c)) c = u'_';
  while (nombre.startsWith(u'.')) nombre.remove(0, 1);
  // Removing dots can bare a space: ". Lista" leaves " Lista". A name of dots alone ends up empty
  // and falls back to the list code, as in "Lista 7".
  nombre = nombre.trimmed();
  if (nombre.isEmpty()) nombre = QStringLiteral("Lista %1").arg(codLista);
  const QDate d = fromStdDate(fecha);
  const QString carpeta = CarpetaListas() + u'/';
  const QString fin = QStringLiteral(" - %1-%2-%3.PDF")
                          .arg(d.day(), 2, 10, QLatin1Char('0'))
                          .arg(d.month(), 2, 10, QLatin1Char('0'))
                          .arg(d.year(), 4, 10, QLatin1Char('0'));
  // A path cut by the field would name another file: the description gives way.
  constexpr int kCampo = 255;
  // The ending takes 17 characters, so a folder of 60 with its slash leaves 255 - 60 - 17 = 178
  // for the description. The date and extension are never cut.
  const qsizetype lugar = kCampo - carpeta.size() - fin.size();
  if (lugar > 0 && nombre.size() > lugar) nombre = nombre.left(lugar).trimmed();
  return carpeta + nombre + fin;
}

// Both paths are compared in canonical form, with links and ".." resolved, so a path that only
// passes through the folder does not match.
bool EsArchivoListaPrecios(const QString& path) {
  const QFileInfo archivo(path);
  if (!archivo.isFile() || archivo.suffix().compare(QStringLiteral("pdf"), Qt::CaseInsensitive) != 0) return false;
  const QString carpeta = QFileInfo(CarpetaListas()).canonicalFilePath();
  // A folder that does not exist has an empty canonical path; without this test the prefix would
  // be "/" alone. The slash added at the end keeps a sibling such as "Listas2" from matching.
  return !carpeta.isEmpty() && archivo.canonicalFilePath().startsWith(carpeta + u'/');
}

namespace {

class ImpresionListaPrecios : public ReporteCatalogo {
 public:
  // Looks the list up at once, because the path must be known before anything is printed. A closed
  // table counts as a missing list here, and OpenView reports it.
  ImpresionListaPrecios(Thread& t, int codLista)
      : ReporteCatalogo(QStringLiteral("ListaPrecios"), QStringLiteral("Lista de Precios"),
                        {&t.access(u"ListasPrecios"), &t.access(u"Articulos"), &t.access(u"Rubros"),
                         &t.access(u"SubRubros"), &t.access(u"Precios")}),
        lis_(t.access(u"ListasPrecios")),
        art_(t.access(u"Articulos")),
        rub_(t.access(u"Rubros")),
        srb_(t.access(u"SubRubros")),
        pre_(t.access(u"Precios")),
        codLista_(codLista) {
    report().setPageHeader([this](int page) { return encabezado(page); });
    lis_.buffer().clear();
    lis_.buffer().set(u"Cod_Lista", codLista_);
    const Lookup lista = lis_.isOpen() ? lis_.Find(lis_.decl().keyIndex(u"LIS01")) : Lookup::Missing;
    ilegible_ = lista == Lookup::Failed;  // reported; the run ends as it starts
    if (lista == Lookup::Found) {
      encontrada_ = true;
      // Fixed once with today's date, so GuardaPdf and Finish use the same path even when the run
      // passes midnight.
      archivo_ = ArchivoListaPrecios(lis_.buffer().s(u"Descripcion"), codLista_, todayStd());
    }
  }

 protected:
  long long RecordsToProcess() override { return registros(art_); }  // the articles are the records read

  // The list's articles in the price-list order of their rubros and sub-rubros
  // (then the codes, which keep rubros of one order together), as SQL gives them;
  // read a page at a time as the report goes. The orders are read through the
  // classifications, never written into the articles.
  bool OpenView(QString& error) override {
    if (ilegible_) {
      // True is returned with no view built: ReadNext then ends at once and completa_ stays false,
      // so no PDF is written.
      failRun();
      return true;
    }
    // A closed table returns false, an open one without this list returns true and gives a run
    // with no records.
    if (!abierta(lis_, error) || !encontrada_) return lis_.isOpen();
    rubros_ = std::make_unique<FilasPorCodigo>(rub_, u"Cod_Rubro");
    subRubros_ = std::make_unique<FilasPorCodigo>(srb_, u"Cod_Subrubro");
    // Prices are keyed by article code; if a code came twice, the later price would stay.
    const bool precios = PorCadaPrecioDeLista(
        pre_, codLista_, [this](const Record& p) { precios_[p.i(u"Cod_Articulo")] = p.d(u"PrecioVenta"); });
    // A classification or price that could not be read: the run ends (reported).
    if (!precios || !rubros_->whole() || !subRubros_->whole()) {
      failRun();
      return true;
    }
    vista_ = std::make_unique<ReportView>(art_);
    vista_->setSqlOrder(rubros_->campoSql(QStringLiteral("Cod_Rubro"), QStringLiteral("OrdenListaPrecios")) + u',' +
                        subRubros_->campoSql(QStringLiteral("Cod_SubRubro"), QStringLiteral("OrdenListaPrecios")) +
                        QStringLiteral(", \"Cod_Rubro\", \"Cod_SubRubro\", \"Cod_Articulo\""));
    // An article is listed when its type is "P" or "R", neither its rubro nor its sub-rubro is
    // omitted, and it has a price other than zero in this list.
    vista_->addCondition(
        [this](const ViewRow& r) {
          const Record& a = r.primary;
          const QString tipo = a.s(u"TipoArticulo");
          if (tipo != u"P" && tipo != u"R") return false;
          if ((*rubros_)[a.i(u"Cod_Rubro")].i(u"OmiteListaPrecios") != 0 ||
              (*subRubros_)[a.i(u"Cod_SubRubro")].i(u"OmiteListaPrecios") != 0)
            return false;
          const auto precio = precios_.find(a.i(u"Cod_Articulo"));
          return precio != precios_.end() && !precio->second.isZero();
        },
        true);
    return true;
  }

  ReadResult ReadNext(QString& error) override {
    if (!vista_) return ReadResult::NoMoreRecords;
    const ReadResult rc = vista_->next(&error);
    // Only a read that runs out of records marks the list complete. A cancelled run stops after a
    // successful read and a failed read gives another result, so both leave this false.
    completa_ = rc == ReadResult::NoMoreRecords;
    return rc;
  }
  QString MainTable() const override { return QStringLiteral("ListasPrecios"); }

  void PrintRecord() override { ImprimeArticulo(); }

  // A whole list is kept as printed; a cancelled one is not.
  void PrintEnd() override {
    if (completa_) GuardaPdf();
  }

  // The list records where it is kept, whichever way the run ended.
  void Finish() override {
    // Without a list record there is nothing to update, which also covers a lookup that failed.
    if (!encontrada_ || !lis_.isOpen()) return;
    lis_.buffer().clear();
    lis_.buffer().set(u"Cod_Lista", codLista_);
    // The row is fetched afresh by its code, so the update starts from the stored values and
    // changes only the path.
    if (lis_.TryFetch(lis_.decl().keyIndex(u"LIS01")) != TableResult::Ok) return;
    lis_.buffer().set(u"ArchivoLista", archivo_);
    (void)lis_.Update();  // a failure has been reported by the table layer
  }

 private:
  // The view's order brings the articles of a group one after another, so comparing codes with the
  // last printed ones is enough to know when a heading is due.
  void ImprimeArticulo() {
    const Record& a = art_.buffer();
    const long long rubro = a.i(u"Cod_Rubro"), subRubro = a.i(u"Cod_SubRubro");
    if (rubro != ultRubro_) {
      // Zero means no rubro has been printed yet, so the first heading gets no closing band above
      // it.
      if (ultRubro_ != 0) report().print(ReportBand(6));  // PieMarca
      ReportBand b(18);
      b.text(0, 4, 539, QStringLiteral("Rubro: ") + formatPicture(u"@s80", (*rubros_)[rubro].s(u"Descripcion")),
             FuenteListado, 11, Qt::AlignLeft, true, QStringLiteral("RUB:Descripcion"));
      report().print(b);
      ultRubro_ = rubro;
    }
    if (subRubro != ultSubRubro_) {
      if (ultSubRubro_ != 0) report().print(ReportBand(4));  // PieRubro
      const qreal y = 16;
      // The band is 32 high: the sub-rubro's name on top, the column titles from 16 and the rule
      // at 30. The titles share their positions and widths with the article line below, so change
      // both together.
      ReportBand b(y + 16);
      b.text(10, 0, 529,
             QStringLiteral("Subrubro: ") + formatPicture(u"@s80", (*subRubros_)[subRubro].s(u"Descripcion")),
             FuenteListado, 10, Qt::AlignLeft, true, QStringLiteral("SRB:Descripcion"))
          .text(0, y, 34, QStringLiteral("Código"), FuenteListado, 8, Qt::AlignRight, true)
          .text(40, y, 319, QStringLiteral("Descripción"), FuenteListado, 8, Qt::AlignLeft, true)
          .text(362, y, 85, QStringLiteral("P.Unitario"), FuenteListado, 8, Qt::AlignRight, true)
          .text(454, y, 85, QStringLiteral("P. x Bulto"), FuenteListado, 8, Qt::AlignRight, true)
          .rule(0, y + 14, 539);
      report().print(b);
      ultSubRubro_ = subRubro;
    }
    // Room for any price of the list times the units of a bulk, never "###".
    constexpr QStringView kPrecioLista = u"@N$(26.`3)B";
    // The view's condition let only priced articles through, so this finds an entry and does not
    // add one.
    const Decimal precio = precios_[a.i(u"Cod_Articulo")];
    const Decimal unitario = precio.rounded(2);
    // The bulk price multiplies the unrounded price: 10.456 with 12 units gives 125.472, while the
    // unit column shows 10.46, which times 12 would be 125.52.
    const Decimal porBulto = (precio * Decimal(a.i(u"UxB"))).rounded(3);
    const QString descLista = a.s(u"DescripcionLista");
    ReportBand d(12);
    d.text(0, 0, 34, formatPicture(u"@n05", a.i(u"Cod_Articulo")), FuenteListado, 8, Qt::AlignRight, false,
           QStringLiteral("ART:Cod_Articulo"))
        .wrap(40, 0, 319, formatPicture(u"@s120", descLista.trimmed().isEmpty() ? a.s(u"Descripcion") : descLista),
              FuenteListado, 8, Qt::AlignLeft, false, QStringLiteral("CadenaDescripcionArticulo"))
        .figure(362, 0, 85, formatPicture(kPrecioLista, unitario), FuenteListado, 8, Qt::AlignRight, false,
                QStringLiteral("PrecioUnitario"))
        .figure(454, 0, 85, formatPicture(kPrecioLista, porBulto), FuenteListado, 8, Qt::AlignRight, false,
                QStringLiteral("PrecioVenta"));
    report().print(d);
  }

  // Keeps the printed list under its recorded path; written beside it and renamed,
  // so a failed write leaves the list kept before.
  void GuardaPdf() {
    if (report().pageCount() == 0) return;
    // The page step below works on a copy, so the report itself stays as it was printed.
    Report copia = report();
    PreviewLib::ASSGNPGOFPG(copia);
    const QString temp = archivo_ + QStringLiteral(".tmp");
    QFile::remove(temp);
    // The order matters: the old list is removed only after the new PDF is written, and it must go
    // before the rename because QFile::rename does not overwrite an existing file.
    if (!QDir().mkpath(CarpetaListas()) || !copia.writePdf(temp) ||
        (QFile::exists(archivo_) && !QFile::remove(archivo_)) || !QFile::rename(temp, archivo_)) {
      QFile::remove(temp);
      Message(QStringLiteral("No se pudo guardar la lista impresa en el archivo|%1")
                  .arg(QDir::toNativeSeparators(archivo_)),
              QStringLiteral("Lista de Precios"), Icon::Exclamation, Button::Ok);
    }
  }

  ReportBand encabezado(int page) {
    const Globals& g = Globals::instance();
    // The height is 109: the common heading down to 46, five lines of 11 and 8 for the rule, which
    // falls at 105.
    ReportBand b = encabezadoListado(*this, page, QStringLiteral("Lista de Precios"), 46 + 5 * 11 + 8);
    int i = 0;
    for (const QString* linea : {&g.LINEA1, &g.LINEA2, &g.LINEA3, &g.LINEA4, &g.LINEA5}) {
      b.text(0, 46 + 11 * i, 539, *linea, FuenteEncabezado, 8, Qt::AlignLeft, false,
             QStringLiteral("GLO:LINEA%1").arg(i + 1));
      ++i;
    }
    b.rule(0, 46 + 5 * 11 + 4, 539);
    return b;
  }

  TableManager &lis_, &art_, &rub_, &srb_, &pre_;
  int codLista_;
  bool encontrada_ = false, completa_ = false, ilegible_ = false;
  // Stays empty when the list was not found; GuardaPdf and Finish are then not reached or return
  // early.
  QString archivo_;
  std::unique_ptr<FilasPorCodigo> rubros_, subRubros_;
  std::unordered_map<long long, Decimal> precios_;
  // Null until OpenView has loaded everything, which is how ReadNext knows there is nothing to
  // read.
  std::unique_ptr<ReportView> vista_;
  long long ultRubro_ = 0, ultSubRubro_ = 0;
};

}  // namespace

int ListaPrecios(Thread& thread, int codLista, QWidget* parent) {
  return ejecutarReporte(thread, std::make_unique<ImpresionListaPrecios>(thread, codLista), parent);
}

namespace {
const ProcedureRegistration registro(QStringLiteral("ListaPrecios"),
                                     ProcessFnP([](Thread& t, const QStringList& params) {
                                       // toInt gives 0 for text that is not a number, so such a
                                       // parameter asks for list 0. The printed-or-not result is
                                       // not passed on from here.
                                       ListaPrecios(t, Procedures::param(params, 0).toInt());
                                     }));
}  // namespace

}  // namespace talomir
