#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QLabel>
#include <QLineEdit>

class QLabel;
class QLineEdit;

namespace talomir {

class RecordBinding;
class Thread;

// A code entry with a lookup: the entry is bound (RecordBinding) to a code field;
// the code names a row of `table` through its key `key` (one component). Accepted
// with a code that names no row (or required and 0), it opens the lookup browse in
// select mode on the same Thread; a completed answer replaces the code, a cancel
// leaves the focus on the entry. The description beside the entry is re-read on
// every Refresh and blank for a code that names no row.
class CodeLookup : public QObject {
  Q_OBJECT

 public:
  // Accept's answer: Refused has said why and left the focus on the entry.
  enum class [[nodiscard]] Answer { Accepted, Refused };

  CodeLookup(Thread& thread, RecordBinding& binding, QLineEdit* entry, const QString& lookupProcedure,
             const QString& table, const QString& key, QLabel* description = nullptr,
             const QString& descriptionField = {}, bool required = false, QObject* parent = nullptr);
  ~CodeLookup() override;

  // Stores the entry's text and checks it, opening the lookup when needed.
  [[nodiscard]] Answer Accept();
  // The lookup button: opens the list whatever the code (the current code's row
  // highlighted); a completed answer replaces the code. True when it did.
  bool Choose();
  void Refresh();
  // Whether the code now in the record names a row (the row is then in the table's buffer).
  bool namesRow();

  QLineEdit* entry() const { return entry_; }
  bool required() const { return required_; }
  QString lookupProcedure() const { return procedure_; }

 private:
  void ensureOpen();
  // Runs the lookup browse in select mode; on a completed answer the chosen code
  // goes into the record and the entry.
  bool select();
  Thread* thread_;
  RecordBinding* binding_;
  QPointer<QLineEdit> entry_;
  QString procedure_, table_;
  int key_ = -1;
  int keyField_ = -1;   // in the looked-up table
  int codeField_ = -1;  // in the bound record
  QPointer<QLabel> description_;
  int descriptionField_ = -1;
  bool required_ = false;
  bool opened_ = false;
  bool busy_ = false;
};

}  // namespace talomir
