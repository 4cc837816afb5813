#pragma once
#include <QString>
#include <vector>

#include "platform/store/Record.h"

namespace talomir {

// Defaults of a new record, set right after the buffer is cleared and before the
// auto-numbered key is numbered. Tables without defaults are left as they are.
// A second view's label stands for the viewed table.
void primeFields(const QString& label, Record& rec);

// Result of a field check. `field` is the name shown for %Field and is set for
// every field that has a check, accepted or not; `message` is the text for
// %Message. messageId: 17 (list of values) or 18 (range); 0 when accepted.
struct FieldCheck {
  bool ok = true;
  int messageId = 0;
  QString field;
  QString message;
};

// Checks field number `field` (0-based, in record order) of `rec` as a record of
// table `label`; a second view's label is checked as the viewed table. Every field
// without a check is accepted.
FieldCheck validateField(const QString& label, const Record& rec, int field);

// The whole text of a refused check, with %Field and %Message put in:
// "El valor de Nivel de Acceso al Sistema debe ser entre 0 .. 9."
QString fieldCheckText(const FieldCheck& check);

// A province code is held by its towns as two characters of text, so only 1 to 99
// can be related; a code outside is refused, never cut.
FieldCheck checkProvinceCode(long long code);
// The code as its towns hold it ("7", "12"); a null string when it does not fit.
QString provinceCodeText(long long code);

// Messages of the data layer's message table that belong to these rules
// (17 and 18 for the field checks, 33 and 34 for referential integrity).
struct DataMessage {
  int id;
  int level;  // 5: notice
  QString title;
  QString text;
};
const std::vector<DataMessage>& dataRuleMessages();

}  // namespace talomir
