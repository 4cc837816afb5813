#include <gtest/gtest.h>

#include <cstdio>

#include "postgres/TestServer.h"

// Run beside the throw-away cluster the ctest fixture starts; without one there
// is nothing to test against, which ctest shows as a skip with its reason.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (talomir::test::serverConnInfo().isEmpty()) {
    std::fprintf(stderr, "SKIP: no hay un servidor PostgreSQL de prueba (%s)\n",
                 qPrintable(talomir::test::serverMissingReason()));
    return talomir::test::kSkipCode;
  }
  return RUN_ALL_TESTS();
}
