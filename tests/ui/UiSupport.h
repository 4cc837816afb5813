// Helpers every window test uses: driving modal windows, finding controls by
// name, answering messages.
#pragma once
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "platform/runtime/Message.h"

namespace ui {

// Runs `act` on the next modal window once it is up (nested calls schedule their own).
inline void onModal(std::function<void(QWidget*)> act) {
  QTimer::singleShot(0, [act] {
    QWidget* w = QApplication::activeModalWidget();
    if (!w) {
      QTRY_VERIFY(QApplication::activeModalWidget());
      w = QApplication::activeModalWidget();
    }
    QPointer<QWidget> guard(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
    act(w);
    // A failed step must not leave the call waiting.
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

// Messages shown (text, caption), answered by `answers` in turn (else the default button).
struct Messages {
  QStringList shown, captions;
  QList<long> answers;
  Messages() {
    talomir::setMessageHandler([this](const QString& text, const QString& caption, const QString&,
                                      const QString& buttons, long def) {
      shown << text;
      captions << caption;
      if (!answers.isEmpty()) return answers.takeFirst();
      return talomir::defaultAnswer(buttons, def);
    });
  }
  ~Messages() { talomir::setMessageHandler({}); }
};

}  // namespace ui
