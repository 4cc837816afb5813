#pragma once
#include "platform/store/Record.h"
#include "platform/tables/Expression.h"

namespace talomir {

// A field of a record as the evaluator sees it: text, exact decimal or integer.
inline Value recordValue(const Record& r, int f) {
  switch (r.decl().fields[f].type) {
    case FieldType::String: return Value::text(r.getString(f));
    case FieldType::Decimal:
    case FieldType::Real: return Value::decimal(r.getDecimal(f));
    default: return Value::integer(r.getInt(f));
  }
}

}  // namespace talomir
