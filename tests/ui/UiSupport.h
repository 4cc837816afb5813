// Helpers every window test uses: driving modal windows, finding controls by
// name, answering messages; and the watchdog that fails a test whose modal
// window waits with nobody answering it.
#pragma once
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "platform/runtime/Message.h"
#include "support/MessageLog.h"

namespace ui {

// ---- watchdog ----------------------------------------------------------------------------------
//
// A window test hangs when a modal window (a form, a lookup, a message) opens and
// no step is scheduled to answer it: its exec() never returns and the program runs
// to the CI time limit. The watchdog looks at the active modal window a few times
// a second; when the same one has been up for limitMs() with no step working on
// it (onModal) and no key or mouse input anywhere, it fails the current test
// naming the window, and closes it so the test can go on. A window it cannot
// close, or too many such windows, end the program.
class Watchdog : public QObject {
 public:
  // TALOMIR_UI_WATCHDOG_MS overrides the default (the watchdog's own test shortens it).
  static int limitMs() {
    bool ok = false;
    const int v = qEnvironmentVariableIntValue("TALOMIR_UI_WATCHDOG_MS", &ok);
    return ok && v > 0 ? v : 5000;
  }

  static Watchdog* instance() { return self(); }

  static void install() {
    if (self() || !qApp) return;
    self() = new Watchdog;
  }

  // Marks `w` as being answered by a running step (nests).
  void stepBegins(QWidget* w) {
    steps_.append(w);
    quiet_.restart();
  }
  void stepEnds() {
    if (!steps_.isEmpty()) steps_.removeLast();
    quiet_.restart();
  }

  static QString describe(QWidget* w) {
    QStringList texts;
    for (QLabel* l : w->findChildren<QLabel*>())
      if (l->isVisible() && !l->text().trimmed().isEmpty()) texts << l->text().simplified();
    const QString text = texts.join(QStringLiteral(" | ")).left(160);
    return QStringLiteral("%1 \"%2\" titled \"%3\"%4")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), w->windowTitle(),
             text.isEmpty() ? QString() : QStringLiteral(" showing \"%1\"").arg(text));
  }

 private:
  Watchdog() : QObject(qApp), limit_(limitMs()) {
    setObjectName(QStringLiteral("ui::Watchdog"));
    qApp->installEventFilter(this);
    quiet_.start();
    timer_.setInterval(100);
    connect(&timer_, &QTimer::timeout, this, [this] { check(); });
    timer_.start();
  }

  static Watchdog*& self() {
    static Watchdog* w = nullptr;
    return w;
  }

  bool eventFilter(QObject* o, QEvent* e) override {
    switch (e->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
        quiet_.restart();
        break;
      default:
        break;
    }
    return QObject::eventFilter(o, e);
  }

  void check() {
    QWidget* w = QApplication::activeModalWidget();
    if (w != watched_) {
      watched_ = w;
      quiet_.restart();
      return;
    }
    if (!w || steps_.contains(w) || quiet_.elapsed() < limit_) return;
    const QString what = describe(w);
    if (w == closed_ || ++fired_ > 5)
      qFatal("modal window still open with nobody answering it: %s", qPrintable(what));
    QTest::qFail(qPrintable(QStringLiteral("modal window left open with nobody answering it for %1 ms: %2")
                                .arg(quiet_.elapsed())
                                .arg(what)),
                 __FILE__, __LINE__);
    closed_ = w;
    quiet_.restart();
    if (auto* d = qobject_cast<QDialog*>(w))
      d->done(QDialog::Rejected);
    else
      w->close();
  }

  const int limit_;
  QTimer timer_;
  QElapsedTimer quiet_;
  QPointer<QWidget> watched_, closed_;
  QList<QPointer<QWidget>> steps_;
  int fired_ = 0;
};

// Installed in every window-test program as its application starts.
inline void installWatchdog() { Watchdog::install(); }
Q_COREAPP_STARTUP_FUNCTION(installWatchdog)

// A step answering the modal window `w`: the watchdog leaves `w` alone meanwhile.
struct Step {
  explicit Step(QWidget* w) {
    if (Watchdog* d = Watchdog::instance()) d->stepBegins(w);
  }
  ~Step() {
    if (Watchdog* d = Watchdog::instance()) d->stepEnds();
  }
  Step(const Step&) = delete;
  Step& operator=(const Step&) = delete;
};

// ---- driving windows ---------------------------------------------------------------------------

// Runs `act` on the next modal window once it is up (nested calls schedule their own).
inline void onModal(std::function<void(QWidget*)> act) {
  QTimer::singleShot(0, [act] {
    QWidget* w = QApplication::activeModalWidget();
    if (!w) {
      QTRY_VERIFY(QApplication::activeModalWidget());
      w = QApplication::activeModalWidget();
    }
    QPointer<QWidget> guard(w);
    Step step(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
    act(w);
    // A failed step must not leave the call waiting.
    if (guard && guard->isVisible())
      if (auto* d = qobject_cast<QDialog*>(guard.data())) d->done(QDialog::Rejected);
  });
}

// Runs `act` on the next modal window that is not `over` (the window that opens it).
inline void onModalOver(QWidget* over, std::function<void(QWidget*)> act) {
  QTimer::singleShot(0, [over, act] {
    QTRY_VERIFY(QApplication::activeModalWidget() && QApplication::activeModalWidget() != over);
    QWidget* w = QApplication::activeModalWidget();
    QPointer<QWidget> guard(w);
    act(w);
    if (guard && guard->isVisible())
      if (auto* d = qobject_cast<QDialog*>(guard.data())) d->done(QDialog::Rejected);
  });
}

template <class T>
T* find(QWidget* w, const char* name) {
  T* c = w->findChild<T*>(QString::fromUtf8(name));
  if (!c) qWarning("no control %s", name);
  return c;
}

inline void click(QWidget* w, const char* name) { QTest::mouseClick(find<QAbstractButton>(w, name), Qt::LeftButton); }

// Messages shown (text, caption), answered by `answers` in turn (else the default
// button); the window tests read the texts as `shown`.
struct Messages : talomir::testing::MessageLog {
  QStringList& shown = texts;
};

}  // namespace ui
