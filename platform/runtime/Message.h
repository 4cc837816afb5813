#pragma once
#include <QString>
#include <functional>

namespace talomir {

// The runtime's message function. Every message box of the program goes through
// it; the frame installs Evo_Message as the handler. Without a handler (tests,
// start-up before the frame) the call is recorded and answers its default button.
namespace Button {
constexpr long Ok = 1, Yes = 2, No = 4, Abort = 8, Retry = 16, Ignore = 32, Cancel = 64, Help = 128;
}
namespace Icon {
inline const QString Exclamation = QStringLiteral("ICON:Exclamation");
inline const QString Question = QStringLiteral("ICON:Question");
inline const QString Hand = QStringLiteral("ICON:Hand");
inline const QString Asterisk = QStringLiteral("ICON:Asterisk");  // information
}

// text ("|" breaks lines), caption, icon, buttons (a bit mask as text, e.g. "6",
// or a "|" list of labels), default button (bit or position; 0 = the first).
// Returns the pressed button's bit, or its position in list mode.
using MessageHandler = std::function<long(const QString& text, const QString& caption,
                                          const QString& icon, const QString& buttons,
                                          long defaultButton)>;

void setMessageHandler(MessageHandler handler);
MessageHandler messageHandler();

long Message(const QString& text, const QString& caption = {}, const QString& icon = {},
             const QString& buttons = {}, long defaultButton = 0);
inline long Message(const QString& text, const QString& caption, const QString& icon,
                    long buttons, long defaultButton = 0) {
  return Message(text, caption, icon, QString::number(buttons), defaultButton);
}

// What the default handler answers for an empty/omitted, numeric or list `buttons`
// argument with `defaultButton`: the default button's value.
long defaultAnswer(const QString& buttons, long defaultButton);

}  // namespace talomir
