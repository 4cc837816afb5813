// Helpers for the window tests of the classification and VAT-category windows:
// driving modal windows, finding controls, answering messages, adding rows.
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

inline long long valueOf(Thread& t, const QString& table, int code, const char16_t* field) {
  TableManager& m = t.access(table);
  bool opened = !m.isOpen();
  if (opened) m.Open();
  m.buffer().clear();
  m.buffer().setInt(0, code);
  long long v = m.TryFetch(0) == 0 ? m.buffer().i(field) : -1;
  if (opened) m.Close();
  return v;
}

inline int rowCount(Thread& t, const QString& table) {
  TableManager& m = t.access(table);
  bool opened = !m.isOpen();
  if (opened) m.Open();
  m.SetOrder(0);
  int n = 0;
  while (m.Next() == 0) ++n;
  if (opened) m.Close();
  return n;
}

}  // namespace cls
