#include <gtest/gtest.h>

#include <QStringList>
#include <vector>

#include "platform/runtime/Message.h"
#include "platform/tables/ErrorReporter.h"

using namespace talomir;

namespace {

struct Shown {
  QString text, caption, icon;
};

// Records every message box and answers `pressed`; the previous handler comes back after.
class Messages {
 public:
  Messages() : previous_(messageHandler()) {
    setMessageHandler([this](const QString& text, const QString& caption, const QString& icon, const QString&, long) {
      shown.push_back({text, caption, icon});
      return pressed;
    });
  }
  ~Messages() { setMessageHandler(previous_); }
  std::vector<Shown> shown;
  long pressed = Button::Ok;

 private:
  MessageHandler previous_;
};

}  // namespace

// The answer follows the entry's level and the button pressed; fatal messages
// also run the fatal handler. Callers pass these answers on as table results.
TEST(ErrorReporter, AnswersByLevel) {
  struct Case {
    int level;
    long pressed;
    ErrorReporter::Answer answer;
    const QString& icon;
    bool fatal;
  };
  const Case cases[] = {
      {ErrorReporter::Question, Button::Yes, ErrorReporter::Answer::Yes, Icon::Question, false},
      {ErrorReporter::Question, Button::No, ErrorReporter::Answer::No, Icon::Question, false},
      {ErrorReporter::Question, Button::Cancel, ErrorReporter::Answer::No, Icon::Question, false},
      {ErrorReporter::Halt, Button::Ok, ErrorReporter::Answer::Stopped, Icon::Hand, true},
      {ErrorReporter::Fatal, Button::Ok, ErrorReporter::Answer::Stopped, Icon::Hand, true},
      {ErrorReporter::Notify, Button::Ok, ErrorReporter::Answer::Noticed, Icon::Exclamation, false},
      {ErrorReporter::Benign, Button::Ok, ErrorReporter::Answer::Yes, Icon::Exclamation, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "level " << c.level << " pressed " << c.pressed);
    Messages messages;
    messages.pressed = c.pressed;
    ErrorReporter r;
    std::vector<int> fatal;
    r.setFatalHandler([&](int id, const QString&) { fatal.push_back(id); });
    r.addMessage(700, c.level, QStringLiteral("Título"), QStringLiteral("Archivo %File"));
    EXPECT_EQ(r.showFileMessage(700, QStringLiteral("PRECIOS")), c.answer);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("Archivo PRECIOS"));
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Título"));
    EXPECT_EQ(messages.shown[0].icon, c.icon);
    EXPECT_EQ(fatal, c.fatal ? std::vector<int>{700} : std::vector<int>{});
    EXPECT_EQ(r.lastMessageId(), 700);
  }
}

// A number with no entry is still shown, as a notice naming the number.
TEST(ErrorReporter, UnknownNumberIsANotice) {
  Messages messages;
  ErrorReporter r;
  EXPECT_EQ(r.showMessage(9999), ErrorReporter::Answer::Noticed);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, QStringLiteral("Error 9999"));
}

// While a Deferral lives, notices wait for its end (after the transaction); a
// question cannot wait, its answer decides what the caller does.
TEST(ErrorReporter, DeferralKeepsNoticesButAsksAtOnce) {
  Messages messages;
  messages.pressed = Button::Yes;
  ErrorReporter r;
  r.addMessage(701, ErrorReporter::Notify, QStringLiteral("Aviso"), QStringLiteral("aviso %Message"));
  r.addMessage(702, ErrorReporter::Question, QStringLiteral("Pregunta"), QStringLiteral("¿seguro?"));
  {
    ErrorReporter::Deferral deferral;
    EXPECT_EQ(r.showMessage(701, QStringLiteral("uno")), ErrorReporter::Answer::Noticed);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(r.showMessage(702), ErrorReporter::Answer::Yes);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Pregunta"));
  }
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(messages.shown[1].text, QStringLiteral("aviso uno"));
  EXPECT_EQ(r.lastMessageId(), 701);
}
