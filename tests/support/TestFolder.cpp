#include "support/TestFolder.h"

#include <QDir>

TestFolder::TestFolder() : previous_(QDir::currentPath()) {
  QDir::setCurrent(dir_.path());
  qputenv("TALOMIR_PROFILE_DIR", dir_.path().toUtf8());
}

TestFolder::~TestFolder() { QDir::setCurrent(previous_); }
