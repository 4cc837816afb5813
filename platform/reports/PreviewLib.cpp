/*
 * Shows a finished report page by page in a modal window and tells the caller whether the user
 * chose to print. The window itself prints nothing: it stores the number of copies in the report,
 * lets the user set up the shared printer and closes with the answer. Page buttons and zoom all
 * end in one drawing routine, which asks the report for the current page as an image. The texts
 * for report dialogs and the window's last place are both kept in an INI file, which is first
 * copied from the program's resources when the texts are loaded.
 */
#include "platform/reports/PreviewLib.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include "platform/reports/Report.h"
#include "platform/runtime/Message.h"
#include "platform/settings/IniFile.h"
#include "platform/windows/Look.h"

namespace talomir {

namespace {
const QString kPreviewIni = QStringLiteral("PREVIEW.INI");
const QString kPlaceSection = QStringLiteral("VENTANA VISTA PREVIA");
}  // namespace

void instalarTextosVistaPrevia() {
  // The program ships its texts in Spanish; a site edits its copy in the profile folder.
  const QString target = resolveIniPath(kPreviewIni);
  // An existing file is left alone, so a site's edited texts survive each start.
  if (QFile::exists(target)) return;
  const QString temp = target + QStringLiteral(".tmp");
  // QFile::copy() does not overwrite, so a leftover temporary file would block each later attempt.
  QFile::remove(temp);
  if (QFile::copy(QStringLiteral(":/settings/PREVIEW.INI"), temp)) {
    // A file copied out of the Qt resources is read-only, and the window's place has to be written
    // into this one later.
    QFile::setPermissions(temp, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // QFile::rename() does not replace an existing file. If the target has appeared in the
    // meantime it stays, and the copy is dropped.
    if (!QFile::rename(temp, target)) QFile::remove(temp);
  }
}

// Only the standard file name, in upper or lower case, triggers the installation; another file is
// read as it is. Each text has an English default that goes along with the lookup, so a failed
// installation is not reported here. The | marks and the & signs stay in the texts, since nothing
// is split or translated at this point.
PreviewTexts CargarTextosVistaPrevia(const QString& file) {
  if (file.compare(kPreviewIni, Qt::CaseInsensitive) == 0) instalarTextosVistaPrevia();
  const QString s = QStringLiteral("DISPLAY STRINGS 2.0");
  auto get = [&](const char* key, const QString& def) { return getIni(s, QString::fromLatin1(key), def, file); };
  PreviewTexts t;
  t.ProgWinTitlePrvw = get("ProgWinTitlePrvw", QStringLiteral("Generating Report"));
  t.ProgWinTitlePrnt = get("ProgWinTitlePrnt", QStringLiteral("Printing Report"));
  t.ProgWinPctText = get("ProgWinPctText", QStringLiteral("% Completed"));
  t.ProgWinRecText = get("ProgWinRecText", QStringLiteral("Records Read"));
  t.ProgWinUsrText = get("ProgWinUsrText", QString());
  t.CancelAreYouSureTitle = get("CancelAreYouSureTitle", QStringLiteral("Question"));
  t.CancelAreYouSureText = get("CancelAreYouSureText", QStringLiteral("Are you sure you want to CANCEL this Report?"));
  t.CancelPrvwPartialTitle = get("CancelPrvwPartialTitle", QStringLiteral("Question"));
  t.CancelPrvwPartialText =
      get("CancelPrvwPartialText", QStringLiteral("Report Cancellation Requested!||Preview Report generated so far?"));
  t.ButtonYesNo = get("ButtonYesNo", QStringLiteral("&Yes|&No"));
  t.ButtonYesNoIgnore = get("ButtonYesNoIgnore", QStringLiteral("&Yes|&No|&Ignore"));
  t.ButtonYesNoCancel = get("ButtonYesNoCancel", QStringLiteral("&Yes|&No|&Cancel"));
  t.ButtonYes = get("ButtonYes", QStringLiteral("&Yes"));
  t.ButtonOk = get("ButtonOk", QStringLiteral("&Ok"));
  t.PrinterDlgTitle = get("PrinterDlgTitle", QStringLiteral("Report Destination"));
  t.AskPrvwDialogTitle = get("AskPrvwDialogTitle", QStringLiteral("Preview"));
  t.AskPrvwDialogText = get("AskPrvwDialogText", QStringLiteral("Do you wish to PREVIEW this Report?"));
  t.NoDfltPrtrTitle = get("NoDfltPrtrTitle", QStringLiteral("WARNING!"));
  t.NoDfltPrtrText = get("NoDfltPrtrText",
                         QStringLiteral("Warning:  No DEFAULT Printer Driver Found!||Printing may not occur correctly "
                                        "(or at all)|without a Default printer assigned.||Use CONTROL PANEL "
                                        "(PRINTERS) to set a|printer as your Default.||Continue with report anyway?"));
  t.NothingToPrvwTitle = get("NothingToPrvwTitle", QStringLiteral("NOTE..."));
  t.NothingToPrntTitle = get("NothingToPrntTitle", QStringLiteral("NOTE..."));
  t.NothingToPrvwText = get("NothingToPrvwText", QStringLiteral("Nothing to Preview."));
  t.NothingToPrntText = get("NothingToPrntText", QStringLiteral("Nothing to Print."));
  t.AsciiOutTitle = get("AsciiOutTitle", QStringLiteral("Save to what Filename?"));
  t.AsciiOutMasks = get("AsciiOutMasks", QStringLiteral("Text|*.TXT|All Files|*.*"));
  t.DynLblErrTitle = get("DynLblErrTitle", QStringLiteral("Problem!"));
  t.DynLblErrText1 = get("DynLblErrText1", QStringLiteral("Sorry!||"));
  t.DynLblErrText2 = get("DynLblErrText2", QStringLiteral("||Does not support paper type:"));
  return t;
}

// One printer for the whole program, made on the first call, which must come after the application
// object exists. What the user sets in the print dialog stays in it, so the code that prints after
// the preview finds the same choice, and so does the next report.
QPrinter& reportPrinter() {
  static QPrinter printer(QPrinter::HighResolution);
  return printer;
}

namespace PreviewLib {

// The total is known only when all pages have been made, so this must run after the report is
// complete and before it is shown or printed. A report without pages is left untouched.
void ASSGNPGOFPG(Report& report) {
  if (report.pageCount() == 0) return;
  report.replaceText(QStringLiteral("PGOFPGSTR"), QStringLiteral("?PP?"), QString::number(report.pageCount()));
}

// The report is used by reference and must outlive the call, which blocks until the window closes.
// PrintChosen means that the caller still has to print; the copies are then already set in the
// report.
PreviewAnswer PRINTPREVIEW(Report& report, QWidget* parent) {
  PreviewWindow w(report, parent);
  w.exec();
  return w.printChosen() ? PreviewAnswer::PrintChosen : PreviewAnswer::PreviewClosed;
}

// Gives the page indexes in printing order, one whole set after the other: 2 copies of 3 pages
// give 0, 1, 2, 0, 1, 2. A count of 0 or less is taken as 1, and a report without pages gives an
// empty list.
QList<int> HANDLECOPIES(const Report& report, int copies) {
  QList<int> seq;
  for (int c = 0; c < qMax(1, copies); ++c)
    for (int i = 0; i < report.pageCount(); ++i) seq << i;
  return seq;
}

}  // namespace PreviewLib

PreviewWindow::PreviewWindow(Report& report, QWidget* parent) : QDialog(parent), report_(&report) {
  setObjectName(QStringLiteral("PreviewWindow"));
  setWindowTitle(report.title());
  setModal(true);
  auto* scroll = new QScrollArea(this);
  image_ = new QLabel(scroll);
  image_->setObjectName(QStringLiteral("PreviewImage"));
  scroll->setWidget(image_);
  scroll->setAlignment(Qt::AlignCenter);
  auto button = [this](const char* name, const QString& text) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString::fromLatin1(name));
    // Buttons in a dialog are auto-default otherwise, and Enter in the copies field would press
    // one of them.
    b->setAutoDefault(false);
    return b;
  };
  QPushButton* first = button("PreviewFirst", QStringLiteral("|<"));
  QPushButton* prev = button("PreviewPrevious", QStringLiteral("<"));
  QPushButton* next = button("PreviewNext", QStringLiteral(">"));
  QPushButton* last = button("PreviewLast", QStringLiteral(">|"));
  pageText_ = new QLabel(this);
  pageText_->setObjectName(QStringLiteral("PreviewPage"));
  zoom_ = new QComboBox(this);
  zoom_->setObjectName(QStringLiteral("PreviewZoom"));
  for (int z : {50, 75, 100, 150, 200}) zoom_->addItem(QStringLiteral("%1%").arg(z), z);
  // Index 2 is 100%. The list is filled and set before its signal is connected, so render() does
  // not run until showPage() has chosen a page.
  zoom_->setCurrentIndex(2);
  copies_ = new QSpinBox(this);
  copies_->setObjectName(QStringLiteral("PreviewCopies"));
  copies_->setRange(1, 99);
  // The spin box limits the value to 1 to 99, so a report with 0 copies shows 1. A change made
  // here reaches the report only through the print button.
  copies_->setValue(report.copies());
  copies_->setPrefix(QStringLiteral("Copias: "));
  QPushButton* print = button("PreviewPrint", QStringLiteral("&Imprimir"));
  QPushButton* pdf = button("PreviewPdf", QStringLiteral("Guardar como PDF..."));
  QPushButton* close = button("PreviewClose", QStringLiteral("&Salir"));
  // Two rows of controls: the window fits a narrow screen as well.
  auto* bar = new QHBoxLayout;
  for (QWidget* w : std::initializer_list<QWidget*>{first, prev, pageText_, next, last, zoom_, copies_}) bar->addWidget(w);
  bar->addStretch();
  auto* actions = new QHBoxLayout;
  actions->addStretch();
  actions->addWidget(print);
  actions->addWidget(pdf);
  actions->addWidget(close);
  auto* lay = new QVBoxLayout(this);
  lay->addLayout(bar);
  lay->addLayout(actions);
  lay->addWidget(scroll, 1);
  connect(first, &QPushButton::clicked, this, [this] { showPage(0); });
  connect(prev, &QPushButton::clicked, this, [this] { showPage(page_ - 1); });
  connect(next, &QPushButton::clicked, this, [this] { showPage(page_ + 1); });
  connect(last, &QPushButton::clicked, this, [this] { showPage(report_->pageCount() - 1); });
  connect(zoom_, &QComboBox::currentIndexChanged, this, [this] { render(); });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  connect(pdf, &QPushButton::clicked, this, [this] { savePdf(); });
  connect(print, &QPushButton::clicked, this, [this] {
    report_->setCopies(copies_->value());
    QPrinter& printer = reportPrinter();
    // With another output format, such as PDF, there is no printer to choose, so the dialog is
    // skipped and the copies from the spin box stand.
    if (printer.outputFormat() == QPrinter::NativeFormat) {
      // A real printer: its own dialog chooses it and may set the copies.
      printer.setCopyCount(report_->copies());
      QPrintDialog dlg(&printer, this);
      // Cancelling the printer dialog returns to the preview, which stays open with print_
      // unchanged.
      if (dlg.exec() != QDialog::Accepted) return;
      // The number from the dialog moves into the report and the printer goes back to 1. If both
      // kept it, 3 copies could come out as 9.
      report_->setCopies(printer.copyCount());
      printer.setCopyCount(1);
    }
    print_ = true;
    accept();
  });
  place();
  showPage(0);
}

void PreviewWindow::place() {
  QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->availableGeometry() : QRect();
  if (!area.isValid()) return;
  // At its saved place after the first time, else a page wide and centred; always
  // inside the screen's available area.
  QRect r(QPoint(0, 0), QSize(720, 820));
  r.moveCenter(area.center());
  // A missing or non-numeric entry leaves its flag false. One bad value of the four discards the
  // saved place, as does a width or height that is not positive, and the centred default is used.
  bool ok[4] = {};
  const auto get = [](const char* key, bool* ok) {
    return getIni(kPlaceSection, QString::fromLatin1(key), {}, kPreviewIni).trimmed().toInt(ok);
  };
  const QRect saved(get("X", &ok[0]), get("Y", &ok[1]), get("Ancho", &ok[2]), get("Alto", &ok[3]));
  if (ok[0] && ok[1] && ok[2] && ok[3] && saved.width() > 0 && saved.height() > 0) r = saved;
  placeFramedInside(this, r, area);
}

// Accepting and rejecting both pass through here, so the place is kept however the window is
// closed. A maximized window is skipped, because its geometry is the full screen and would replace
// the normal size saved earlier.
void PreviewWindow::done(int result) {
  if (!isMaximized()) {
    const QRect g = geometry();
    // Only a convenience: a place that cannot be kept opens the next preview centred.
    (void)(putIni(kPlaceSection, QStringLiteral("X"), QString::number(g.x()), kPreviewIni) &&
           putIni(kPlaceSection, QStringLiteral("Y"), QString::number(g.y()), kPreviewIni) &&
           putIni(kPlaceSection, QStringLiteral("Ancho"), QString::number(g.width()), kPreviewIni) &&
           putIni(kPlaceSection, QStringLiteral("Alto"), QString::number(g.height()), kPreviewIni));
  }
  QDialog::done(result);
}

void PreviewWindow::savePdf() {
  QFileDialog dlg(this, QStringLiteral("Guardar como PDF"), QDir::currentPath(),
                  QStringLiteral("Documentos PDF (*.pdf)"));
  dlg.setObjectName(QStringLiteral("GuardarPDF"));
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setFileMode(QFileDialog::AnyFile);
  dlg.setDefaultSuffix(QStringLiteral("pdf"));
  // The file dialog may change the current folder; the report restores it.
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
  const QString path = dlg.selectedFiles().first();
  // Written beside the target and renamed, so a failed write leaves no half file.
  const QString temp = path + QStringLiteral(".tmp");
  QFile::remove(temp);
  // The order matters: the old file is removed only after the new PDF has been written completely,
  // and it has to go because QFile::rename() does not overwrite. The first step that fails stops
  // the chain, and the temporary file is then removed and the user told, with the preview still
  // open.
  if (!report_->writePdf(temp) || (QFile::exists(path) && !QFile::remove(path)) || !QFile::rename(temp, path)) {
    QFile::remove(temp);
    Message(QStringLiteral("No se pudo guardar el reporte en el archivo|%1").arg(QDir::toNativeSeparators(path)),
            QStringLiteral("Guardar como PDF"), Icon::Exclamation, Button::Ok);
  }
}

void PreviewWindow::showPage(int index) {
  // The buttons pass page_ - 1 and page_ + 1 unchecked and rely on this limit. In a 5-page report,
  // -1 becomes 0 and 5 becomes 4, so the end buttons simply stay where they are. The inner qMax
  // keeps the upper bound at 0 when there are no pages.
  page_ = qBound(0, index, qMax(0, report_->pageCount() - 1));
  pageText_->setText(QStringLiteral("%1 / %2").arg(page_ + 1).arg(report_->pageCount()));
  render();
}

void PreviewWindow::render() {
  if (report_->pageCount() == 0) return;
  // The item's data holds the percentage as a number, so 150 gives a scale of 1.5 without parsing
  // the label.
  const qreal scale = zoom_->currentData().toInt() / 100.0;
  const QImage img = report_->image(page_, scale);
  image_->setPixmap(QPixmap::fromImage(img));
  // The scroll area does not resize its widget by default, so the label must take the image's size
  // itself; otherwise a larger zoom would be cut off and the scroll bars would not follow.
  image_->resize(img.size());
}

}  // namespace talomir
