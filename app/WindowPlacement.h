#pragma once
#include <QRect>
#include <QString>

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

// The rectangle, relative to `area`, in which a window of `wanted` size opens.
QRect openingRect(const QString& section, const QSize& wanted, const QSize& area);

}  // namespace talomir
