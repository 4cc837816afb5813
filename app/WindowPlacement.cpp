#include "app/WindowPlacement.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTableView>
#include <QTextEdit>
#include <QTreeView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>

#include "app/Principal.h"
#include "data/Globals.h"
#include "platform/settings/SettingsStore.h"
#include "platform/windows/ListBrowser.h"
#include "platform/windows/Look.h"
#include "platform/windows/WindowController.h"

namespace talomir {

namespace {
SettingsStore* settingsStore() {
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
  SettingsStore* s = settingsStore();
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
  SettingsStore* s = settingsStore();
  if (!s || section.isEmpty() || !rect.isValid()) return;
  // Only a convenience: a place that cannot be kept opens the window at its default.
  (void)(s->Update(section, QStringLiteral("maximize"), maximized ? 1LL : 0LL) &&
         s->Update(section, QStringLiteral("xpos"), (long long)rect.x()) &&
         s->Update(section, QStringLiteral("ypos"), (long long)rect.y()) &&
         s->Update(section, QStringLiteral("height"), (long long)rect.height()) &&
         s->Update(section, QStringLiteral("width"), (long long)rect.width()));
}

namespace {
constexpr int kListRows = 10, kTextColumns = 80;

const QHeaderView* columnsOf(const QAbstractItemView* v) {
  const QHeaderView* h = nullptr;
  if (auto* t = qobject_cast<const QTableView*>(v)) h = t->horizontalHeader();
  else if (auto* t = qobject_cast<const QTreeView*>(v)) h = t->header();
  return h && !h->isHidden() ? h : nullptr;
}

int headerHeight(const QAbstractItemView* v) {
  const QHeaderView* h = columnsOf(v);
  return h ? h->sizeHint().height() : 0;
}

int rowHeight(const QAbstractItemView* v) {
  if (auto* t = qobject_cast<const QTableView*>(v)) return t->verticalHeader()->defaultSectionSize();
  const int hint = v->model() && v->model()->rowCount() > 0 ? v->sizeHintForRow(0) : -1;
  return hint > 0 ? hint : v->fontMetrics().height() + 4;
}

// A new minimum for `control`, which every layout of the window counts at once
// (not at the next layout pass): each caches its sizes.
void setMinimum(QWidget* control, QWidget* window, int width, int height) {
  control->setMinimumSize(width, height);
  for (QWidget* w = control; w; w = w->parentWidget()) {
    w->updateGeometry();
    if (w == window) break;
  }
  for (QLayout* l : window->findChildren<QLayout*>()) l->invalidate();
}

bool isReadingText(const QWidget* w) {
  if (auto* p = qobject_cast<const QPlainTextEdit*>(w)) return p->isReadOnly();
  if (auto* t = qobject_cast<const QTextEdit*>(w)) return t->isReadOnly();
  return false;
}

// Hidden only as a page of a tab (or stack) that is not the current one: it shows
// when the user picks that tab, at the window's size.
bool shownWithItsTab(const QWidget* w, const QWidget* content) {
  for (const QWidget* p = w; p && p != content; p = p->parentWidget())
    if (p->isHidden() && !qobject_cast<const QStackedWidget*>(p->parentWidget())) return false;
  return true;
}

// Parts of a combo box (its popup list) are no lists of the window.
bool insideCombo(const QWidget* w, const QWidget* content) {
  for (const QWidget* p = w->parentWidget(); p && p != content; p = p->parentWidget())
    if (qobject_cast<const QComboBox*>(p)) return true;
  return false;
}
}  // namespace

QSize contentSize(QWidget* window, QWidget* content, const QSize& area, QSize* needed) {
  struct Grown {
    QWidget* control;
    int from;
  };
  QList<Grown> taller, wider;
  // Each list with the width its rows need to show every column.
  QList<QPair<QAbstractItemView*, int>> columnsNeed;
  for (QAbstractScrollArea* a : content->findChildren<QAbstractScrollArea*>()) {
    if (insideCombo(a, content) || !shownWithItsTab(a, content)) continue;
    if (auto* v = qobject_cast<QAbstractItemView*>(a)) {
      if (qobject_cast<QHeaderView*>(v)) continue;
      // Ten rows, whatever else shares the window's height.
      const int rows = kListRows * rowHeight(v) + headerHeight(v) + 2 * v->frameWidth() +
                       (v->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff ? 0 : v->horizontalScrollBar()->sizeHint().height());
      if (v->minimumHeight() < rows) {
        taller.append({v, v->minimumHeight()});
        setMinimum(v, window, v->minimumWidth(), rows);
      }
      if (const QHeaderView* h = columnsOf(v)) {
        auto* browser = qobject_cast<const ListBrowser*>(v->parentWidget());
        auto* table = qobject_cast<const QTableView*>(v);
        const int columns = browser && browser->list() == v ? browser->columnsWidth() : h->length();
        const int bar = v->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff ? 0 : v->verticalScrollBar()->sizeHint().width();
        const int rowTitles = table && !table->verticalHeader()->isHidden() ? table->verticalHeader()->sizeHint().width() : 0;
        const int wide = columns + 2 * v->frameWidth() + bar + rowTitles;
        columnsNeed.append({v, wide});
      }
    } else if (isReadingText(a)) {
      // Lines of 80 characters, whatever else shares the window's width.
      const int columns = kTextColumns * a->fontMetrics().horizontalAdvance(u'x') + 2 * a->frameWidth() +
                          a->verticalScrollBar()->sizeHint().width() + 8;
      if (a->minimumWidth() < columns) {
        wider.append({a, a->minimumWidth()});
        setMinimum(a, window, columns, a->minimumHeight());
      }
    }
  }
  // Never more than the work area holds: what does not fit comes off those minimums again.
  // A sub-window not yet shown does not count its widget's minimum: its frame is added here.
  auto minimum = [&] {
    if (window == content) return window->minimumSizeHint();
    const int frame = window->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, window);
    const int title = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    return content->minimumSizeHint() + QSize(2 * frame, title + frame);
  };
  auto giveBack = [&](QList<Grown>& grown, auto extent, bool height) {
    for (const Grown& g : grown) {
      const int over = extent(minimum()) - extent(area);
      if (over <= 0 || !area.isValid()) break;
      const int now = extent(g.control->minimumSize());
      const int to = std::max(g.from, now - over);
      setMinimum(g.control, window, height ? g.control->minimumWidth() : to, height ? to : g.control->minimumHeight());
    }
  };
  giveBack(taller, [](const QSize& z) { return z.height(); }, true);
  giveBack(wider, [](const QSize& z) { return z.width(); }, false);
  // Every column as the list sized it: the window opens that much wider than it asks
  // when the work area has room, and never narrower than the width at which the
  // layouts give each list its columns, on every tab (measured with the list held
  // that wide for a moment: the user may still narrow the window).
  int growW = 0, columnsWide = 0;
  for (const auto& [v, wide] : columnsNeed) {
    growW = std::max(growW, wide - std::max(v->width(), v->sizeHint().width()));
    if (v->minimumWidth() >= wide) continue;
    // A control between the list and the window with a minimum of its own hides its
    // children's: it is held as wide as they need, for the moment too.
    QList<Grown> held{{v, v->minimumWidth()}};
    setMinimum(v, window, wide, v->minimumHeight());
    for (QWidget* p = v->parentWidget(); p && p != content; p = p->parentWidget())
      if (p->minimumWidth() > 0 && p->minimumSizeHint().width() > p->minimumWidth()) {
        held.append({p, p->minimumWidth()});
        setMinimum(p, window, p->minimumSizeHint().width(), p->minimumHeight());
      }
    columnsWide = std::max(columnsWide, minimum().width());
    for (auto g = held.rbegin(); g != held.rend(); ++g)
      setMinimum(g->control, window, g->from, g->control->minimumHeight());
  }
  const QSize least = minimum();
  QSize s = window->sizeHint().expandedTo(least);
  if (content->testAttribute(Qt::WA_Resized))
    s = s.expandedTo(content->size() + (window->size() - window->contentsRect().size()).expandedTo(QSize()));
  s.setWidth(std::max(s.width() + growW, columnsWide));
  int title = 0;
  if (auto* sub = qobject_cast<const QMdiSubWindow*>(window)) title = titleWidth(sub);
  s.setWidth(std::max(s.width(), title));
  if (needed) *needed = QSize(std::max({least.width(), columnsWide, title}), least.height());
  return s;
}

int titleWidth(const QMdiSubWindow* sub) {
  // The label's share of a title bar, measured on a wide one: what is left after
  // the icon and the buttons. Styles draw the title bold.
  QStyleOptionTitleBar o;
  o.initFrom(sub);
  o.text = sub->windowTitle();
  o.icon = sub->windowIcon();
  o.titleBarFlags = sub->windowFlags();
  o.subControls = QStyle::SC_All;
  const int wide = 2000;
  o.rect = QRect(0, 0, wide, sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &o, sub));
  const QRect label = sub->style()->subControlRect(QStyle::CC_TitleBar, &o, QStyle::SC_TitleBarLabel, sub);
  QFont bold = QApplication::font("QMdiSubWindowTitleBar");
  bold.setBold(true);
  return QFontMetrics(bold).horizontalAdvance(sub->windowTitle()) + (wide - label.width()) + 8;
}

QRect openingRect(const QString& section, const QSize& wanted, const QSize& area, const QSize& needed) {
  const QRect bounds(QPoint(0, 0), area);
  SavedPlace saved;
  if (loadPlace(section, saved)) {
    // Kept at a smaller font (or before the window grew): never smaller than its content now needs.
    QRect r = saved.rect;
    r.setSize(r.size().expandedTo(needed));
    return placeInside(r, bounds);
  }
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
    QSize needed;
    const QSize wanted = contentSize(&w, &w, area.size(), &needed).expandedTo(w.size()).expandedTo(w.minimumSize());
    const QRect place = openingRect(w.objectName(), wanted, area.size(), needed.expandedTo(w.minimumSize()));
    placeFramedInside(&w, place.translated(area.topLeft()), area);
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
