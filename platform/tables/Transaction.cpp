/*
 * Opens and commits a transaction on the shared session; active_ tells commit(), rollback() and
 * the destructor whether one is pending.
 */
#include "platform/tables/Transaction.h"

#include "platform/tables/ErrorReporter.h"

namespace talomir {

store::Err Transaction::begin(const QStringList& paths, ErrorReporter* errors, const QString& fileName, int timeoutMs) {
  store::Err rc = session_->begin(paths, timeoutMs, &errorText_);
  if (rc != store::Err::Ok) {
    if (errors) {
      QString t = ErrorReporter::errorText(rc);
      // A code without its own text shows the session's message.
      errors->setErrorText(t.isEmpty() ? errorText_ : t);
      errors->showFileMessage(24, fileName);
    }
    return rc;
  }
  active_ = true;
  return rc;
}

store::Err Transaction::commit() {
  if (!active_) return store::Err::Ok;
  // Cleared first, so even after a failed commit the destructor does not call rollback.
  active_ = false;
  return session_->commit(&errorText_);
}

}  // namespace talomir
