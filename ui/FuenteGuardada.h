#pragma once
#include <QString>
#include <functional>
#include <optional>

#include "ui/AnyFont.h"

class QWidget;

namespace talomir {

// The program's font settings (the font globals and the settings store) and the
// frame's font items.

// The user's font as the globals hold it.
FontSpec savedFont();
// Reads "FontName", "FontSize", "FontColor", "FontStyle", "FontCharset" and
// "Disable" from the section FontSettingsSection once per run (bit 2 of
// FontSettingsFlags); a missing key keeps the global's current value.
void CargarFuenteGuardada();
// The font step of every window's set-up: the keys once per run, then Apply with
// the five values unless FontDisableSetting is set.
void AplicarFuenteGuardada(QWidget* window);

// Frame item "Seleccionar Tipografía": the current font of `frame` fills a blank
// name and each value that is -1; the chooser (title "Seleccione la Tipografía")
// starts from these values; on OK the frame takes the new font at once and the
// five values go to the globals and the settings store. Does nothing while
// FontDisableSetting is set. Returns true when a font was chosen.
bool SeleccionarTipografia(QWidget* frame);
// The chooser SeleccionarTipografia opens; tests and other window systems replace
// it. Returns the chosen font, or nothing on cancel.
using FontChooser = std::function<std::optional<FontSpec>(QWidget* parent, const FontSpec& start)>;
FontChooser& fontChooser();
// Writes a chosen font to the globals and the five keys of the settings.
void GuardarTipografia(const FontSpec& font);
// Frame item "Activar / Desactivar Tipografía": FontDisableSetting 0 <-> 1, kept
// as "Disable". Open windows keep their font; later windows follow the setting.
void AlternarTipografia();

}  // namespace talomir
