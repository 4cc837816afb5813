/*
 * Carries an export from the caller's columns and rows to a finished file or printout. The
 * window's choices meet in exportNow: selectedTable cuts the rows down to the ticked columns,
 * resolveExportPath settles the real destination or refuses it, and exportTable runs the writer or
 * the printer and passes the result to muestraFallo. kFormats drives the list of formats, the
 * dialog filters and the accepted extensions alike. The name must be resolved before the question
 * about replacing a file, since exportTable itself neither checks nor asks. Two function-local
 * statics hold what tests put in place of the dialog and the Documents folder.
 */
#include "platform/export/ExportLib.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "platform/runtime/Message.h"
#include "platform/settings/Profile.h"
#include "platform/store/Store.h"

namespace talomir::ExportLib {

namespace {

// Built on first use, so setting the hook does not depend on the order in which static objects are
// initialised.
SaveFileHook& hookSlot() {
  static SaveFileHook hook;
  return hook;
}

// The texts are UTF-8 and are read with QString::fromUtf8; the accented labels would come out
// garbled as Latin-1.
struct FormatInfo {
  const char* code;  // as in the caller's list of formats
  Format format;
  const char* label;
  // Serves twice: as the filter of the file dialog and, through suffixesOf, as the list of
  // extensions a typed name may keep.
  const char* filter;
};

// The order here is the order of the combo box, and the first row is what infoOf falls back on. A
// filter must spell its extensions as "*.ext" for suffixesOf to find them.
constexpr FormatInfo kFormats[] = {
    {"HTML", Format::Html, "Página HTML (.html)", "Página HTML (*.html *.htm)"},
    {"EXCEL", Format::Excel, "Planilla Excel (.xlsx)", "Planilla Excel (*.xlsx)"},
    {"WORD", Format::Word, "Documento Word (.docx)", "Documento Word (*.docx)"},
    {"ASCII", Format::Delimited, "Texto delimitado (.csv)", "Texto delimitado (*.csv *.txt)"},
    {"XML", Format::Xml, "XML (.xml)", "XML (*.xml)"},
    {"PRT", Format::Print, "Impresora", ""},
};

const FormatInfo& infoOf(Format f) {
  for (const auto& i : kFormats)
    if (i.format == f) return i;
  return kFormats[0];
}

QString& documentsSlot() {
  static QString folder;
  return folder;
}

// Extensions a format's files may carry, from its filter ("*.html *.htm").
QStringList suffixesOf(Format f) {
  // Each search resumes just past the last "*." and an extension ends at the first character that
  // is neither letter nor digit. The HTML filter gives "html" and "htm"; the empty filter of Print
  // gives an empty list.
  QStringList out;
  const QString filter = QString::fromUtf8(infoOf(f).filter);
  for (qsizetype i = filter.indexOf(QLatin1String("*.")); i >= 0; i = filter.indexOf(QLatin1String("*."), i + 2)) {
    qsizetype end = i + 2;
    while (end < filter.size() && filter[end].isLetterOrNumber()) ++end;
    out << filter.mid(i + 2, end - i - 2);
  }
  return out;
}

// Resolving links makes two routes to one folder compare equal. canonicalFilePath is empty for a
// folder that does not exist, hence the cleaned absolute path in that case.
QString sameFolderKey(const QString& folder) {
  const QFileInfo fi(folder);
  const QString canonical = fi.canonicalFilePath();
  return canonical.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : canonical;
}

// A data file (.tps and its journals) or a settings file (.ini) of the program:
// one in the data or profile folder, existing or not, or any existing one.
bool isProgramFile(const QString& path) {
  auto check = [](const QFileInfo& fi) {
    // The suffix is what follows the last dot, so "x.tps-wal" gives "tps-wal" and is caught by the
    // "tps-" prefix; lower case makes "X.TPS" count too.
    const QString suffix = fi.suffix().toLower();
    if (suffix != QLatin1String("tps") && suffix != QLatin1String("ini") && !suffix.startsWith(QLatin1String("tps-")))
      return false;
    if (fi.exists()) return true;
    // The file does not exist yet, so its folder decides: a new .ini is refused in these three
    // folders and allowed elsewhere.
    const QString dir = sameFolderKey(fi.absolutePath());
    for (const QString& d : {QDir::currentPath(), store::dataFolder(), profileFolder()})
      if (sameFolderKey(d) == dir) return true;
    return false;
  };
  // The name is judged first as it stands, then by what it points to: an "informe.csv" that links
  // to a .tps file passes the first check and fails the second.
  const QFileInfo fi(path);
  if (check(fi)) return true;
  const QString target = fi.exists() ? fi.canonicalFilePath() : QString();  // a link to a data file
  return !target.isEmpty() && check(QFileInfo(target));
}

// Restores the cursor however the export ends.
struct BusyCursor {
  // Qt stacks override cursors, so each one set needs exactly one restore; tying the pair to a
  // scope keeps them matched on every way out.
  BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

void setSaveFileHook(SaveFileHook hook) { hookSlot() = std::move(hook); }

QString documentsFolder() {
  if (!documentsSlot().isEmpty()) return documentsSlot();
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return folder.isEmpty() ? QDir::homePath() : folder;
}

void setDocumentsFolderForTest(const QString& folder) { documentsSlot() = folder; }

// Blank input gives an empty path with an empty error, so a caller has to catch a blank name
// itself, as exportNow does. Examples: "lista" for Excel becomes "lista.xlsx" in Documents,
// "lista.csv" for Excel becomes "lista.csv.xlsx", and "lista.htm" for HTML keeps its extension.
ExportTarget resolveExportPath(const QString& typed, Format format) {
  QString p = QDir::fromNativeSeparators(typed.trimmed());
  if (p.isEmpty()) return {};
  // Never the current folder: it is the data folder.
  if (QFileInfo(p).isRelative()) p = QDir(documentsFolder()).filePath(p);
  p = QDir::cleanPath(p);
  auto refused = [](const QString& path) {
    return ExportTarget{{}, QStringLiteral("No se puede exportar a %1: es un archivo de datos del programa.|"
                                           "Elija otro nombre o carpeta.")
                                .arg(QDir::toNativeSeparators(path))};
  };
  // Checked before the extension is added, because the addition would hide what was typed:
  // "stock.tps" for Excel would go on as "stock.tps.xlsx" and pass.
  if (isProgramFile(p)) return refused(p);
  if (!suffixesOf(format).contains(QFileInfo(p).suffix(), Qt::CaseInsensitive)) p += extensionOf(format);
  // Checked again because the added extension makes another name, which may be an existing link to
  // a data file.
  if (isProgramFile(p)) return refused(p);
  // A link (even a dangling one) would send the file somewhere the checks above
  // never looked at.
  if (QFileInfo(p).isSymLink())
    return ExportTarget{{}, QStringLiteral("No se puede exportar a %1: es un enlace simbólico.|"
                                           "Elija otro nombre o carpeta.")
                                .arg(QDir::toNativeSeparators(p))};
  return {p, {}};
}

WriteResult exportTable(Format format, const QString& path, const ExportTable& table, QChar delimiter,
                        QWidget* parent) {
  WriteResult result;
  if (format == Format::Print) {
    QPrinter printer;
    // Set before the dialog opens, so the user sees the orientation there and can still change it.
    if (table.headers.size() > 5) printer.setPageOrientation(QPageLayout::Landscape);
    QPrintDialog dialog(&printer, parent);
    // Cancelling is a result that is not ok and has no message; exportNow uses that to tell it
    // from a failure.
    if (dialog.exec() != QDialog::Accepted) return {false, {}};
    // Starts after the dialog closes, or the user would choose a printer under a wait cursor.
    BusyCursor busy;
    result = printTable(printer, table);
  } else {
    BusyCursor busy;
    result = writeFile(format, path, table, delimiter);
  }
  muestraFallo(result, QStringLiteral("Exportar"), Icon::Hand);
  return result;
}

ExportWindow::ExportWindow(const QList<ExportColumn>& columns, const QList<QStringList>& rows,
                           const QStringList& parameters, const QString& title, QWidget* parent)
    : QDialog(parent), columns_(columns), rows_(rows), title_(title) {
  setObjectName(QStringLiteral("ExportLib"));
  setWindowTitle(QStringLiteral("Exportar - %1").arg(title));
  // value() gives an empty string past the end of the list, so a short list leaves the default
  // delimiter. Of a longer text the first character counts.
  const QString delimiter = parameters.value(1);
  if (!delimiter.isEmpty()) delimiter_ = delimiter[0];

  auto* layout = new QVBoxLayout(this);
  auto* columnsPrompt = new QLabel(QStringLiteral("&Columnas a exportar:"), this);
  layout->addWidget(columnsPrompt);
  columnList_ = new QListWidget(this);
  columnList_->setObjectName(QStringLiteral("EXPCOLUMNAS"));
  columnsPrompt->setBuddy(columnList_);
  // Item i of the list stands for columns_[i]; selectedTable relies on it, so the list must be
  // neither sorted nor filtered. A blank title is shown as "Columna" and the column's id.
  for (const ExportColumn& c : columns_) {
    auto* item = new QListWidgetItem(c.title.trimmed().isEmpty() ? QStringLiteral("Columna %1").arg(c.id) : c.title,
                                     columnList_);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
  }
  layout->addWidget(columnList_);

  auto* formatRow = new QHBoxLayout;
  auto* formatPrompt = new QLabel(QStringLiteral("&Formato:"), this);
  format_ = new QComboBox(this);
  format_->setObjectName(QStringLiteral("EXPFORMATO"));
  formatPrompt->setBuddy(format_);
  // The closing "|" of the list would yield an empty code, hence SkipEmptyParts. The codes pick
  // from kFormats but do not reorder it.
  const QStringList offered = parameters.value(7).split(u'|', Qt::SkipEmptyParts);
  for (const auto& f : kFormats)
    if (offered.isEmpty() || offered.contains(QLatin1StringView(f.code), Qt::CaseInsensitive))
      format_->addItem(QString::fromUtf8(f.label), int(f.format));
  // When none of the offered codes is known, all formats are listed, so currentFormat has an entry
  // to read.
  if (format_->count() == 0)
    for (const auto& f : kFormats) format_->addItem(QString::fromUtf8(f.label), int(f.format));
  formatRow->addWidget(formatPrompt);
  formatRow->addWidget(format_, 1);
  layout->addLayout(formatRow);

  auto* pathRow = new QHBoxLayout;
  auto* pathPrompt = new QLabel(QStringLiteral("&Archivo:"), this);
  path_ = new QLineEdit(this);
  path_->setObjectName(QStringLiteral("EXPARCHIVO"));
  pathPrompt->setBuddy(path_);
  choose_ = new QPushButton(QStringLiteral("..."), this);
  choose_->setObjectName(QStringLiteral("EXPELEGIR"));
  choose_->setToolTip(QStringLiteral("Elegir el archivo de destino"));
  pathRow->addWidget(pathPrompt);
  pathRow->addWidget(path_, 1);
  pathRow->addWidget(choose_);
  layout->addLayout(pathRow);

  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("EXPESTADO"));
  layout->addWidget(status_);

  auto* buttons = new QHBoxLayout;
  auto* exportButton = new QPushButton(QStringLiteral("E&xportar"), this);
  exportButton->setObjectName(QStringLiteral("EXPEXPORTAR"));
  exportButton->setDefault(true);
  auto* closeButton = new QPushButton(QStringLiteral("&Cerrar"), this);
  closeButton->setObjectName(QStringLiteral("EXPCERRAR"));
  buttons->addStretch(1);
  buttons->addWidget(exportButton);
  buttons->addWidget(closeButton);
  layout->addLayout(buttons);

  connect(choose_, &QPushButton::clicked, this, &ExportWindow::chooseFile);
  // Connected after the combo box is filled: adding the first item changes its index, and
  // formatChanged uses path_ and choose_, which do not exist at that point.
  connect(format_, &QComboBox::currentIndexChanged, this, &ExportWindow::formatChanged);
  connect(exportButton, &QPushButton::clicked, this, &ExportWindow::exportNow);
  connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
  // The first selection was made before the signal was connected, so the matching state of the
  // path controls is set by hand.
  formatChanged();
  resize(480, 420);
}

Format ExportWindow::currentFormat() const { return Format(format_->currentData().toInt()); }

// The column lists of the table run in parallel, one entry per ticked column in list order, and
// the writers index them together.
ExportTable ExportWindow::selectedTable() const {
  ExportTable t;
  t.title = title_;
  QList<int> chosen;
  for (int i = 0; i < columnList_->count(); ++i)
    if (columnList_->item(i)->checkState() == Qt::Checked) {
      // Keeps the positions to copy from each row: with columns 0 and 2 ticked, chosen is {0, 2}
      // and the row "a", "b", "c" becomes "a", "c". A row that is too short is filled up with
      // empty cells.
      chosen << i;
      t.headers << columns_[i].title.trimmed();
      t.rightAligned << isRightAlignedPicture(columns_[i].picture);
      t.widths << columns_[i].width;
      t.pictures << columns_[i].picture;
    }
  t.rows.reserve(rows_.size());
  for (const QStringList& r : rows_) {
    QStringList cells;
    cells.reserve(chosen.size());
    for (int i : chosen) cells << (i < r.size() ? r[i] : QString());
    t.rows << cells;
  }
  return t;
}

void ExportWindow::formatChanged() {
  const Format f = currentFormat();
  const bool toFile = f != Format::Print;
  path_->setEnabled(toFile);
  choose_->setEnabled(toFile);
  // Keep the chosen name, with the extension of the new format.
  QString p = path_->text().trimmed();
  if (toFile && !p.isEmpty()) {
    // Swaps a known extension: "lista.xlsx" on a change to HTML loses five characters and becomes
    // "lista.html". A name with no extension from extensionOf stays as typed, and
    // resolveExportPath completes it on export.
    for (const auto& i : kFormats) {
      const QString ext = extensionOf(i.format);
      // The test for an empty extension matters because endsWith is true for an empty text, so
      // Print would otherwise match any name.
      if (!ext.isEmpty() && p.endsWith(ext, Qt::CaseInsensitive)) {
        p.chop(ext.size());
        path_->setText(p + extensionOf(f));
        break;
      }
    }
  }
}

void ExportWindow::chooseFile() {
  const Format f = currentFormat();
  QString suggested = path_->text().trimmed();
  if (suggested.isEmpty()) {
    QString name = title_;
    // Characters that file systems reject become spaces, and simplified() then joins the runs:
    // "Ventas 01/02: total" gives "Ventas 01 02 total".
    for (QChar bad : {u'/', u'\\', u':', u'*', u'?', u'"', u'<', u'>', u'|'}) name.replace(bad, u' ');
    name = name.simplified();
    if (name.isEmpty()) name = QStringLiteral("Exportacion");
    suggested = QDir(documentsFolder()).filePath(name + extensionOf(f));
  }
  const QString filter = QString::fromUtf8(infoOf(f).filter);
  QString chosen;
  if (hookSlot()) {
    chosen = hookSlot()(suggested, filter);
  } else {
    QFileDialog dialog(this, QStringLiteral("Exportar a..."), suggested, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);  // the export asks, once, for any name
    // Qt expects the suffix without its dot, hence mid(1).
    dialog.setDefaultSuffix(extensionOf(f).mid(1));
    dialog.selectFile(suggested);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
      chosen = dialog.selectedFiles().constFirst();
  }
  // A cancelled choice leaves the typed path alone.
  if (!chosen.isEmpty()) path_->setText(QDir::toNativeSeparators(chosen));
}

void ExportWindow::exportNow() {
  const ExportTable table = selectedTable();
  if (table.headers.isEmpty()) {
    Message(QStringLiteral("Elija al menos una columna para exportar."), QStringLiteral("Exportar"),
            Icon::Exclamation);
    columnList_->setFocus();
    return;
  }
  const Format f = currentFormat();
  QString path = QDir::fromNativeSeparators(path_->text().trimmed());
  if (f != Format::Print && path.isEmpty()) {
    Message(QStringLiteral("Indique el archivo en el que se exporta."), QStringLiteral("Exportar"),
            Icon::Exclamation);
    path_->setFocus();
    return;
  }
  status_->clear();
  if (f != Format::Print) {
    const ExportTarget target = resolveExportPath(path, f);
    if (!target.error.isEmpty()) {
      Message(target.error, QStringLiteral("Exportar"), Icon::Hand);
      path_->setFocus();
      return;
    }
    // Must run while path is still the typed text: the resolved one is absolute, and the folder
    // would not be created.
    if (QFileInfo(path).isRelative()) QDir().mkpath(documentsFolder());  // a new user may have none yet
    path = target.path;
    path_->setText(QDir::toNativeSeparators(path));  // where it really goes
    // Asked about the resolved name, so a typed "lista" is checked as the file it will really
    // become. No is the default button, so a stray Enter does not replace anything.
    if (QFileInfo::exists(path) &&
        Message(QStringLiteral("El archivo %1 ya existe. ¿ Desea reemplazarlo?").arg(QDir::toNativeSeparators(path)),
                QStringLiteral("Exportar"), Icon::Question, Button::Yes | Button::No, Button::No) != Button::Yes) {
      path_->setFocus();
      return;
    }
  }
  const WriteResult r = exportTable(f, path, table, delimiter_, this);
  // There are three outcomes: done, failed with a message, and cancelled at the printer dialog,
  // which leaves the status line empty.
  if (r.ok)
    status_->setText(f == Format::Print
                         ? QStringLiteral("Se imprimieron %1 filas.").arg(table.rows.size())
                         : QStringLiteral("Se exportaron %1 filas a %2.")
                               .arg(table.rows.size())
                               .arg(QDir::toNativeSeparators(path)));
  else if (!r.mensaje.isEmpty())
    status_->setText(QStringLiteral("No se pudo exportar."));
}

void Exportar(const QList<ExportColumn>& columns, const QList<QStringList>& rows, const QStringList& parameters,
              int /*zero*/, const QString& title, const ExportContext& /*context*/, QWidget* parent) {
  // A native file dialog can change the process's current folder, which is also the data folder.
  // The inner block destroys the window before the folder is put back.
  const QString folder = QDir::currentPath();
  {
    ExportWindow window(columns, rows, parameters, title, parent);
    window.exec();
  }
  QDir::setCurrent(folder);
}

}  // namespace talomir::ExportLib
