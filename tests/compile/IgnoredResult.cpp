// Built several ways by the tests "build_*": as it stands it compiles; with
// one of the IGNORE_* macros it drops an answer, and then the build must stop.
#include "platform/store/Errors.h"
#include "platform/tables/TableManager.h"
#include "platform/windows/WindowController.h"
#include "ui/CodeLookup.h"
#include "platform/zip/ZipArchive.h"

namespace talomir {

bool answers(TableManager& m) {
#if defined(IGNORE_STORE_CODE)
  store::errorCode(5);
#elif defined(IGNORE_TABLE_RESULT)
  m.Open();
#elif defined(IGNORE_ZIP_CODE)
  zip::writeArchive(QString(), {}, QString());
#endif
  return store::errorCode(5) == store::Err::Ok && m.Open() == TableResult::Ok &&
         zip::writeArchive(QString(), {}, QString()) == zip::Code::Ok;
}

bool windowAnswers(WindowController& w, CodeLookup& lookup) {
#if defined(IGNORE_WINDOW_RESULT)
  w.Setup();
#elif defined(IGNORE_LOOKUP_ANSWER)
  lookup.Accept();
#endif
  return w.Setup() == WindowResult::Ok && lookup.Accept() == CodeLookup::Answer::Accepted;
}

}  // namespace talomir
