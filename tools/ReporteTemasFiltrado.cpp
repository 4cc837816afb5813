/*
 * Prints the topics of the Temas table that a filter expression selects, one band per topic. The
 * filter is compiled once when the view is opened, and a filter that does not compile stops the
 * report there with the parser's text. After that the base class walks the table in key order and
 * asks Incluye about the row in the buffer, and PrintRecord lays out the rows that pass. The
 * filter reads its names from that same buffer, so it has to be tested while the row is still
 * current.
 */
#include "tools/ReporteTemasFiltrado.h"

#include "ui/EjecutarReporte.h"
#include "ui/Procedures.h"
#include "data/Globals.h"
#include "data/Thread.h"
#include "platform/runtime/Picture.h"
#include "platform/tables/Expression.h"
#include "tools/ReporteDeTabla.h"

namespace talomir {

namespace {

const QString Pagina = QStringLiteral("Arial");
const QString Texto = QStringLiteral("LettrGoth12 BT");

// The topic in the buffer as the filter's names see it: TEM: fields and the memo.
std::optional<Value> valorTema(const Record& r, QStringView name) {
  // A name resolves only when it carries the table's prefix, in upper or lower case: "tem:asunto"
  // finds Asunto, while "Asunto" or ":Asunto" gives nullopt.
  const TableDecl& d = r.decl();
  const qsizetype colon = name.indexOf(u':');
  if (colon <= 0 || name.left(colon).compare(d.prefix, Qt::CaseInsensitive) != 0) return std::nullopt;
  const QStringView campo = name.mid(colon + 1);
  // The memo is read through its own accessor, so its name is tried before the field index.
  if (campo.compare(d.memoName, Qt::CaseInsensitive) == 0) return Value::text(r.memo());
  const int f = d.fieldIndex(campo);
  if (f < 0) return std::nullopt;
  if (d.fields[f].type == FieldType::String) return Value::text(r.getString(f));
  // Any type other than String reaches the expression as an integer, so dates and times compare by
  // their stored number.
  return Value::integer(r.getInt(f));
}

class Reporte : public ReporteDeTabla {
 public:
  // The resolver keeps no row of its own: it looks at tabla().buffer() on each call, so one
  // resolver serves the whole run.
  Reporte(Thread& t, const QString& filtro)
      : ReporteDeTabla(QStringLiteral("ReporteTemasFiltrado"), t.access(u"Temas"), QStringLiteral("TEM_002")),
        filtro_(filtro),
        nombres_([this](QStringView name) { return valorTema(tabla().buffer(), name); }) {
    report().setPageHeader([this](int page) { return cabecera(page); });
  }

 protected:
  bool Prepara(QString& error) override {
    // A blank filter leaves expr_ null, which Incluye takes as "report every row".
    if (filtro_.trimmed().isEmpty()) return true;
    ParseResult p = compileExpression(filtro_, &nombres_);
    if (!p.ok()) {
      error = p.errorText;
      return false;
    }
    expr_ = std::move(p.expr);
    return true;
  }

  bool Incluye() override { return !expr_ || expr_->test(nombres_); }

  void PrintRecord() override {
    const Record& r = tabla().buffer();
    // The band is 40 high: labels and values at 0 and 12, the memo from 26, the rule at 38. Asunto
    // starts at 45 and is 494 wide, so it ends at 539, where the rule ends.
    ReportBand b(40);
    b.text(0, 0, 40, QStringLiteral("Fecha:"), Pagina, 9, Qt::AlignLeft, true)
        .text(40, 0, 80, formatPicture(u"@d17", r.i(u"Fecha")), Pagina, 9, Qt::AlignLeft, false,
              QStringLiteral("TEM:Fecha"))
        .text(130, 0, 35, QStringLiteral("Hora:"), Pagina, 9, Qt::AlignLeft, true)
        .text(165, 0, 70, formatPicture(u"@t7", r.i(u"Hora")), Pagina, 9, Qt::AlignLeft, false,
              QStringLiteral("TEM:Hora"))
        .text(0, 12, 45, QStringLiteral("Asunto:"), Pagina, 9, Qt::AlignLeft, true)
        .text(45, 12, 494, formatPicture(u"@s120", r.s(u"Asunto")), Pagina, 9, Qt::AlignLeft, false,
              QStringLiteral("TEM:Asunto"))
        .wrap(0, 26, 539, r.memo(), Texto, 9, Qt::AlignLeft, false, QStringLiteral("TEM:Notas"))
        .rule(0, 38, 539);
    report().print(b);
  }

 private:
  ReportBand cabecera(int page) {
    ReportBand b(56);
    b.text(0, 0, 300, formatPicture(u"@s80", Globals::instance().USUARIOSISTEMA), Pagina, 9, Qt::AlignLeft, true,
           QStringLiteral("GLO:USUARIOSISTEMA"))
        .text(380, 0, 159,
              QStringLiteral("Pag.: ") + QString::number(page) + QStringLiteral(" de ?PP?"), Pagina, 8,
              Qt::AlignRight, false, QStringLiteral("PGOFPGSTR"))
        .text(380, 12, 159,
              formatPicture(u"@t1", (long long)runTime()) + QStringLiteral("  ") +
                  formatPicture(u"@d17", (long long)runDate()),
              Texto, 8, Qt::AlignRight, false, QStringLiteral("RunDateTime"))
        .text(0, 30, 539, QStringLiteral("Reporte de Notas - Filtrado por consulta"), Pagina, 13, Qt::AlignHCenter,
              true, QStringLiteral("Titulo"))
        .rule(0, 50, 539);
    return b;
  }

  QString filtro_;
  FunctionResolver nombres_;
  std::unique_ptr<Expr> expr_;
};

}  // namespace

int ReporteTemasFiltrado(Thread& thread, const QString& filtro, const QString& /*orden*/, QWidget* parent) {
  // The report is handed over as a unique_ptr, so the caller keeps no pointer to it after the run.
  return ejecutarReporte(thread, std::make_unique<Reporte>(thread, filtro), parent);
}

static const ProcedureRegistration registration(
    QStringLiteral("ReporteTemasFiltrado"), ProcessFnP([](Thread& t, const QStringList& params) {
      ReporteTemasFiltrado(t, Procedures::param(params, 0), Procedures::param(params, 1));
    }));

}  // namespace talomir
