/*
 * Shows a message window with an icon, text and a row of buttons, and returns which button ended
 * it. Evo_Message() builds the dialog, runs it application-modal and reads answer() once exec()
 * has returned; installEvoMessage() routes the program's messages through it. entries() turns the
 * button argument into label and value pairs, and the constructor makes from them the buttons, the
 * default and the answer for closing without a button. A click and reject() each store the answer
 * before the dialog ends. Keys go through keyPressEvent(), where F12 runs the support mail without
 * ending the message.
 */
#include "ui/Evo_Message.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include "ui/Procedures.h"
#include "data/Thread.h"
#include "platform/runtime/Message.h"
#include "platform/windows/WindowBehaviour.h"

namespace talomir {

namespace {

// A static inside the function is built at first use, so the hook can be set while other static
// objects are still being initialised.
std::function<void()>& supportMailHook() {
  static std::function<void()> hook;
  return hook;
}

// One bit of the mask with its caption. The array's order, not the bit's value, decides the order
// on screen.
struct BitButton {
  long bit;
  const char* caption;
};
constexpr BitButton kBitButtons[] = {
    {Button::Ok, "Aceptar"},      {Button::Yes, "&Si"},        {Button::No, "&No"},
    {Button::Abort, "&Abortar"},  {Button::Retry, "&Reitentar"}, {Button::Ignore, "&Ignorar"},
    {Button::Cancel, "Cancelar"}, {Button::Help, "&Ayuda"},
};

constexpr int kMaxButtons = 8, kPerRow = 4, kLabelChars = 20;

// Dialog units of the window's font: the proportions of the layout are kept in them.
struct Units {
  // The average width of the 52 letters, divided by 4, is one horizontal unit; an eighth of the
  // font height is one vertical unit. With an average letter of 6 pixels x is 1.5, so h(160) gives
  // 240 pixels and the layout grows with the font.
  explicit Units(const QFont& f) {
    QFontMetrics m(f);
    x = m.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52.0 / 4.0;
    y = m.height() / 8.0;
  }
  int h(int n) const { return qRound(n * x); }
  int v(int n) const { return qRound(n * y); }
  double x, y;
};

// The four named icons come from the current style; any other text is taken as the name of an icon
// file. The caller tests the result for null to choose the layout without an icon.
QPixmap iconPixmap(const QString& icon, const QStyle* style) {
  const int size = style->pixelMetric(QStyle::PM_MessageBoxIconSize);
  QStyle::StandardPixmap sp;
  if (icon == Icon::Exclamation) sp = QStyle::SP_MessageBoxWarning;
  else if (icon == Icon::Question) sp = QStyle::SP_MessageBoxQuestion;
  else if (icon == Icon::Hand) sp = QStyle::SP_MessageBoxCritical;
  else if (icon == Icon::Asterisk) sp = QStyle::SP_MessageBoxInformation;
  else return QIcon(icon).pixmap(size, size);  // an icon file; null when it cannot be read
  return style->standardIcon(sp).pixmap(size, size);
}

// As in any message box, a letter alone presses the button it underlines; a button
// with no underlined letter ("Aceptar", "Cancelar") answers to its first letter
// when no other button underlines that one.
QPushButton* buttonForLetter(const QList<QPushButton*>& buttons, QChar letter) {
  if (!letter.isLetterOrNumber()) return nullptr;
  letter = letter.toUpper();
  // Finds the letter after the first single "&". A pair "&&" shows a literal ampersand, so the
  // search jumps over both: "A&&B&C" gives C. Without such a letter the result is a null QChar.
  auto mnemonic = [](const QString& text) -> QChar {
    for (qsizetype i = text.indexOf(u'&'); i >= 0 && i + 1 < text.size(); i = text.indexOf(u'&', i + 2))
      if (text.at(i + 1) != u'&') return text.at(i + 1).toUpper();
    return {};
  };
  for (QPushButton* b : buttons)
    if (mnemonic(b->text()) == letter) return b;
  // This second pass runs only after no underlined letter matched. With "Aceptar" and "&Abortar"
  // both shown, A presses "&Abortar"; with "Aceptar" alone it presses "Aceptar".
  for (QPushButton* b : buttons) {
    const QString t = b->text().trimmed();
    if (mnemonic(t).isNull() && !t.isEmpty() && t.at(0).toUpper() == letter) return b;
  }
  return nullptr;
}

}  // namespace

// A blank argument means one "Aceptar" button and a number is a bit mask; other text is a list
// split at "|". "Si|No|Cancelar" gives the values 1, 2 and 3. Labels after the eighth are dropped
// and each is cut to 20 characters. A mask with none of the known bits gives an empty list, which
// the constructor accepts.
QList<EvoMessageDialog::Entry> EvoMessageDialog::entries(const QString& buttons, bool* listMode) const {
  QList<Entry> out;
  const QString b = buttons.trimmed();
  bool numeric = false;
  const long mask = b.isEmpty() ? Button::Ok : b.toLong(&numeric);
  *listMode = !b.isEmpty() && !numeric;
  if (!*listMode) {
    for (const auto& bb : kBitButtons)
      if (mask & bb.bit) out.append({QString::fromUtf8(bb.caption), bb.bit});
    return out;
  }
  const QStringList labels = b.split(u'|');
  for (int i = 0; i < labels.size() && i < kMaxButtons; ++i)
    out.append({labels[i].left(kLabelChars), i + 1});
  return out;
}

EvoMessageDialog::EvoMessageDialog(const QString& textArg, const QString& captionArg,
                                   const QString& iconArg, const QString& buttonsArg,
                                   long defaultArg, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("Evo_Message"));
  // Each argument is cut to its greatest length first and trimmed afterwards, so leading blanks
  // count towards the limit.
  const QString text = textArg.left(5000).trimmed();
  const QString caption = captionArg.left(255).trimmed();
  const QString icon = iconArg.left(255).trimmed();
  const QString buttonSpec = buttonsArg.left(255);

  setWindowTitle(caption);

  QFont messageFont(QStringLiteral("Microsoft Sans Serif"));
  messageFont.setPointSize(font().pointSize());
  const Units du(font());

  // Icon
  auto* image = new QLabel(this);
  image->setObjectName(QStringLiteral("Icono"));
  QPixmap pix = icon.isEmpty() ? QPixmap() : iconPixmap(icon, style());
  image->setPixmap(pix);
  image->setVisible(!pix.isNull());

  // Text: one line per "|", at least 160 units wide.
  auto* label = new QLabel(this);
  label->setObjectName(QStringLiteral("Texto"));
  label->setFont(messageFont);
  label->setTextFormat(Qt::PlainText);
  label->setText(text.split(u'|').join(u'\n'));
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  label->setMinimumWidth(du.h(160));

  auto* hint = new QLabel(QStringLiteral("F12: Enviar Mail de Soporte a Brelmont"), this);
  hint->setObjectName(QStringLiteral("AyudaF12"));
  hint->setFont(messageFont);

  auto* textColumn = new QVBoxLayout;
  textColumn->setSpacing(du.v(4));
  textColumn->addWidget(label);
  textColumn->addWidget(hint);

  auto* top = new QHBoxLayout;
  top->setSpacing(du.h(20));
  // Not isVisible(): nothing is visible before the window is shown.
  if (!pix.isNull()) {
    top->addWidget(image, 0, Qt::AlignVCenter);
    top->addLayout(textColumn);
    top->addStretch();
  } else {
    top->addStretch();
    top->addLayout(textColumn);
    top->addStretch();
  }

  // Buttons: four per row, rows centred, all of one size.
  bool listMode = false;
  const QList<Entry> list = entries(buttonSpec, &listMode);
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(du.h(5));
  grid->setVerticalSpacing(du.v(5));
  // The common size is known only after the last button has given its size hint, so fixing the
  // size and placing the buttons wait for a second loop.
  QSize size;
  for (int i = 0; i < list.size(); ++i) {
    auto* b = new QPushButton(list[i].label, this);
    b->setObjectName(QStringLiteral("Button%1").arg(i + 1));
    // With auto-default off, a focused button leaves Enter to keyPressEvent(), which presses the
    // default button wherever the focus is.
    b->setAutoDefault(false);
    b->setCursor(Qt::PointingHandCursor);
    const long value = list[i].value;
    // The value is captured by copy because the list is local to the constructor. It is stored
    // before accept(), which ends exec() and lets the caller read it.
    connect(b, &QPushButton::clicked, this, [this, value] {
      answer_ = value;
      accept();
    });
    buttons_.append(b);
    size = size.expandedTo(b->sizeHint());
  }
  for (int i = 0; i < buttons_.size(); ++i) {
    buttons_[i]->setFixedSize(size);
    // Index 5, the sixth button, goes to row 1, column 1.
    grid->addWidget(buttons_[i], i / kPerRow, i % kPerRow);
  }
  auto* buttonRow = new QHBoxLayout;
  buttonRow->addStretch();
  buttonRow->addLayout(grid);
  buttonRow->addStretch();

  auto* main = new QVBoxLayout(this);
  main->setContentsMargins(du.h(5), du.v(10), du.h(15), du.v(5));
  main->setSpacing(du.v(8));  // the first row 22 units below the text, past the hint
  main->addLayout(top);
  main->addLayout(buttonRow);
  // The window takes the size its layout asks for and the user cannot resize it.
  main->setSizeConstraint(QLayout::SetFixedSize);

  // Default: 0 = the first; else the matching bit or position; no match = the last.
  if (!buttons_.isEmpty()) {
    default_ = buttons_.first();
    // In list mode with three buttons, 2 marks the second, while 7 matches no value and leaves the
    // third.
    if (defaultArg != 0) {
      default_ = buttons_.last();
      for (int i = 0; i < list.size(); ++i)
        if (list[i].value == defaultArg) default_ = buttons_[i];
    }
    default_->setDefault(true);
  }

  // Closing without a button gives the non-affirmative answer: in list mode the
  // caller's default button (its questions default to their safe answer), else the last.
  if (!list.isEmpty()) {
    closeAnswer_ = list.first().value;
    // With a default of 0 the first button is highlighted but closing answers with the last
    // position, so the two can differ. With a single label the answer is 1.
    if (listMode && list.size() > 1)
      closeAnswer_ = defaultArg >= 1 && defaultArg <= list.size() ? defaultArg : list.last().value;
    // The Cancel loop runs after the No loop, so Cancel wins when both are shown; swapping the
    // loops would change the answer to No.
    if (!listMode) {
      for (const Entry& e : list)
        if (e.value == Button::No) closeAnswer_ = Button::No;
      for (const Entry& e : list)
        if (e.value == Button::Cancel) closeAnswer_ = Button::Cancel;
    }
  }
}

QList<QPushButton*> EvoMessageDialog::buttons() const { return buttons_; }

void EvoMessageDialog::showEvent(QShowEvent* event) {
  // The base class goes first because it may place the window itself; the move below then corrects
  // that position. With the screen centre at 960,540, the frame centre at 500,400 and the window
  // at 300,250, it goes to 760,390.
  QDialog::showEvent(event);
  // Over the centre of the screen, whichever window asked.
  if (const QScreen* s = screen()) move(s->availableGeometry().center() - frameGeometry().center() + pos());
  // The focus goes to the first button even when another is the default, so Space and Enter can
  // press different ones.
  if (!buttons_.isEmpty()) buttons_.first()->setFocus(Qt::OtherFocusReason);
}

void EvoMessageDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F12 && event->modifiers() == Qt::NoModifier) {
    // The support mail runs modal on this thread; the message keeps waiting.
    if (auto hook = supportMailHook()) {
      hook();
    } else if (Procedures::exists(QStringLiteral("QVSoporte"))) {
      Thread thread;
      Procedures::call(QStringLiteral("QVSoporte"), thread, {QStringLiteral("Mensaje")});
    }
    return;
  }
  // The keypad modifier is ignored so that the Enter key of the numeric keypad works like Return.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    if (default_) default_->click();
    return;
  }
  // Shift is let through so that capitals work too. Combinations with Ctrl or Alt go on to the
  // base class.
  if ((event->modifiers() & ~Qt::ShiftModifier) == Qt::NoModifier && !event->text().isEmpty()) {
    if (QPushButton* b = buttonForLetter(buttons_, event->text().at(0))) {
      b->click();
      return;
    }
  }
  QDialog::keyPressEvent(event);
}

// Esc and the close box arrive here, while a pressed button goes through accept() and keeps its
// own value.
void EvoMessageDialog::reject() {
  answer_ = closeAnswer_;
  QDialog::reject();
}

long Evo_Message(const QString& text, const QString& caption, const QString& icon,
                 const QString& buttons, long defaultButton, long /*style*/) {
  QWidget* parent = QApplication::activeWindow();
  // The window that asks keeps the front and its focus once it is answered.
  FocoDevuelto asker;
  // Declared after `asker`, the dialog is destroyed before it, so the message window is already
  // gone when `asker` finishes.
  EvoMessageDialog dialog(text, caption, icon, buttons, defaultButton, parent);
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.exec();
  return dialog.answer();
}

void installEvoMessage() {
  setMessageHandler([](const QString& text, const QString& caption, const QString& icon,
                       const QString& buttons, long defaultButton) {
    return Evo_Message(text, caption, icon, buttons, defaultButton);
  });
}

// An empty function takes the hook away, and F12 goes back to calling "QVSoporte".
void setSupportMailHook(std::function<void()> hook) { supportMailHook() = std::move(hook); }

}  // namespace talomir
