#pragma once
#include <QList>
#include <QPointer>
#include <QSet>
#include <memory>

#include "platform/store/Record.h"
#include "platform/tables/TableManager.h"
#include "platform/windows/RecordBinding.h"
#include "platform/windows/WindowController.h"

class QLabel;
class QLineEdit;
class QPushButton;

class QHBoxLayout;

namespace talomir {

class CodeLookup;
class TableManager;
class TableRelations;
class Thread;

// The table-bound update form. A concrete form builds its controls in its
// constructor, binds them to the primary table's fields (bindings()), marks
// required and read-only entries and code lookups, and places okButton() and
// cancelButton(). The base takes the request from the Thread, opens the table,
// prepares the record (insert: a new record numbered at once; change: the link
// values saved), shows it, re-accepts every entry on OK and completes the
// request through the relation manager; Execute leaves the answer in
// ThreadResponse (always ResponseCancelled for RequestView).
class UpdateForm : public WindowController {
  Q_OBJECT

 public:
  UpdateForm(Thread& thread, const QString& procedureName, const QString& table, QWidget* parent = nullptr);
  ~UpdateForm() override;

  Thread& thread() { return *thread_; }
  TableManager& access();
  TableRelations& relations();
  Record& record();
  RecordBinding& bindings() { return bindings_; }
  QPushButton* okButton() const { return ok_; }
  QPushButton* cancelButton() const { return cancel_; }
  // The row of okButton() and cancelButton() at the right (`left`, when given,
  // at the left), and the usual form: `body` above that row.
  QHBoxLayout* buttonRow(QWidget* left = nullptr);
  void layOut(QWidget* body, QWidget* left = nullptr);
  QString procedureName() const { return procedure_; }

  // Set-up choices (before Execute).
  void setOpenRelated(bool on) { openRelated_ = on; }
  // Greyed Close item and Esc to "&OK" (most forms).
  void setStandardCloseBehaviour(bool on) { standardClose_ = on; }
  // The recall key (734) on every bound control.
  void setHistory(bool on) { history_ = on; }

  // Entries.
  QLineEdit* bindEntry(QLineEdit* entry, const QString& field, const QString& picture = {});
  void setRequired(QWidget* control, bool on = true);
  void setReadOnlyEntry(QLineEdit* entry);
  CodeLookup* addCodeLookup(QLineEdit* entry, const QString& lookupProcedure, const QString& table,
                            const QString& key, QLabel* description = nullptr,
                            const QString& descriptionField = {}, bool required = false);

  // A browse that primed the new record itself (a copy) tells the form it calls next
  // on `thread` not to prime it again.
  static void markPrimed(Thread& thread, const QString& table);

  int Execute() override;
  WindowResult Setup() override;
  WindowResult Cleanup() override;
  WindowResult HandleAccepted(QWidget* control) override;
  void RefreshWindow() override;
  WindowResult PrepareRequest() override;
  WindowResult PrimeNewRecord() override;

  // OK: re-accepts every entry in control order, then completes the request.
  virtual WindowResult TakeCompleted();
  // The write of the completed request (after the delete was confirmed): insert,
  // change through the relation manager, or delete with its rules. 0 written.
  // A form that writes more in the same transaction wraps it.
  [[nodiscard]] virtual TableResult WriteRecord();
  // Cancel (button, Esc where it closes, close box): asks "¿ Desea guardar los
  // cambios?" when the record was changed.
  virtual WindowResult TakeCancel();
  // A control's own accept check (after its value is stored); WindowResult::Ok accepts.
  virtual WindowResult AcceptControl(QWidget* control);
  // Whether the controls now hold other values than the record had when it opened.
  bool recordChanged();
  // A record being added or changed whose fields were changed.
  bool CambiosSinGuardar() override;
  // Cancel then closes without asking whether to save.
  void DescartarCambios() override;

 protected:
  void reject() override;

 private:
  WindowResult acceptOne(QWidget* control, bool completing);
  QList<QWidget*> controlsInOrder() const;
  QString labelOf(QWidget* control) const;
  void discard();

  Thread* thread_;
  QString procedure_, table_;
  RecordBinding bindings_;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QSet<QWidget*> required_;
  QList<CodeLookup*> lookups_;
  std::unique_ptr<Record> saved_;     // the buffer as the caller left it (AddUpdateFile)
  std::unique_ptr<Record> original_;  // the record as the form showed it first
  bool openRelated_ = false;
  bool standardClose_ = true;
  bool history_ = false;
  bool procedureNamed_ = false;
  bool completing_ = false;
  bool discarded_ = false;
};

}  // namespace talomir
