// Helpers for the window tests of the classification and VAT-category windows:
// driving modal windows, finding controls, answering messages, adding rows and
// reading them back.
#pragma once
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "ui/BrowseWindow.h"
#include "ui/Procedures.h"
#include "data/Thread.h"
#include "platform/runtime/Message.h"
#include "platform/windows/ListBrowser.h"
#include "support/ReadBack.h"
#include "support/Seed.h"
#include "UiSupport.h"

namespace cls {
using namespace talomir;
using ui::click;
using ui::find;
using ui::Messages;
using ui::onModal;

inline ListBrowser* browserOf(QWidget* w) { return static_cast<BrowseWindow*>(w)->browser(); }

// The list's rows as shown: the given column of each.
inline QStringList column(QWidget* browse, int col) {
  QStringList out;
  for (const BrowseRow& r : browserOf(browse)->pageRows()) out << r.cells[col].text.trimmed();
  return out;
}

inline QString current(QWidget* browse, int col) {
  const BrowseRow* r = browserOf(browse)->currentRow();
  return r ? r->cells[col].text.trimmed() : QString();
}

using seed::addRow;

using readback::rowCount;

// An integer field of the row whose first key is `code`; -1 when there is none.
inline long long valueOf(Thread& t, const QString& table, int code, const char16_t* field) {
  const auto r = readback::fetch(t, table, 0, [&](Record& k) { k.setInt(0, code); });
  return r ? r->i(field) : -1;
}

}  // namespace cls
