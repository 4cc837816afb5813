// The messages the program shows, recorded through the message hook in place of
// the message window.
#pragma once
#include <QList>
#include <QStringList>
#include <functional>

#include "platform/runtime/Message.h"

namespace talomir::testing {

// Every message shown while it lives, in order (text and caption), each answered
// by the next of `answers`, then by its default button. `onShow` runs while a
// message is up.
struct MessageLog {
  QStringList texts, captions;
  QList<long> answers;
  std::function<void()> onShow;

  MessageLog() {
    setMessageHandler([this](const QString& text, const QString& caption, const QString&, const QString& buttons,
                             long def) -> long {
      texts << text;
      captions << caption;
      if (onShow) onShow();
      if (!answers.isEmpty()) return answers.takeFirst();
      return defaultAnswer(buttons, def);
    });
  }
  ~MessageLog() { setMessageHandler({}); }
  MessageLog(const MessageLog&) = delete;
  MessageLog& operator=(const MessageLog&) = delete;

  void clear() {
    texts.clear();
    captions.clear();
  }
};

}  // namespace talomir::testing
