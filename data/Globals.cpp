/*
 * Holds the single Globals object; reset() renews its values but carries the three service
 * pointers over.
 */
#include "data/Globals.h"

namespace talomir {

Globals& Globals::instance() {
  static Globals g;
  return g;
}

void Globals::reset() {
  ErrorReporter* e = errors;
  SettingsStore* s = settings;
  TextTranslator* t = translator;
  *this = Globals();
  errors = e;
  settings = s;
  translator = t;
}

}  // namespace talomir
