#pragma once
#include <QStringList>

#include "platform/store/Store.h"

namespace talomir {

class ErrorReporter;

// A transaction over the files of several tables (one connection, files attached),
// rolled back unless committed. begin() waits at most 2 seconds for the locks; when
// it cannot start it shows message 24 (with %File) and returns the error code.
class Transaction {
 public:
  explicit Transaction(store::StoreSession& session) : session_(&session) {}
  ~Transaction() {
    if (active_) session_->rollback();
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  store::Err begin(const QStringList& paths, ErrorReporter* errors = nullptr, const QString& fileName = {},
            int timeoutMs = 2000);
  store::Err commit();
  void rollback() {
    if (active_) session_->rollback();
    active_ = false;
  }
  bool active() const { return active_; }
  QString errorText() const { return errorText_; }

 private:
  store::StoreSession* session_;
  bool active_ = false;
  QString errorText_;
};

}  // namespace talomir
