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
#include <QtTest>

#include "UiSupport.h"
#include "app/InicializaVariablesGlobales.h"
#include "app/Principal.h"
#include "ui/Procedures.h"
#include "app/TraduccionesQt.h"
#include "app/VentanaPresentacionLogin.h"
#include "app/WindowPlacement.h"
#include "data/Globals.h"
#include "data/Thread.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/SettingsStore.h"
#include "platform/windows/ListBrowser.h"
#include "platform/windows/WindowController.h"
#include "support/TestFolder.h"

using namespace talomir;

namespace {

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

// What is wrong with the look of `window`, one text per fault ("" when nothing).
QStringList faultsOf(QWidget* window, const QRect& area, const QRect& placed) {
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
    if (c->window() != window || !c->isVisible() || !isControl(c) || isPartOfControl(c, window)) continue;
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
  for (QAbstractItemView* v : window->findChildren<QAbstractItemView*>()) {
    if (!v->isVisible() || !v->model()) continue;
    QHeaderView* h = nullptr;
    if (auto* t = qobject_cast<QTableView*>(v)) h = t->horizontalHeader();
    else if (auto* t = qobject_cast<QTreeView*>(v)) h = t->header();
    if (!h || h->isHidden()) continue;
    const int margin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    for (int i = 0; i < h->count(); ++i) {
      if (h->isSectionHidden(i) || h->sectionSize(i) == 0) continue;
      const QString title = v->model()->headerData(i, Qt::Horizontal).toString();
      const int need = h->fontMetrics().horizontalAdvance(title) + 2 * margin;
      if (h->sectionSize(i) < need)
        faults << QStringLiteral("%1: the title \"%2\" of %3 needs %4 px, its column has %5")
                      .arg(win, title, nameOf(v))
                      .arg(need)
                      .arg(h->sectionSize(i));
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

void insert(Thread& t, const char* table, const QList<QPair<const char*, QString>>& values) {
  TableManager& m = t.access(QString::fromLatin1(table));
  if (m.Open() != 0) qFatal("%s does not open", table);
  m.buffer().clear();
  for (const auto& [field, value] : values) m.buffer().set(QString::fromLatin1(field), value);
  if (m.Insert() != 0) qFatal("a row of %s was not stored", table);
  m.Close();
}

// A small catalogue, so the lists show what a shop has.
void seed() {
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

  QRect area() const { return workArea(); }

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
    AltaConcMovStock();
    seed();
    putIni("Usuario", "Usuario", "Ferretería El Tornillo", "morvek.ini");  // no first run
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
    frame_ = std::make_unique<Principal>();
    QCOMPARE(frame_->Setup(), 0);
    frame_->show();
    frame_->setGeometry(kFrame);
    settle();
    QVERIFY(QTest::qWaitForWindowExposed(frame_.get()));
    Globals::instance().VENTANA_PRINCIPAL = frame_.get();
    const auto procedures = frame_->procedimientosHabilitados();
    QVERIFY2(procedures.size() >= 10, "the frame offers its windows");
    const QRect viewport = frame_->mdiArea()->viewport()->rect();
    for (const auto& [procedure, start] : procedures) {
      qInfo("%s", qPrintable(procedure));
      if (!start) {
        frame_->Llamar(procedure);
        settle();
        continue;
      }
      const int before = int(frame_->mdiArea()->subWindowList().size());
      QVERIFY2(frame_->Iniciar(procedure), qPrintable(procedure));
      QTest::qWait(100);  // a window-less procedure runs its own windows meanwhile
      settle();
      if (frame_->mdiArea()->subWindowList().size() == before) continue;
      QMdiSubWindow* sub = frame_->mdiArea()->subWindowList().last();
      QWidget* w = sub->widget();
      faults_ << faultsOf(w, viewport, sub->geometry());
      if (procedure == QLatin1String("ExaminarArticulos") || procedure == QLatin1String("ExaminarRubros")) {
        sub->showMaximized();
        capture(frame_.get(), procedure);
        sub->showNormal();
      }
      // The form its "&Agregar" opens: checked by the watcher, then cancelled.
      if (auto* add = w->findChild<QPushButton*>(QStringLiteral("INSERT")); add && add->isVisible() && add->isEnabled()) {
        add->click();
        settle();
      }
      if (auto* c = qobject_cast<WindowController*>(w)) c->closeWith(WindowController::ResponseCancelled);
      else sub->close();
      QTRY_VERIFY2_WITH_TIMEOUT(frame_->mdiArea()->subWindowList().size() == before, qPrintable(procedure), 5000);
    }
    for (const QString& f : faults_) qWarning("%s", qPrintable(f));
    QVERIFY2(faults_.isEmpty(), qPrintable(faults_.join(u'\n')));
  }
};

QTEST_MAIN(PantallaTest)
#include "Pantalla_test.moc"
