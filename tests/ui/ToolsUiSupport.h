// Helpers of the tools' window tests.
#pragma once
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "ui/Evo_Message.h"

namespace ui {

// Answers every real message window that comes up (the program's own
// Evo_Message), pressing button `button` (1 = the first), and keeps its text.
// Works inside nested loops, where a test's own code cannot run.
struct RealMessages {
  QStringList shown, captions;
  int button = 1;
  QTimer timer;
  RealMessages() {
    talomir::installEvoMessage();
    timer.setInterval(30);
    QObject::connect(&timer, &QTimer::timeout, [this] {
      auto* box = qobject_cast<talomir::EvoMessageDialog*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      shown << box->findChild<QLabel*>(QStringLiteral("Texto"))->text();
      captions << box->windowTitle();
      if (auto* b = box->findChild<QPushButton*>(QStringLiteral("Button%1").arg(button))) b->click();
    });
    timer.start();
  }
  ~RealMessages() { talomir::setMessageHandler({}); }
};

}  // namespace ui
