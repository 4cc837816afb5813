/*
 * Replaces the font of a window and its controls at run time and resizes them in proportion to the
 * new letter size. Apply reads the current font into OLDFONT, completes NEWFONT, then calls
 * CaptureWindow, ReplaceAllFonts, ToggleRedraw and RescaleAll in that order. CaptureWindow has to
 * come before the fonts change, because it stores sizes in CTRLQ as multiples of the old font's
 * units, which RescaleAll turns back into pixels with the new font's. RescaleAll also leaves in
 * WINRATIO the way back that RestorePlacement follows. SetControlFont rescales nothing unless the
 * control is the window itself.
 */
#include "ui/AnyFont.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QHeaderView>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTabBar>
#include <QTableView>
#include <QToolBar>
#include <QTreeView>
#include <cmath>

#include "data/Globals.h"
#include "platform/windows/Look.h"

namespace talomir {

namespace {

constexpr char kCharsetProperty[] = "talomirFontCharset";
const QString kClearTypeFont = QStringLiteral("MS Sans Serif");

// Red sits in the low byte: (255, 128, 0) becomes 255 + 128 * 256 = 33023. The result is never
// negative, which leaves -1 free to mean "not given".
long toColour(const QColor& c) { return long(c.red()) | long(c.green()) << 8 | long(c.blue()) << 16; }
QColor fromColour(long v) { return QColor(int(v & 0xFF), int(v >> 8 & 0xFF), int(v >> 16 & 0xFF)); }

long charsetOf(const QWidget* w) {
  // The search climbs from the widget to its window, inclusive, and the nearest value set by
  // setFont wins.
  for (; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
    QVariant v = w->property(kCharsetProperty);
    if (v.isValid()) return v.toInt();
  }
  return 0;  // the design character set of every window
}

// A widget inside a composite control (the edit of a spin box, the header of a
// list, ...) is part of that control, not a control of its own.
bool isInternal(const QWidget* w, const QWidget* window) {
  // The walk starts at the parent, so a table counts as a control while its header and viewport do
  // not.
  for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
    if (qobject_cast<const QAbstractSpinBox*>(p) || qobject_cast<const QComboBox*>(p) ||
        qobject_cast<const QAbstractScrollArea*>(p) || qobject_cast<const QTabBar*>(p))
      return true;
  return false;
}

bool insidePreserved(const QWidget* w, const QWidget* window, bool toolbar, bool menubar) {
  // Unlike isInternal, this starts at the widget itself, so a bar is inside itself.
  for (const QWidget* p = w; p && p != window; p = p->parentWidget()) {
    if (toolbar && qobject_cast<const QToolBar*>(p)) return true;
    if (menubar && (qobject_cast<const QMenuBar*>(p) || qobject_cast<const QMenu*>(p))) return true;
  }
  return false;
}

// The toolbar and menu bar keep their design font and colour when the window's
// font changes: every attribute is made their own.
void pin(QWidget* w) {
  QFont f = w->font();
  f.setResolveMask(QFont::AllPropertiesResolved);
  w->setFont(f);
  QPalette p = w->palette();
  // Writing back the colour just read changes nothing visible but marks it as set on this widget,
  // so a later change of the window's palette no longer reaches it.
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
      p.setColor(group, role, p.color(group, role));
  w->setPalette(p);
}

// Position and size are the control's own when no layout places it: its parent is
// the window or a plain container without a layout.
bool isPlaced(const QWidget* w, const QWidget* window) {
  const QWidget* p = w->parentWidget();
  if (!p || p->layout()) return false;
  if (p == window) return true;
  // The class is compared exactly, not with qobject_cast: a QSplitter is also a QFrame but places
  // its children itself, so its children must not be moved from here.
  const QMetaObject* m = p->metaObject();
  return m == &QWidget::staticMetaObject || m == &QFrame::staticMetaObject ||
         m == &QGroupBox::staticMetaObject;
}

// A type box builds its popup list as soon as its font changes, to hand the list
// the font. Before its window is first shown (when the box measures itself again)
// the list is left unbuilt: the change reaches the box, with what it owes its
// list, as the user first reaches for it.
class PopupFontLater : public QObject {
 public:
  static void watch(QComboBox* box, const QWidget* window) {
    if (window->isVisible() || window->testAttribute(Qt::WA_WState_ExplicitShowHide)) return;
    if (box->isEditable() || box->sizeAdjustPolicy() != QComboBox::AdjustToContentsOnFirstShow) return;
    for (QObject* child : box->children()) {
      if (child->objectName() == kName) return;  // watched already
      if (auto* w = qobject_cast<QWidget*>(child); w && w->isWindow()) return;  // its list is built
    }
    // The box owns its watcher, which goes with it if the user never touches the box.
    new PopupFontLater(box);
  }

  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched != box_) return false;
    switch (e->type()) {
      case QEvent::FontChange:
        // The font change is swallowed and only remembered; size and painting are refreshed here
        // because the box will not do it until the event is delivered.
        owed_ = true;
        box_->updateGeometry();
        box_->update();
        return true;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::ShortcutOverride:
      case QEvent::KeyPress:
      case QEvent::Wheel:
      case QEvent::ContextMenu:
        // The input event itself is not consumed: the box first catches up with its font, then
        // handles the click or key as usual.
        deliver();
        return false;
      default:
        return false;
    }
  }

 private:
  static constexpr const char* kName = "PopupFontLater";
  explicit PopupFontLater(QComboBox* box) : QObject(box), box_(box) {
    setObjectName(QString::fromLatin1(kName));
    box->installEventFilter(this);
  }
  void deliver() {
    // The filter has to come off first, or it would swallow the FontChange sent below as it did
    // the earlier one.
    box_->removeEventFilter(this);
    if (owed_) {
      QEvent change(QEvent::FontChange);
      QCoreApplication::sendEvent(box_, &change);
    }
    // This runs inside the object's own eventFilter, so it cannot be deleted on the spot.
    deleteLater();
  }

  QComboBox* box_;
  bool owed_ = false;
};

constexpr double kAlphabetLength = 52.0;
const QString& alphabet() {
  static const QString a = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  return a;
}

}  // namespace

long fontStyleOf(const QFont& f) {
  // The weight, at most 1000, fits in the low 12 bits, where setFont reads it back with 0xFFF; the
  // flags are added to it.
  long s = f.weight();
  if (f.italic()) s |= FontStyleItalic;
  if (f.underline()) s |= FontStyleUnderline;
  if (f.strikeOut()) s |= FontStyleStrikeout;
  return s;
}

long fontSizeOf(const QFont& f) {
  // A font set in pixels has no point size, so it is converted at 96 dots per inch: 16 pixels give
  // 12 points. With neither size known the result is -1, which setFont takes as "leave the size
  // alone".
  if (f.pointSizeF() > 0) return std::lround(f.pointSizeF());
  return f.pixelSize() > 0 ? std::lround(f.pixelSize() * 72.0 / 96.0) : -1;
}

// ---------------------------------------------------------------- AnyFont

AnyFont::AnyFont(QWidget* window) : QObject(window), window_(window) {
  setObjectName(QStringLiteral("AnyFont"));
  // The values every window procedure gives its font object.
  REFRESHEVENT = 2127;
  PRESERVETOOLBAR = 1;
  PRESERVEMENUBAR = 1;
}

AnyFont::~AnyFont() { Destruct(); }

AnyFont* AnyFont::of(QWidget* window) {
  if (!window) return nullptr;
  // Each window keeps one object, so INITED and WINRATIO survive between calls. Only direct
  // children are searched, so the object of a nested widget is not taken for this window's.
  if (auto* f = window->findChild<AnyFont*>(QString(), Qt::FindDirectChildrenOnly)) return f;
  return new AnyFont(window);
}

bool AnyFont::isEntryLike(const QWidget* c) {
  if (qobject_cast<const QAbstractSpinBox*>(c) || qobject_cast<const QComboBox*>(c)) return true;
  // The line edit inside a spin box or combo box is left out because the outer control already
  // counts as the entry.
  return qobject_cast<const QLineEdit*>(c) && !qobject_cast<const QAbstractSpinBox*>(c->parentWidget()) &&
         !qobject_cast<const QComboBox*>(c->parentWidget());
}

FontSpec AnyFont::windowFont(const QWidget* w) {
  FontSpec s;
  const QFont f = w->font();
  s.NAME = f.family();
  s.SIZE = fontSizeOf(f);
  s.COLOUR = toColour(w->palette().color(QPalette::WindowText));
  s.STYLE = fontStyleOf(f);
  s.CHARSET = charsetOf(w);
  return s;
}

FontSpec AnyFont::controlFont(const QWidget* c) {
  FontSpec s = windowFont(c);
  // Controls draw their text in different palette roles, so the colour is read from the role this
  // one uses instead of WindowText.
  s.COLOUR = toColour(c->palette().color(c->foregroundRole()));
  // A control without a face of its own follows its window's font.
  const QWidget* p = c->parentWidget();
  if (!c->isWindow() && (!c->testAttribute(Qt::WA_SetFont) || (p && p->font().family() == s.NAME)))
    s.NAME.clear();
  return s;
}

// Sets only what the spec gives: an empty NAME, a SIZE of zero or less and a negative COLOUR,
// STYLE or CHARSET leave that attribute as it is. With pinAll every font attribute becomes the
// widget's own and stops following its parent.
void AnyFont::setFont(QWidget* c, const FontSpec& spec, bool pinAll) {
  QFont f = c->font();
  if (!spec.NAME.isEmpty()) f.setFamilies({spec.NAME});
  if (spec.SIZE > 0) f.setPointSize(int(spec.SIZE));
  if (spec.STYLE >= 0) {
    const long weight = spec.STYLE & 0xFFF;
    // A style without a usable weight, such as 0 or flags alone, falls back to Normal.
    f.setWeight(weight >= 1 && weight <= 1000 ? QFont::Weight(weight) : QFont::Normal);
    f.setItalic(spec.STYLE & FontStyleItalic);
    f.setUnderline(spec.STYLE & FontStyleUnderline);
    f.setStrikeOut(spec.STYLE & FontStyleStrikeout);
  }
  if (pinAll) f.setResolveMask(QFont::AllPropertiesResolved);
  c->setFont(f);
  if (spec.COLOUR >= 0) {
    // The disabled group keeps its greyed text: a disabled control must look disabled.
    QPalette p = c->palette();
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
      for (auto group : {QPalette::Active, QPalette::Inactive}) p.setColor(group, role, fromColour(spec.COLOUR));
    c->setPalette(p);
  }
  // The character set is only remembered as a property for charsetOf; the QFont does not carry it.
  if (spec.CHARSET >= 0) c->setProperty(kCharsetProperty, int(spec.CHARSET));
}

// The average letter width: the advance of the 52 letters divided by 52.
double AnyFont::unitX(const QWidget* w) const { return textAdvanceF(w, w->font(), alphabet()) / kAlphabetLength; }

double AnyFont::unitY(const QWidget* w) const { return QFontMetricsF(w->font()).height(); }

void AnyFont::Apply(const QString& name, int keepName, long size, long colour, long style, long charset,
                    QWidget* window, int noMove) {
  if (AFDISABLE) return;
  if (window) window_ = window;
  if (!window_) return;
  OLDFONT = windowFont(window_);
  // A blank name or keepName 1 keeps the current face, and -1 keeps each of the other attributes,
  // so one attribute can be changed alone.
  NEWFONT.NAME = keepName == 1 || name.trimmed().isEmpty() ? OLDFONT.NAME : name.trimmed().left(FontNameWidth);
  NEWFONT.SIZE = size == -1 ? OLDFONT.SIZE : size;
  NEWFONT.COLOUR = colour == -1 ? OLDFONT.COLOUR : colour;
  NEWFONT.STYLE = style == -1 ? OLDFONT.STYLE : style;
  NEWFONT.CHARSET = charset == -1 ? OLDFONT.CHARSET : charset;
  // Saved because RescaleAll overwrites WINRATIO with the ratio of this replacement alone. If the
  // width went from 400 to 500 (0.8) and now to 1000 (0.5), the product 0.4 leads from 1000 back
  // to 400.
  const Rect before = WINRATIO;
  const bool again = INITED;
  CaptureWindow();
  ReplaceAllFonts();
  ToggleRedraw();
  RescaleAll(noMove);
  if (again) {
    // A second replacement: the way back still leads to the design geometry.
    WINRATIO.X += before.X;
    WINRATIO.Y += before.Y;
    WINRATIO.W *= before.W;
    WINRATIO.H *= before.H;
  }
  INITED = 1;
}

void AnyFont::CaptureWindow() {
  QWidget* w = window_;
  sized_ = w->isVisible() || w->testAttribute(Qt::WA_Resized);
  // A window not sized yet takes the size its layout asks for when it is shown.
  const QSize size = sized_ ? w->size() : w->sizeHint().expandedTo(w->minimumSize());
  CLIENTH = size.height();
  WIN_AT = {double(w->x()), double(w->y()), double(size.width()), double(size.height())};
  WINPOS = w->pos();
  WINSIZE = size;
  MAX = w->isMaximized();
  if (MAX) {
    MAXWINSIZE = w->size();
  } else if (!w->isWindow() && w->parentWidget()) {
    MAXWINSIZE = w->parentWidget()->size();
  } else {
    QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    MAXWINSIZE = screen ? screen->availableGeometry().size() : QSize();
  }
  // Remembers whether the window's centre lies within 2 pixels of the centre of its parent's
  // window, or of the screen, so that RescaleAll can keep it centred after it grows.
  centred_ = false;
  if (w->isVisible() && !MAX) {
    QRect around;
    if (w->isWindow() && w->parentWidget())
      around = w->parentWidget()->window()->frameGeometry();
    else if (QScreen* s = w->screen())
      around = s->availableGeometry();
    const QPoint d = w->frameGeometry().center() - around.center();
    centred_ = around.isValid() && std::abs(d.x()) <= 2 && std::abs(d.y()) <= 2;
  }

  // The list is rebuilt on each capture; otherwise a second Apply would hold every control twice.
  ReleaseControls();
  // The units are measured once for all the controls, as each measurement lays out the whole
  // alphabet. The window is registered first, so the reverse walk in RescaleAll reaches it last.
  units_.emplace(unitX(w) / 4.0, unitY(w) / 8.0);
  RegisterControl(w);
  for (QWidget* c : w->findChildren<QWidget*>()) {
    if (c->isWindow() || isInternal(c, w)) continue;
    RegisterControl(c);
  }
  units_.reset();
}

void AnyFont::RegisterControl(QWidget* c) {
  QWidget* w = window_;
  if (c != w) {
    const bool bar = (PRESERVETOOLBAR && qobject_cast<QToolBar*>(c)) ||
                     (PRESERVEMENUBAR && (qobject_cast<QMenuBar*>(c) || qobject_cast<QMenu*>(c)));
    if (bar) {
      // A preserved bar is pinned now, before the window's font changes, and is not recorded, so
      // it is neither given a new font nor rescaled.
      pin(c);
      return;
    }
    if (insidePreserved(c, w, PRESERVETOOLBAR, PRESERVEMENUBAR)) return;
  }
  // Without cached units they are measured from the window's present font, so a control can also
  // be registered on its own.
  const auto [ux, uy] = units_ ? *units_ : std::pair{unitX(w) / 4.0, unitY(w) / 8.0};
  Control e;
  e.widget = c;
  e.CTRL = int(CTRLQ.size());
  e.NORESIZE = noResize.contains(c->objectName());
  e.NOFONTCHANGE = noFontChange.contains(c->objectName());
  if (c == w) {
    e.WIDTH = WINSIZE.width() / ux;
    e.HEIGHT = WINSIZE.height() / uy;
  } else {
    e.placed = isPlaced(c, w);
    e.XPOS = c->x() / ux;
    e.YPOS = c->y() / uy;
    e.WIDTH = c->width() / ux;
    e.HEIGHT = c->height() / uy;
    // QWIDGETSIZE_MAX means "no limit" and is not recorded, since scaling it would turn it into a
    // real one.
    if (c->maximumWidth() < QWIDGETSIZE_MAX) e.MAXWIDTH = c->maximumWidth() / ux;
    if (c->maximumHeight() < QWIDGETSIZE_MAX) e.MAXHEIGHT = c->maximumHeight() / uy;
  }
  if (c->minimumWidth() > 0) e.MINWIDTH = c->minimumWidth() / ux;
  if (c->minimumHeight() > 0) e.MINHEIGHT = c->minimumHeight() / uy;
  if (auto* table = qobject_cast<QTableView*>(c)) {
    e.LINEHEIGHT = table->verticalHeader()->defaultSectionSize() / uy;
    for (int i = 0; i < table->horizontalHeader()->count(); ++i)
      e.COLWIDTH.push_back({int(std::lround(table->horizontalHeader()->sectionSize(i) / ux)), 0, 0});
  } else if (auto* tree = qobject_cast<QTreeView*>(c)) {
    for (int i = 0; i < tree->header()->count(); ++i)
      e.COLWIDTH.push_back({int(std::lround(tree->header()->sectionSize(i) / ux)), 0, 0});
  }
  CTRLQ.push_back(std::move(e));
}

// Each attribute is compared on its own. When the window goes from 8 to 10 points and from black
// to blue, an 8-point red label becomes 10 points but stays red, because its colour never matched
// the window's.
FontSpec AnyFont::SubstituteAttributes(const FontSpec& c) const {
  FontSpec s = c;
  if (c.NAME == OLDFONT.NAME) s.NAME = NEWFONT.NAME;
  if (c.SIZE == OLDFONT.SIZE) s.SIZE = NEWFONT.SIZE;
  if (c.COLOUR == OLDFONT.COLOUR) s.COLOUR = NEWFONT.COLOUR;
  if (c.STYLE == OLDFONT.STYLE) s.STYLE = NEWFONT.STYLE;
  if (c.CHARSET == OLDFONT.CHARSET) s.CHARSET = NEWFONT.CHARSET;
  return s;
}

void AnyFont::ReplaceAllFonts() {
  // The watchers must be in place before any font changes, as they work by catching the change
  // event.
  for (Control& e : CTRLQ)
    if (auto* box = qobject_cast<QComboBox*>(e.widget.data())) PopupFontLater::watch(box, window_);
  // The window first: what its controls inherit from it is then already the new
  // font, and only what a control holds of its own is compared with the design.
  for (Control& e : CTRLQ)
    if (e.widget == window_ && !e.NOFONTCHANGE) ReplaceControlFont(e);
  for (auto it = CTRLQ.rbegin(); it != CTRLQ.rend(); ++it)
    if (!it->NOFONTCHANGE && it->widget && it->widget != window_) ReplaceControlFont(*it);
}

void AnyFont::ReplaceControlFont(Control& e) {
  QWidget* c = e.widget;
  if (c == window_) {
    // The window's font is its own from now on, so a parent's font never reaches it.
    setFont(c, NEWFONT, true);
    return;
  }
  const FontSpec current = controlFont(c);
  FontSpec next = SubstituteAttributes(current);
  // An entry control without a face of its own gets this one instead of following the window's new
  // face.
  if (next.NAME.isEmpty() && isEntryLike(c) && !DISABLECLEARTYPE) next.NAME = kClearTypeFont;
  // Only what changes is set: the rest stays as designed or follows the window.
  FontSpec changes;
  if (next.NAME != current.NAME) changes.NAME = next.NAME;
  if (next.SIZE != current.SIZE) changes.SIZE = next.SIZE;
  if (next.COLOUR != current.COLOUR) changes.COLOUR = next.COLOUR;
  if (next.STYLE != current.STYLE) changes.STYLE = next.STYLE;
  if (next.CHARSET != current.CHARSET) changes.CHARSET = next.CHARSET;
  if (changes != FontSpec()) setFont(c, changes, false);
}

void AnyFont::ToggleRedraw() {
  QWidget* w = window_;
  // Sent, not posted, so the layout has taken in the new fonts before RescaleAll starts setting
  // sizes.
  QEvent request(QEvent::LayoutRequest);
  QApplication::sendEvent(w, &request);
  if (w->layout()) w->layout()->activate();
  w->update();
}

void AnyFont::RescaleControl(Control& e, int noMove) {
  QWidget* c = e.widget;
  if (!c) return;
  QWidget* w = window_;
  // With an average letter 6 pixels wide, ux was 1.5 at capture and a 150-pixel control was stored
  // as 100 units. A new average of 8 gives ux 2 and 200 pixels, or 220 with a WIDTHFACTOR of 1.1.
  const auto [ux, uy] = units_ ? *units_ : std::pair{unitX(w) / 4.0 * WIDTHFACTOR, unitY(w) / 8.0 * HEIGHTFACTOR};
  auto px = [](double v, double unit) { return int(std::lround(v * unit)); };
  if (c == w) {
    if (e.MINWIDTH >= 0) c->setMinimumWidth(px(e.MINWIDTH, ux));
    if (e.MINHEIGHT >= 0) c->setMinimumHeight(px(e.MINHEIGHT, uy));
    // A maximized window keeps its size, and one not sized yet gets it from its layout when shown.
    if (!MAX && sized_ && !e.NORESIZE) c->resize(px(e.WIDTH, ux), px(e.HEIGHT, uy));
    return;
  }
  if (!e.NORESIZE) {
    // The limits go first, because Qt would clamp the new size to the old ones.
    if (e.MINWIDTH >= 0) c->setMinimumWidth(px(e.MINWIDTH, ux));
    if (e.MINHEIGHT >= 0) c->setMinimumHeight(px(e.MINHEIGHT, uy));
    if (e.MAXWIDTH >= 0) c->setMaximumWidth(px(e.MAXWIDTH, ux));
    if (e.MAXHEIGHT >= 0) c->setMaximumHeight(px(e.MAXHEIGHT, uy));
  }
  if (e.placed) {
    // NORESIZE holds the size only; the control still moves with the others unless noMove is set.
    const QSize size = e.NORESIZE ? c->size() : QSize(px(e.WIDTH, ux), px(e.HEIGHT, uy));
    if (noMove)
      c->resize(size);
    else
      c->setGeometry(QRect(QPoint(px(e.XPOS, ux), px(e.YPOS, uy)), size));
  }
  // Rows and columns are fitted to the text, so they stay as they are when the control's font
  // does.
  if (e.NOFONTCHANGE) return;
  if (auto* table = qobject_cast<QTableView*>(c)) {
    if (e.LINEHEIGHT > 0) table->verticalHeader()->setDefaultSectionSize(px(e.LINEHEIGHT, uy));
    for (int i = 0; i < int(e.COLWIDTH.size()) && i < table->horizontalHeader()->count(); ++i)
      table->horizontalHeader()->resizeSection(i, px(e.COLWIDTH[i].WIDTH, ux));
  } else if (auto* tree = qobject_cast<QTreeView*>(c)) {
    for (int i = 0; i < int(e.COLWIDTH.size()) && i < tree->header()->count(); ++i)
      tree->header()->resizeSection(i, px(e.COLWIDTH[i].WIDTH, ux));
  }
}

void AnyFont::RescaleAll(int noMove) {
  QWidget* w = window_;
  // Measured after the fonts were replaced, so these are the new font's units.
  units_.emplace(unitX(w) / 4.0 * WIDTHFACTOR, unitY(w) / 8.0 * HEIGHTFACTOR);
  for (auto it = CTRLQ.rbegin(); it != CTRLQ.rend(); ++it) RescaleControl(*it, noMove);
  units_.reset();
  if (w->layout()) w->layout()->activate();
  // The frame keeps its client area.
  if (!MAX && w == Globals::instance().VENTANA_PRINCIPAL)
    for (int i = 0; i < 4 && w->height() > CLIENTH; ++i) w->resize(w->width(), int(CLIENTH));

  const QSize now = sized_ ? w->size() : w->sizeHint().expandedTo(w->minimumSize());
  QPoint pos = w->pos();
  // A window that has neither been shown nor moved is left for the window system to place.
  const bool positioned = w->isVisible() || w->testAttribute(Qt::WA_Moved);
  if (positioned && !MAX) {
    if (centred_) {
      int x = WINPOS.x(), y = WINPOS.y();
      // Half the growth goes to each side: x 300 with a width going from 400 to 500 becomes 250.
      // The result stops at 0, and a coordinate below 1 is left alone.
      if (x >= 1) x = std::max(0, WINPOS.x() + (WINSIZE.width() - now.width()) / 2);
      if (y >= 1) y = std::max(0, WINPOS.y() + (WINSIZE.height() - now.height()) / 2);
      pos = QPoint(x, y);
    } else {
      pos = WINPOS;
    }
    w->move(pos);
  }
  // The offset is subtracted and the ratio multiplied on the way back. A move from 300 to 250
  // stores -50, and 250 + 50 is 300 again; a width going from 400 to 500 stores 0.8.
  WINRATIO.X = pos.x() - WIN_AT.X;
  WINRATIO.Y = pos.y() - WIN_AT.Y;
  WINRATIO.W = now.width() > 0 ? WIN_AT.W / now.width() : 1.0;
  WINRATIO.H = now.height() > 0 ? WIN_AT.H / now.height() : 1.0;
  if (MAX && w->isVisible() && !w->isMaximized()) w->showMaximized();
}

void AnyFont::RestorePlacement() {
  if (!INITED || !window_) return;
  // Cleared at once, so a second call does nothing until Apply has run again.
  INITED = 0;
  QWidget* w = window_;
  if (w->isMaximized()) return;
  const int width = std::max(1, int(std::lround(WINRATIO.W * w->width())));
  const int height = std::max(1, int(std::lround(WINRATIO.H * w->height())));
  // Rescaling may have raised the minimum size, which would stop the window from shrinking back;
  // it is lowered only where it stands in the way.
  if (w->minimumWidth() > width) w->setMinimumWidth(width);
  if (w->minimumHeight() > height) w->setMinimumHeight(height);
  if (w->isVisible() || w->testAttribute(Qt::WA_Moved))
    w->move(std::max(1, int(std::lround(w->x() - WINRATIO.X))),
            std::max(1, int(std::lround(w->y() - WINRATIO.Y))));
  w->resize(width, height);
}

void AnyFont::ReleaseControls() { CTRLQ.clear(); }

void AnyFont::HandleEvent(int event) {
  if (event == REFRESHEVENT) Refresh();
}

void AnyFont::SetControlFont(QWidget* control, const QString& name, long size, long colour, long style,
                             long charset) {
  if (!control) return;
  if (control == window_) {
    // The window takes the full path, so the controls that share its attributes follow and are
    // rescaled.
    Apply(name, 0, size, colour, style, charset);
    return;
  }
  FontSpec s;
  s.NAME = name.trimmed();
  s.SIZE = size < 0 ? -1 : size;
  s.COLOUR = colour < 0 ? -1 : colour;
  s.STYLE = style < 0 ? -1 : style;
  s.CHARSET = charset < 0 ? -1 : charset;
  // Only the given attributes become the control's own; the rest go on following its parent.
  setFont(control, s, false);
}

void AnyFont::SetFontByControlType(const char* kind, const QString& name, long size, long colour, long style,
                                   long charset) {
  if (!window_) return;
  // The kind is a Qt class name and matches derived classes too. Inner parts are skipped, so
  // "QLineEdit" does not reach into a spin box.
  for (QWidget* c : window_->findChildren<QWidget*>())
    if (c->inherits(kind) && !c->isWindow() && !isInternal(c, window_))
      SetControlFont(c, name, size, colour, style, charset);
}

void AnyFont::ApplyClearTypeFont() {
  if (DISABLECLEARTYPE) return;
  // The same three kinds that isEntryLike accepts. Only the face is set, but here it also replaces
  // a face the control already had, which ReplaceControlFont leaves alone unless it matches the
  // window's old one.
  for (const char* kind : {"QLineEdit", "QAbstractSpinBox", "QComboBox"})
    SetFontByControlType(kind, kClearTypeFont, -1, -1, -1, -1);
}

}  // namespace talomir
