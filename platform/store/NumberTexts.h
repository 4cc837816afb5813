#pragma once
#include "platform/store/Errors.h"
#include "platform/store/TableDecl.h"

namespace talomir::store {

class Connection;

// Text fields that hold a whole number (FieldDecl::numberText) written by older
// programs with blanks or zeros before the digits (" 1", "01") are rewritten as
// the plain digits, so a search for the number's text finds them. Looks first
// and writes only when such a row exists. Store error code.
Err mendNumberTexts(Connection& c, const TableDecl& decl);

}  // namespace talomir::store
