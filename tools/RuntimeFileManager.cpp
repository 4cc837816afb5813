/*
 * Shows the program's data files in a list and runs maintenance actions on the ones the user tags.
 * Each row of the tree mirrors the entry of filas_ at the same position; tagging changes the
 * entry, redraws the row and enables or disables the action buttons. An action goes through
 * ProcesaArchivosMarcados, which handles one file per event-loop turn under a progress dialog, and
 * the results come back into the row or into arreglos_, the lines shown after a repair run. Repair
 * is the one action done on a background thread, and when rows may be lost it asks before
 * replacing the damaged file.
 */
#include "tools/RuntimeFileManager.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/Procedures.h"
#include "data/Globals.h"
#include "data/TableRegistry.h"
#include "data/Thread.h"
#include "platform/runtime/Message.h"
#include "platform/settings/Profile.h"
#include "platform/store/Maintenance.h"
#include "platform/store/Store.h"
#include "platform/upgrade/FileUpgrade.h"
#include "rules/tools/ArchivosDatos.h"
#include "tools/TrabajoDeFondo.h"

namespace talomir {

namespace {

using Accion = RuntimeFileManagerWindow::Accion;
namespace mnt = store::maintenance;

QString textoError(store::Err code) { return TextoErrorArchivo(code); }

// The progress window of one run: one tagged file per posted event, so it answers
// the user between files.
class ProgresoArchivos : public QDialog {
 public:
  explicit ProgresoArchivos(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Progress"));
    setWindowTitle(QStringLiteral("Progress..."));
    auto* lay = new QVBoxLayout(this);
    auto row = [&](const QString& prompt, QWidget* value) {
      auto* h = new QHBoxLayout;
      h->addWidget(new QLabel(prompt, this));
      h->addWidget(value, 1);
      lay->addLayout(h);
    };
    file = new QLabel(this);
    file->setObjectName(QStringLiteral("CurrentFile"));
    action = new QLabel(this);
    action->setObjectName(QStringLiteral("Action"));
    bar = new QProgressBar(this);
    bar->setObjectName(QStringLiteral("ProgressBar"));
    bar->setRange(0, 100);
    left = new QLabel(this);
    left->setObjectName(QStringLiteral("FilesLeft"));
    row(QStringLiteral("Current File :"), file);
    row(QStringLiteral("Action :"), action);
    row(QStringLiteral("Progress :"), bar);
    row(QStringLiteral("Files Left"), left);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("CANCEL"));
    lay->addWidget(cancel, 0, Qt::AlignCenter);
    // Cancel only raises a flag. The run reads it before starting the next file, so the file in
    // hand is finished first and the dialog closes after that.
    connect(cancel, &QPushButton::clicked, this, [this] { cancelled = true; });
  }
  QLabel *file, *action, *left;
  QProgressBar* bar;
  bool cancelled = false;
};

}  // namespace

// Labels of the tables that may be listed, in the order the rows appear. A new table has to be
// added here to show up in the window.
const QStringList& RuntimeFileManagerWindow::tablas() {
  static const QStringList t = {
      "Agenda", "Articulos", "CategIVA", "ConceptosMovStock", "DetalleRemitoMovStock", "Familias",
      "ListasPrecios", "Localidades", "Marcas", "MovimientosStock", "Notas", "Precios", "Presentaciones",
      "Provincias", "RemitosMovStock", "Rubros", "RubrosAgenda", "SubRubros", "TMPEdicionPreciosArticulos",
      "Temas", "Usuarios"};
  return t;
}

RuntimeFileManagerWindow::RuntimeFileManagerWindow(Thread& thread, QWidget* parent)
    : ToolWindow(parent), thread_(&thread) {
  setObjectName(QStringLiteral("RuntimeFileManager"));
  setWindowTitle(QStringLiteral("Administrador de Versiones de Bases de Datos"));
  list_ = new QTreeWidget(this);
  list_->setObjectName(QStringLiteral("LIST"));
  list_->setRootIsDecorated(false);
  list_->setHeaderLabels({QString(), QStringLiteral("Archivo"), QStringLiteral("Registros"),
                          QStringLiteral("Nombre en el Disco")});
  list_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  list_->setColumnWidth(1, 180);
  // A double click tags or untags the row, the same as Enter in HandleFieldEvent.
  connect(list_, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item) { toggle(list_->indexOfTopLevelItem(item)); });

  // One row of the button table: where to store the created button, its object name, caption and
  // tooltip.
  struct B {
    QPushButton** slot;
    const char* name;
    const char* text;
    const char* tip;
  };
  // The position in this array is the action itself: HandleAccepted turns the index straight into
  // an Accion. ARREGLAR at index 3 therefore runs Accion(3), and reordering these entries without
  // the enum would make a button run a different action.
  QPushButton* acciones[7];
  const B buttons[] = {
      {&marcar_, "MARCARTODAS", "&Marcar Todas", "Tag all the files"},
      {&desmarcar_, "DESMARCARTODAS", "&Desmarcar Todas", "Untag all of the files"},
      {&acciones[0], "RECONSTRUIR", "&Reconstruir", "Build the key files for the tagged data files"},
      {&acciones[1], "COMPACTAR", "&Compactar", "Pack the tagged data files"},
      {&acciones[2], "LIBERAR", "&Liberar", "Release any held records in the tagged files"},
      {&acciones[3], "ARREGLAR", "&Arreglar", "Interface to the file repair utility"},
      {&acciones[4], "REFRESCAR", "Refre&scar", "Copy the records into a new file"},
      {&acciones[5], "INFORMACION", "&Información", "Get information about each file"},
      {&acciones[6], "CREAR", "&Crear", "Create any non-existent files"},
      {&listo_, "LISTO", "&Listo", "Close this window"},
  };
  auto* column = new QVBoxLayout;
  // Buttons are stacked in table order, and each pointer is written back through slot, which is
  // how the members and the acciones array get their values.
  for (const B& b : buttons) {
    auto* p = new QPushButton(QString::fromUtf8(b.text), this);
    p->setObjectName(QString::fromLatin1(b.name));
    p->setToolTip(QString::fromUtf8(b.tip));
    column->addWidget(p);
    *b.slot = p;
  }
  column->addStretch();
  // Appended in array order, so acciones_ keeps the same index-to-action match.
  for (QPushButton* p : acciones) acciones_ << p;
  AddCloseButton(listo_, ResponseCompleted);
  auto* lay = new QHBoxLayout(this);
  lay->addWidget(list_, 1);
  lay->addLayout(column);
  resize(760, 480);
}

WindowResult RuntimeFileManagerWindow::Setup() {
  // The list is loaded before the damaged-file warning, since that warning tells the user to pick
  // a file from it. The buttons are set last, from the tags of the loaded rows.
  if (WindowResult r = ToolWindow::Setup(); r != WindowResult::Ok) return r;
  CargaListaArchivos();
  VerificaArchivoDanado();
  HabilitaAcciones();
  return WindowResult::Ok;
}

void RuntimeFileManagerWindow::CargaListaArchivos() {
  // The entries and the tree are emptied together, because a row number is used as an index into
  // both.
  filas_.clear();
  list_->clear();
  for (const QString& label : tablas()) {
    // A label the thread has no table for is left out, so the list can be shorter than tablas().
    if (!thread_->has(label)) continue;
    TableManager& m = thread_->access(label);
    m.UseFile();
    Fila f;
    f.label = label;
    f.decl = &m.storageDecl();
    f.path = m.filePath();
    // Until an action reports the real name on disk, the column shows the path.
    f.diskName = f.path;
    filas_ << f;
    auto* item = new QTreeWidgetItem(list_);
    item->setData(0, Qt::UserRole, filas_.size() - 1);
    // The entry and the tree item were both just appended, so the last index names the same row in
    // each: the first file is row 0.
    showRow(int(filas_.size()) - 1);
  }
  if (list_->topLevelItemCount() > 0) list_->setCurrentItem(list_->topLevelItem(0));
  // Columns 2 and 3 are fitted now that they hold text. Column 0 resizes by itself and column 1
  // keeps its 180 pixels.
  for (int c = 2; c < list_->columnCount(); ++c) list_->resizeColumnToContents(c);
}

// Redraws one row from its entry. The tree does not watch filas_, so whoever changes an entry must
// call this afterwards.
void RuntimeFileManagerWindow::showRow(int row) {
  QTreeWidgetItem* item = list_->topLevelItem(row);
  const Fila& f = filas_[row];
  item->setIcon(0, f.tagged ? style()->standardIcon(QStyle::SP_DialogApplyButton) : QIcon());
  item->setText(1, f.label);
  item->setText(2, f.records);
  item->setText(3, f.diskName);
}

void RuntimeFileManagerWindow::VerificaArchivoDanado() {
  const QString section = fileupg::ds_AppName();
  // BadFile holds the name of a file whose opening may have crashed the program; empty or blank
  // means there is nothing to warn about.
  const QString bad = getProfileString(section, QStringLiteral("BadFile"), QString()).trimmed();
  if (bad.isEmpty()) return;
  // Yes repairs nothing here; it only leads to a second message saying which file to select and
  // which button to use. The name is cleared after either answer, so the warning is given once.
  if (Message(QStringLiteral("Warning : The program may have crashed attempting to open the file ") + bad +
                  QStringLiteral(". Do you wish to have the program attempt to fix the file ? "),
              QStringLiteral("Warning"), Icon::Question, Button::Yes | Button::No, Button::Yes) == Button::Yes)
    Message(QStringLiteral("Select the ") + bad + QStringLiteral(" file from the list, and then click on the FIX button."),
            QStringLiteral("Information"), Icon::Asterisk, Button::Ok);
  // A name that will not leave the profile only brings this warning again next time.
  (void)writeProfileString(section, QStringLiteral("BadFile"), QString());
}

void RuntimeFileManagerWindow::HabilitaAcciones() {
  // One tagged row is enough to enable the action buttons; with none tagged they are all disabled.
  bool any = false;
  for (const Fila& f : filas_) any = any || f.tagged;
  for (QPushButton* b : acciones_) b->setEnabled(any);
}

void RuntimeFileManagerWindow::toggle(int row) {
  // The index is -1 when there is no item, for example Enter pressed in an empty list.
  if (row < 0 || row >= filas_.size()) return;
  filas_[row].tagged = !filas_[row].tagged;
  showRow(row);
  HabilitaAcciones();
}

WindowResult RuntimeFileManagerWindow::HandleFieldEvent(QWidget* control, QKeyEvent* event) {
  // Qt reports the main key as Key_Return and the keypad one as Key_Enter, so both are tested.
  if (control == list_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    toggle(list_->indexOfTopLevelItem(list_->currentItem()));
    return WindowResult::Handled;
  }
  return ToolWindow::HandleFieldEvent(control, event);
}

WindowResult RuntimeFileManagerWindow::HandleAccepted(QWidget* control) {
  if (control == marcar_ || control == desmarcar_) {
    // Both buttons share this loop: the tag becomes true for MARCARTODAS and false for
    // DESMARCARTODAS.
    for (int i = 0; i < filas_.size(); ++i) {
      filas_[i].tagged = control == marcar_;
      showRow(i);
    }
    HabilitaAcciones();
    return WindowResult::Handled;
  }
  // A control that is not a push button casts to null, and one that is not an action button is not
  // found; both give -1 and go on to the base class.
  const int i = int(acciones_.indexOf(qobject_cast<QPushButton*>(control)));
  if (i >= 0) {
    ProcesaArchivosMarcados(Accion(i));
    return WindowResult::Handled;
  }
  return ToolWindow::HandleAccepted(control);
}

void RuntimeFileManagerWindow::ProcesaArchivosMarcados(Accion accion) {
  // The rows are fixed before the run starts, so the count shown and the files handled do not
  // shift while it goes on. With nothing tagged, the current row is taken.
  QList<int> rows;
  for (int i = 0; i < filas_.size(); ++i)
    if (filas_[i].tagged) rows << i;
  if (rows.isEmpty() && list_->currentItem()) rows << list_->indexOfTopLevelItem(list_->currentItem());
  // Repair lines gather here file by file and are shown together at the end, so lines from an
  // earlier run must go first.
  arreglos_.clear();
  ProgresoArchivos progress(this);
  progress.left->setText(QString::number(rows.size()));
  int next = 0;
  // Each call handles one file and posts itself again. It captures the locals by reference, itself
  // included, which holds because exec() below keeps this method on the stack while the steps run.
  std::function<void()> siguiente = [&] {
    if (next >= rows.size() || progress.cancelled) {
      progress.accept();
      return;
    }
    const int row = rows[next++];
    progress.file->setText(filas_[row].label);
    progress.bar->setValue(0);
    // next has already moved on, so the file in hand still counts as left: with 3 files the first
    // one shows 3 - 1 + 1 = 3 while it runs and 3 - 1 = 2 when it is done.
    progress.left->setText(QString::number(rows.size() - next + 1));
    // barra_ is set only for the length of the action. The bar belongs to the local dialog, so the
    // pointer must not stay behind once the file is finished.
    barra_ = progress.bar;
    EjecutaAccionArchivo(filas_[row], accion);
    barra_ = nullptr;
    showRow(row);
    progress.bar->setValue(100);
    progress.left->setText(QString::number(rows.size() - next));
    // A zero timer returns to the event loop between files, which lets the dialog repaint and a
    // click on Cancel arrive. With the dialog as context, a step still pending when it is
    // destroyed is dropped.
    QTimer::singleShot(0, &progress, siguiente);
  };
  // The first step is posted before exec(), so it runs once the dialog's own loop is going.
  QTimer::singleShot(0, &progress, siguiente);
  progress.exec();
  if (accion == Accion::Fix && !arreglos_.isEmpty())
    Message(arreglos_.join(u'|'), QStringLiteral("Arreglo de Archivos"), Icon::Asterisk, Button::Ok);
}

void RuntimeFileManagerWindow::MensajeAccesoExclusivo(store::Err code, const QString& detail) {
  Message(QStringLiteral("This option requires exclusive file access.|Please ensure no other users are in the system. |"
                         "An error occured trying to open the file : ") +
              textoError(code) + (detail.isEmpty() ? QString() : QStringLiteral(" (") + detail + u')'),
          QStringLiteral("File Access Error"), Icon::Exclamation, Button::Ok);
}

// Runs one action on one file and spreads its result. The checks that follow are independent, as
// one result can carry an access error, a new state, a notice and a repair report.
void RuntimeFileManagerWindow::EjecutaAccionArchivo(Fila& f, Accion accion) {
  ResultadoAccionArchivo r;
  if (accion == Accion::Fix) {
    // The rows are copied off the window's thread; the bar follows the rows read.
    const QString path = f.path;
    const TableDecl& decl = *f.decl;
    // The talomir:: qualifier selects the free function; without it the name would find this
    // member function instead. The call must finish before r is read, since r, path and decl are
    // captured by reference.
    TrabajoDeFondo([&](const Avance& avance) { r = talomir::EjecutaAccionArchivo(Accion::Fix, path, decl, avance); },
                   [this](long long done, long long total) {
                     // done is capped at total, so a file with more rows than expected stops at
                     // full: 120 of 100 gives 100 and not 120.
                     if (barra_ && total > 0) barra_->setValue(int(qMin(done, total) * 100 / total));
                   });
  } else {
    r = talomir::EjecutaAccionArchivo(accion, f.path, *f.decl);
  }
  if (r.acceso != store::Err::Ok) MensajeAccesoExclusivo(r.acceso, r.accesoDetalle);
  if (r.estado) muestraEstado(f, *r.estado);
  if (!r.aviso.isEmpty()) arreglos_ << f.label + QStringLiteral(": ") + r.aviso;
  if (r.reparado) ArreglaArchivoDatos(f, r);
}

void RuntimeFileManagerWindow::muestraEstado(Fila& f, const EstadoArchivo& e) {
  f.records = e.records;
  f.diskName = e.diskName;
}

// Reports a repair in one of three ways: it failed, the damaged file is still in place (kept), or
// the recovered file has replaced it.
void RuntimeFileManagerWindow::ArreglaArchivoDatos(Fila& f, ResultadoAccionArchivo& a) {
  // A reference, not a copy: UsaArchivoRecuperado gets its address, and r.kept is tested again
  // after that call to choose the report.
  mnt::Recovery& r = a.recuperado;
  const QString& path = f.path;
  const store::Err rc = a.reparacion;
  const QString& detail = a.reparacionDetalle;
  // With no recovery to describe, the error and its detail are the whole report, and the row's
  // columns stay as they were.
  if (rc != store::Err::Ok) {
    arreglos_ << QStringLiteral("%1: no se pudo arreglar (%2 - %3)").arg(f.label, textoError(rc), detail);
    return;
  }
  // A negative expected means the original number of rows could not be read, so the report shows
  // "?" in its place.
  const QString total = r.expected >= 0 ? QString::number(r.expected) : QStringLiteral("?");
  const QString name = QFileInfo(path).fileName();
  constexpr int kNombrados = 50;
  // Lists at most kNombrados lost codes and counts the rest: 53 lost codes give the first 50
  // followed by " y 3 más".
  auto codigos = [&] {
    QString codes = QStringList(r.lost.mid(0, kNombrados)).join(QStringLiteral(", "));
    if (r.lost.size() > kNombrados) codes += QStringLiteral(" y %1 más").arg(r.lost.size() - kNombrados);
    return codes;
  };
  // The question is put only when some rows were recovered, so an empty file is never offered as a
  // replacement.
  if (r.kept && r.rows > 0) {
    // Rows may be lost: only the user puts the recovered file in the damaged one's place.
    QString q = r.expected >= 0
                    ? QStringLiteral("%1: se recuperaron %2 de los %3 registros del archivo %4.")
                          .arg(f.label).arg(r.rows).arg(r.expected).arg(name)
                    : QStringLiteral("%1: se recuperaron %2 registros del archivo %3; no se pudo leer cuántos tenía.")
                          .arg(f.label).arg(r.rows).arg(name);
    q += r.lost.isEmpty() ? QStringLiteral("|No se pudo saber qué códigos faltan.")
                          : QStringLiteral("|Faltan %1 códigos: %2.").arg(r.lost.size()).arg(codigos());
    q += QStringLiteral("|¿Desea poner el archivo recuperado en lugar del dañado? Lo que falta se pierde. "
                        "Con \"No\" el archivo dañado queda en su lugar, sin cambios, y los registros recuperados "
                        "quedan en %1.")
             .arg(QFileInfo(r.keptAs).fileName());
    // No is the default button, so pressing Enter without reading leaves the damaged file where it
    // is.
    if (Message(q, QStringLiteral("Arreglo de Archivos"), Icon::Question, Button::Yes | Button::No, Button::No) ==
        Button::Yes) {
      QString error;
      // If the swap fails, the lines say where the recovered rows are, the row is read again from
      // the disk, and the method returns so that the general report below is not added too.
      if (const store::Err used = UsaArchivoRecuperado(path, &r, &error); used != store::Err::Ok) {
        arreglos_ << QStringLiteral("%1: no se pudo poner el archivo recuperado en su lugar (%2 - %3)")
                         .arg(f.label, textoError(used), error)
                  << QStringLiteral("    Los registros recuperados quedaron en %1").arg(QFileInfo(r.keptAs).fileName());
        muestraEstado(f, CreaOInformaArchivo(path, *f.decl, false));
        return;
      }
    }
  }
  // Reached with kept still set after a No, or when no rows were recovered and so nothing was
  // asked.
  if (r.kept) {
    arreglos_ << QStringLiteral("%1: se recuperaron %2 de %3 registros: el archivo no se reemplazó.")
                     .arg(f.label)
                     .arg(r.rows)
                     .arg(total)
              << QStringLiteral("    El archivo dañado quedó en su lugar, sin cambios; restaure el último respaldo "
                                "o consulte al soporte técnico.");
    // While kept is set, keptAs names the file with the recovered rows; it can be empty, and then
    // the line is left out.
    if (!r.keptAs.isEmpty())
      arreglos_ << QStringLiteral("    Los registros recuperados quedaron en %1").arg(QFileInfo(r.keptAs).fileName());
  } else {
    // Here the recovered file is in place, so keptAs has the opposite meaning: it is the name
    // under which the damaged file was put aside.
    QString line = QStringLiteral("%1: %2 de %3 registros recuperados").arg(f.label).arg(r.rows).arg(total);
    if (r.unreadable > 0 || r.skipped > 0) line += QStringLiteral(", con partes ilegibles");
    arreglos_ << line << QStringLiteral("    el archivo dañado quedó como %1").arg(QFileInfo(r.keptAs).fileName());
  }
  // Added whether or not the file was replaced, so the user knows which codes to look for.
  if (!r.lost.isEmpty()) arreglos_ << QStringLiteral("    Códigos que no se pudieron recuperar: ") + codigos();
  // Stock is the sum of the movements: a repaired stock file breaks that until the
  // reprocess runs.
  if (!r.kept && EsArchivoDeStock(f.label))
    arreglos_ << QStringLiteral("    El stock puede no coincidir con los movimientos: ejecute \"Reproceso de Stock\" "
                                "(menú General) antes de seguir trabajando.");
  // Record count and disk name are read again, because the file at this path may now be a
  // different one.
  muestraEstado(f, CreaOInformaArchivo(path, *f.decl, false));
}

namespace {
const ProcedureRegistration reg(QStringLiteral("RuntimeFileManager"),
                                WindowFactory([](Thread& t) -> QWidget* { return new RuntimeFileManagerWindow(t); }));
}  // namespace

}  // namespace talomir
