// The program as a user meets it: the real frame at 1366x768 over the test's data
// folder, windows opened through its menu items and toolbar, keys typed into
// whatever holds the focus.
#pragma once
#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolButton>
#include <QtTest>
#include <memory>

#include "app/Principal.h"
#include "data/Globals.h"
#include "platform/settings/SettingsStore.h"

namespace ui {

inline QWidget* focused() { return QApplication::focusWidget(); }

// A key pressed where the focus is.
inline void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QWidget* f = focused();
  QVERIFY2(f, "nothing holds the focus");
  QTest::keyClick(f, key, mods);
}

struct Marco {
  std::unique_ptr<talomir::SettingsStore> settings;
  std::unique_ptr<talomir::Principal> frame;

  // The frame in front on the folder the test made, the user at the administrator's
  // level; its message window answers from here on.
  void show() {
    using talomir::Globals;
    settings = std::make_unique<talomir::SettingsStore>();
    settings->Setup(QStringLiteral("TALOMIR.INI"));
    frame = std::make_unique<talomir::Principal>();
    QCOMPARE(frame->Setup(), 0);
    Globals::instance().settings = settings.get();
    Globals::instance().NIVEL_ACCESO_USUARIO = 9;
    frame->setGeometry(0, 0, 1366, 768);
    frame->show();
    QVERIFY(QTest::qWaitForWindowActive(frame.get()));
    frame->ActualizaTitulo();
  }
  void close() {
    frame.reset();
    talomir::Globals::instance().settings = nullptr;
    settings.reset();
  }

  QAction* item(const char* name) const { return frame->findChild<QAction*>(name); }
  QToolButton* tool(const char* name) const { return frame->findChild<QToolButton*>(name); }
  QMdiSubWindow* active() const { return frame->mdiArea()->activeSubWindow(); }
  void clickTool(const char* name) const {
    QToolButton* b = tool(name);
    QVERIFY2(b && b->isEnabled(), name);
    QTest::mouseClick(b, Qt::LeftButton);
  }
  // Opens the menu item's window and answers it once in front; null when none opened.
  QWidget* open(const char* itemName) const {
    (void)QTest::qWaitFor([this] { return frame->isActiveWindow(); });  // back from the windows before
    const qsizetype before = frame->mdiArea()->subWindowList().size();
    QAction* a = item(itemName);
    if (!a || !a->isEnabled()) qFatal("menu item %s not offered", itemName);
    a->trigger();
    if (frame->mdiArea()->subWindowList().size() != before + 1) return nullptr;
    return active()->widget();
  }
  // Every child window closed with Ctrl+F4, as Cancel would.
  void closeChildren() const {
    QTRY_VERIFY(frame->isActiveWindow());
    for (QMdiSubWindow* s : frame->mdiArea()->subWindowList()) {
      frame->mdiArea()->setActiveSubWindow(s);
      QTest::keyClick(focused() ? focused() : s->widget(), Qt::Key_F4, Qt::ControlModifier);
    }
    QTRY_VERIFY(frame->mdiArea()->subWindowList().isEmpty());
  }
};

}  // namespace ui
