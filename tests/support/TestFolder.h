#pragma once
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace talomir::test {
class ServerSchema;
}

// A fresh data folder per test: becomes the current folder (the program keeps its
// data files there) and holds the WIN.INI profile, so tests never touch the user's.
//
// With TALOMIR_TEST_SERVIDOR set to the test cluster's folder (what
// scripts/pg-cluster.sh was started with) the same test keeps its tables on that
// server: the outermost folder of a test also takes a fresh schema there for the
// store, dropped when the folder goes. Without a server to run on, the program
// ends with 77 (skipped) and says why.
class TestFolder {
 public:
  TestFolder();
  ~TestFolder();
  QString path() const { return dir_.path(); }
  QString file(const QString& name) const { return dir_.filePath(name); }

 private:
  QTemporaryDir dir_;
  QString previous_;
  std::unique_ptr<talomir::test::ServerSchema> schema_;
  QString previousServer_;
  bool nested_ = false;
};

namespace talomir::test {
// Whether this run keeps the tables on the test server (TALOMIR_TEST_SERVIDOR set).
bool serverRun();
}  // namespace talomir::test
