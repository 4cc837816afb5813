// The saved font of the program, its chooser and the font step every window runs.
#include "ui/FuenteGuardada.h"

#include <QFontDialog>

#include "data/Globals.h"
#include "platform/runtime/Message.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/SettingsStore.h"
#include "platform/windows/WindowController.h"

namespace talomir {


namespace {

// Bits 0 and 1: the keys live in the settings store; bit 0 alone: in the profile
// file FontSettingsFile.
// False when the key should have been kept and could not be.
bool writeFontKey(const QString& key, const QString& value) {
  Globals& g = Globals::instance();
  // Both bits must be set to reach the store. Flags of 7 write to the store, 5 writes to the
  // profile file when one is named, and 2 or 4 write nowhere.
  if ((g.FontSettingsFlags & 3) == 3) {
    if (g.settings) return g.settings->Update(g.FontSettingsSection, key, value);
    // before the start-up's store exists, straight to its file
    SettingsStore store;
    return store.Setup(QStringLiteral("TALOMIR.INI")) && store.Update(g.FontSettingsSection, key, value);
  }
  if (g.FontSettingsFlags & 1 && !g.FontSettingsFile.isEmpty())
    return IniFile(g.FontSettingsFile).setValue(g.FontSettingsSection, key, value);
  // Having no place to keep the key is not a failure, so the user gets no warning.
  return true;
}

// `que` completes the sentence "No se pudo guardar ...", so callers pass a phrase that fits there.
// By then the globals already hold the new value, which is why the text says it is valid for now.
void noGuardada(const QString& que) {
  Message(QStringLiteral("No se pudo guardar %1 en la configuración: vale ahora, pero al volver a entrar al "
                         "programa se usará la anterior.")
              .arg(que),
          QStringLiteral("Tipografía"), Icon::Exclamation, Button::Ok);
}

}  // namespace

FontSpec savedFont() {
  // The values are matched by position: name, size, colour, style, character set.
  const Globals& g = Globals::instance();
  return {g.FontNameSetting, g.FontSizeSetting, g.FontColorSetting, g.FontStyleSetting, g.FontCharsetSetting};
}

void CargarFuenteGuardada() {
  Globals& g = Globals::instance();
  // Bit 2 means the keys were already read. Returning here keeps a later window from overwriting a
  // font chosen during the run.
  if (g.FontSettingsFlags & 4) return;
  // Without a settings store there is nothing to read yet; a later window reads.
  if (!g.settings || !g.settings->isOpen()) return;
  const SettingsStore& s = *g.settings;
  const QString& section = g.FontSettingsSection;
  g.FontNameSetting = s.Fetch(section, QStringLiteral("FontName"), g.FontNameSetting).left(FontNameWidth);
  g.FontSizeSetting = long(s.FetchLong(section, QStringLiteral("FontSize"), g.FontSizeSetting));
  g.FontColorSetting = long(s.FetchLong(section, QStringLiteral("FontColor"), g.FontColorSetting));
  g.FontStyleSetting = long(s.FetchLong(section, QStringLiteral("FontStyle"), g.FontStyleSetting));
  g.FontCharsetSetting = long(s.FetchLong(section, QStringLiteral("FontCharset"), g.FontCharsetSetting));
  g.FontDisableSetting = long(s.FetchLong(section, QStringLiteral("Disable"), g.FontDisableSetting));
  // Set only after the reads, so a call that found no open store leaves the bit clear and the next
  // window tries again.
  g.FontSettingsFlags |= 4;
}

void AplicarFuenteGuardada(QWidget* window) {
  AnyFont* font = AnyFont::of(window);
  if (!font) return;
  font->PRESERVETOOLBAR = 1;
  font->PRESERVEMENUBAR = 1;
  // The keys must be read before FontDisableSetting is tested, since that setting is one of them.
  CargarFuenteGuardada();
  const Globals& g = Globals::instance();
  if (g.FontDisableSetting == 0)
    font->Apply(g.FontNameSetting, 0, g.FontSizeSetting, g.FontColorSetting, g.FontStyleSetting,
                g.FontCharsetSetting, nullptr, 0);
}

FontChooser& fontChooser() {
  // The chooser is returned by reference, so assigning to fontChooser() replaces it for later
  // calls.
  static FontChooser chooser = [](QWidget* parent, const FontSpec& start) -> std::optional<FontSpec> {
    QFont f(start.NAME);
    // A size of 0 or less leaves the font's default size, because QFont refuses such point sizes.
    if (start.SIZE > 0) f.setPointSize(int(start.SIZE));
    // A style of -1 means not set. Without this test its bits, all ones, would turn on italic,
    // underline and strikeout together.
    if (start.STYLE >= 0) {
      // The low 12 bits hold the weight: a style of 700 gives weight 700, bold. A weight of 0 or
      // above 1000 is outside QFont's range and leaves the default.
      const long weight = start.STYLE & 0xFFF;
      if (weight >= 1 && weight <= 1000) f.setWeight(QFont::Weight(weight));
      f.setItalic(start.STYLE & FontStyleItalic);
      f.setUnderline(start.STYLE & FontStyleUnderline);
      f.setStrikeOut(start.STYLE & FontStyleStrikeout);
    }
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, f, parent, QStringLiteral("Seleccione la Tipografía"));
    if (!ok) return std::nullopt;
    // This window system's font dialog offers no colour or character set: both
    // stay as they were.
    FontSpec r = start;
    r.NAME = chosen.family().left(FontNameWidth);
    r.SIZE = fontSizeOf(chosen);
    r.STYLE = fontStyleOf(chosen);
    return r;
  };
  return chooser;
}

bool SeleccionarTipografia(QWidget* frame) {
  Globals& g = Globals::instance();
  if (g.FontDisableSetting != 0 || !frame) return false;
  const FontSpec current = AnyFont::windowFont(frame);
  // Only the settings still unset take the window's current value, so the chooser starts from a
  // complete font. They stay filled in the globals even when the user cancels, but are not written
  // to the settings.
  if (g.FontNameSetting.trimmed().isEmpty()) g.FontNameSetting = current.NAME.left(FontNameWidth);
  if (g.FontSizeSetting == -1) g.FontSizeSetting = current.SIZE;
  if (g.FontColorSetting == -1) g.FontColorSetting = current.COLOUR;
  if (g.FontStyleSetting == -1) g.FontStyleSetting = current.STYLE;
  if (g.FontCharsetSetting == -1) g.FontCharsetSetting = current.CHARSET;
  const std::optional<FontSpec> chosen = fontChooser()(frame, savedFont());
  if (!chosen) return false;
  // The window changes before anything is saved, so a failed write still leaves the chosen font on
  // screen.
  AnyFont::of(frame)->Apply(chosen->NAME, 0, chosen->SIZE, chosen->COLOUR, chosen->STYLE, chosen->CHARSET);
  GuardarTipografia(*chosen);
  return true;
}

void GuardarTipografia(const FontSpec& font) {
  Globals& g = Globals::instance();
  g.FontNameSetting = font.NAME.left(FontNameWidth);
  g.FontSizeSetting = font.SIZE;
  g.FontColorSetting = font.COLOUR;
  g.FontStyleSetting = font.STYLE;
  g.FontCharsetSetting = font.CHARSET;
  // The chain stops at the first key that cannot be written: the later keys are not tried and the
  // user sees one warning instead of up to five.
  const bool guardada = writeFontKey(QStringLiteral("FontName"), g.FontNameSetting) &&
                        writeFontKey(QStringLiteral("FontSize"), QString::number(g.FontSizeSetting)) &&
                        writeFontKey(QStringLiteral("FontColor"), QString::number(g.FontColorSetting)) &&
                        writeFontKey(QStringLiteral("FontStyle"), QString::number(g.FontStyleSetting)) &&
                        writeFontKey(QStringLiteral("FontCharset"), QString::number(g.FontCharsetSetting));
  if (!guardada) noGuardada(QStringLiteral("la tipografía elegida"));
}

void AlternarTipografia() {
  Globals& g = Globals::instance();
  // Any value other than 0 counts as disabled and goes back to 0. The warning below therefore
  // names the new state, not the previous one.
  g.FontDisableSetting = g.FontDisableSetting == 0 ? 1 : 0;
  if (!writeFontKey(QStringLiteral("Disable"), QString::number(g.FontDisableSetting)))
    noGuardada(g.FontDisableSetting == 0 ? QStringLiteral("que la tipografía está activada")
                                         : QStringLiteral("que la tipografía está desactivada"));
}

// Every window's set-up and clean-up run the font step.
namespace {
// The constant exists for its initialiser, which installs both steps during static initialisation.
[[maybe_unused]] const bool installed = [] {
  WindowController::FontStep() = [](WindowController& w) { AplicarFuenteGuardada(&w); };
  WindowController::FontRestore() = [](WindowController& w) {
    // Searches only the window's direct children and does nothing when no font object is there, so
    // the clean-up never creates one.
    if (auto* f = w.findChild<AnyFont*>(QString(), Qt::FindDirectChildrenOnly)) f->RestorePlacement();
  };
  return true;
}();
}  // namespace

}  // namespace talomir
