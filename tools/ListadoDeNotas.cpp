/*
 * Prints the free texts, either one chosen by its code or all of them. ListadoDeNotas hands a
 * Listado to ejecutarReporte, the report base class walks the table, Incluye picks the rows and
 * PrintRecord lays out each one. The table buffer is shared with the caller, so the constructor
 * saves it and Finish puts it back.
 */
#include "tools/ListadoDeNotas.h"

#include "ui/EjecutarReporte.h"
#include "ui/Procedures.h"
#include "data/Globals.h"
#include "data/Thread.h"
#include "platform/runtime/Picture.h"
#include "tools/ReporteDeTabla.h"

namespace talomir {

namespace {

const QString Cabecera = QStringLiteral("Arial");
const QString Texto = QStringLiteral("Arial Monospaced 02");

class Listado : public ReporteDeTabla {
 public:
  // The base class is initialised first, so tabla() can already be used to build antes_ from the
  // table's declaration.
  Listado(Thread& t, long long codigo)
      : ReporteDeTabla(QStringLiteral("ListadoDeNotas"), t.access(u"Notas"), QStringLiteral("TEX02")),
        codigo_(codigo), antes_(tabla().decl()) {
    // The browse that calls it keeps its highlighted text in this buffer.
    antes_.assignFrom(tabla().buffer());
    // Position and version are copied one by one beside assignFrom, and Finish mirrors the same
    // three steps; keep both in step.
    antes_.position = tabla().buffer().position;
    antes_.version = tabla().buffer().version;
    report().setPageHeader([this](int page) { return cabecera(page); });
  }

 protected:
  // Every text is read; one code prints only its own.
  bool Incluye() override { return codigo_ == 0 || tabla().buffer().i(u"CODIGOINTERNO") == codigo_; }

  void PrintRecord() override {
    const Record& r = tabla().buffer();
    ReportBand b(30);
    b.text(0, 0, 539, formatPicture(u"@s60", r.s(u"DESCRIPCION")), Texto, 9, Qt::AlignLeft, true,
           QStringLiteral("TEX:DESCRIPCION"))
        .wrap(0, 14, 539, r.memo(), Texto, 9, Qt::AlignLeft, false, QStringLiteral("TEX:Nota"))
        .rule(0, 27, 539);
    report().print(b);
  }

  void Finish() override {
    tabla().buffer().assignFrom(antes_);
    tabla().buffer().position = antes_.position;
    tabla().buffer().version = antes_.version;
  }

 private:
  ReportBand cabecera(int page) {
    ReportBand b(44);
    b.text(0, 0, 300, formatPicture(u"@s80", Globals::instance().USUARIOSISTEMA), Cabecera, 9, Qt::AlignLeft, true,
           QStringLiteral("GLO:USUARIOSISTEMA"))
        .text(380, 0, 159, QStringLiteral("Pag. ") + QString::number(page) + QStringLiteral(" de ?PP?"), Texto, 8,
              Qt::AlignRight, false, QStringLiteral("PGOFPGSTR"))
        .text(0, 18, 539, QStringLiteral("Listado de Notas"), Cabecera, 13, Qt::AlignHCenter, true,
              QStringLiteral("Titulo"))
        .rule(0, 38, 539);
    return b;
  }

  // 0 stands for every text. Notas passes -1 when no row is highlighted, since 0 would print them
  // all.
  long long codigo_;
  Record antes_;
};

}  // namespace

int ListadoDeNotas(Thread& thread, long long codigo, QWidget* parent) {
  return ejecutarReporte(thread, std::make_unique<Listado>(thread, codigo), parent);
}

static const ProcedureRegistration registration(QStringLiteral("ListadoDeNotas"),
                                                ProcessFnP([](Thread& t, const QStringList& params) {
                                                  // toLongLong gives 0 for text that is not a number,
                                                  // so "12" prints the text with code 12 and "abc"
                                                  // prints them all.
                                                  ListadoDeNotas(t, Procedures::param(params, 0).toLongLong());
                                                }));

}  // namespace talomir
