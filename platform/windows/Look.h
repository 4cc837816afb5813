#pragma once
#include <QIcon>
#include <QRect>
#include <QString>

class QFont;
class QFontMetrics;
class QLineEdit;
class QWidget;

namespace talomir {

// How controls show what they are, the same in every window.

// Read-only entries (line edits, spin boxes, multi-line texts) are drawn on the
// window's colour so they do not look like fields to type in, and follow later
// changes of their read-only state. Every window's set-up calls it.
void showReadOnlyAsSuch(QWidget* window);

// An icon shipped with the program (Qt resources, Adwaita icon theme): "edit-find",
// "go-up", ... in the sizes 16, 24 and 32.
QIcon programIcon(const QString& name);

// An icon a site keeps as a file beside its data ("export.ico"), or none when
// the file is not there: looking for a missing one, Qt tries a dozen names and
// image formats, at every window that shows it.
QIcon fileIcon(const QString& fileName);

// Pixels that `chars` characters of a picture's kind take in `fm`: digits for
// numbers, dates and times, average characters for text.
int pictureTextWidth(const QFontMetrics& fm, const QString& picture, int chars);
// The same in `font` as `w` draws it (its screen's resolution), measured once per
// process like textAdvance.
int pictureTextWidth(const QWidget* w, const QFont& font, const QString& picture, int chars);

// What QFontMetrics(font).horizontalAdvance(text), respectively QFontMetricsF's,
// gives on `w`'s screen, measured once per font, resolution and text in a process
// and forgotten when the installed fonts change: every window measures the same
// titles and units again, and shaping a text costs more than placing a control.
int textAdvance(const QWidget* w, const QFont& font, const QString& text);
double textAdvanceF(const QWidget* w, const QFont& font, const QString& text);

// An entry as wide as its picture needs: numbers, codes, dates and times exactly
// that wide (never cut by a crowded row, never stretched by a wide window),
// text entries at least as wide as a short text of their picture.
void fitEntryToPicture(QLineEdit* entry, const QString& picture);

// `want` moved and, when it does not fit, shrunk to lie inside `area`.
QRect placeInside(QRect want, const QRect& area);

// Places the top-level `window` (its inside at `want`) so that its title bar and
// borders lie inside `area` too. The window system adds them only after the
// window shows, some time later: until then the frame of another framed window
// of the program (the main one) stands for them, and the window is brought inside
// again once it is framed.
void placeFramedInside(QWidget* window, const QRect& want, const QRect& area);

}  // namespace talomir
