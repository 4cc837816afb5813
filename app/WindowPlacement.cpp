#include "app/WindowPlacement.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include "app/Principal.h"
#include "data/Globals.h"
#include "platform/settings/SettingsStore.h"
#include "platform/windows/Look.h"
#include "platform/windows/WindowController.h"

namespace talomir {

namespace {
SettingsStore* store() {
  SettingsStore* s = Globals::instance().settings;
  return s && s->isOpen() ? s : nullptr;
}
}  // namespace

QRect workArea() {
  if (auto* frame = qobject_cast<Principal*>(Globals::instance().VENTANA_PRINCIPAL); frame && frame->isVisible()) {
    QWidget* v = frame->mdiArea()->viewport();
    return QRect(v->mapToGlobal(QPoint(0, 0)), v->size());
  }
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}

bool loadPlace(const QString& section, SavedPlace& place) {
  SettingsStore* s = store();
  if (!s || section.isEmpty()) return false;
  bool ok[4] = {};
  const int x = s->Fetch(section, QStringLiteral("xpos")).trimmed().toInt(&ok[0]);
  const int y = s->Fetch(section, QStringLiteral("ypos")).trimmed().toInt(&ok[1]);
  const int w = s->Fetch(section, QStringLiteral("width")).trimmed().toInt(&ok[2]);
  const int h = s->Fetch(section, QStringLiteral("height")).trimmed().toInt(&ok[3]);
  if (!ok[0] || !ok[1] || !ok[2] || !ok[3] || w <= 0 || h <= 0) return false;
  place.rect = QRect(x, y, w, h);
  place.maximized = s->Fetch(section, QStringLiteral("maximize")).trimmed() == QLatin1String("1");
  return true;
}

void savePlace(const QString& section, const QRect& rect, bool maximized) {
  SettingsStore* s = store();
  if (!s || section.isEmpty() || !rect.isValid()) return;
  s->Update(section, QStringLiteral("maximize"), maximized ? 1LL : 0LL);
  s->Update(section, QStringLiteral("xpos"), (long long)rect.x());
  s->Update(section, QStringLiteral("ypos"), (long long)rect.y());
  s->Update(section, QStringLiteral("height"), (long long)rect.height());
  s->Update(section, QStringLiteral("width"), (long long)rect.width());
}

QRect openingRect(const QString& section, const QSize& wanted, const QSize& area) {
  const QRect bounds(QPoint(0, 0), area);
  SavedPlace saved;
  if (loadPlace(section, saved)) return placeInside(saved.rect, bounds);
  QRect r(QPoint(0, 0), wanted);
  r.moveCenter(bounds.center());
  return placeInside(r, bounds);
}

namespace {
// Windows run modally (forms, lookups, tools) open inside the frame's work area.
[[maybe_unused]] const bool installed = [] {
  WindowController::PlaceStep() = [](WindowController& w) {
    // Before the frame shows (the login at start) the window system places it.
    auto* frame = qobject_cast<Principal*>(Globals::instance().VENTANA_PRINCIPAL);
    if (!w.isWindow() || !frame || !frame->isVisible()) return;
    const QRect area = workArea();
    if (!area.isValid()) return;
    const QSize wanted = w.size().expandedTo(w.sizeHint()).expandedTo(w.minimumSize());
    w.setGeometry(openingRect(w.objectName(), wanted, area.size()).translated(area.topLeft()));
    // Title bar and borders are known once the window shows: then the whole frame
    // is brought inside the work area.
    QPointer<WindowController> guard(&w);
    QTimer::singleShot(0, &w, [guard, area] {
      if (!guard || guard->isMaximized()) return;
      const QRect g = guard->geometry(), f = guard->frameGeometry();
      const QMargins frame(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
      const QRect r = placeInside(g, area.marginsRemoved(frame));
      if (r != g) guard->setGeometry(r);
    });
  };
  WindowController::PlaceSave() = [](WindowController& w) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w.parentWidget())) {
      // A child of the frame: its place in the work area is the sub-window's.
      savePlace(w.objectName(), sub->geometry(), sub->isMaximized());
      return;
    }
    if (!w.isWindow()) return;
    const QRect area = workArea();
    savePlace(w.objectName(), w.geometry().translated(-area.topLeft()), w.isMaximized());
  };
  return true;
}();
}  // namespace

}  // namespace talomir
