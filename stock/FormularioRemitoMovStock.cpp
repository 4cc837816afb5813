/*
 * Builds and runs the entry window of a stock delivery note: a header group, a table of its lines,
 * notes and a print button. Opening the form fills filas_ through recargarLineas, and
 * aplicarReglas then derives which controls are enabled from the record, REQUEST, the line count
 * and lineasDanadas_. Each line action goes through ejecutarLinea, which first stores the header,
 * then calls the line form by name through the thread's request and response, and reloads the
 * list. OK, printing and cancel all ask encabezadoGrabado whether the header is already a stored
 * row, because that decides between inserting, updating and deleting it. completando_ marks a
 * running OK, so that events raised meanwhile do not accept controls a second time.
 */
#include "stock/FormularioRemitoMovStock.h"

#include "stock/Listado_RemitoMovStock.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/BrowseFeatures.h"
#include "ui/CodeLookup.h"
#include "ui/Procedures.h"
#include "ui/WindowCalendario.h"
#include "platform/windows/Look.h"
#include "data/Globals.h"
#include "data/Thread.h"
#include "platform/export/ExportLib.h"
#include "platform/runtime/Collation.h"
#include "platform/runtime/Message.h"
#include "platform/runtime/Picture.h"
#include "platform/runtime/StdDate.h"
#include "platform/store/Store.h"
#include "platform/tables/ErrorReporter.h"
#include "rules/stock/ReglasRemito.h"
#include "stock/Listado_RemitoMovStock.h"

namespace talomir {

int DIAS_TOLERANCIA_REMITO = 0;

namespace {
QPushButton* boton(QWidget* parent, const char* name, const QString& text, const QString& tip = {}) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::fromLatin1(name));
  if (!tip.isEmpty()) b->setToolTip(tip);
  return b;
}
QLabel* etiqueta(QWidget* parent, const char* name) {
  auto* l = new QLabel(parent);
  l->setObjectName(QString::fromLatin1(name));
  return l;
}
}  // namespace

FormularioRemitoMovStock::FormularioRemitoMovStock(Thread& thread, QWidget* parent)
    : UpdateForm(thread, QStringLiteral("FormularioRemitoMovStock"), QStringLiteral("RemitosMovStock"), parent) {
  setWindowTitle(QStringLiteral("Actualizando un registro de Remitos de Movimientos de Stock"));
  setOpenRelated(true);
  okButton()->setText(QStringLiteral("&Ok"));

  auto* tabs = new QTabWidget(this);
  tabs->setObjectName(QStringLiteral("Sheet1"));
  auto* page = new QWidget(tabs);
  tabs->addTab(page, QStringLiteral("General"));

  inactivo_ = new QCheckBox(QStringLiteral("Inactivo?"), page);
  inactivo_->setObjectName(QStringLiteral("RMS:Inactivo"));
  inactivo_->setToolTip(QStringLiteral("Marca que indica que el remito está inactivo"));
  bindings().bindCheck(inactivo_, QStringLiteral("RMS:Inactivo"));

  // Header.
  encabezado_ = new QGroupBox(QStringLiteral("Encabezado"), page);
  encabezado_->setObjectName(QStringLiteral("Encabezado"));
  numero_ = bindEntry(new QLineEdit(encabezado_), QStringLiteral("RMS:Cod_RemitoMovStk"), QStringLiteral("@n13"));
  numero_->setObjectName(QStringLiteral("RMS:Cod_RemitoMovStk"));
  numero_->setToolTip(QStringLiteral("Codigo interno del Remito (Nro. de Remito)"));
  // The number comes from the record and is not typed. Both grabarEncabezado and aceptar pass over
  // read-only entries, so the screen text is not written back over it.
  setReadOnlyEntry(numero_);
  fecha_ = bindEntry(new QLineEdit(encabezado_), QStringLiteral("RMS:Fecha"), QStringLiteral("@D5"));
  fecha_->setObjectName(QStringLiteral("RMS:Fecha"));
  fecha_->setToolTip(QStringLiteral("Fecha del Remito"));
  setRequired(fecha_);
  calendario_ = boton(encabezado_, "Calendar", QStringLiteral("..."), QStringLiteral("Elija Fecha"));
  calendario_->setIcon(programIcon(QStringLiteral("x-office-calendar")));
  concepto_ = bindEntry(new QLineEdit(encabezado_), QStringLiteral("RMS:COD_CONCEPTO"), QStringLiteral("@n6"));
  concepto_->setObjectName(QStringLiteral("RMS:COD_CONCEPTO"));
  concepto_->setToolTip(QStringLiteral("Codigo interno de Concepto"));
  f2_ = boton(encabezado_, "LookupConcepto", QStringLiteral("F2"));
  tipoConcepto_ = etiqueta(encabezado_, "CMS:TipoConcepto");
  descConcepto_ = etiqueta(encabezado_, "CMS:Descripcion");
  usuario_ = etiqueta(encabezado_, "USU:Nombre_Usuario");
  // Ties the concept entry to its browse, its file and key, and the label that shows the
  // description. aplicarReglas and RefreshWindow later ask this lookup, through namesRow, whether
  // the typed code has a row.
  lookupConcepto_ = addCodeLookup(concepto_, QStringLiteral("ExaminarConceptosMovStock"),
                                  QStringLiteral("ConceptosMovStock"), QStringLiteral("CMS:CMS01"), descConcepto_,
                                  QStringLiteral("CMS:Descripcion"), false);
  {
    auto* g = new QGridLayout(encabezado_);
    auto label = [this](const QString& text, QWidget* buddy) {
      auto* l = new QLabel(text, encabezado_);
      l->setBuddy(buddy);
      return l;
    };
    g->addWidget(label(QStringLiteral("Nº Remito:"), numero_), 0, 0);
    g->addWidget(numero_, 0, 1);
    g->addWidget(label(QStringLiteral("Fecha:"), fecha_), 1, 0);
    g->addWidget(fecha_, 1, 1);
    g->addWidget(calendario_, 1, 2);
    g->addWidget(label(QStringLiteral("Concepto:"), concepto_), 2, 0);
    g->addWidget(concepto_, 2, 1);
    g->addWidget(f2_, 2, 2);
    g->addWidget(tipoConcepto_, 2, 3);
    g->addWidget(descConcepto_, 2, 4);
    g->addWidget(usuario_, 3, 1, 1, 4);
    g->setColumnStretch(4, 1);
  }

  // Lines.
  detalle_ = new QGroupBox(QStringLiteral("Detalle"), page);
  detalle_->setObjectName(QStringLiteral("Detalle"));
  lineas_ = new QTableWidget(0, 3, detalle_);
  lineas_->setObjectName(QStringLiteral("BrowseDetalle"));
  lineas_->setToolTip(QStringLiteral("Contenido del Archivo"));
  lineas_->setHorizontalHeaderLabels({QStringLiteral("Cod."), QStringLiteral("Descripcion"), QStringLiteral("Un.")});
  lineas_->setSelectionBehavior(QAbstractItemView::SelectRows);
  lineas_->setSelectionMode(QAbstractItemView::SingleSelection);
  lineas_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lineas_->verticalHeader()->hide();
  lineas_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  // Compact rows, and room for at least ten lines of the note.
  lineas_->verticalHeader()->setDefaultSectionSize(lineas_->fontMetrics().height() + 6);
  // The minimum height is the heading, ten rows, both frame edges and 2 pixels. With a font height
  // of 14 a row is 14 + 6 = 20, so the ten rows take 200 pixels.
  lineas_->setMinimumHeight(lineas_->horizontalHeader()->sizeHint().height() +
                            10 * lineas_->verticalHeader()->defaultSectionSize() + 2 * lineas_->frameWidth() + 2);
  exportar_ = boton(detalle_, "EVOEXPORTAR", QStringLiteral("E&xportar"));
  ver_ = boton(detalle_, "VIEW", QStringLiteral("&Ver"));
  agregar_ = boton(detalle_, "INSERT", QStringLiteral("&Agregar"));
  modificar_ = boton(detalle_, "CHANGE", QStringLiteral("&Modificar"));
  borrar_ = boton(detalle_, "DELETE", QStringLiteral("&Borrar"));
  {
    auto* v = new QVBoxLayout(detalle_);
    v->addWidget(lineas_, 1);
    auto* h = new QHBoxLayout;
    h->addWidget(exportar_);
    h->addStretch();
    for (QPushButton* b : {ver_, agregar_, modificar_, borrar_}) h->addWidget(b);
    v->addLayout(h);
  }
  // Change, Delete and View need a current row, so a change of selection evaluates the rules
  // again.
  connect(lineas_, &QTableWidget::itemSelectionChanged, this, [this] { aplicarReglas(); });
  // A double click changes the line, or only shows it when changing is not allowed, as on a closed
  // note. It clicks the button itself, so both ways of acting on a line take the same path.
  connect(lineas_, &QTableWidget::cellDoubleClicked, this, [this] {
    if (modificar_->isEnabled()) modificar_->click();
    else if (ver_->isEnabled()) ver_->click();
  });

  auto* notasBox = new QGroupBox(QStringLiteral("Notas:"), page);
  notas_ = new QPlainTextEdit(notasBox);
  notas_->setObjectName(QStringLiteral("RMS:Notas"));
  bindings().bindMemo(notas_);
  (new QVBoxLayout(notasBox))->addWidget(notas_);

  imprimir_ = boton(page, "ImprimirRemito", QStringLiteral("Imprimir Remito"));

  auto* pl = new QVBoxLayout(page);
  // Header beside the mark and the notes: the lines get the height.
  auto* top = new QHBoxLayout;
  top->addWidget(encabezado_, 3);
  auto* side = new QVBoxLayout;
  side->addWidget(inactivo_);
  side->addWidget(notasBox, 1);
  top->addLayout(side, 2);
  pl->addLayout(top);
  pl->addWidget(detalle_, 1);
  layOut(tabs, imprimir_);
  setHistory(true);
}

// ---- skeleton -------------------------------------------------------------------------------

WindowResult FormularioRemitoMovStock::Setup() {
  if (WindowResult r = UpdateForm::Setup(); r != WindowResult::Ok) return r;
  // A failed open does not stop the form: recargarLineas tests isOpen and lists the lines without
  // descriptions.
  if (thread().access(u"Articulos").Open() == TableResult::Ok) articulosAbiertos_ = true;
  if (REQUEST == RequestDelete) {
    // A note is deleted without showing its form, and only by level 9.
    if (const Resultado puede = PuedeBorrarRemito(Globals::instance().NIVEL_ACCESO_USUARIO); !puede.ok) {
      muestraFallo(puede, QString::fromLatin1(kTituloBorrarRemito));
      RESPONSE = ResponseCancelled;
    } else {
      // The deletion goes through the relations and not through the table alone. Its outcome is
      // left in RESPONSE, and Handled is returned instead of Ok so that Setup goes no further.
      RESPONSE = relations().Delete(true) == TableResult::Ok ? ResponseCompleted : ResponseCancelled;
    }
    return WindowResult::Handled;
  }
  recargarLineas();
  return WindowResult::Ok;
}

WindowResult FormularioRemitoMovStock::Cleanup() {
  // Closes Articulos only if Setup opened it, and clears the flag so that a second call does not
  // close it again.
  if (articulosAbiertos_) {
    thread().access(u"Articulos").Close();
    articulosAbiertos_ = false;
  }
  return UpdateForm::Cleanup();
}

WindowResult FormularioRemitoMovStock::PrimeNewRecord() {
  // The base class primes first, so the values set below are not overwritten by it. The user and
  // the time have no entry on the form and keep what is stamped here; the date can still be
  // changed.
  if (WindowResult r = UpdateForm::PrimeNewRecord(); r != WindowResult::Ok) return r;
  record().set(u"Fecha", (long long)todayStd());
  record().set(u"COD_USUARIO", (long long)Globals::instance().COD_USUARIO_LOGUEADO);
  record().set(u"Hora", (long long)clockStd());
  return WindowResult::Ok;
}

void FormularioRemitoMovStock::RefreshWindow() {
  // While OK accepts the controls one after another, a refresh is skipped; the lookups below would
  // otherwise run in the middle of that pass.
  if (completando_) return;
  UpdateForm::RefreshWindow();
  // The type is read from the shared ConceptosMovStock buffer, which is only meaningful while the
  // lookup reports that the code names a row. Otherwise the label is emptied instead of keeping
  // the previous concept's type.
  tipoConcepto_->setText(lookupConcepto_->namesRow() ? thread().buffer(u"ConceptosMovStock").s(u"TipoConcepto")
                                                     : QString());
  // The user's name is fetched by code into the Usuarios buffer. A closed file or a code without a
  // row gives an empty label and no message.
  TableManager& usu = thread().access(u"Usuarios");
  usu.buffer().clear();
  usu.buffer().set(u"COD_USUARIO", record().i(u"COD_USUARIO"));
  const bool hay = usu.isOpen() && usu.TryFetch(usu.decl().keyIndex(QStringLiteral("USU01"))) == TableResult::Ok;
  usuario_->setText(hay ? usu.buffer().s(u"Nombre_Usuario") : QString());
  aplicarReglas();
}

// ---- lines ------------------------------------------------------------------------------------

void FormularioRemitoMovStock::recargarLineas() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The selected line is remembered by its file position, because its row number may differ after
  // the reload. It has to be taken before filas_ is cleared.
  long long elegida = 0;
  if (int r = lineas_->currentRow(); r >= 0 && r < filas_.size()) elegida = filas_[r].position;
  filas_.clear();
  lineasDanadas_.clear();
  TableManager& drm = thread().access(u"DetalleRemitoMovStock");
  TableManager& art = thread().access(u"Articulos");
  const long long remito = record().i(u"Cod_RemitoMovStk");
  Record& linea = drm.buffer();
  // With number 0 there is no note to read lines for, so the list stays empty.
  if (drm.isOpen() && remito != 0) {
    linea.clear();
    // The note's number is primed in the buffer before SetOrder, which starts the reading by DRM02
    // from it.
    linea.set(u"Cod_RemitoMovStk", remito);
    drm.SetOrder(drm.decl().keyIndex(QStringLiteral("DRM02")), true, false, 1);
    const int artKey = art.decl().keyIndex(QStringLiteral("ART01"));
    Step paso;
    while ((paso = drm.Next()) == Step::Row) {
      // Values are copied out of the buffer at once, since the next read replaces them. The
      // quantity is kept as formatted text because the table and the export only show it.
      Linea l{linea.position, linea.i(u"COD_ARTICULO"), {}, formatPicture(u"@n-18.2", linea.d(u"CANTIDAD_UN"))};
      if (art.isOpen()) {
        art.buffer().clear();
        art.buffer().set(u"Cod_Articulo", l.articulo);
        const Lookup hallado = art.Find(artKey);
        // A failed read of an article ends the loop and marks the list as incomplete. An article
        // that is merely missing does not: its line is kept with an empty description.
        if (hallado == Lookup::Failed) {
          lineasDanadas_ = art.fileName();
          break;
        }
        if (hallado == Lookup::Found) l.descripcion = art.buffer().s(u"Descripcion");
      }
      filas_.append(l);
    }
    // A loop that ran to the end and one that failed both leave the while, so the last step tells
    // them apart. After the break above paso is still Row, and the article file's name stays in
    // place.
    if (paso == Step::Failed) lineasDanadas_ = drm.fileName();
  }
  // A note's lines in the order of their articles' descriptions.
  std::stable_sort(filas_.begin(), filas_.end(), [](const Linea& a, const Linea& b) {
    return compareText(a.descripcion, b.descripcion) < 0;
  });
  LineasRemito = int(filas_.size());
  // The flag is only put in the record here. It reaches the file when the header is next stored.
  record().set(u"EncabezadoCerrado", EncabezadoCerrado(LineasRemito, !lineasDanadas_.isEmpty()));
  // Going through zero rows discards the old items and the old selection before the new rows are
  // filled.
  lineas_->setRowCount(0);
  lineas_->setRowCount(LineasRemito);
  // The first row is the fallback when the remembered line is gone, for instance after it was
  // deleted. With no lines there is nothing to select and the value stays -1.
  int actual = LineasRemito > 0 ? 0 : -1;
  for (int i = 0; i < LineasRemito; ++i) {
    const Linea& l = filas_[i];
    auto* cod = new QTableWidgetItem(formatPicture(u"@n8", l.articulo));
    cod->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* can = new QTableWidgetItem(l.cantidad);
    can->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lineas_->setItem(i, 0, cod);
    lineas_->setItem(i, 1, new QTableWidgetItem(l.descripcion));
    lineas_->setItem(i, 2, can);
    if (l.position == elegida) actual = i;
  }
  if (actual >= 0) lineas_->selectRow(actual);
  QApplication::restoreOverrideCursor();
  // Called explicitly because an empty list selects no row, and the new line count must still
  // reach the buttons.
  aplicarReglas();
}

// The one place that decides what is enabled. It only reads state, so it can be called after any
// change to the record, the lines or the selection.
void FormularioRemitoMovStock::aplicarReglas() {
  const bool cerrado = record().i(u"REMITOCERRADO") == 1;
  const bool incompleta = !lineasDanadas_.isEmpty();
  // An incomplete reading counts as having lines even when no row was read. Otherwise a failed
  // file would unfreeze the header of a note whose lines are stored.
  const bool hayLineas = LineasRemito > 0 || incompleta;
  // Lines can be changed only when the form itself is changing or inserting, the note is not
  // closed and the list is complete.
  const bool editable = REQUEST != RequestView && REQUEST != RequestDelete && !cerrado && !incompleta;
  // Lines only under a concept that exists (a code left by a cancelled lookup does not).
  detalle_->setEnabled(record().i(u"COD_CONCEPTO") != 0 && lookupConcepto_->namesRow());
  // Once a note has lines its date and concept stay as its lines took them.
  encabezado_->setEnabled(!hayLineas && !cerrado);
  const bool elegida = lineas_->currentRow() >= 0;
  modificar_->setEnabled(editable && hayLineas && elegida);
  borrar_->setEnabled(editable && hayLineas && elegida);
  ver_->setEnabled(REQUEST != RequestView && hayLineas && elegida);
  exportar_->setEnabled(hayLineas);
  // With 230 lines Agregar is still offered; at 231 it disappears. The test is for at least the
  // maximum, so a note that already holds more is also treated as full.
  const bool lleno = LineasRemito >= MaximoLineasRemito;
  agregar_->setVisible(!lleno);
  agregar_->setEnabled(editable && !lleno);
  // A closed note prints again (a lost or spoiled copy); its lines stay closed.
  imprimir_->setEnabled(REQUEST != RequestView && REQUEST != RequestDelete);
}

// Answers from the file and not from the form's state, by reading the record's position into a
// separate Record. The form's own buffer, with what the user has typed, is left untouched.
bool FormularioRemitoMovStock::encabezadoGrabado() {
  TableManager& m = access();
  if (!m.table() || record().position == 0) return false;
  Record guardado(m.decl());
  return m.table()->read(record().position, guardado) == store::Err::Ok;
}

// Once the header is a stored row it is no longer an auto-number reservation of
// this form: completing updates it, discarding deletes it through its relations.
void FormularioRemitoMovStock::soltarReserva() {
  TableManager& m = access();
  // Does nothing unless the reservation is this very record and its row can be read back. A
  // reservation not yet written must stay, since TakeCompleted still has to insert it.
  if (m.reservedPosition() == 0 || m.reservedPosition() != record().position || !encabezadoGrabado()) return;
  // Position and version are put back after the cancel so that the buffer goes on naming the
  // stored row. Later updates and deletions find the row by that position.
  const long long pos = record().position, ver = record().version;
  m.CancelAutoIncrement();
  record().position = pos;
  record().version = ver;
}

// Stores the header as it stands on the screen, so that a line form or the printed note reads the
// same values from the file. Returns false, after a message, when the row could not be written;
// callers must then go no further.
bool FormularioRemitoMovStock::grabarEncabezado() {
  for (const auto& b : bindings().bindings()) {
    // A bound control may have been destroyed, which leaves its pointer null, and read-only
    // entries hold nothing typed. Both are skipped.
    auto* e = qobject_cast<QLineEdit*>(b.control.data());
    if (b.control && !(e && e->isReadOnly())) bindings().fromControl(b.control);
  }
  aplicarReglas();
  TableManager& m = access();
  // Updates the row directly at table level and reports the result here, so that a change made by
  // another station gets its own wording.
  store::Err rc = m.table() ? m.table()->update(record()) : store::Err::NotOpen;
  if (rc != store::Err::Ok) {
    Message(QStringLiteral("No se pudo grabar el encabezado del remito (%1).|Error: %2")
                .arg(m.fileName(), rc == store::Err::Changed ? QStringLiteral("otra estación lo modificó")
                                                             : ErrorReporter::errorText(rc)),
            windowTitle(), Icon::Hand, Button::Ok);
    return false;
  }
  // Only after a successful write is there a row for soltarReserva to find, so this must stay
  // after the update.
  soltarReserva();
  return true;
}

// Runs the line form for one request and returns its response. The order matters: the chosen line
// is read again, the header is stored, the form is called, and the list is rebuilt from the file.
int FormularioRemitoMovStock::ejecutarLinea(int request) {
  if (REQUEST == RequestView || REQUEST == RequestDelete) return ResponseCancelled;
  TableManager& drm = thread().access(u"DetalleRemitoMovStock");
  if (request != RequestInsert) {
    const int r = lineas_->currentRow();
    // The line is read again by position because the list may be out of date. If the row can no
    // longer be read, the list is reloaded and nothing else happens.
    if (r < 0 || r >= filas_.size() || drm.TryReget(filas_[r].position) != TableResult::Ok) {
      recargarLineas();
      return ResponseCancelled;
    }
  }
  // The line form reads the note from the file: it must hold what the user sees.
  if (!grabarEncabezado()) return ResponseCancelled;
  thread().ThreadRequest = request;
  thread().ThreadResponse = ResponseNone;
  if (!Procedures::call(QStringLiteral("FormularioDetalleRemitoMovStock"), thread())) {
    // The request is taken back when the form could not be called, so that no later procedure
    // picks it up by mistake.
    thread().ThreadRequest = RequestNone;
    return ResponseCancelled;
  }
  // A form that left no response counts as cancelled.
  const int response = thread().ThreadResponse ? thread().ThreadResponse : int(ResponseCancelled);
  if (response == ResponseCompleted && request == RequestInsert) {
    // Keep the new line highlighted.
    const long long pos = drm.buffer().position;
    recargarLineas();
    for (int i = 0; i < filas_.size(); ++i)
      if (filas_[i].position == pos) lineas_->selectRow(i);
  } else {
    recargarLineas();
  }
  // The line form worked on the shared note buffer and the reload set the closing flag, so the
  // screen is filled from the record again. If the last line was deleted, the refresh also
  // unfreezes the header.
  bindings().toControls();
  RefreshWindow();
  return response;
}

// ---- events -----------------------------------------------------------------------------------

WindowResult FormularioRemitoMovStock::HandleAccepted(QWidget* control) {
  if (control == agregar_) ejecutarLinea(RequestInsert);
  else if (control == modificar_) ejecutarLinea(RequestChange);
  else if (control == borrar_) ejecutarLinea(RequestDelete);
  else if (control == ver_) ejecutarLinea(RequestView);
  else if (control == f2_) elegirConcepto();
  else if (control == calendario_) elegirFecha();
  else if (control == imprimir_) imprimirRemito();
  else if (control == exportar_) {
    // The line table's headings; its pictures and widths are the export's own.
    const std::pair<const char*, int> formato[] = {{"@n8", 4}, {"@s80", 40}, {"@n-18.2", 9}};
    QList<ExportLib::ExportColumn> cols;
    for (int c = 0; c < int(std::size(formato)); ++c)
      cols.append({c + 1, lineas_->horizontalHeaderItem(c)->text(), formato[c].second,
                   QString::fromLatin1(formato[c].first), false});
    // An incomplete list is not exported: the user is told which file failed instead of getting a
    // partial sheet that looks whole.
    if (!lineasDanadas_.isEmpty()) {
      ExportacionIncompleta(lineasDanadas_);
      return WindowResult::Handled;
    }
    QList<QStringList> rows;
    for (const Linea& l : filas_) rows.append({formatPicture(u"@n8", l.articulo), l.descripcion, l.cantidad});
    if (const BrowseExportSite* site = browseExportSite(procedureName()))
      ExportarFilas(cols, rows, *site, this, procedureName());
  } else {
    // While OK is running, focus changes can make a bound control report itself accepted.
    // TakeCompleted already goes through those controls, so the event is dropped here.
    if (completando_ && bindings().find(control)) return WindowResult::Ok;
    return UpdateForm::HandleAccepted(control);
  }
  return WindowResult::Handled;
}

void FormularioRemitoMovStock::elegirConcepto() {
  if (REQUEST == RequestView) return;
  // The current code is put in the browse's buffer before the call, and the same buffer brings
  // back the chosen row.
  thread().buffer(u"ConceptosMovStock").set(u"Cod_Concepto", record().i(u"COD_CONCEPTO"));
  thread().ThreadRequest = RequestSelect;
  thread().ThreadResponse = ResponseNone;
  const bool llamado = Procedures::call(QStringLiteral("ExaminarConceptosMovStock"), thread());
  thread().ThreadRequest = RequestNone;
  // The code is copied only after a completed selection; closing the browse without choosing
  // leaves the record as it was.
  if (llamado && thread().ThreadResponse == ResponseCompleted) {
    record().set(u"COD_CONCEPTO", thread().buffer(u"ConceptosMovStock").i(u"Cod_Concepto"));
    bindings().toControl(concepto_);
  }
  RefreshWindow();
  concepto_->setFocus(Qt::OtherFocusReason);
}

void FormularioRemitoMovStock::elegirFecha() {
  if (REQUEST == RequestView) return;
  fecha_->setFocus(Qt::OtherFocusReason);
  const QPoint p = QCursor::pos();
  const long elegida = WindowCalendario(record().i(u"Fecha"), QStringLiteral("Fecha del Remito"), 0, p.x(), p.y(), 0);
  // A date of 0 means that none was chosen, and the record keeps its own.
  if (elegida != 0) {
    record().set(u"Fecha", (long long)elegida);
    bindings().toControl(fecha_);
    (void)AcceptControl(fecha_);  // the date check, as when the date is typed; a refusal says why
  }
  RefreshWindow();
  fecha_->setFocus(Qt::OtherFocusReason);
  fecha_->selectAll();
}

WindowResult FormularioRemitoMovStock::AcceptControl(QWidget* control) {
  if (control == fecha_ && REQUEST == RequestInsert) {
    const int t = DIAS_TOLERANCIA_REMITO;
    const long long fecha = record().i(u"Fecha"), hoy = todayStd();
    // Both limits are inclusive. With a tolerance of 3 and today at day 80000, dates 79997 to
    // 80003 pass in silence, and 79996 or 80004 warn. With 0 only today passes.
    if (fecha > hoy + t || fecha < hoy - t) {
      QApplication::beep();
      Message(QStringLiteral("La Fecha del Remito difiere en mas de|") +
                  formatPicture(u"@n6", (long long)t).trimmed() + QStringLiteral(" dias de la fecha actual.") +
                  QStringLiteral("||Verifiquela!!"),
              QStringLiteral("Control de Fecha del Remito"), Icon::Asterisk, Button::Ok);
    }
    return WindowResult::Ok;  // only a warning
  }
  return WindowResult::Ok;
}

// One control accepted again by OK: stored, looked up, required, checked.
WindowResult FormularioRemitoMovStock::aceptar(QWidget* control) {
  auto* e = qobject_cast<QLineEdit*>(control);
  if (e && e->isReadOnly()) return WindowResult::Ok;
  if (control == concepto_) {
    // The concept goes through its lookup and not through the plain binding, so that a code is
    // checked against its file before OK accepts it.
    if (lookupConcepto_->Accept() != CodeLookup::Answer::Accepted) return WindowResult::Handled;
  } else if (!bindings().fromControl(control)) {
    Message(QStringLiteral("El valor ingresado no es válido."), windowTitle(), Icon::Exclamation, Button::Ok);
    control->setFocus(Qt::OtherFocusReason);
    return WindowResult::Handled;
  }
  if (control == fecha_ && bindings().isBlank(fecha_)) {
    Message(QStringLiteral("Debe ingresar un valor en Fecha."), windowTitle(), Icon::Exclamation, Button::Ok);
    fecha_->setFocus(Qt::OtherFocusReason);
    return WindowResult::Handled;
  }
  if (AcceptControl(control) != WindowResult::Ok) {
    control->setFocus(Qt::OtherFocusReason);
    return WindowResult::Handled;
  }
  return WindowResult::Ok;
}

WindowResult FormularioRemitoMovStock::TakeCompleted() {
  if (REQUEST == RequestView || REQUEST == RequestDelete) return UpdateForm::TakeCompleted();
  if (completando_) return WindowResult::Handled;
  completando_ = true;
  // Resets completando_ on every way out, including the early returns. Without it one refused
  // control would leave OK and the refresh blocked for the rest of the form's life.
  struct Fin {
    bool& b;
    ~Fin() { b = false; }
  } fin{completando_};
  // The first control that is refused stops the pass and keeps the form open, before anything is
  // written.
  for (QWidget* c : QList<QWidget*>{inactivo_, fecha_, concepto_, notas_})
    if (aceptar(c) != WindowResult::Ok) return WindowResult::Handled;
  aplicarReglas();
  // A header already written for its lines is updated; a reserved one becomes the note.
  const TableResult rc = encabezadoGrabado() ? relations().Update() : access().Insert();
  if (rc != TableResult::Ok) {
    // The form stays open after a failed write, with the screen showing what the record now holds.
    bindings().toControls();
    return WindowResult::Handled;
  }
  (void)HandleCompleted();  // always Ok: the window closes completed
  return WindowResult::Ok;
}

// Stores the note as the user sees it, prints it, closes it for good and
// completes the form's request with the stored, closed header. A note printed
// before prints the same again: its closing flags are already set.
void FormularioRemitoMovStock::imprimirRemito() {
  if (REQUEST == RequestView || REQUEST == RequestDelete) return;
  // Must be asked before anything is written, since afterwards the answer is the same for both
  // cases.
  const bool nuevo = !encabezadoGrabado();
  if (nuevo ? access().Insert() != TableResult::Ok : !grabarEncabezado()) {
    bindings().toControls();
    return;
  }
  // From here the note is a stored row even if the printing fails and the form stays open. A later
  // cancel then deletes it as a row instead of dropping a reservation.
  soltarReserva();
  if (!ImprimirRemito(thread(), record().i(u"Cod_RemitoMovStk"), CopiasRemito, this)) {
    bindings().toControls();
    RefreshWindow();
    return;
  }
  bindings().toControls();
  aplicarReglas();
  (void)HandleCompleted();  // always Ok: the window closes completed
}

WindowResult FormularioRemitoMovStock::TakeCancel() {
  // Only a new note whose header was already stored needs the steps below; in the other cases
  // nothing was written that has to be undone here.
  if (REQUEST != RequestInsert || !encabezadoGrabado()) return UpdateForm::TakeCancel();
  // Yes goes through the full OK, checks included, and Cancel returns to the form. Only No, or a
  // record without changes, goes on to discard the note.
  if (recordChanged()) {
    const long answer = Message(QStringLiteral("¿ Desea guardar los cambios?"), QStringLiteral("Guardar Registro"),
                                Icon::Question, Button::Yes | Button::No | Button::Cancel, Button::Yes);
    if (answer == Button::Yes) return TakeCompleted();
    if (answer != Button::No) return WindowResult::Handled;
  }
  // The header was written for its lines: discarding the note deletes it, which
  // the lines file refuses while any line is stored.
  soltarReserva();
  if (relations().Delete(false) != TableResult::Ok) {
    bindings().toControls();
    // The form's first field, the date, is frozen while lines are stored: the focus
    // goes on to the next control that takes it.
    if (QWidget* first = firstField(fecha_)) first->setFocus(Qt::OtherFocusReason);
    return WindowResult::Handled;
  }
  closeWith(ResponseCancelled);
  return WindowResult::Ok;
}

namespace {
// Makes the form callable by name through Procedures::call, the way this form itself calls the
// line form.
const ProcedureRegistration registro(QStringLiteral("FormularioRemitoMovStock"),
                                     WindowFactory([](Thread& t) -> QWidget* {
                                       return new FormularioRemitoMovStock(t);
                                     }));
// The export button looks this entry up by the procedure's name; without it the button would do
// nothing.
const BrowseFeatures features(QStringLiteral("FormularioRemitoMovStock"),
                              BrowseExportSite{.instance = 14,
                                               .preset = "",
                                               .fixedTitle = "Administrator the DetalleRemitoMovStock"});
}  // namespace

}  // namespace talomir
