#pragma once
// A fresh data folder with one Thread on it, and every message box answered and
// recorded through the message hook.
#include <QStringList>
#include <deque>
#include <functional>

#include "data/Thread.h"
#include "platform/runtime/Message.h"
#include "support/TestFolder.h"

namespace talomir::testing {

class Messages {
 public:
  Messages() {
    setMessageHandler([this](const QString& text, const QString& caption, const QString&, const QString& buttons,
                             long def) -> long {
      captions << caption;
      texts << text;
      if (onShow) onShow();
      if (!answers.empty()) {
        long a = answers.front();
        answers.pop_front();
        return a;
      }
      return defaultAnswer(buttons, def);
    });
  }
  ~Messages() { setMessageHandler({}); }
  void clear() {
    captions.clear();
    texts.clear();
  }
  QStringList captions, texts;
  std::deque<long> answers;  // then each box's default button
  std::function<void()> onShow;  // runs while a box is up
};

struct DataFolder {
  TestFolder folder;
  Messages messages;
  Thread thread;

  // Opens the group of `label` (every table related to it).
  int openGroup(const char16_t* label) {
    TableRelations& r = thread.relations(label);
    r.EnableOpenRelated();
    return r.Open();
  }
  // A new record: primed (defaults, number), filled, added.
  int add(const char16_t* label, const std::function<void(Record&)>& fill) {
    TableManager& m = thread.access(label);
    if (int rc = m.PrimeRecord()) return rc;
    fill(thread.buffer(label));
    return m.Insert();
  }
  // The row whose key `key` (label such as "LOC01") equals the values `fill` sets.
  int fetch(const char16_t* label, const char* key, const std::function<void(Record&)>& fill) {
    Record& b = thread.buffer(label);
    b.clear();
    fill(b);
    TableManager& m = thread.access(label);
    return m.TryFetch(m.decl().keyIndex(QString::fromLatin1(key)));
  }
  // Rows of a table in its first key's order, each as the text `show` makes of it.
  QStringList rows(const char16_t* label, const std::function<QString(const Record&)>& show) {
    TableManager& m = thread.access(label);
    QStringList out;
    m.SetOrder(0);
    while (m.Next() == 0) out << show(thread.buffer(label));
    return out;
  }
};

}  // namespace talomir::testing
