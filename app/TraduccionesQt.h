#pragma once

namespace talomir {

// Qt's own Spanish texts (the standard dialogs: files, fonts, printer, page set-up),
// from Debian's qt6-translations-l10n. Without them installed the dialogs stay in
// English; nothing else changes. True when they were found.
bool CargarTraduccionesQt();

}  // namespace talomir
