#pragma once
#include <QtGlobal>

// A settings write a test arranges its case with: one that fails stops the test
// program there, instead of letting the case run on settings it never got.
inline void written(bool ok) {
  if (!ok) qFatal("a settings write of the test's arrangement failed");
}
