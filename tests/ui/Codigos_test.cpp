// Codes as a user meets them through the real frame: a code picked from a lookup
// is the code typed, so the checks that read it find it; and the number a new
// record's form shows when it opens is the number the record is stored with.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "support/Written.h"
#include "ClasificacionesSupport.h"
#include "app/Principal.h"
#include "data/Globals.h"
#include "data/Thread.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/SettingsStore.h"
#include "FrameSupport.h"
#include "support/ReadBack.h"
#include "support/Seed.h"
#include "support/TestFolder.h"

using namespace talomir;
using namespace cls;

namespace {

using ui::focused;
using ui::press;

// Types into whatever holds the focus and moves on with Enter, as a person does.
void typeAndEnter(const QString& text) {
  QWidget* f = focused();
  QVERIFY2(f, "nothing holds the focus");
  if (auto* e = qobject_cast<QLineEdit*>(f)) e->insert(text);  // key clicks cannot type accents
  else QTest::keyClicks(f, text);
  press(Qt::Key_Return);
}

// The highest stored value of a numbered field (0 for an empty table).
long long highest(const QString& table, const char16_t* field) {
  long long top = 0;
  for (const Record& r : readback::rows(table)) top = std::max(top, r.i(field));
  return top;
}

// A form the frame opens to add a record, and what a user types into it.
struct Alta {
  const char* item;         // the frame's menu item of the browse
  const char* table;
  const char16_t* code;     // the numbered field
  const char* codeEntry;    // the form's entry showing the number (empty: not shown)
  // Each text typed and left with Enter: into the entry named first (clicked into
  // with the mouse), or, named "", into whatever holds the focus.
  QList<std::pair<const char*, QString>> typed;
};

}  // namespace

Q_DECLARE_METATYPE(Alta)

class CodigosTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TestFolder> folder_;
  ui::Marco marco_;
  std::unique_ptr<Principal>& frame_ = marco_.frame;

  // The browse's row whose column `col` shows `text` becomes the highlighted one.
  static void highlight(QWidget* browse, int col, const QString& text) {
    ListBrowser* b = browserOf(browse);
    for (int i = 0; i < b->rowCount(); ++i)
      if (b->pageRows()[i].cells[col].text.trimmed() == text) {
        b->selectRow(i);
        return;
      }
    QFAIL(qPrintable(QStringLiteral("no row shows %1").arg(text)));
  }

 private slots:
  void initTestCase() {
    folder_ = std::make_unique<TestFolder>();
    Globals::instance().reset();
    written(putIni("Usuario", "Usuario", "Ferretería El Tornillo", "morvek.ini"));  // no first run
    marco_.show();
    Thread t;  // what a new article names
    for (auto [table, code] : {std::pair{"Familias", "Cod_Familia"}, std::pair{"Rubros", "Cod_Rubro"},
                               std::pair{"SubRubros", "Cod_Subrubro"}})
      seed::addClassification(t, table, code, 1, "Uno");
  }

  void cleanupTestCase() {
    marco_.close();
    folder_.reset();
  }

  void cleanup() { marco_.closeChildren(); }

  // A town's province chosen in the list is stored as the user would type it, so
  // the province cannot be deleted while the town names it. Its empty entry shows
  // nothing, not an overflow.
  void aProvincePickedFromTheListBlocksItsDeletion() {
    {
      Thread t;
      for (auto [code, name] : {std::pair{1, "Buenos Aires"}, std::pair{2, "Córdoba"}})
        seed::addRow(t, "Provincias", [&](Record& r) {
          r.set(u"Cod_Provincia", code);
          r.set(u"Provincia", name);
        });
    }
    ui::Messages msgs;
    QVERIFY(marco_.open("Localidades"));
    bool stored = false;
    marco_.clickTool("Toolbar:Insert");
    ui::onModal([&](QWidget* form) {
      auto* provincia = find<QLineEdit>(form, "LOC:COD_PROVINCIA");
      QCOMPARE(provincia->text(), QString());
      typeAndEnter("1900");
      typeAndEnter("La Plata");
      QCOMPARE(focused(), static_cast<QWidget*>(provincia));
      QCOMPARE(provincia->text(), QString());
      // The list opened with F2; Buenos Aires chosen there.
      ui::onModalOver(form, [&](QWidget* list) {
        QCOMPARE(list->objectName(), QString("ExaminarProvincia"));
        highlight(list, 1, "Buenos Aires");
        click(list, "SELECT");
      });
      QTest::keyClick(focused(), Qt::Key_F2);
      QCOMPARE(provincia->text().trimmed(), QString("1"));
      QCOMPARE(find<QLabel>(form, "PRV:Provincia")->text().trimmed(), QString("Buenos Aires"));
      click(form, "OK");
      QTRY_VERIFY(!form->isVisible());
      stored = true;
    });
    QTRY_VERIFY(stored);
    QTRY_VERIFY(frame_->isActiveWindow());  // back in front once the form is gone
    Thread t;
    auto town = readback::fetch(t, "Localidades", "LOC01", [](Record& r) { r.set(u"Cod_Postal", 1900); });
    QVERIFY(town);
    QCOMPARE(town->s(u"COD_PROVINCIA"), QString("1"));
    QVERIFY(msgs.shown.isEmpty());

    // The province the town names is refused; one no town names goes.
    QWidget* provincias = marco_.open("Provincias");
    QVERIFY(provincias);
    for (const char* name : {"Buenos Aires", "Córdoba"}) {
      highlight(provincias, 1, QString::fromUtf8(name));
      msgs.answers << Button::Yes;  // "Confirmar Borrado"
      bool asked = false;
      marco_.clickTool("Toolbar:Delete");
      ui::onModal([&](QWidget* form) {
        click(form, "OK");
        if (form->isVisible()) click(form, "CANCEL");
        asked = true;
      });
      QTRY_VERIFY(asked);
      QTRY_VERIFY(frame_->isActiveWindow());
    }
    QTRY_COMPARE(readback::rowCount("Provincias"), 1);
    QVERIFY(readback::fetch(t, "Provincias", "PRV01", [](Record& r) { r.set(u"Cod_Provincia", 1); }));
    QVERIFY(msgs.captions.contains("Error de Integridad Referencial (Borrado)"));
    QVERIFY(msgs.shown.filter("Locali").size() == 1);
  }

  // Every form that numbers a new record stores it with the number it showed when
  // it opened: the next after the highest stored (1 in an empty table).
  void theNumberShownOnOpeningIsTheNumberStored_data() {
    QTest::addColumn<Alta>("alta");
    const Alta altas[] = {
        {"Articulos", "Articulos", u"Cod_Articulo", "ART:Cod_Articulo",
         {{"ART:Descripcion", "Arandela"}, {"ART:Cod_Familia", "1"}, {"ART:Cod_Rubro", "1"},
          {"ART:Cod_SubRubro", "1"}}},
        {"MarcasparaArticulos", "Marcas", u"Cod_Marca", "MAR:Cod_Marca", {{"", "Acme"}}},
        {"FamiliasparaArticulos", "Familias", u"Cod_Familia", "FAM:Cod_Familia", {{"", "Bulones"}}},
        {"RubrosparaArticulos", "Rubros", u"Cod_Rubro", "RUB:Cod_Rubro", {{"", "Ferretería"}}},
        {"SubRubrosparaArticulos", "SubRubros", u"Cod_Subrubro", "SRB:Cod_Subrubro", {{"", "Tornillos"}}},
        {"PresentacionesparaArticulos", "Presentaciones", u"Cod_Presentacion", "PRS:Cod_Presentacion",
         {{"", "Caja"}}},
        {"CategoriasdeIVA", "CategIVA", u"Cod_Iva", "IVA:Cod_Iva", {{"", "Exento"}}},
        {"ConceptosparaMovimientosdeStock", "ConceptosMovStock", u"Cod_Concepto", "CMS:Cod_Concepto",
         {{"", "Ajuste"}}},
        {"ListasdePrecios", "ListasPrecios", u"Cod_Lista", "LIS:Cod_Lista", {{"", "Mayorista"}}},
        {"Provincias", "Provincias", u"Cod_Provincia", "PRV:Cod_Provincia", {{"", "Misiones"}}},
        {"RemitosdeMovimientosdeStock", "RemitosMovStock", u"Cod_RemitoMovStk", "RMS:Cod_RemitoMovStk",
         {{"RMS:COD_CONCEPTO", "2"}}},
        {"Temas", "Temas", u"NROINTERNOTEMA", "", {{"", "Pedido a proveedores"}}},
        {"Agenda", "Agenda", u"COD_AGENDA", "", {{"", "Pérez, Ana"}, {"", "Calle 1"}}},
    };
    for (const Alta& a : altas) QTest::newRow(a.item) << a;
  }
  void theNumberShownOnOpeningIsTheNumberStored() {
    QFETCH(Alta, alta);
    const QString table = QString::fromLatin1(alta.table);
    const long long before = highest(table, alta.code);
    const long long rows = readback::rowCount(table);
    QVERIFY(marco_.open(alta.item));
    bool done = false;
    marco_.clickTool("Toolbar:Insert");
    ui::onModal([&](QWidget* form) {
      if (*alta.codeEntry)
        QCOMPARE(find<QLineEdit>(form, alta.codeEntry)->text().trimmed(), QString::number(before + 1));
      for (const auto& [entry, text] : alta.typed) {
        if (*entry) QTest::mouseClick(find<QLineEdit>(form, entry), Qt::LeftButton);
        typeAndEnter(text);
      }
      click(form, "OK");
      QTRY_VERIFY(!form->isVisible());
      done = true;
    });
    QTRY_VERIFY(done);
    if (table == "Articulos") QCOMPARE(before, 0);  // the first article of a new folder
    QCOMPARE(readback::rowCount(table), rows + 1);
    QCOMPARE(highest(table, alta.code), before + 1);
  }
};

QTEST_MAIN(CodigosTest)
#include "Codigos_test.moc"
