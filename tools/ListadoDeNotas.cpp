#include "tools/ListadoDeNotas.h"

#include "app/Procedures.h"
#include "data/Globals.h"
#include "data/Thread.h"
#include "platform/reports/ReporteConVistaPrevia.h"
#include "platform/runtime/Picture.h"
#include "platform/tables/TableManager.h"

namespace talomir {

namespace {

const QString Cabecera = QStringLiteral("Arial");
const QString Texto = QStringLiteral("Arial Monospaced 02");

class Listado : public ReporteConVistaPrevia {
 public:
  Listado(Thread& t, long long codigo)
      : ReporteConVistaPrevia(QStringLiteral("ListadoDeNotas")), tex_(t.access(u"Notas")), codigo_(codigo),
        antes_(tex_.decl()) {
    // The browse that calls it keeps its highlighted text in this buffer.
    antes_.assignFrom(tex_.buffer());
    antes_.position = tex_.buffer().position;
    antes_.version = tex_.buffer().version;
    abierta_ = tex_.Open() == 0;
    report().setPageHeader([this](int page) { return cabecera(page); });
  }
  ~Listado() override {
    if (abierta_) tex_.Close();
  }

 protected:
  long long RecordsToProcess() override {
    long long n = 0;
    if (!tex_.table() || tex_.table()->countWhere({}, tex_.buffer(), {}, &n) != 0) n = 0;
    return n;
  }

  bool OpenView(QString& error) override {
    if (!abierta_) {
      error = tex_.lastErrorText();
      return false;
    }
    tex_.SetOrder(tex_.decl().keyIndex(u"TEX02"));
    return true;
  }

  int ReadNext(QString& error) override {
    if (!abierta_) return 33;
    const int rc = tex_.Next();
    if (rc == 5) return 33;
    if (rc != 0) error = tex_.lastErrorText();
    return rc;
  }

  QString MainTable() const override { return QStringLiteral("Notas"); }

  void PrintRecord() override {
    const Record& r = tex_.buffer();
    if (codigo_ != 0 && r.i(u"CODIGOINTERNO") != codigo_) return;
    ReportBand b(30);
    b.text(0, 0, 539, formatPicture(u"@s60", r.s(u"DESCRIPCION")), Texto, 9, Qt::AlignLeft, true,
           QStringLiteral("TEX:DESCRIPCION"))
        .wrap(0, 14, 539, r.memo(), Texto, 9, Qt::AlignLeft, false, QStringLiteral("TEX:Nota"))
        .rule(0, 27, 539);
    report().print(b);
  }

  void Finish() override {
    tex_.buffer().assignFrom(antes_);
    tex_.buffer().position = antes_.position;
    tex_.buffer().version = antes_.version;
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

  TableManager& tex_;
  long long codigo_;
  Record antes_;
  bool abierta_ = false;
};

}  // namespace

int ListadoDeNotas(Thread& thread, long long codigo, QWidget* parent) {
  thread.ThreadRequest = 0;
  thread.ThreadResponse = 0;
  int r = 2;
  {
    Listado listado(thread, codigo);
    r = listado.Run(parent);
  }
  thread.ThreadResponse = r;
  return r;
}

static const ProcedureRegistration registration(QStringLiteral("ListadoDeNotas"),
                                                ProcessFnP([](Thread& t, const QStringList& params) {
                                                  ListadoDeNotas(t, Procedures::param(params, 0).toLongLong());
                                                }));

}  // namespace talomir
