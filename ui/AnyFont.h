#pragma once
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QFont;
class QWidget;

namespace talomir {

// A font as the window runtime describes it. -1 in a number (blank name) keeps the
// window's design value. COLOUR is a Windows colour 0x00BBGGRR; STYLE the
// runtime's weight (100..900) plus the flags below; CHARSET the character set
// number, kept with the control (Qt fonts are Unicode, so it does not change the
// drawing).
struct FontSpec {
  QString NAME;
  long SIZE = -1, COLOUR = -1, STYLE = -1, CHARSET = -1;
  bool operator==(const FontSpec&) const = default;
};
inline constexpr long FontStyleItalic = 0x1000;
inline constexpr long FontStyleUnderline = 0x2000;
inline constexpr long FontStyleStrikeout = 0x4000;
inline constexpr int FontNameWidth = 31;  // STRING(31) of the font globals
// The runtime's STYLE and SIZE (points) of a Qt font.
long fontStyleOf(const QFont& f);
long fontSizeOf(const QFont& f);

// Replaces a window's design font by the user's chosen font, keeps the window and
// its controls in proportion to it and leaves menu bar and toolbar as designed.
// One object per open window: AnyFont::of(window) finds or creates it (a child
// object of the window, destroyed with it). Every WindowController runs the font
// step (AplicarFuenteGuardada) at set-up and RestorePlacement at clean-up.
class AnyFont : public QObject {
  Q_OBJECT

 public:
  // Construct: empty control list, toolbar and menu bar preserved, 20 list styles,
  // then the values every window sets (REFRESHEVENT 2127, ratios 1.0).
  explicit AnyFont(QWidget* window);
  // Destruct.
  ~AnyFont() override;
  static AnyFont* of(QWidget* window);

  // name, keep-name flag, size, colour, style, charset (-1 keeps the design
  // value), window (null: this object's window) and the no-move flag.
  void Apply(const QString& name, int keepName, long size, long colour, long style, long charset,
             QWidget* window = nullptr, int noMove = 0);
  // Back to the geometry the window had before Apply (only once per Apply).
  void RestorePlacement();
  void Destruct() { ReleaseControls(); }

  // On REFRESHEVENT: Refresh (restores the placement).
  void HandleEvent(int event);
  void Refresh() { RestorePlacement(); }
  // One control: a non-blank name and the numbers that are not negative are set;
  // for the window itself the replacement is captured and applied again.
  void SetControlFont(QWidget* control, const QString& name, long size, long colour, long style,
                      long charset);
  // SetControlFont on every control of the kind (QMetaObject class name, e.g.
  // "QLineEdit", matched with inherits()).
  void SetFontByControlType(const char* kind, const QString& name, long size, long colour, long style,
                            long charset);
  // Unless DISABLECLEARTYPE, "MS Sans Serif" on the entry-like controls.
  void ApplyClearTypeFont();
  void Enable() { AFDISABLE = 0; }
  void Disable() { AFDISABLE = 1; }

  // Reads / sets one control's font as the runtime describes it. A blank name
  // means the control follows its window's font.
  static FontSpec controlFont(const QWidget* control);
  static FontSpec windowFont(const QWidget* window);
  // Entry, spin-box, combo-box and drop-down controls.
  static bool isEntryLike(const QWidget* control);

  struct ColumnWidth {
    int WIDTH = 0, GRP = 0, GRPWIDTH = 0;
  };
  struct Control {
    QPointer<QWidget> widget;
    int CTRL = 0;  // 0 is the window
    double XPOS = 0, YPOS = 0, WIDTH = 0, HEIGHT = 0;  // window units
    double LINEHEIGHT = -1, MINWIDTH = -1, MINHEIGHT = -1, MAXWIDTH = -1, MAXHEIGHT = -1;
    std::vector<ColumnWidth> COLWIDTH;  // window units
    bool placed = false;  // position and size are the control's own (no layout)
    bool NORESIZE = false, NOFONTCHANGE = false;
  };

  FontSpec OLDFONT, NEWFONT;
  long AFDISABLE = 0;
  long REFRESHEVENT = 0;
  long INITED = 0;
  long PRESERVETOOLBAR = 1, PRESERVEMENUBAR = 1;
  long MAXSTYLE = 20;
  long AUTOWALLPAPER = 0;
  long DISABLECLEARTYPE = 0;
  // Controls (by objectName) that keep their size, respectively their font.
  QStringList noResize, noFontChange;

  std::vector<Control> CTRLQ;
  long CLIENTH = 0;
  QPoint WINPOS;
  QSize WINSIZE, MAXWINSIZE;
  long DELTAMH = 0;
  bool MAX = false;
  double WIDTHFACTOR = 1.0, HEIGHTFACTOR = 1.0;
  struct Rect {
    double X = 1.0, Y = 1.0, W = 1.0, H = 1.0;
  };
  Rect WINRATIO, WIN_AT;

  // The operations Apply and RestorePlacement are made of.
  void CaptureWindow();
  void RegisterControl(QWidget* control);
  void ReplaceAllFonts();
  void ReplaceControlFont(Control& entry);
  FontSpec SubstituteAttributes(const FontSpec& control) const;
  void ToggleRedraw();
  void RescaleAll(int noMove);
  void RescaleControl(Control& entry, int noMove);
  void ReleaseControls();

 private:
  void setFont(QWidget* control, const FontSpec& spec, bool pin);
  double unitX(const QWidget* w) const;
  double unitY(const QWidget* w) const;

  // The window's units while one pass over its controls runs: the same for every control.
  std::optional<std::pair<double, double>> units_;

  QPointer<QWidget> window_;
  bool centred_ = false;
  bool sized_ = false;  // the window had a size of its own when captured
};

}  // namespace talomir
