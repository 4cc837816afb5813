// What every window gets from the shared window layer: controls that look like
// what they do, list columns sized to what they show and kept as the user leaves
// them, function-key buttons, and the frame's windows kept inside its work area.
#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrintDialog>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <QtTest>

#include "support/Written.h"
#include "UiSupport.h"
#include "ui/BrowseWindow.h"
#include "app/Principal.h"
#include "ui/Procedures.h"
#include "app/TraduccionesQt.h"
#include "ui/UpdateForm.h"
#include "data/Globals.h"
#include "data/Thread.h"
#include "platform/runtime/Picture.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/SettingsStore.h"
#include "platform/windows/ListBrowser.h"
#include "support/TestFolder.h"

using namespace talomir;

namespace {

int f2Presses = 0;

// A form with a read-only code, a money entry, a text entry and a lookup button "F2".
class LookForm : public UpdateForm {
 public:
  explicit LookForm(Thread& t) : UpdateForm(t, "LookForm", "Articulos") {
    setWindowTitle("Actualizando un registro de Artículos");
    code = bindEntry(named("ART:Cod_Articulo"), "ART:Cod_Articulo", "@n13");
    setReadOnlyEntry(code);
    cost = bindEntry(named("ART:PrecioCosto"), "ART:PrecioCosto", "@n-18.2");
    desc = bindEntry(named("ART:Descripcion"), "ART:Descripcion", "@s80");
    f2 = new QPushButton("F2", this);
    f2->setObjectName("F2");
    off = new QPushButton("&Generar", this);
    off->setObjectName("Generar");
    off->setEnabled(false);
    auto* lay = new QVBoxLayout(this);
    for (QWidget* w : {static_cast<QWidget*>(code), static_cast<QWidget*>(cost), static_cast<QWidget*>(desc)})
      lay->addWidget(w);
    for (QPushButton* b : {f2, off, okButton(), cancelButton()}) lay->addWidget(b);
    connect(f2, &QPushButton::clicked, [] { ++f2Presses; });
  }
  QLineEdit* named(const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    return e;
  }
  QLineEdit *code, *cost, *desc;
  QPushButton *f2, *off;
};

class LookMarcas : public BrowseWindow {
 public:
  explicit LookMarcas(Thread& t) : BrowseWindow(t, "LookMarcas", "Marcas") {
    setWindowTitle("Examinando el archivo de Marcas para Articulos");
    browser()->addColumn("Cod", "MAR:Cod_Marca", "@n6", 0, Qt::AlignRight | Qt::AlignVCenter);
    browser()->addColumn("Descripcion", "MAR:Descripcion", "@s80");
    browser()->addColumn("Inactivo", "MAR:Inactivo", "@n3");
    browser()->setIconColumn(2);
    browser()->addSortOrder("MAR:MAR02");
    standardLayout();
  }
};

// A child window that closes only through its own buttons.
class HeldWindow : public WindowController {
 public:
  HeldWindow() {
    setObjectName("VentanaRetenida");
    setWindowTitle("Configuración del Sistema");
    setMinimumSize(500, 300);
  }
  WindowResult Setup() override {
    if (WindowResult r = WindowController::Setup(); r != WindowResult::Ok) return r;
    DeshabilitarCerrar();
    return WindowResult::Ok;
  }
};

void settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
  }
}

}  // namespace

class LookTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TestFolder> folder_;
  std::unique_ptr<SettingsStore> settings_;

 private slots:
  void initTestCase() {
    Procedures::addWindow("VentanaRetenida", [](Thread&) { return new HeldWindow; });
  }

  void init() {
    folder_ = std::make_unique<TestFolder>();
    Globals::instance().reset();
    settings_ = std::make_unique<SettingsStore>();
    settings_->Setup("TALOMIR.INI");
    Globals::instance().settings = settings_.get();
    written(putIni("Usuario", "Usuario", "Ferretería", folder_->file("morvek.ini")));  // no first run
    f2Presses = 0;
  }

  void cleanup() {
    Globals::instance().settings = nullptr;
    settings_.reset();
    setMessageHandler({});
    folder_.reset();
  }

  // Read-only looks read-only, disabled looks disabled, numbers sit right and are
  // shown through their picture once left; a function-key button answers its key.
  void controlsLookLikeWhatTheyDo() {
    ui::Messages messages;
    Thread t;
    t.ThreadRequest = WindowController::RequestInsert;
    LookForm form(t);
    bool checked = false;
    ui::onModal([&](QWidget*) {
      const QPalette ro = form.code->palette();
      QCOMPARE(ro.color(QPalette::Active, QPalette::Base), ro.color(QPalette::Active, QPalette::Window));
      QVERIFY(form.desc->palette().color(QPalette::Base) != form.desc->palette().color(QPalette::Window));
      // An entry made editable later loses the read-only look.
      form.code->setReadOnly(false);
      QVERIFY(form.code->palette().color(QPalette::Base) != form.code->palette().color(QPalette::Window));

      const QPalette off = form.off->palette();
      QVERIFY(off.color(QPalette::Disabled, QPalette::ButtonText) != off.color(QPalette::Active, QPalette::ButtonText));

      QVERIFY(form.cost->alignment() & Qt::AlignRight);
      QVERIFY(!(form.desc->alignment() & Qt::AlignRight));
      QVERIFY(form.cost->maximumWidth() < form.desc->width());

      form.cost->setFocus();
      form.cost->selectAll();
      QTest::keyClicks(form.cost, "850,5");
      QTest::keyClick(form.cost, Qt::Key_Tab);
      QCOMPARE(form.cost->text(), formatPicture(u"@n-18.2", *Decimal::parse(QStringLiteral("850.5"))).trimmed());

      QTest::keyClick(form.desc, Qt::Key_F2);
      QCOMPARE(f2Presses, 1);
      form.f2->setEnabled(false);
      QTest::keyClick(form.desc, Qt::Key_F2);
      QCOMPARE(f2Presses, 1);
      QVERIFY(!form.f2->icon().isNull());
      checked = true;
      form.closeWith(WindowController::ResponseCancelled);
    });
    form.Execute();
    QVERIFY(checked);
  }

  // Columns as wide as their titles and pictures, the description taking the rest;
  // the widths the user leaves are there again next time.
  void columnsSizedAndRemembered() {
    Thread t;
    int codeWidth = 0;
    {
      LookMarcas w(t);
      QCOMPARE(w.Setup(), WindowResult::Ok);
      w.resize(700, 400);
      w.show();
      settle();
      QTableView* list = w.browser()->list();
      QHeaderView* h = list->horizontalHeader();
      const int margin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
      for (int i = 0; i < 3; ++i) {
        const QString title = list->model()->headerData(i, Qt::Horizontal).toString();
        QVERIFY2(h->sectionSize(i) >= h->fontMetrics().horizontalAdvance(title) + 2 * margin, qPrintable(title));
      }
      QVERIFY(h->sectionSize(0) < 150);  // a six-digit code is no 100-character column
      QCOMPARE(h->sectionSize(0) + h->sectionSize(1) + h->sectionSize(2), list->viewport()->width());
      QCOMPARE(h->sectionResizeMode(0), QHeaderView::Interactive);
      h->resizeSection(0, 140);
      codeWidth = h->sectionSize(0);
      QCOMPARE(w.Cleanup(), WindowResult::Ok);
    }
    LookMarcas again(t);
    QCOMPARE(again.Setup(), WindowResult::Ok);
    QCOMPARE(again.browser()->list()->horizontalHeader()->sectionSize(0), codeWidth);
    QCOMPARE(again.Cleanup(), WindowResult::Ok);
  }

  // Tiles never smaller than a window's minimum, all inside the frame, which keeps
  // its size; a child that holds the exit is named.
  void frameKeepsItsWindowsInside() {
    Principal frame;
    QCOMPARE(frame.Setup(), 0);
    ui::Messages messages;  // after the frame installs the message window
    frame.show();
    frame.setGeometry(0, 0, 1000, 640);
    settle();
    for (int i = 0; i < 3; ++i) QVERIFY(frame.Iniciar("VentanaRetenida"));
    settle();
    const QRect before = frame.geometry();
    const QRect area = frame.mdiArea()->viewport()->rect();
    for (const char* item : {"Tile", "Cascade"}) {
      frame.findChild<QAction*>(item)->trigger();
      settle();
      QCOMPARE(frame.geometry(), before);
      for (QMdiSubWindow* s : frame.mdiArea()->subWindowList()) {
        QVERIFY2(area.contains(s->geometry()), item);
        QVERIFY2(s->width() >= 500 && s->height() >= 300, item);
      }
    }
    frame.close();
    QVERIFY(frame.isVisible());
    QCOMPARE(messages.shown.size(), 1);
    QVERIFY(messages.shown[0].contains("\"Configuración del Sistema\""));
    for (QMdiSubWindow* s : frame.mdiArea()->subWindowList())
      static_cast<WindowController*>(s->widget())->closeWith(WindowController::ResponseCancelled);
    settle();
  }

  // The font saved by the user reaches the frame at start; the font can be chosen
  // only while the program applies it.
  void frameFontFollowsTheSettings() {
    written(settings_->Update("AnyFont", "FontSize", QString("15")));
    Globals::instance().FontSettingsSection = "AnyFont";
    Globals::instance().FontSettingsFlags = 3;
    {
      Principal frame;
      QCOMPARE(frame.Setup(), 0);
      QCOMPARE(frame.font().pointSize(), 15);
      QAction* choose = frame.findChild<QAction*>("SeleccionarTipografia");
      QVERIFY(choose->isEnabled());
      frame.findChild<QAction*>("ActivarDesactivarTipografia")->trigger();
      QVERIFY(!choose->isEnabled());
      frame.findChild<QAction*>("ActivarDesactivarTipografia")->trigger();
      QVERIFY(choose->isEnabled());
    }
  }

  // The printer item opens the printer dialog, in Spanish.
  void printerSetUpIsThePrinterDialog() {
    QVERIFY(CargarTraduccionesQt());
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("Cancelar"));
    Principal frame;
    QCOMPARE(frame.Setup(), 0);
    bool seen = false;
    ui::onModal([&](QWidget* w) {
      seen = qobject_cast<QPrintDialog*>(w) != nullptr;
      static_cast<QDialog*>(w)->reject();
    });
    frame.findChild<QAction*>("PrinterSetup")->trigger();
    QVERIFY(seen);
  }
};

QTEST_MAIN(LookTest)
#include "Look_test.moc"
