/*
 * Sends message boxes to one handler shared by the whole program, or logs them and answers the
 * default button while none is installed.
 */
#include "platform/runtime/Message.h"

#include <QDebug>

namespace talomir {

namespace {
// A function-local static is built on first use, so a handler can be set even during static
// initialisation.
MessageHandler& handlerSlot() {
  static MessageHandler h;
  return h;
}
}  // namespace

void setMessageHandler(MessageHandler handler) { handlerSlot() = std::move(handler); }
MessageHandler messageHandler() { return handlerSlot(); }

long defaultAnswer(const QString& buttons, long defaultButton) {
  QString b = buttons.trimmed();
  bool numeric = false;
  long mask = b.isEmpty() ? 1 : b.toLong(&numeric);
  if (b.isEmpty() || numeric) {
    // The default must be in the mask: "6" with 4 gives 4, but with 1 it gives the lowest set bit,
    // 2.
    if (defaultButton != 0 && (mask & defaultButton)) return defaultButton;
    for (long bit = 1; bit <= 128; bit <<= 1)
      if (mask & bit) return bit;
    return 0;
  }
  long n = qMin<long>(b.split(u'|').size(), 8);
  return (defaultButton >= 1 && defaultButton <= n) ? defaultButton : 1;
}

long Message(const QString& text, const QString& caption, const QString& icon,
             const QString& buttons, long defaultButton) {
  if (auto& h = handlerSlot()) return h(text, caption, icon, buttons, defaultButton);
  qInfo().noquote() << "Mensaje:" << caption << "-" << text;
  return defaultAnswer(buttons, defaultButton);
}

}  // namespace talomir
