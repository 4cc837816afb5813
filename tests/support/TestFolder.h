#pragma once
#include <QString>
#include <QTemporaryDir>

// A fresh data folder per test: becomes the current folder (the program keeps its
// data files there) and holds the WIN.INI profile, so tests never touch the user's.
class TestFolder {
 public:
  TestFolder();
  ~TestFolder();
  QString path() const { return dir_.path(); }
  QString file(const QString& name) const { return dir_.filePath(name); }

 private:
  QTemporaryDir dir_;
  QString previous_;
};
