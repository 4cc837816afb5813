/*
 * Checks how stored settings replace the fonts of a window. A test writes keys through a
 * SettingsStore, builds a window and calls Setup(), which brings the keys into Globals and applies
 * them to the controls; the assertions then look at the widgets, at Globals and at the stored
 * keys. Keys have to be written before the first Setup() of a test, because later windows work
 * from the values already in Globals. init() and cleanup() rebuild the folder, the store and
 * Globals around each test, so one test's choice does not leak into the next.
 */
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

#include "support/Written.h"
#include "ui/AnyFont.h"
#include "ui/FuenteGuardada.h"
#include "data/Globals.h"
#include "platform/settings/SettingsStore.h"
#include "platform/windows/WindowController.h"
#include "support/TestFolder.h"

using namespace talomir;

namespace {

constexpr int kDesignSize = 9;
const QString kDesignFace = QStringLiteral("DejaVu Sans");

// A window designed in DejaVu Sans 9 with a bold title, a small note, an entry,
// a toolbar and a menu bar, all placed by a layout.
class Ventana : public WindowController {
 public:
  // titulo differs from the window in weight alone and nota in size alone, which shows attribute
  // by attribute what a stored value may replace. With FontSize 12 stored, titulo becomes 12 and
  // stays bold, while nota stays at 7.
  Ventana() {
    setObjectName(QStringLiteral("VentanaPrueba"));
    setFont(QFont(kDesignFace, kDesignSize));
    auto* l = new QVBoxLayout(this);
    auto* menu = new QMenuBar(this);
    menu->setObjectName(QStringLiteral("MenuBar"));
    menu->addMenu(QStringLiteral("&General"));
    l->setMenuBar(menu);
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("Toolbar"));
    bar->addAction(QStringLiteral("Valor anterior"));
    l->addWidget(bar);
    titulo = new QLabel(QStringLiteral("Artículos"), this);
    titulo->setObjectName(QStringLiteral("Titulo"));
    QFont bold = titulo->font();
    bold.setBold(true);
    titulo->setFont(bold);
    l->addWidget(titulo);
    etiqueta = new QLabel(QStringLiteral("Nombre:"), this);
    etiqueta->setObjectName(QStringLiteral("Etiqueta"));
    l->addWidget(etiqueta);
    nota = new QLabel(QStringLiteral("Nota"), this);
    nota->setObjectName(QStringLiteral("Nota"));
    QFont small = nota->font();
    small.setPointSize(7);
    nota->setFont(small);
    l->addWidget(nota);
    nombre = new QLineEdit(this);
    nombre->setObjectName(QStringLiteral("ART:Nombre"));
    nombre->setMinimumWidth(200);
    l->addWidget(nombre);
    ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("OK"));
    l->addWidget(ok);
  }
  // These point to children of the window, which deletes them with itself; they are valid only
  // while it lives.
  QLabel *titulo, *etiqueta, *nota;
  QLineEdit* nombre;
  QPushButton* ok;
};

// A window whose controls sit where the design put them, without a layout.
class VentanaFija : public WindowController {
 public:
  // Fixed geometry gives the scaling tests known starting numbers. No layout moves campo, so a
  // change in its position or width after Setup() comes from the font scaling.
  VentanaFija() {
    setFont(QFont(kDesignFace, kDesignSize));
    resize(300, 200);
    campo = new QLineEdit(this);
    campo->setObjectName(QStringLiteral("Campo"));
    campo->setGeometry(20, 30, 120, 24);
  }
  QLineEdit* campo;
};

long colourOf(const QWidget* w) { return AnyFont::controlFont(w).COLOUR; }

}  // namespace

class AnyFontTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TestFolder> folder_;
  // Declared after folder_, so it is also destroyed first if cleanup() has not already released
  // both.
  std::unique_ptr<SettingsStore> store_;

  // Writes to the same store that Globals points at, so a window set up afterwards can see the
  // value unless the keys were already read in this test.
  void put(const char* key, const QString& value) {
    written(store_->Update(QStringLiteral("AnyFont"), QString::fromLatin1(key), value));
  }
  QString stored(const char* key) {
    return store_->Fetch(QStringLiteral("AnyFont"), QString::fromLatin1(key), QStringLiteral("<none>"));
  }

 private slots:
  // Runs before each test and each data row. The store is created after the folder and handed to
  // Globals as a plain pointer, so store_ keeps the ownership. Clearing the chooser drops a lambda
  // left by an earlier test, whose captured locals no longer exist.
  void init() {
    folder_ = std::make_unique<TestFolder>();
    store_ = std::make_unique<SettingsStore>();
    QVERIFY(store_->Setup(QStringLiteral("TALOMIR.INI")));
    Globals::instance().reset();
    Globals::instance().settings = store_.get();
    fontChooser() = nullptr;
  }
  // Goes in the reverse order of init(): Globals lets go of the store before it is destroyed, and
  // the folder goes last.
  void cleanup() {
    Globals::instance().settings = nullptr;
    Globals::instance().reset();
    store_.reset();
    folder_.reset();
  }

  void noSettingsKeepTheDesign() {
    Ventana w;
    QCOMPARE(w.Setup(), WindowResult::Ok);
    QCOMPARE(w.font().family(), kDesignFace);
    QCOMPARE(w.etiqueta->font().pointSize(), kDesignSize);
    QVERIFY(w.titulo->font().bold());
    QCOMPARE(w.nota->font().pointSize(), 7);
    // An entry without a face of its own is shown in MS Sans Serif.
    QCOMPARE(w.nombre->font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(w.nombre->font().pointSize(), kDesignSize);
    // With no key stored the setting ends as -1, the value that means "keep the design", not as
    // the design size 9.
    QCOMPARE(Globals::instance().FontSizeSetting, -1L);
    QVERIFY(Globals::instance().FontSettingsFlags & 4);
  }

  // -1 keeps the design value; only what is stored replaces it; a control
  // designed apart from the window keeps its own attribute.
  void storedValuesReplaceOnlyTheirAttribute_data() {
    // Each row stores a single key and lists the full look expected of a plain label, so a value
    // that spills into another attribute also fails. "grande" cannot be read as a number and gives
    // the same result as no key: size 9.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("face");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<long>("colour");
    QTest::newRow("size only") << "FontSize" << "12" << kDesignFace << 12 << false << 0L;
    QTest::newRow("size -1") << "FontSize" << "-1" << kDesignFace << kDesignSize << false << 0L;
    QTest::newRow("face only") << "FontName" << "DejaVu Serif" << "DejaVu Serif" << kDesignSize << false << 0L;
    QTest::newRow("blank face") << "FontName" << "" << kDesignFace << kDesignSize << false << 0L;
    QTest::newRow("bold style") << "FontStyle" << "700" << kDesignFace << kDesignSize << true << 0L;
    QTest::newRow("red colour") << "FontColor" << "255" << kDesignFace << kDesignSize << false << 255L;
    QTest::newRow("not a number") << "FontSize" << "grande" << kDesignFace << kDesignSize << false << 0L;
  }
  void storedValuesReplaceOnlyTheirAttribute() {
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, face);
    QFETCH(int, size);
    QFETCH(bool, bold);
    QFETCH(long, colour);
    // The temporary from toLatin1() lives until the end of this statement, so the pointer is valid
    // for the whole call.
    put(key.toLatin1().constData(), value);
    Ventana w;
    // Pins the text colours to black, so that the expected colour 0 does not depend on the
    // desktop's palette. It has to happen before Setup().
    QPalette black = w.palette();
    black.setColor(QPalette::WindowText, Qt::black);
    black.setColor(QPalette::Text, Qt::black);
    w.setPalette(black);
    QCOMPARE(w.Setup(), WindowResult::Ok);
    QCOMPARE(w.font().family(), face);
    QCOMPARE(w.etiqueta->font().family(), face);
    QCOMPARE(w.etiqueta->font().pointSize(), size);
    QCOMPARE(w.etiqueta->font().bold(), bold);
    QCOMPARE(colourOf(w.etiqueta), colour);
    QCOMPARE(w.nombre->font().pointSize(), size);
    // Designed bold and designed small stay so.
    QVERIFY(w.titulo->font().bold());
    QCOMPARE(w.titulo->font().pointSize(), size);
    QCOMPARE(w.nota->font().pointSize(), 7);
    // Menu bar and toolbar keep their design font.
    QCOMPARE(w.findChild<QMenuBar*>(QStringLiteral("MenuBar"))->font().pointSize(), kDesignSize);
    QCOMPARE(w.findChild<QToolBar*>(QStringLiteral("Toolbar"))->font().pointSize(), kDesignSize);
    QCOMPARE(w.findChild<QToolBar*>(QStringLiteral("Toolbar"))->font().family(), kDesignFace);
  }

  void secondWindowDoesNotReadTheKeysAgain() {
    put("FontSize", QStringLiteral("12"));
    Ventana first;
    QCOMPARE(first.Setup(), WindowResult::Ok);
    // This first Setup() is what fixes the values for the rest of the test; the two keys written
    // below come too late.
    QCOMPARE(first.etiqueta->font().pointSize(), 12);
    // Another hand changes the file: this run keeps what it read.
    put("FontSize", QStringLiteral("14"));
    put("Disable", QStringLiteral("1"));
    Ventana second;
    QCOMPARE(second.Setup(), WindowResult::Ok);
    QCOMPARE(second.etiqueta->font().pointSize(), 12);
    QCOMPARE(Globals::instance().FontDisableSetting, 0L);
  }

  void missingKeyKeepsTheCurrentValue() {
    Globals& g = Globals::instance();
    // Values placed in Globals before any window exists act as the fallback for absent keys. Only
    // FontStyle is stored, so 11 and the serif face survive while the style becomes 700.
    g.FontSizeSetting = 11;
    g.FontNameSetting = QStringLiteral("DejaVu Serif");
    put("FontStyle", QStringLiteral("700"));
    Ventana w;
    QCOMPARE(w.Setup(), WindowResult::Ok);
    QCOMPARE(g.FontSizeSetting, 11L);
    QCOMPARE(g.FontNameSetting, QStringLiteral("DejaVu Serif"));
    QCOMPARE(g.FontStyleSetting, 700L);
    QCOMPARE(w.etiqueta->font().pointSize(), 11);
    QCOMPARE(w.etiqueta->font().family(), QStringLiteral("DejaVu Serif"));
  }

  void disableKeepsTheDesignFont() {
    put("FontSize", QStringLiteral("12"));
    put("FontName", QStringLiteral("DejaVu Serif"));
    put("Disable", QStringLiteral("1"));
    Ventana w;
    QCOMPARE(w.Setup(), WindowResult::Ok);
    QCOMPARE(w.font().family(), kDesignFace);
    QCOMPARE(w.etiqueta->font().pointSize(), kDesignSize);
    // With the replacement off, the entry stays in the window's design face; it does not get MS
    // Sans Serif as it does in noSettingsKeepTheDesign.
    QCOMPARE(w.nombre->font().family(), kDesignFace);
    // The other keys are still read while disabled, which is why switching back on below gives
    // size 12 without storing it again.
    QCOMPARE(Globals::instance().FontSizeSetting, 12L);

    // The frame's item switches it back on for windows opened afterwards.
    AlternarTipografia();
    QCOMPARE(stored("Disable"), QStringLiteral("0"));
    QCOMPARE(w.etiqueta->font().pointSize(), kDesignSize);
    Ventana later;
    QCOMPARE(later.Setup(), WindowResult::Ok);
    QCOMPARE(later.etiqueta->font().pointSize(), 12);
    AlternarTipografia();
    QCOMPARE(stored("Disable"), QStringLiteral("1"));
    QCOMPARE(Globals::instance().FontDisableSetting, 1L);
  }

  void chosenFontTakesEffectForWindowsOpenedAfterwards() {
    Ventana open;
    QCOMPARE(open.Setup(), WindowResult::Ok);
    QWidget frame;
    // Size 10 differs from the design's 9, so the offered size shows that the blanks were filled
    // from the frame and not from the open window.
    frame.setFont(QFont(kDesignFace, 10));
    FontSpec offered;
    // Stands in for the dialog: it records what it was offered and answers at once. It captures
    // offered by reference, so it must not be called after this test ends.
    fontChooser() = [&](QWidget*, const FontSpec& start) -> std::optional<FontSpec> {
      offered = start;
      return FontSpec{QStringLiteral("DejaVu Serif"), 14, 0x0000FF, 700, 0};
    };
    QVERIFY(SeleccionarTipografia(&frame));
    // Blank and -1 were filled from the frame's font before the chooser opened.
    QCOMPARE(offered.NAME, kDesignFace);
    QCOMPARE(offered.SIZE, 10L);
    QVERIFY(offered.STYLE >= 0 && offered.COLOUR >= 0 && offered.CHARSET >= 0);
    // The frame takes it at once; the keys are kept.
    QCOMPARE(frame.font().family(), QStringLiteral("DejaVu Serif"));
    QCOMPARE(frame.font().pointSize(), 14);
    QCOMPARE(stored("FontName"), QStringLiteral("DejaVu Serif"));
    QCOMPARE(stored("FontSize"), QStringLiteral("14"));
    // The colour is stored as a decimal number, here "255".
    QCOMPARE(stored("FontColor"), QString::number(0x0000FF));
    QCOMPARE(stored("FontStyle"), QStringLiteral("700"));
    QCOMPARE(stored("FontCharset"), QStringLiteral("0"));
    // An open window keeps its font; the next one takes the new one.
    QCOMPARE(open.etiqueta->font().pointSize(), kDesignSize);
    Ventana next;
    QCOMPARE(next.Setup(), WindowResult::Ok);
    QCOMPARE(next.etiqueta->font().family(), QStringLiteral("DejaVu Serif"));
    QCOMPARE(next.etiqueta->font().pointSize(), 14);
    // The style number is the font weight: 700 equals QFont::Bold.
    QCOMPARE(next.etiqueta->font().weight(), QFont::Bold);
    QCOMPARE(colourOf(next.etiqueta), 0x0000FFL);
    QCOMPARE(next.nota->font().pointSize(), 7);

    // Cancel changes nothing; with the replacement off the item does nothing.
    fontChooser() = [](QWidget*, const FontSpec&) -> std::optional<FontSpec> { return std::nullopt; };
    QVERIFY(!SeleccionarTipografia(&frame));
    QCOMPARE(stored("FontSize"), QStringLiteral("14"));
    bool asked = false;
    fontChooser() = [&](QWidget*, const FontSpec&) -> std::optional<FontSpec> {
      asked = true;
      return FontSpec{QStringLiteral("DejaVu Sans Mono"), 20, 0, 400, 0};
    };
    // Set directly in Globals, because the keys have already been read and a stored "Disable"
    // would not be noticed. asked then proves that the chooser is not even opened.
    Globals::instance().FontDisableSetting = 1;
    QVERIFY(!SeleccionarTipografia(&frame));
    QVERIFY(!asked);
  }

  // Controls placed by the design grow with the font; closing returns the window
  // to its design geometry.
  void placedControlsScaleAndCloseAtTheDesignGeometry() {
    // Doubles the font from 9 to 18 points. The growth depends on font metrics, so the checks ask
    // for more than one and a half times the design: width over 450, height over 300, field x over
    // 30 and field width over 180.
    put("FontSize", QString::number(kDesignSize * 2));
    VentanaFija w;
    w.move(100, 80);
    const QRect designField = w.campo->geometry();
    QCOMPARE(w.Setup(), WindowResult::Ok);
    QVERIFY(w.width() > 300 * 3 / 2);
    QVERIFY(w.height() > 200 * 3 / 2);
    QVERIFY(w.campo->x() > designField.x() * 3 / 2);
    QVERIFY(w.campo->width() > designField.width() * 3 / 2);
    QCOMPARE(w.pos(), QPoint(100, 80));
    // Undoes the growth: the size returns to exactly 300 x 200, with the position unchanged.
    QCOMPARE(w.Cleanup(), WindowResult::Ok);
    QCOMPARE(w.size(), QSize(300, 200));
    QCOMPARE(w.pos(), QPoint(100, 80));
    // Only once: a second clean-up leaves it alone.
    w.resize(310, 210);
    // The size 310 x 210 would fall back to 300 x 200 if the design geometry were restored again.
    QCOMPARE(w.Cleanup(), WindowResult::Ok);
    QCOMPARE(w.size(), QSize(310, 210));
  }

  void aCentredWindowKeepsItsCentre() {
    put("FontSize", QString::number(kDesignSize * 2));
    QWidget frame;
    frame.setGeometry(0, 0, 1000, 800);
    frame.show();
    // Declared after frame so that it is destroyed first and leaves its parent's child list;
    // otherwise frame would try to delete an object on the stack.
    VentanaFija w;
    // Changing the parent hides a widget, so show() has to follow. The exposure wait comes before
    // frameGeometry() is used, since the window decorations may not be known earlier.
    w.setParent(&frame, Qt::Dialog);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.move(frame.frameGeometry().center() - QPoint(w.frameGeometry().width() / 2, w.frameGeometry().height() / 2));
    const QPoint centre = w.frameGeometry().center();
    QCOMPARE(w.Setup(), WindowResult::Ok);
    // Makes sure the window really grew; without growth the centre check below would pass
    // trivially.
    QVERIFY(w.width() > 450);
    // Halving odd sizes loses a pixel here and there, so up to 3 pixels of horizontal and vertical
    // drift together are accepted.
    QVERIFY((w.frameGeometry().center() - centre).manhattanLength() <= 3);
  }
};

// The test class is declared in a .cpp, so the code moc generates for it has to be included below.
QTEST_MAIN(AnyFontTest)
#include "AnyFont_test.moc"
