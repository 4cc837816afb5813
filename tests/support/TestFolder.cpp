#include "support/TestFolder.h"

#include <QDir>
#include <cstdio>
#include <cstdlib>

#include "platform/store/Location.h"
#include "support/ServerSchema.h"

namespace talomir::test {
bool serverRun() { return !qEnvironmentVariableIsEmpty("TALOMIR_TEST_SERVIDOR"); }
}  // namespace talomir::test

namespace {
// Folders open now: a folder made inside a test's own (a backup's destination,
// another folder to restore into) shares the test's schema, as stations share a server.
int& openFolders() {
  static int n = 0;
  return n;
}
}  // namespace

TestFolder::TestFolder() : previous_(QDir::currentPath()) {
  QDir::setCurrent(dir_.path());
  qputenv("TALOMIR_PROFILE_DIR", dir_.path().toUtf8());
  nested_ = openFolders()++ > 0;
  if (nested_ || !talomir::test::serverRun()) return;
  // The schema's helper, and any program the test starts, find the cluster here.
  qputenv("TALOMIR_PG_CLUSTER", qgetenv("TALOMIR_TEST_SERVIDOR"));
  schema_ = std::make_unique<talomir::test::ServerSchema>();
  if (!schema_->ready()) {
    std::fprintf(stderr, "%s: %s\n", schema_->clusterUp() ? "FALLA" : "SKIP", qPrintable(schema_->reason()));
    std::fflush(stderr);
    std::_Exit(schema_->clusterUp() ? 1 : 77);
  }
  previousServer_ = talomir::store::server();
  talomir::store::useServer(schema_->connectionString());
}

TestFolder::~TestFolder() {
  if (schema_) {
    talomir::store::useServer(previousServer_);
    schema_.reset();
  }
  --openFolders();
  QDir::setCurrent(previous_);
}
