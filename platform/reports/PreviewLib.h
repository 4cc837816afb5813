#pragma once
#include <QDialog>
#include <QList>
#include <QString>
#include <memory>

class QLabel;
class QComboBox;
class QPrinter;
class QSpinBox;

namespace talomir {

class Report;

// Texts of the progress window and its questions, section "DISPLAY STRINGS 2.0"
// of the previewer's settings file, with their English defaults.
struct PreviewTexts {
  QString ProgWinTitlePrvw, ProgWinTitlePrnt, ProgWinPctText, ProgWinRecText, ProgWinUsrText;
  QString CancelAreYouSureTitle, CancelAreYouSureText, CancelPrvwPartialTitle, CancelPrvwPartialText;
  QString ButtonYesNo, ButtonYesNoIgnore, ButtonYesNoCancel, ButtonYes, ButtonOk;
  // A message with one of those button lists answers the position of the pressed one.
  enum ButtonAnswer : long { AnswerYes = 1, AnswerNo = 2, AnswerThird = 3 };
  QString PrinterDlgTitle, AskPrvwDialogTitle, AskPrvwDialogText, NoDfltPrtrTitle, NoDfltPrtrText;
  QString NothingToPrvwTitle, NothingToPrntTitle, NothingToPrvwText, NothingToPrntText;
  QString AsciiOutTitle, AsciiOutMasks, DynLblErrTitle, DynLblErrText1, DynLblErrText2;
};
// `file` as the INI service resolves it; empty is the system profile. The
// previewer's own file ("PREVIEW.INI") is first put in the profile folder from the
// copy shipped with the program (Spanish texts) when the folder has none.
PreviewTexts CargarTextosVistaPrevia(const QString& file = QStringLiteral("PREVIEW.INI"));
void instalarTextosVistaPrevia();

// The printer every report prints on (the program has no printer selection of its
// own). Tests point it at a PDF file; a native printer is offered through the print
// dialog before each job.
QPrinter& reportPrinter();

// The report previewer's services.
namespace PreviewLib {
// Puts the page count wherever "?PP?" stands in the page-of-pages control.
void ASSGNPGOFPG(Report& report);
// Shows the pages; PrintChosen when the user chose to print.
enum class [[nodiscard]] PreviewAnswer : int { PreviewClosed = 0, PrintChosen = 1 };
PreviewAnswer PRINTPREVIEW(Report& report, QWidget* parent = nullptr);
// The page order that prints the report's copies collated (1..n, 1..n, ...).
QList<int> HANDLECOPIES(const Report& report, int copies);
}  // namespace PreviewLib

// The previewer's window: one page at a time, zoom, copies, print, keep as a PDF
// file ("Guardar como PDF...", which leaves the window open) or close.
class PreviewWindow : public QDialog {
  Q_OBJECT

 public:
  PreviewWindow(Report& report, QWidget* parent = nullptr);
  Report& report() { return *report_; }
  int currentPage() const { return page_; }
  void showPage(int index);
  bool printChosen() const { return print_; }
  void done(int result) override;  // keeps the window's place for the next preview

 private:
  void place();
  void render();
  void savePdf();
  Report* report_;
  int page_ = 0;
  bool print_ = false;
  QLabel* image_;
  QLabel* pageText_;
  QComboBox* zoom_;
  QSpinBox* copies_;
};

}  // namespace talomir
