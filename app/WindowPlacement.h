#pragma once
#include <QRect>
#include <QString>

class QMdiSubWindow;
class QWidget;

namespace talomir {

// Where windows open. Each window keeps its place in the settings store under its
// procedure's section ("xpos", "ypos", "width", "height", "maximize"), relative to
// the frame's work area, and opens there again, moved and shrunk as needed so it
// lies inside the work area; a window without a saved place opens centred at the
// size it asks for, never larger than the work area.

// The frame's work area (the client area of its windows) in global coordinates;
// the screen's available area while no frame is shown.
QRect workArea();

struct SavedPlace {
  QRect rect;  // relative to the work area
  bool maximized = false;
};
// Nothing when the section holds no place (never saved, or cleared by the reset).
bool loadPlace(const QString& section, SavedPlace& place);
void savePlace(const QString& section, const QRect& rect, bool maximized);

// The size at which `window` shows its content: what its layout asks for or it
// was given, wide enough for its lists' columns (on every tab) and its title.
// Lists are given room for ten rows and texts to read lines of 80 characters, as
// far as `area` (the work area) holds them. `window` is a top-level window or a
// frame's sub-window; `content` is the procedure's widget inside it (or the window
// itself). `needed`, when given, gets the least size at which nothing is cut at
// the current font: no text, column or title.
QSize contentSize(QWidget* window, QWidget* content, const QSize& area, QSize* needed = nullptr);
// The width at which a frame's sub-window shows its whole title.
int titleWidth(const QMdiSubWindow* sub);

// The rectangle, relative to `area`, in which a window of `wanted` size opens: its
// saved place, grown to `needed` when it was kept smaller, else centred.
QRect openingRect(const QString& section, const QSize& wanted, const QSize& area, const QSize& needed = {});

}  // namespace talomir
