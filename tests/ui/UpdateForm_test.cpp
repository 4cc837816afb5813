#include "BrowseFixtures.h"
#include "support/ReadBack.h"
#include "support/TestFolder.h"

using namespace talomir;
using namespace fx;

namespace {
long long brandCount(Thread& t) { return readback::rowCount(t, "Marcas"); }
void click(QWidget* w, const char* name) { QTest::mouseClick(fx::find<QPushButton>(w, name), Qt::LeftButton); }
}  // namespace

// Two required code entries with lookups, one after the other.
class TestFormularioDosCodigos : public UpdateForm {
 public:
  explicit TestFormularioDosCodigos(Thread& t) : UpdateForm(t, "TestFormularioDosCodigos", "Articulos") {
    auto* first = bindEntry(new QLineEdit(this), "ART:Cod_Marca", "@n6");
    first->setObjectName("ART:Cod_Marca");
    auto* second = bindEntry(new QLineEdit(this), "ART:Cod_Presentacion", "@n6");
    second->setObjectName("ART:Cod_Presentacion");
    addCodeLookup(first, "TestExaminarMarcas", "Marcas", "MAR:MAR01", nullptr, {}, true);
    addCodeLookup(second, "TestExaminarMarcas", "Marcas", "MAR:MAR01", nullptr, {}, true);
    auto* form = new QFormLayout(this);
    form->addRow("Marca:", first);
    form->addRow("Otra:", second);
    form->addRow(okButton(), cancelButton());
  }
};
const ProcedureRegistration dosCodigos("TestFormularioDosCodigos",
                                       WindowFactory([](Thread& t) -> QWidget* { return new TestFormularioDosCodigos(t); }));

class UpdateFormTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { descriptionRequired = false; }

  // Insert through the browse: the code is numbered at once and shown read-only;
  // OK stores the row and the browse highlights it. A cancelled insert leaves no row.
  void insertNumbersAndStores() {
    TestFolder folder;
    Thread t;
    QCOMPARE(t.relations(u"Marcas").Open(), TableResult::Ok);
    addBrand(t, 1, "Alfa");
    onModal([&](QWidget* browse) {
      onModal([&](QWidget* form) {
        auto* code = fx::find<QLineEdit>(form, "MAR:Cod_Marca");
        QCOMPARE(code->text(), QString("2"));
        QVERIFY(code->isReadOnly());
        QTest::keyClicks(fx::find<QLineEdit>(form, "MAR:Descripcion"), "Zeta");
        click(form, "OK");
      });
      click(browse, "INSERT");
      ListBrowser* b = static_cast<BrowseWindow*>(browse)->browser();
      QVERIFY2(b->currentRow(), "the browse highlights no row after the insert");
      QCOMPARE(b->currentRow()->row.primary.s(u"Descripcion"), QString("Zeta"));
      onModal([&](QWidget* form) { click(form, "CANCEL"); });
      click(browse, "INSERT");
      QCOMPARE(b->rowCount(), 2);
      click(browse, "CLOSE");
    });
    QVERIFY(Procedures::call("TestExaminarMarcas", t));
    QCOMPARE(brandCount(t), 2);
    // The abandoned number is given again.
    TableManager& m = t.access(u"Marcas");
    QCOMPARE(m.PrimeRecord(), TableResult::Ok);
    QCOMPARE(m.buffer().i(u"Cod_Marca"), 3);
    m.CancelAutoIncrement();
  }

  // Cancel of a changed record asks; Cancel stays, No discards, Yes saves.
  void cancelOfChangedRecordAsks() {
    TestFolder folder;
    Thread t;
    QCOMPARE(t.relations(u"Marcas").Open(), TableResult::Ok);
    Messages msgs;
    for (long answer : {long(Button::No), long(Button::Yes)}) {
      onModal([&](QWidget* form) {
        QTest::keyClicks(fx::find<QLineEdit>(form, "MAR:Descripcion"), "Nueva");
        msgs.answers = {Button::Cancel};
        click(form, "CANCEL");
        QVERIFY(form->isVisible());
        QCOMPARE(msgs.shown.last(), QString("¿ Desea guardar los cambios?"));
        msgs.answers = {answer};
        click(form, "CANCEL");
      });
      t.ThreadRequest = RequestInsert;
      QVERIFY(Procedures::call("TestFormularioMarcas", t));
      QCOMPARE(t.ThreadResponse, int(answer == Button::Yes ? ResponseCompleted : ResponseCancelled));
    }
    QCOMPARE(brandCount(t), 1);
    // Unchanged: no question.
    msgs.shown.clear();
    onModal([&](QWidget* form) { click(form, "CANCEL"); });
    t.ThreadRequest = RequestInsert;
    QVERIFY(Procedures::call("TestFormularioMarcas", t));
    QVERIFY(msgs.shown.isEmpty());
  }

  // What the frame's "Salir" asks a form: changed fields count until they are put
  // back; after "Salir sin guardar" its Cancel closes without the question.
  void unsavedFieldsAnswerTheFrame() {
    TestFolder folder;
    Thread t;
    QCOMPARE(t.relations(u"Marcas").Open(), TableResult::Ok);
    Messages msgs;
    onModal([&](QWidget* w) {
      auto* form = static_cast<UpdateForm*>(w);
      QVERIFY(!form->CambiosSinGuardar());
      auto* desc = fx::find<QLineEdit>(form, "MAR:Descripcion");
      QTest::keyClicks(desc, "x");
      QVERIFY(form->CambiosSinGuardar());
      QTest::keyClick(desc, Qt::Key_Backspace);
      QVERIFY(!form->CambiosSinGuardar());
      QTest::keyClicks(desc, "Nueva");
      QVERIFY(form->CambiosSinGuardar());
      form->DescartarCambios();
      click(form, "CANCEL");
      QVERIFY(!form->isVisible());
    });
    t.ThreadRequest = RequestInsert;
    QVERIFY(Procedures::call("TestFormularioMarcas", t));
    QCOMPARE(t.ThreadResponse, int(ResponseCancelled));
    QVERIFY(msgs.shown.isEmpty());
    QCOMPARE(brandCount(t), 0);
  }

  void requiredEntryRefusesBlank() {
    TestFolder folder;
    Thread t;
    QCOMPARE(t.relations(u"Marcas").Open(), TableResult::Ok);
    descriptionRequired = true;
    Messages msgs;
    onModal([&](QWidget* form) {
      click(form, "OK");
      QVERIFY(form->isVisible());
      QCOMPARE(msgs.shown.size(), 1);
      auto* desc = fx::find<QLineEdit>(form, "MAR:Descripcion");
      QCOMPARE(form->focusWidget(), desc);
      // Esc moves to OK and never closes.
      QTest::keyClick(desc, Qt::Key_Escape);
      QVERIFY(form->isVisible());
      QCOMPARE(form->focusWidget(), fx::find<QPushButton>(form, "OK"));
      QTest::keyClicks(desc, "Con nombre");
      click(form, "OK");
    });
    t.ThreadRequest = RequestInsert;
    QVERIFY(Procedures::call("TestFormularioMarcas", t));
    QCOMPARE(t.ThreadResponse, int(ResponseCompleted));
    QCOMPARE(brandCount(t), 1);
  }

  // The lookup round trip, and OK re-accepting an entry whose code names no row.
  void codeLookupRoundTripAndReaccept() {
    TestFolder folder;
    Thread t;
    QCOMPARE(t.relations(u"Marcas").Open(), TableResult::Ok);
    QCOMPARE(t.relations(u"Articulos").Open(), TableResult::Ok);
    addBrand(t, 1, "Alfa");
    addBrand(t, 2, "Beta");
    onModal([&](QWidget* form) {
      auto* brand = fx::find<QLineEdit>(form, "ART:Cod_Marca");
      auto* label = fx::find<QLabel>(form, "MAR:Descripcion");
      brand->setFocus();
      brand->selectAll();
      QTest::keyClicks(brand, "9");
      // Accepting an unknown code opens the lookup in select mode; choose "Beta".
      onModal([&](QWidget* browse) {
        QVERIFY(fx::find<QPushButton>(browse, "SELECT")->isVisible());
        QTest::keyClicks(static_cast<BrowseWindow*>(browse)->browser()->list(), "b");
        click(browse, "SELECT");
      });
      QTest::keyClick(brand, Qt::Key_Tab);
      QCOMPARE(brand->text(), QString("2"));
      QCOMPARE(label->text(), QString("Beta"));
      // OK runs the lookup again for a code typed but not accepted; cancel keeps the form.
      brand->setText("7");
      onModal([&](QWidget* browse) { click(browse, "CLOSE"); });
      click(form, "OK");
      QVERIFY(form->isVisible());
      QCOMPARE(form->focusWidget(), brand);
      QCOMPARE(label->text(), QString());
      brand->setText("1");
      click(form, "OK");
    });
    t.ThreadRequest = RequestInsert;
    QVERIFY(Procedures::call("TestFormularioArticulos", t));
    QCOMPARE(t.ThreadResponse, int(ResponseCompleted));
    QCOMPARE(t.buffer(u"Articulos").i(u"Cod_Marca"), 1);
  }

  // Leaving a code that names no row opens one lookup; the next required code entry,
  // which loses its focus to that lookup, must not open a second one over it.
  void oneLookupAtATime() {
    TestFolder folder;
    Thread t;
    QCOMPARE(t.relations(u"Marcas").Open(), TableResult::Ok);
    QCOMPARE(t.relations(u"Articulos").Open(), TableResult::Ok);
    addBrand(t, 2, "Beta");
    fx::Messages messages;
    messages.answers = {Button::No};  // leave without saving
    int browsesOpen = 0;
    onModal([&](QWidget* form) {
      auto* first = fx::find<QLineEdit>(form, "ART:Cod_Marca");
      first->setFocus();
      QTest::keyClicks(first, "9");
      onModal([&](QWidget* browse) {
        for (QWidget* w : QApplication::topLevelWidgets())
          if (qobject_cast<BrowseWindow*>(w) && w->isVisible()) ++browsesOpen;
        click(browse, "CLOSE");
      });
      QTest::keyClick(first, Qt::Key_Tab);
      click(form, "CANCEL");
    });
    t.ThreadRequest = RequestInsert;
    QVERIFY(Procedures::call("TestFormularioDosCodigos", t));
    QCOMPARE(browsesOpen, 1);
  }

  // Delete asks message 11; No keeps the form, Yes deletes. View answers Cancelled.
  void deleteConfirmsAndViewAnswersCancelled() {
    TestFolder folder;
    Thread t;
    QCOMPARE(t.relations(u"Marcas").Open(), TableResult::Ok);
    addBrand(t, 1, "Alfa");
    Messages msgs;
    onModal([&](QWidget* form) {
      QVERIFY(!fx::find<QLineEdit>(form, "MAR:Descripcion")->isReadOnly());
      msgs.answers = {Button::No};
      click(form, "OK");
      QVERIFY(form->isVisible());
      QCOMPARE(msgs.shown.last(), QString("¿ Está seguro que desea eliminar el registro seleccionado?"));
      click(form, "OK");  // default answer: yes
    });
    t.buffer(u"Marcas").set(u"Cod_Marca", 1);
    QCOMPARE(t.access(u"Marcas").TryFetch(0), TableResult::Ok);
    t.ThreadRequest = RequestDelete;
    QVERIFY(Procedures::call("TestFormularioMarcas", t));
    QCOMPARE(t.ThreadResponse, int(ResponseCompleted));
    QCOMPARE(brandCount(t), 0);

    addBrand(t, 2, "Beta");
    onModal([&](QWidget* form) {
      QVERIFY(fx::find<QLineEdit>(form, "MAR:Descripcion")->isReadOnly());
      click(form, "OK");
    });
    t.ThreadRequest = RequestView;
    QVERIFY(Procedures::call("TestFormularioMarcas", t));
    QCOMPARE(t.ThreadResponse, int(ResponseCancelled));
  }
};

QTEST_MAIN(UpdateFormTest)
#include "UpdateForm_test.moc"
