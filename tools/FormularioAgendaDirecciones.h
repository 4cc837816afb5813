#pragma once
#include <QString>
#include <QUrl>
#include <optional>

namespace talomir {

// The "mailto:" link of an address-book e-mail (trailing blanks dropped), the
// address percent-encoded; an empty address gives "mailto:" alone. None when the
// address does not look like one: not exactly one "@" with text on both sides,
// or a blank or control character in it.
std::optional<QUrl> enlaceEmail(const QString& address);

}  // namespace talomir
