#pragma once
// A test about the SQLite files themselves (their bytes and pages, their names on
// disk, a whole file locked, a fault put into a file past the table layer) has
// nothing to prove on the server run: it skips there and says why.
#include <gtest/gtest.h>

#include "support/TestFolder.h"

#define SOLO_ARCHIVOS(why)                                                               \
  do {                                                                                   \
    if (talomir::test::serverRun()) GTEST_SKIP() << "trata de los archivos SQLite: " << (why); \
  } while (0)
