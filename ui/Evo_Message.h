#pragma once
#include <QDialog>
#include <QList>
#include <QString>
#include <functional>

class QLabel;
class QPushButton;

namespace talomir {

// The message window of the whole program. Controls (objectName):
//   "Texto"   the message text (one line per "|")
//   "Icono"   the icon image (hidden when the message has none)
//   "AyudaF12" the hint "F12: Enviar Mail de Soporte a Brelmont"
//   "Button1".."Button8" the buttons shown, in order (only those used exist)
//
// Answer: the pressed button's bit (bit-mask mode) or position 1..8 (list mode).
// Closed without a button (Esc, close box): the non-affirmative answer, Cancel
// (64) if shown, else No (4), else the first button's value; in list mode the
// default button given, else the last; 0 when no button is shown.
class EvoMessageDialog : public QDialog {
  Q_OBJECT

 public:
  EvoMessageDialog(const QString& text, const QString& caption, const QString& icon,
                   const QString& buttons, long defaultButton, QWidget* parent = nullptr);

  long answer() const { return answer_; }
  QList<QPushButton*> buttons() const;
  QPushButton* defaultButton() const { return default_; }
  // The answer when the window is closed without a button.
  long closeAnswer() const { return closeAnswer_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void reject() override;

 private:
  struct Entry {
    QString label;
    long value;
  };
  QList<Entry> entries(const QString& buttons, bool* listMode) const;

  QList<QPushButton*> buttons_;
  QPushButton* default_ = nullptr;
  long answer_ = 0;
  long closeAnswer_ = 0;
};

// The message function with its arguments; style is accepted and not used. Builds
// the window, runs it application-modal and returns the answer.
long Evo_Message(const QString& text, const QString& caption = {}, const QString& icon = {},
                 const QString& buttons = {}, long defaultButton = 0, long style = 0);

// Makes Evo_Message the program's message handler (talomir::Message).
void installEvoMessage();

// F12 in a message window calls this hook; the message keeps waiting for its
// button. Unset: F12 calls the support e-mail window "QVSoporte" with the parameter
// "Mensaje" on a Thread of its own, modal over the message.
void setSupportMailHook(std::function<void()> hook);

}  // namespace talomir
