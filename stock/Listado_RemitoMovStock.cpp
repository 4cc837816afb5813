/*
 * Prints an internal stock movement note, one numbered copy per run, and closes the note once its
 * copies have been run. The report walks the note's detail lines and, for each, looks up the
 * note's header, user, concept and article, whose buffers then feed the page header and the
 * printed line. The header buffer is shared with the caller: the constructor saves it, the lookups
 * overwrite it, and Finish leaves in it the stored note or the saved content. ImprimirRemito
 * relies on that state to update the note without always reading it again.
 */
#include "stock/Listado_RemitoMovStock.h"

#include "ui/EjecutarReporte.h"
#include "ui/Procedures.h"
#include "data/Globals.h"
#include "data/Thread.h"
#include "platform/reports/ReporteConVistaPrevia.h"
#include "platform/runtime/Message.h"
#include "platform/runtime/Picture.h"
#include "platform/tables/ErrorReporter.h"

namespace talomir {

// Copies count from 1: 1 gives "Original", 6 gives "Sextuplicado", and 0 or 7 gives "Indefinido".
// The range is tested before the array is indexed.
QString nombreCopia(int copia) {
  static const char* const nombres[] = {"Original", "Duplicado", "Triplicado", "Cuadriplicado", "Quintuplicado",
                                        "Sextuplicado"};
  return copia >= 1 && copia <= 6 ? QString::fromLatin1(nombres[copia - 1]) : QStringLiteral("Indefinido");
}

namespace {

const QString Cabecera = QStringLiteral("Arial");
const QString Pagina = QStringLiteral("LettrGoth12 BT");
const QString Lineas = QStringLiteral("Arial Monospaced 03");

class ListadoRemito : public ReporteConVistaPrevia {
 public:
  ListadoRemito(Thread& t, long long nota, int copia)
      : ReporteConVistaPrevia(QStringLiteral("Listado_RemitoMovStock"), &t.access(u"DetalleRemitoMovStock").errors()),
        t_(t),
        nota_(nota),
        copia_(nombreCopia(copia)),
        drm_(t.access(u"DetalleRemitoMovStock")),
        rms_(t.access(u"RemitosMovStock")),
        usu_(t.access(u"Usuarios")),
        cms_(t.access(u"ConceptosMovStock")),
        art_(t.access(u"Articulos")),
        antes_(rms_.decl()) {
    // Saved before the first lookup clears the buffer. Position and version are copied apart from
    // the fields so that a restored buffer still refers to the same stored row; ImprimirRemito
    // tests that position.
    antes_.assignFrom(rms_.buffer());
    antes_.position = rms_.buffer().position;
    antes_.version = rms_.buffer().version;
    setGroupB(true);
    report().setTitle(QStringLiteral("Remito de Movimiento de Stock Nº %1 (%2)").arg(nota).arg(copia_));
    report().setPageHeader([this](int page) { return cabecera(page); });
    // Notes only the tables that opened, for the destructor to close. One of the lookup tables
    // failing to open does not stop the run; buscar treats it as having no row.
    for (TableManager* m : {&drm_, &rms_, &usu_, &cms_, &art_})
      if (m->Open() == TableResult::Ok) abiertas_.push_back(m);
  }
  ~ListadoRemito() override {
    for (TableManager* m : abiertas_) m->Close();
  }

  long long contador() const { return contador_; }

 protected:
  long long RecordsToProcess() override {
    // A failed count answers 0 and the report goes on.
    long long n = 0;
    if (drm_.table() && drm_.table()->countWhere({}, drm_.buffer(), {}, &n) != store::Err::Ok) n = 0;
    return n;
  }
  bool OpenView(QString& error) override {
    if (!drm_.isOpen()) {
      error = drm_.lastErrorText();
      return false;
    }
    drm_.buffer().clear();
    // This is where the run is tied to one note, so the code has to be in the cleared buffer
    // before the order is set and the first line read.
    drm_.buffer().set(u"Cod_RemitoMovStk", nota_);
    drm_.SetOrder(drm_.decl().keyIndex(u"DRM02"), true, false, 1);
    return true;
  }
  ReadResult ReadNext(QString& error) override {
    if (!drm_.isOpen()) return ReadResult::NoMoreRecords;
    const Step paso = drm_.Next();
    if (paso == Step::End) return ReadResult::NoMoreRecords;
    if (paso == Step::Failed) {
      // A failed step may come with no error recorded; Driver then stands in, so that the result
      // does not report a failure with an Ok code.
      const store::Err rc = drm_.lastError() != store::Err::Ok ? drm_.lastError() : store::Err::Driver;
      error = QStringLiteral("%1 (%2)").arg(drm_.lastErrorText()).arg(store::code(drm_.lastError()));
      return ReadResult::failed(rc);
    }
    // The header goes first because the user and concept codes are taken from its buffer. Looked
    // up in another order, they would be those of the previous line's header, or of whatever the
    // caller had left there.
    buscar(rms_, u"RMS01", u"Cod_RemitoMovStk", drm_.buffer().i(u"Cod_RemitoMovStk"));
    buscar(usu_, u"USU01", u"COD_USUARIO", rms_.buffer().i(u"COD_USUARIO"));
    buscar(cms_, u"CMS01", u"Cod_Concepto", rms_.buffer().i(u"COD_CONCEPTO"));
    buscar(art_, u"ART01", u"Cod_Articulo", drm_.buffer().i(u"COD_ARTICULO"));
    return ReadResult::Good;
  }
  QString MainTable() const override { return QStringLiteral("DetalleRemitoMovStock"); }

  void PrintRecord() override {
    ++contador_;
    const Record& art = art_.buffer();
    const Record& drm = drm_.buffer();
    // A line whose article was not found has code 0 after buscar, and prints a blank instead of a
    // zero.
    const QString cod = art.i(u"Cod_Articulo") ? formatPicture(u"@n8", art.i(u"Cod_Articulo")) : QString();
    const QString notas = drm.memo().trimmed();
    // The band grows from 14 to 26 to make room for the line's notes, which start at 12.
    ReportBand b(notas.isEmpty() ? 14 : 26);
    b.text(0, 0, 50, cod, Lineas, 8, Qt::AlignRight, false, QStringLiteral("ART:Cod_Articulo"))
        .wrap(60, 0, 360, formatPicture(u"@s80", art.s(u"Descripcion")), Lineas, 8, Qt::AlignLeft, false,
              QStringLiteral("ART:Descripcion"))
        .text(430, 0, 100, formatPicture(u"@n-18`2", drm.d(u"CANTIDAD_UN")), Lineas, 8, Qt::AlignRight, false,
              QStringLiteral("DRM:CANTIDAD_UN"));
    if (!notas.isEmpty()) b.wrap(60, 12, 470, notas, Lineas, 7, Qt::AlignLeft, false, QStringLiteral("DRM:Notas"));
    report().print(b);
  }

  void PrintEnd() override {
    // A note without lines gets no closing band. The number printed counts lines, not units: three
    // lines of 10 units each show 3.
    if (contador_ == 0) return;
    // The header buffer still holds the row looked up for the last line.
    const QString notas = rms_.buffer().memo().trimmed();
    ReportBand b(notas.isEmpty() ? 24 : 40);
    b.rule(0, 2, 539)
        .text(0, 6, 200, QStringLiteral("Cantidad total de Articulos:"), Cabecera, 9, Qt::AlignLeft, true)
        .text(200, 6, 50, formatPicture(u"@n6", contador_), Cabecera, 9, Qt::AlignRight, true,
              QStringLiteral("LOC:CONTADOR"));
    if (!notas.isEmpty()) b.wrap(0, 22, 539, notas, Cabecera, 8, Qt::AlignLeft, false, QStringLiteral("RMS:Notas"));
    report().print(b);
  }

  void Finish() override {
    // The caller's header buffer holds the note as stored; a note not stored yet
    // leaves the caller's buffer as it was before the run.
    rms_.buffer().clear();
    rms_.buffer().set(u"Cod_RemitoMovStk", nota_);
    // Reading the note again also covers a run without lines, where buscar never loaded the
    // header.
    if (!rms_.isOpen() || rms_.TryFetch(rms_.decl().keyIndex(u"RMS01")) != TableResult::Ok) {
      rms_.buffer().assignFrom(antes_);
      rms_.buffer().position = antes_.position;
      rms_.buffer().version = antes_.version;
    }
  }

 private:
  // A missing row leaves its buffer cleared, memo included; a read that fails
  // ends the run (reported).
  void buscar(TableManager& m, QStringView key, QStringView field, long long value) {
    // Cleared first so that nothing from the previous row takes part in the search or survives it.
    m.buffer().clear();
    m.buffer().set(field, value);
    // A table that is not open counts as a missing row, so the line prints with blanks and the run
    // goes on.
    const Lookup hallado = m.isOpen() ? m.Find(m.decl().keyIndex(key)) : Lookup::Missing;
    if (hallado == Lookup::Failed) failRun();
    // The searched code is still in the buffer after a miss. Without this second clear, a missing
    // article 45 would print its code 45 beside an empty description.
    if (hallado != Lookup::Found) m.buffer().clear();
  }

  // Takes the number, date, concept and user from the lookup buffers, so they have to be loaded
  // before a page starts. The column titles at 0, 60 and 430 match the positions in PrintRecord.
  ReportBand cabecera(int page) {
    const Record& rms = rms_.buffer();
    ReportBand b(150);
    b.text(0, 0, 300, formatPicture(u"@s80", Globals::instance().USUARIOSISTEMA), Cabecera, 9, Qt::AlignLeft, true,
           QStringLiteral("GLO:USUARIOSISTEMA"))
        .text(380, 0, 159,
              QStringLiteral("Pag.: ") + formatPicture(u"@n-7", (long long)page).trimmed() + QStringLiteral(" de ?PP?"),
              Pagina, 8, Qt::AlignRight, false, QStringLiteral("PGOFPGSTR"))
        .text(380, 12, 159,
              formatPicture(u"@T1", (long long)runTime()) + QStringLiteral("  ") +
                  formatPicture(u"@D17", (long long)runDate()),
              Pagina, 8, Qt::AlignRight, false, QStringLiteral("RunDateTime"))
        .text(0, 30, 539, QStringLiteral("Remito de Movimiento de Stock (Uso Interno)"), Cabecera, 13,
              Qt::AlignHCenter, true, QStringLiteral("Titulo"))
        .text(0, 54, 200, QStringLiteral("Nº: ") + formatPicture(u"@n13", rms.i(u"Cod_RemitoMovStk")).trimmed(),
              Cabecera, 10, Qt::AlignLeft, true, QStringLiteral("RMS:Cod_RemitoMovStk"))
        .text(200, 54, 139, copia_, Cabecera, 10, Qt::AlignHCenter, true, QStringLiteral("LOC:COPIA"))
        .text(339, 54, 200, QStringLiteral("Fecha: ") + formatPicture(u"@d17", rms.i(u"Fecha")), Cabecera, 10,
              Qt::AlignRight, false, QStringLiteral("RMS:Fecha"))
        .text(0, 72, 400,
              QStringLiteral("Concepto: ") + formatPicture(u"@s60", cms_.buffer().s(u"Descripcion")), Cabecera, 9,
              Qt::AlignLeft, false, QStringLiteral("CMS:Descripcion"))
        .text(400, 72, 139, QStringLiteral("Tipo: ") + formatPicture(u"@s1", cms_.buffer().s(u"TipoConcepto")),
              Cabecera, 9, Qt::AlignRight, false, QStringLiteral("CMS:TipoConcepto"))
        .text(0, 88, 539,
              QStringLiteral("Usuario: ") + formatPicture(u"@s60", usu_.buffer().s(u"Nombre_Usuario")), Cabecera, 9,
              Qt::AlignLeft, false, QStringLiteral("USU:Nombre_Usuario"))
        .text(0, 118, 50, QStringLiteral("Cod. Art."), Cabecera, 9, Qt::AlignRight, true)
        .text(60, 118, 360, QStringLiteral("Descripción"), Cabecera, 9, Qt::AlignLeft, true)
        .text(430, 118, 100, QStringLiteral("Cant. Un."), Cabecera, 9, Qt::AlignRight, true)
        .rule(0, 136, 539);
    return b;
  }

  Thread& t_;
  long long nota_;
  QString copia_;
  // The thread's own table managers, not copies: what the report reads into their buffers is seen
  // by the caller.
  TableManager &drm_, &rms_, &usu_, &cms_, &art_;
  // Has to be declared after rms_, since members are initialised in declaration order and this one
  // is built from rms_.decl().
  Record antes_;
  std::vector<TableManager*> abiertas_;
  // Detail lines printed so far.
  long long contador_ = 0;
};

}  // namespace

int Listado_RemitoMovStock(Thread& thread, long long nota, int copia, QWidget* parent) {
  // The tables close before the answer; the header buffer keeps the stored note.
  return ejecutarReporte(thread, std::make_unique<ListadoRemito>(thread, nota, copia), parent);
}

// With copias 3 it runs "Original", "Duplicado" and "Triplicado", then closes the note. With 0 it
// prints nothing and goes straight to closing it.
bool ImprimirRemito(Thread& thread, long long nota, int copias, QWidget* parent) {
  for (int copia = 1; copia <= copias; ++copia) Listado_RemitoMovStock(thread, nota, copia, parent);
  TableManager& rms = thread.access(u"RemitosMovStock");
  // Opened again because each report closes what it opened.
  if (rms.Open() != TableResult::Ok) return false;  // the table layer has reported it
  Record& r = rms.buffer();
  TableResult rc = TableResult::Ok;
  // Finish normally leaves the stored note in this buffer, and then no read is needed. It is
  // fetched when the buffer holds another note or a row without a position, which Update could not
  // match to a stored one.
  if (r.i(u"Cod_RemitoMovStk") != nota || r.position == 0) {
    r.clear();
    r.set(u"Cod_RemitoMovStk", nota);
    rc = rms.TryFetch(rms.decl().keyIndex(u"RMS01"));
  }
  if (rc == TableResult::Ok) {
    // Both marks are written in a single update, so the note is not stored with just one of them.
    r.set(u"REMITOCERRADO", 1LL);
    r.set(u"Inactivo", 1LL);
    rc = rms.Update();
  } else {
    Message(QStringLiteral("No se encontró el remito %1: no se pudo cerrar.").arg(nota),
            QStringLiteral("Imprimir Remito"), Icon::Hand, Button::Ok);
  }
  // Pairs with the Open above whether or not the note was found or updated.
  rms.Close();
  return rc == TableResult::Ok;
}

namespace {
// Run by name, it takes the note from the thread's header buffer, which the caller has to have
// loaded, and prints the copy called "Original". It does not close the note; ImprimirRemito does
// that.
const ProcedureRegistration registro(QStringLiteral("Listado_RemitoMovStock"), ProcessFn([](Thread& t) {
                                       Listado_RemitoMovStock(t, t.buffer(u"RemitosMovStock").i(u"Cod_RemitoMovStk"),
                                                              1);
                                     }));
}  // namespace

}  // namespace talomir
