#pragma once
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/store/Errors.h"

namespace talomir {

// The numbered Spanish messages of the data layer. showMessage(id) fills the
// placeholders %File %Message %Field %ErrorText, shows the text through
// talomir::Message with the entry's title as caption and answers by level:
//   question: Yes or No;  notice: Noticed;
//   fatal (a file that cannot be opened, created or repaired): the text with a
//   stop icon, then the fatal handler if one is set, and Stopped. The program
//   does not end: the caller fails as on any failed open.
class ErrorReporter {
 public:
  // An entry's level (Halt and Fatal are both fatal).
  enum Level { Benign = 0, Question = 1, Halt = 2, Fatal = 3, Cancel = 4, Notify = 5 };
  // What showMessage answers: a family of its own (resultOf in the table layer
  // turns it into an operation's result).
  enum class Answer {
    Yes,      // a question answered Yes, or a benign entry
    Stopped,  // a fatal message was shown
    No,       // a question answered anything but Yes
    Noticed,  // a notice was shown (or kept until the Deferral ends)
  };
  struct Entry {
    int id = 0;
    int level = Notify;
    QString title;
    QString text;
  };

  ErrorReporter();  // holds the data layer's table
  // The program's reporter (Globals::errors points to it once the start-up runs).
  static ErrorReporter& shared();

  void addMessage(int id, int level, const QString& title, const QString& text);  // adds or replaces
  // Messages every reporter knows, added by the layers above when the library
  // loads (the referential-integrity messages of the data layer); a reporter's own
  // entry of the same id takes precedence.
  static void addCommonMessage(int id, int level, const QString& title, const QString& text);
  const Entry* entry(int id) const;

  // While a Deferral lives on this OS thread, notices (level 5) are kept instead
  // of shown and appear when it ends, after the caller has rolled back or
  // committed: no message box waits for the user while a transaction holds files.
  // Questions and fatal messages are shown at once.
  class Deferral {
   public:
    Deferral();
    ~Deferral();  // shows the kept notices in order
    Deferral(const Deferral&) = delete;
    Deferral& operator=(const Deferral&) = delete;

   private:
    bool outer_;
  };

  // Placeholder values (the last ones set are used).
  void setFile(const QString& file) { file_ = file; }
  void setMessage(const QString& message) { message_ = message; }
  void setField(const QString& field) { field_ = field; }
  void setErrorText(const QString& text) { errorText_ = text; }
  void setErrorCode(store::Err code) { errorText_ = errorText(code); }
  QString file() const { return file_; }
  QString field() const { return field_; }

  // The text of `id` with its placeholders filled ("|" breaks lines).
  QString format(int id) const;
  Answer showMessage(int id);
  Answer showMessage(int id, const QString& message) {
    setMessage(message);
    return showMessage(id);
  }
  Answer showFileMessage(int id, const QString& file) {
    setFile(file);
    return showMessage(id);
  }

  // Id of the last message shown (0 none); tests read it.
  int lastMessageId() const { return lastId_; }
  QString lastText() const { return lastText_; }
  void clearLast() { lastId_ = 0; lastText_.clear(); }

  // Runs after a fatal message (none by default; tests count them).
  using FatalHandler = std::function<void(int id, const QString& text)>;
  void setFatalHandler(FatalHandler handler);

  // Name of the running procedure (a stack: nested procedures).
  void SetProcedureName(const QString& name) { procedures_ << name; }
  void RemoveProcedureName() {
    if (!procedures_.isEmpty()) procedures_.removeLast();
  }
  QString procedureName() const { return procedures_.isEmpty() ? QString() : procedures_.last(); }

  // The runtime's text for a file error code ("Acceso denegado" for 5); the store's
  // own codes have their texts too.
  static QString errorText(store::Err code);
  static QString errorText(int code);  // a code as the runtime numbers it

 private:
  friend class Deferral;
  void show(const Entry& e, const QString& text);
  QHash<int, Entry> entries_;
  QString file_, message_, field_, errorText_;
  int lastId_ = 0;
  QString lastText_;
  FatalHandler fatal_;
  QStringList procedures_;
};

}  // namespace talomir
