// The program as a shop owner sees it on a 1366x768 screen: every window the frame
// can start (and the form each browse opens for "&Agregar") fits inside the work
// area, no control lies outside its window or over another, and no column title
// is cut. The windows come from the frame's enabled items, so windows added later
// are checked too.
//
// With TALOMIR_CAPTURAS set to a folder, the run also saves a picture of the main
// windows there (scripts/screenshots.sh runs it under Xvfb for the README).
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QScreen>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTableView>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTabWidget>
#include <QStyleOptionFrame>
#include <QStyleOptionHeader>
#include <QStyleOptionTitleBar>
#include <QtTest>

#include "support/Written.h"
#include "UiSupport.h"
#include "app/InicializaVariablesGlobales.h"
#include "app/Principal.h"
#include "ui/Procedures.h"
#include "app/TraduccionesQt.h"
#include "app/VentanaPresentacionLogin.h"
#include "app/WindowPlacement.h"
#include "data/Globals.h"
#include "data/Passwords.h"
#include "data/Thread.h"
#include "platform/runtime/Picture.h"
#include "platform/runtime/StdDate.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/SettingsStore.h"
#include "platform/windows/ListBrowser.h"
#include "platform/windows/WindowController.h"
#include "support/Seed.h"
#include "support/TestFolder.h"

using namespace talomir;

namespace {

// Procedures that work without a window of their own (the stock recomputation
// tells its progress in the frame's status bar).
const QStringList kWithoutWindow = {QStringLiteral("ReprocesoGeneralStock")};

// A 1366x768 screen less a task bar and the frame's title bar.
const QRect kFrame(0, 0, 1366, 768 - 40 - 30);

QString nameOf(const QWidget* w) {
  if (!w->objectName().isEmpty()) return w->objectName();
  if (auto* b = qobject_cast<const QAbstractButton*>(w); b && !b->text().isEmpty()) return b->text();
  if (auto* l = qobject_cast<const QLabel*>(w); l && !l->text().isEmpty()) return l->text();
  return QString::fromLatin1(w->metaObject()->className());
}

// Parts of a composite control (the edit of a spin box, a list's scroll bars) are
// not controls of their own.
bool isPartOfControl(const QWidget* w, const QWidget* window) {
  for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
    if (qobject_cast<const QAbstractSpinBox*>(p) || qobject_cast<const QComboBox*>(p) ||
        qobject_cast<const QAbstractScrollArea*>(p) || qobject_cast<const QToolBar*>(p) ||
        qobject_cast<const QMenuBar*>(p) || qobject_cast<const QStatusBar*>(p))
      return true;
  return false;
}

bool isControl(const QWidget* w) {
  return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
         qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
         qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractItemView*>(w) ||
         qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
         qobject_cast<const QTabBar*>(w) || qobject_cast<const QGroupBox*>(w);
}

// The width a column's title takes as the header paints it: text, icon, sort mark.
int headerNeed(QHeaderView* h, int i) {
  QStyleOptionHeader o;
  o.initFrom(h);
  o.section = i;
  o.orientation = Qt::Horizontal;
  o.text = h->model()->headerData(i, Qt::Horizontal).toString();
  o.icon = qvariant_cast<QIcon>(h->model()->headerData(i, Qt::Horizontal, Qt::DecorationRole));
  if (h->isSortIndicatorShown() && h->sortIndicatorSection() == i) o.sortIndicator = QStyleOptionHeader::SortDown;
  const QVariant font = h->model()->headerData(i, Qt::Horizontal, Qt::FontRole);
  QFont f = font.canConvert<QFont>() ? qvariant_cast<QFont>(font) : h->font();
  f.setBold(f.bold() || h->highlightSections());  // the current row's titles are drawn bold
  o.fontMetrics = QFontMetrics(f);
  return h->style()->sizeFromContents(QStyle::CT_HeaderSection, &o, QSize(), h).width();
}

// A list shows its column titles whole, its columns and cells whole where the
// window has room for them, and at least ten rows.
QStringList listFaults(const QString& win, QAbstractItemView* v, bool couldBeWider) {
  QStringList faults;
  QHeaderView* h = nullptr;
  if (auto* t = qobject_cast<QTableView*>(v)) h = t->horizontalHeader();
  else if (auto* t = qobject_cast<QTreeView*>(v)) h = t->header();
  const int row = qobject_cast<QTableView*>(v) ? static_cast<QTableView*>(v)->verticalHeader()->defaultSectionSize()
                                               : std::max(v->sizeHintForRow(0), v->fontMetrics().height());
  if (v->viewport()->height() < 10 * row - 2)
    faults << QStringLiteral("%1: the list %2 shows %3 rows").arg(win, nameOf(v)).arg(v->viewport()->height() / std::max(row, 1));
  if (qobject_cast<QListView*>(v)) {
    // A list of lines: each line whole when the window has room to be wider.
    for (int r = 0; couldBeWider && r < std::min(v->model()->rowCount(v->rootIndex()), 30); ++r) {
      const QModelIndex ix = v->model()->index(r, 0, v->rootIndex());
      QFont f = v->font();
      if (const QVariant font = ix.data(Qt::FontRole); font.canConvert<QFont>()) f = qvariant_cast<QFont>(font);
      const int need = QFontMetrics(f).horizontalAdvance(ix.data(Qt::DisplayRole).toString()) + 8;
      if (need > v->viewport()->width()) {
        faults << QStringLiteral("%1: the line \"%2\" of %3 needs %4 px, the list has %5")
                      .arg(win, ix.data(Qt::DisplayRole).toString().left(40), nameOf(v))
                      .arg(need)
                      .arg(v->viewport()->width());
        break;
      }
    }
  }
  if (!h || h->isHidden()) return faults;
  if (couldBeWider && h->length() > v->viewport()->width() + 1)
    faults << QStringLiteral("%1: the columns of %2 go %3 px past its edge while the window could be wider")
                  .arg(win, nameOf(v))
                  .arg(h->length() - v->viewport()->width());
  const int cellMargin = 2 * (v->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) + 1);
  for (int i = 0; i < h->count(); ++i) {
    if (h->isSectionHidden(i) || h->sectionSize(i) == 0) continue;
    const QString title = v->model()->headerData(i, Qt::Horizontal).toString();
    const int need = headerNeed(h, i);
    if (h->sectionSize(i) < need)
      faults << QStringLiteral("%1: the title \"%2\" of %3 needs %4 px, its column has %5")
                    .arg(win, title, nameOf(v))
                    .arg(need)
                    .arg(h->sectionSize(i));
    for (int r = 0; r < std::min(v->model()->rowCount(v->rootIndex()), 30); ++r) {
      const QModelIndex ix = v->model()->index(r, i, v->rootIndex());
      const QString text = ix.data(Qt::DisplayRole).toString();
      int cell = v->fontMetrics().horizontalAdvance(text) + cellMargin;
      if (!ix.data(Qt::DecorationRole).isNull()) cell += v->iconSize().isValid() ? v->iconSize().width() : 16;
      // A cell may be cut where the list has no room left; not while it has room
      // on its right or its window could be wider.
      if (h->sectionSize(i) < cell && (couldBeWider || h->length() < v->viewport()->width())) {
        faults << QStringLiteral("%1: the cell \"%2\" under \"%3\" needs %4 px, its column has %5")
                      .arg(win, text, title)
                      .arg(cell)
                      .arg(h->sectionSize(i));
        break;
      }
    }
  }
  return faults;
}

void settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
  }
}

// What is wrong with the look of `window`, one text per fault ("" when nothing).
// At a size the user chose (`userSized`) long texts may end cut in their cells.
QStringList faultsOf(QWidget* window, const QRect& area, const QRect& placed, bool userSized = false) {
  QStringList faults;
  const QString win = nameOf(window);
  if (!area.contains(placed))
    faults << QStringLiteral("%1 (%2x%3 at %4,%5) does not fit the work area %6x%7")
                  .arg(win)
                  .arg(placed.width())
                  .arg(placed.height())
                  .arg(placed.x())
                  .arg(placed.y())
                  .arg(area.width())
                  .arg(area.height());
  QList<QPair<QWidget*, QRect>> controls;
  for (QWidget* c : window->findChildren<QWidget*>()) {
    if (c->window() != window->window() || !c->isVisible() || !isControl(c) || isPartOfControl(c, window)) continue;
    const QRect r(c->mapTo(window, QPoint(0, 0)), c->size());
    if (r.isEmpty()) continue;
    if (!window->rect().contains(r))
      faults << QStringLiteral("%1: %2 lies outside the window").arg(win, nameOf(c));
    controls.append({c, r});
  }
  for (int i = 0; i < controls.size(); ++i)
    for (int j = i + 1; j < controls.size(); ++j) {
      QWidget *a = controls[i].first, *b = controls[j].first;
      if (a->isAncestorOf(b) || b->isAncestorOf(a)) continue;
      if (controls[i].second.intersects(controls[j].second))
        faults << QStringLiteral("%1: %2 and %3 overlap").arg(win, nameOf(a), nameOf(b));
    }
  const bool couldBeWider = !userSized && placed.width() < area.width() - 8;
  for (QAbstractItemView* v : window->findChildren<QAbstractItemView*>()) {
    if (!v->isVisible() || !v->model() || v->window() != window->window() || qobject_cast<QHeaderView*>(v)) continue;
    faults << listFaults(win, v, couldBeWider);
  }
  // The lists of the other tabs, as the user finds them on picking the tab at the
  // size the window opened with.
  for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
    if (!tabs->isVisible() || tabs->window() != window->window()) continue;
    const int current = tabs->currentIndex();
    for (int i = 0; i < tabs->count(); ++i) {
      if (i == current) continue;
      tabs->setCurrentIndex(i);
      settle();
      for (QAbstractItemView* v : tabs->widget(i)->findChildren<QAbstractItemView*>()) {
        if (!v->isVisible() || !v->model() || v->window() != window->window() || qobject_cast<QHeaderView*>(v)) continue;
        faults << listFaults(QStringLiteral("%1, tab \"%2\"").arg(win, tabs->tabText(i)), v, couldBeWider);
      }
    }
    tabs->setCurrentIndex(current);
    settle();
  }
  // An entry shows its whole value (a date, a code, a number).
  for (QLineEdit* e : window->findChildren<QLineEdit*>()) {
    if (!e->isVisible() || e->text().isEmpty() || e->echoMode() != QLineEdit::Normal || isPartOfControl(e, window)) continue;
    QStyleOptionFrame o;
    o.initFrom(e);
    const int room = e->style()->subElementRect(QStyle::SE_LineEditContents, &o, e).width() - 4;
    if (const int text = e->fontMetrics().horizontalAdvance(e->text()); text > room)
      faults << QStringLiteral("%1: the entry %2 cuts \"%3\" (%4 px for %5)").arg(win, nameOf(e), e->text()).arg(room).arg(text);
  }
  // A text to read shows lines of 80 characters.
  for (QAbstractScrollArea* a : window->findChildren<QAbstractScrollArea*>()) {
    auto* p = qobject_cast<QPlainTextEdit*>(a);
    auto* t = qobject_cast<QTextEdit*>(a);
    if (!a->isVisible() || !((p && p->isReadOnly()) || (t && t->isReadOnly()))) continue;
    const int columns = a->viewport()->width() / std::max(1, a->fontMetrics().horizontalAdvance(u'x'));
    if (columns < 80) faults << QStringLiteral("%1: the text %2 shows lines of %3 characters").arg(win, nameOf(a)).arg(columns);
  }
  for (QLabel* l : window->findChildren<QLabel*>()) {
    if (l->window() != window->window() || !l->isVisible() || l->text().isEmpty() || isPartOfControl(l, window)) continue;
    // The text shows whole: as wide as one line of it, or as tall as its wrapped lines.
    const bool cut = l->wordWrap() ? l->height() < l->heightForWidth(l->width())
                                   : l->width() < l->sizeHint().width() || l->height() < l->sizeHint().height();
    if (cut)
      faults << QStringLiteral("%1: the text \"%2\" is cut (%3x%4 px, it needs %5x%6)")
                    .arg(win, l->text().left(40))
                    .arg(l->width())
                    .arg(l->height())
                    .arg(l->sizeHint().width())
                    .arg(l->wordWrap() ? l->heightForWidth(l->width()) : l->sizeHint().height());
    // A label names the control beside it: on the same line, not far above it.
    if (QWidget* b = l->buddy(); b && b->isVisible()) {
      const QRect lr(l->mapTo(window, QPoint(0, 0)), l->size()), br(b->mapTo(window, QPoint(0, 0)), b->size());
      const int centre = lr.center().y();
      // A tall control (a text) may have its label at its top left or just above it.
      const bool beside = br.height() > 2 * lr.height()
                              ? (lr.top() >= br.top() - 4 && lr.top() <= br.top() + lr.height()) ||
                                    (lr.bottom() <= br.top() && br.top() - lr.bottom() <= 16)
                              : centre >= br.top() && centre <= br.bottom();
      if (!beside)
        faults << QStringLiteral("%1: \"%2\" is not beside %3 (label at y %4, its entry from %5 to %6)")
                      .arg(win, l->text(), nameOf(b))
                      .arg(centre)
                      .arg(br.top())
                      .arg(br.bottom());
    }
  }
  // A child of the frame shows its whole title: the label part of its title bar
  // holds the text as the style draws it (bold).
  if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget())) {
    QStyleOptionTitleBar o;
    o.initFrom(sub);
    o.titleBarFlags = sub->windowFlags();
    o.subControls = QStyle::SC_All;
    o.rect = QRect(0, 0, sub->width(), sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &o, sub));
    const int room = sub->style()->subControlRect(QStyle::CC_TitleBar, &o, QStyle::SC_TitleBarLabel, sub).width();
    QFont bold = QApplication::font("QMdiSubWindowTitleBar");
    bold.setBold(true);
    if (const int text = QFontMetrics(bold).horizontalAdvance(sub->windowTitle()); room < text)
      faults << QStringLiteral("%1: the title \"%2\" is cut (%3 px for %4)").arg(win, sub->windowTitle()).arg(room).arg(text);
  }
  return faults;
}

void insert(Thread& t, const char* table, const QList<QPair<const char*, QString>>& values) {
  seed::addRow(t, table, [&](Record& r) {
    for (const auto& [field, value] : values) r.set(QString::fromLatin1(field), value);
  });
}

// A small catalogue, so the lists show what a shop has.
void seedShop() {
  Thread t;
  const char* marcas[] = {"Acme", "Fierros del Sur", "Tornillería Norte"};
  for (int i = 0; i < 3; ++i) insert(t, "Marcas", {{"Cod_Marca", QString::number(i + 1)}, {"Descripcion", QString::fromUtf8(marcas[i])}});
  insert(t, "Familias", {{"Cod_Familia", "1"}, {"Descripcion", "Ferretería"}});
  insert(t, "Rubros", {{"Cod_Rubro", "1"}, {"Descripcion", "Bulonería"}, {"OrdenListaPrecios", "1"}});
  insert(t, "Rubros", {{"Cod_Rubro", "2"}, {"Descripcion", QStringLiteral("Herramientas de mano")}, {"OrdenListaPrecios", "2"}});
  insert(t, "SubRubros", {{"Cod_Subrubro", "1"}, {"Descripcion", QStringLiteral("Tornillos autoperforantes")}});
  const char* articulos[] = {"Tornillo autoperforante 8 x 1/2 punta mecha", "Arandela plana 1/4 galvanizada",
                             "Tuerca hexagonal 3/8 zincada", "Destornillador philips 6 x 150 mm"};
  for (int i = 0; i < 4; ++i)
    insert(t, "Articulos", {{"Cod_Articulo", QString::number(1001 + i)},
                            {"Descripcion", QString::fromUtf8(articulos[i])},
                            {"TipoArticulo", "P"},
                            {"Cod_Marca", QString::number(i % 3 + 1)},
                            {"Cod_Familia", "1"},
                            {"Cod_Rubro", i == 3 ? "2" : "1"},
                            {"Cod_SubRubro", "1"},
                            {"Cod_Iva", "1"},
                            {"PrecioCosto", QString::number(12.5 * (i + 1))},
                            {"PrecioVenta", QString::number(18.75 * (i + 1))},
                            {"Stock_Unidades", QString::number(i == 2 ? -3 : 120 * i)}});
  insert(t, "Usuarios", {{"COD_USUARIO", "1"},
                         {"Nombre_Usuario", QStringLiteral("Ana Pérez")},
                         {"Login_Usuario", "ana"},
                         {"PASSWORD_USUARIO", hashPassword(QStringLiteral("clave"))},
                         {"NIVELACCESO", "9"}});
  insert(t, "Agenda", {{"COD_AGENDA", "1"},
                       {"Nombre", QStringLiteral("Distribuidora Ferretera del Litoral SRL")},
                       {"Domicilio", QStringLiteral("Av. Belgrano 1250")},
                       {"Telefono1", "0341 455-1234"},
                       {"NombreContacto", QStringLiteral("Juan Pérez")}});
  // A topic whose subject is longer than a short text column.
  insert(t, "Temas", {{"NROINTERNOTEMA", "1"},
                      {"Fecha", QString::number(todayStd())},
                      {"Hora", "3600001"},
                      {"Asunto", QStringLiteral("Pedido a proveedores de bulonería por faltantes")}});
  // A delivery note with a concept of a long description chosen, as its form shows it.
  insert(t, "ConceptosMovStock", {{"Cod_Concepto", "30"},
                                  {"Descripcion", QStringLiteral("Devolución de mercadería en consignación al proveedor")},
                                  {"TipoConcepto", "E"},
                                  {"NIVELACCESO", "5"},
                                  {"APLICACIONCONCEPTO", "A"}});
  insert(t, "RemitosMovStock", {{"Cod_RemitoMovStk", "1"},
                                {"Fecha", QString::number(todayStd())},
                                {"COD_CONCEPTO", "30"},
                                {"COD_USUARIO", "1"}});
}

}  // namespace

class PantallaTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TestFolder> folder_;
  std::unique_ptr<SettingsStore> settings_;
  std::unique_ptr<Principal> frame_;
  QStringList faults_;
  QTimer watcher_;
  QString captures_;
  int modalsChecked_ = 0;

  QRect area() const { return workArea(); }

  // The frame at 1366x768, once for the run.
  void openFrame() {
    if (frame_) return;
    frame_ = std::make_unique<Principal>();
    QCOMPARE(frame_->Setup(), 0);
    frame_->show();
    frame_->setGeometry(kFrame);
    settle();
    QVERIFY(QTest::qWaitForWindowExposed(frame_.get()));
    Globals::instance().VENTANA_PRINCIPAL = frame_.get();
  }

  void capture(QWidget* w, const QString& name) {
    if (captures_.isEmpty()) return;
    settle();
    w->grab().save(QDir(captures_).filePath(name + QStringLiteral(".png")));
    if (auto* tabs = w->findChild<QTabWidget*>(); tabs && w->isWindow() && tabs->count() > 1) {
      for (int i = 1; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        settle();
        w->grab().save(QDir(captures_).filePath(name + QStringLiteral("_%1.png").arg(i + 1)));
      }
      tabs->setCurrentIndex(0);
    }
  }

  // A modal window that comes up is checked and then cancelled. One that will not
  // go within seconds ends the run naming it, rather than hang it.
  void watchModals() {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || w->property("pantallaVista").toBool()) return;
    w->setProperty("pantallaVista", true);
    settle();
    // Message windows stand over the screen's centre; every other window over the work area.
    const QRect where = qobject_cast<WindowController*>(w) ? area() : w->screen()->geometry();
    faults_ << faultsOf(w, where, w->frameGeometry());
    ++modalsChecked_;
    if (w->objectName() == QLatin1String("FormularioArticulos") ||
        w->objectName() == QLatin1String("FormularioRemitoMovStock"))
      capture(w, w->objectName());
    QPointer<QWidget> guard(w);
    if (auto* c = qobject_cast<WindowController*>(w)) c->closeWith(WindowController::ResponseCancelled);
    else if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
    else w->close();
    QTimer::singleShot(5000, this, [guard] {
      if (guard && guard->isVisible()) qFatal("the window %s stays open", qPrintable(nameOf(guard)));
    });
  }

 private slots:
  void initTestCase() {
    captures_ = qEnvironmentVariable("TALOMIR_CAPTURAS");
    if (!captures_.isEmpty()) QDir().mkpath(captures_);
    folder_ = std::make_unique<TestFolder>();
    Globals::instance().reset();
    Globals::instance().NIVEL_ACCESO_USUARIO = 9;
    Globals::instance().NOMBRE_USUARIO_LOGUEADO = QStringLiteral("Ana Pérez");
    Globals::instance().USUARIOSISTEMA = QStringLiteral("Ferretería El Tornillo");
    settings_ = std::make_unique<SettingsStore>();
    settings_->Setup(QStringLiteral("TALOMIR.INI"));
    Globals::instance().settings = settings_.get();
    setLoginExitHook([] {});
    setMessageHandler([](const QString&, const QString&, const QString&, const QString& buttons, long def) {
      return defaultAnswer(buttons, def);
    });
    seed::seedConcepts();
    seedShop();
    written(putIni("Usuario", "Usuario", "Ferretería El Tornillo", "morvek.ini"));  // no first run
    connect(&watcher_, &QTimer::timeout, this, &PantallaTest::watchModals);
    watcher_.start(50);
  }

  void cleanupTestCase() {
    watcher_.stop();
    frame_.reset();
    setMessageHandler({});
    Globals::instance().settings = nullptr;
    settings_.reset();
  }

  // The frame: maximised the first time, then where the user left it.
  void frameOpensMaximisedThenWhereLeft() {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect left(screen.x() + 30, screen.y() + 40, screen.width() - 100, screen.height() - 80);
    {
      Principal first;
      QCOMPARE(first.Setup(), 0);
      first.Mostrar();
      QVERIFY(first.isMaximized());
      first.showNormal();
      QTRY_VERIFY(!first.isMaximized());
      first.setGeometry(left);
      settle();
      first.close();
    }
    Principal again;
    QCOMPARE(again.Setup(), 0);
    again.Mostrar();
    settle();
    QVERIFY(!again.isMaximized());
    QCOMPARE(again.geometry(), left);
    again.close();
  }

  void everyWindowFitsAndShowsWhole() {
    openFrame();
    const auto procedures = frame_->procedimientosHabilitados();
    QVERIFY2(procedures.size() >= 10, "the frame offers its windows");
    const QRect viewport = frame_->mdiArea()->viewport()->rect();
    // Every procedure shows a window (its own or a modal one) that is checked;
    // one that shows nothing within seconds fails the run rather than pass unseen.
    int checked = 0, withoutWindow = 0, formsAsked = 0, formsChecked = 0;
    for (const auto& [procedure, start] : procedures) {
      qInfo("%s", qPrintable(procedure));
      const int modals = modalsChecked_;
      if (!start) {
        frame_->Llamar(procedure);
        settle();
        QTRY_VERIFY2_WITH_TIMEOUT(modalsChecked_ > modals, qPrintable(procedure + " showed no window"), 5000);
        ++checked;
        continue;
      }
      const int before = int(frame_->mdiArea()->subWindowList().size());
      QVERIFY2(frame_->Iniciar(procedure), qPrintable(procedure));
      if (kWithoutWindow.contains(procedure)) {
        QTest::qWait(200);
        settle();
        QVERIFY2(frame_->mdiArea()->subWindowList().size() == before && modalsChecked_ == modals,
                 qPrintable(procedure + " shows a window now: take it off the list of those without one"));
        ++withoutWindow;
        continue;
      }
      QTRY_VERIFY2_WITH_TIMEOUT(frame_->mdiArea()->subWindowList().size() > before || modalsChecked_ > modals,
                                qPrintable(procedure + " showed no window"), 5000);
      settle();
      ++checked;
      Globals::instance().NIVEL_ACCESO_USUARIO = 9;  // as if logged in again after the login window
      if (frame_->mdiArea()->subWindowList().size() == before) continue;  // a window-less procedure's modal one
      QMdiSubWindow* sub = frame_->mdiArea()->subWindowList().last();
      QWidget* w = sub->widget();
      faults_ << faultsOf(w, viewport, sub->geometry());
      // Maximised, a window gives its room to lists and texts: a number or a code
      // keeps the width of its picture.
      sub->showMaximized();
      settle();
      for (QLineEdit* e : w->findChildren<QLineEdit*>())
        if (e->isVisible() && (e->alignment() & Qt::AlignRight) && !isPartOfControl(e, w) &&
            e->width() > e->fontMetrics().horizontalAdvance(QString(24, u'0')))
          faults_ << QStringLiteral("%1: maximised, the number entry %2 is %3 px wide").arg(procedure, nameOf(e)).arg(e->width());
      sub->showNormal();
      settle();
      if (procedure == QLatin1String("ExaminarArticulos") || procedure == QLatin1String("ExaminarRubros")) {
        sub->showMaximized();
        capture(frame_.get(), procedure);
        sub->showNormal();
      }
      // The form its "&Agregar" opens: checked by the watcher, then cancelled.
      if (auto* add = w->findChild<QPushButton*>(QStringLiteral("INSERT")); add && add->isVisible() && add->isEnabled()) {
        const int shown = modalsChecked_;
        ++formsAsked;
        add->click();
        settle();
        QTRY_VERIFY2_WITH_TIMEOUT(modalsChecked_ > shown, qPrintable(procedure + ": no form for Agregar"), 5000);
        ++formsChecked;
      }
      // And the form on the first row, with its values shown ("&Ver", or "&Modificar" then cancelled).
      auto* view = w->findChild<QPushButton*>(QStringLiteral("VIEW"));
      if (!view || !view->isVisible()) view = w->findChild<QPushButton*>(QStringLiteral("CHANGE"));
      if (view && view->isVisible() && view->isEnabled()) {
        const int shown = modalsChecked_;
        view->click();
        settle();
        QTRY_VERIFY2_WITH_TIMEOUT(modalsChecked_ > shown, qPrintable(procedure + ": no form for Ver"), 5000);
      }
      if (auto* c = qobject_cast<WindowController*>(w)) c->closeWith(WindowController::ResponseCancelled);
      else sub->close();
      QTRY_VERIFY2_WITH_TIMEOUT(frame_->mdiArea()->subWindowList().size() == before, qPrintable(procedure), 5000);
    }
    qInfo("%d procedures and %d forms checked, %d windows in all", checked, formsChecked, checked + modalsChecked_);
    QCOMPARE(withoutWindow, int(kWithoutWindow.size()));
    QCOMPARE(checked, int(procedures.size()) - withoutWindow);
    QCOMPARE(formsChecked, formsAsked);
    QVERIFY2(formsChecked >= 10, "the browses' forms are checked too");
    for (const QString& f : faults_) qWarning("%s", qPrintable(f));
    QVERIFY2(faults_.isEmpty(), qPrintable(faults_.join(u'\n')));
  }

  // A window left small at the old font reopens, after a larger font is chosen, at
  // least as large as its content needs: nothing cut, every column whole. The
  // user shrinks each to its least size, closes it, picks a larger font, opens it
  // again from its menu item; a form ("&Agregar") kept small the same way too.
  void savedSmallPlaceGrowsWithALargerFont_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("procedure");
    QTest::addColumn<QString>("form");
    QTest::newRow("topics") << "Temas" << "ExaminarTemas" << "";
    QTest::newRow("articles") << "Articulos" << "ExaminarArticulos" << "";
    QTest::newRow("delivery notes") << "RemitosdeMovimientosdeStock" << "ExaminarRemitosMovStock" << "";
    QTest::newRow("quick price editor") << "EdicionRapidadeListasdePrecios" << "EdicionRapidaPrecios" << "";
    QTest::newRow("price-list form") << "ListasdePrecios" << "ExaminarListasPrecios" << "FormularioListasPrecios";
  }

  void savedSmallPlaceGrowsWithALargerFont() {
    QFETCH(QString, item);
    QFETCH(QString, procedure);
    QFETCH(QString, form);
    openFrame();
    Globals& g = Globals::instance();
    const long size = g.FontSizeSetting;
    g.FontSettingsFlags |= 4;  // the keys were read at the first window
    g.FontDisableSetting = 0;
    auto open = [&]() -> QMdiSubWindow* {
      const int before = int(frame_->mdiArea()->subWindowList().size());
      frame_->findChild<QAction*>(item)->trigger();
      if (!QTest::qWaitFor([&] { return frame_->mdiArea()->subWindowList().size() > before; }, 5000)) return nullptr;
      settle();
      return frame_->mdiArea()->subWindowList().last();
    };
    auto close = [&](QMdiSubWindow* sub) {
      const int before = int(frame_->mdiArea()->subWindowList().size());
      static_cast<WindowController*>(sub->widget())->closeWith(WindowController::ResponseCancelled);
      QTRY_COMPARE_WITH_TIMEOUT(int(frame_->mdiArea()->subWindowList().size()), before - 1, 5000);
    };

    QMdiSubWindow* sub = open();
    QVERIFY(sub);
    sub->resize(sub->minimumSizeHint().expandedTo(sub->minimumSize()));
    settle();
    const QSize small = sub->size();
    close(sub);
    if (!form.isEmpty()) savePlace(form, QRect(10, 10, 160, 120), false);

    g.FontSizeSetting = std::max(9, QApplication::font().pointSize()) + 2;
    faults_.clear();
    sub = open();
    QVERIFY(sub);
    QVERIFY2(sub->width() > small.width() || sub->height() > small.height(), "the window grows with its font");
    QWidget* w = sub->widget();
    faults_ << faultsOf(w, frame_->mdiArea()->viewport()->rect(), sub->geometry(), true);
    // Every column whole beside the others, none narrower than it needs at this font
    // (a date kept at the old font's width would end "11/1...").
    for (ListBrowser* b : w->findChildren<ListBrowser*>()) {
      QHeaderView* h = b->list()->horizontalHeader();
      if (h->length() > b->list()->viewport()->width() + 1)
        faults_ << QStringLiteral("%1: the columns of %2 go %3 px past its edge")
                       .arg(procedure, b->objectName())
                       .arg(h->length() - b->list()->viewport()->width());
      for (int i = 0; i < h->count(); ++i)
        if (!h->isSectionHidden(i) && h->sectionSize(i) < b->naturalWidth(i) &&
            pictureKind(b->columns()[i].picture) != PictureKind::String)
          faults_ << QStringLiteral("%1: the column \"%2\" has %3 px of the %4 it needs")
                         .arg(procedure, b->columns()[i].title)
                         .arg(h->sectionSize(i))
                         .arg(b->naturalWidth(i));
    }
    if (!form.isEmpty()) {
      const int shown = modalsChecked_;
      w->findChild<QPushButton*>(QStringLiteral("INSERT"))->click();
      QTRY_VERIFY_WITH_TIMEOUT(modalsChecked_ > shown, 5000);
    }
    close(sub);
    g.FontSizeSetting = size;
    for (const QString& f : faults_) qWarning("%s", qPrintable(f));
    QVERIFY2(faults_.isEmpty(), qPrintable(faults_.join(u'\n')));
  }
};

QTEST_MAIN(PantallaTest)
#include "Pantalla_test.moc"
