// Rows written into the current data folder through the table layer, as the
// program writes them: the one place where tests and benches seed their data.
// A row that is not stored ends the program with the table's name: nothing a
// test checks after it would mean anything.
#pragma once
#include <QString>
#include <functional>

#include "platform/runtime/Decimal.h"

namespace talomir {
class Thread;
class Record;
}  // namespace talomir

namespace talomir::seed {

using Fill = std::function<void(Record&)>;

// "12.500" as a Decimal (a malformed text ends the program).
Decimal dec(const char* text);

// A row on the cleared buffer of `table`: `fill` sets its fields. The table is
// opened around the insert (a table open already stays open). Returns the
// stored row (the thread's buffer).
const Record& addRow(Thread& t, const QString& table, const Fill& fill);
// The same on a primed record: the table's defaults and its next number.
const Record& addNumbered(Thread& t, const QString& table, const Fill& fill);

// The first-run movement concepts (the nine of a new folder), as the program
// seeds them.
void seedConcepts();

// Article `code` with its description; `more` sets any other field.
void addArticle(Thread& t, long long code, const QString& desc, const Fill& more = {});
// Article `code` with its description and cost.
void addArticle(Thread& t, long long code, const QString& desc, const char* cost);

// Another station's change to a stored row: on a thread of its own, the row
// whose key `keyName` (such as "ART01") holds the values `find` sets gets the
// values `change` sets.
void changeElsewhere(const QString& table, const char* keyName, const Fill& find, const Fill& change);

void addUser(Thread& t, int code, const QString& name, const QString& login, const QString& password, int level,
             int inactive = 0);

// A classification row (brand, family, VAT category, ...): its code field and
// "Descripcion"; `more` sets any other field.
void addClassification(Thread& t, const QString& table, const QString& codeField, int code, const QString& desc,
                       const Fill& more = {});
// `n` numbered brands described "<prefix> 0", "<prefix> 1", ...
void addBrands(Thread& t, int n, const QString& prefix = QStringLiteral("Marca"));

// Price list `code`; `more` sets any other field.
void addList(Thread& t, int code, const QString& desc, const Fill& more = {});
// The price of article `art` in list `list`, row `code` (0: the next number).
void addPrice(Thread& t, int list, long long art, const char* price, const char* margin = "0", long long code = 0);

// Delivery note `code` under `conceptCode` by user `user`; `more` sets any other field.
void addNote(Thread& t, long long code, int conceptCode, int user, const Fill& more = {});
// A stock movement of `art` under `conceptCode`; `more` sets any other field.
void addMovement(Thread& t, long long art, int conceptCode, const char* quantity, int returned = 0, const Fill& more = {});

}  // namespace talomir::seed
