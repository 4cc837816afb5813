// Provinces, towns, the address book and its categories, driven as a person would.
#include <QDesktopServices>
#include <QPlainTextEdit>
#include <QToolButton>

#include "ClasificacionesSupport.h"
#include "ui/Evo_Message.h"
#include "support/TestFolder.h"

using namespace talomir;
using namespace cls;

namespace {

const char* const kIntegridad = "Error de Integridad Referencial (Borrado)";

void provincia(Thread& t, int code, const char* name) {
  addRow(t, "Provincias", [&](Record& r) {
    r.set(u"Cod_Provincia", code);
    r.set(u"Provincia", name);
  });
}

void localidad(Thread& t, int postal, const char* name, const char* province) {
  addRow(t, "Localidades", [&](Record& r) {
    r.set(u"Cod_Postal", postal);
    r.set(u"NombreLocalidad", name);
    r.set(u"COD_PROVINCIA", province);
  });
}

void entrada(Thread& t, const char* name, int postal, int rubro = 0, int inactive = 0) {
  addRow(t, "Agenda", [&](Record& r) {
    r.set(u"Nombre", name);
    r.set(u"Domicilio", "Calle 1");
    r.set(u"COD_POSTAL", postal);
    r.set(u"COD_RUBROAGENDA", rubro);
    r.set(u"Inactivo", inactive);
  });
}

// Replaces an entry's text and leaves it with Tab, as a person fills a form.
void fill(QWidget* form, const char* name, const QString& text) {
  auto* e = find<QLineEdit>(form, name);
  e->setFocus();
  e->selectAll();
  e->insert(text);  // key clicks cannot type accented letters
  QTest::keyClick(e, Qt::Key_Tab);
}

// Delete on the highlighted row: confirmed, refused because `child` names it; the
// form stays until cancelled and the list keeps the row.
void borradoRechazado(QWidget* browse, const Messages& msgs, const char* child) {
  const int rows = browserOf(browse)->rowCount();
  onModal([&](QWidget* form) {
    click(form, "OK");
    QVERIFY(form->isVisible());
    QCOMPARE(msgs.captions.last(), QString(kIntegridad));
    QVERIFY(msgs.shown.last().contains(child));
    click(form, "CANCEL");
  });
  click(browse, "DELETE");
  QCOMPARE(browserOf(browse)->rowCount(), rows);
}

QString shown(QWidget* form, const char* name) { return find<QLabel>(form, name)->text().trimmed(); }

// The values of one field of every row of a table, in the order of its first key.
QStringList values(Thread& t, const QString& table, const char16_t* field) {
  QStringList out;
  for (const Record& r : readback::rows(t, table)) out << r.s(field);
  return out;
}

// Collects the URLs the desktop is asked to open.
class Desktop : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> opened;
  Desktop() {
    for (const char* s : {"mailto", "file"}) QDesktopServices::setUrlHandler(QString::fromLatin1(s), this, "open");
  }
  ~Desktop() override {
    for (const char* s : {"mailto", "file"}) QDesktopServices::unsetUrlHandler(QString::fromLatin1(s));
  }
 public slots:
  void open(const QUrl& url) { opened << url; }
};

}  // namespace

class AgendaTest : public QObject {
  Q_OBJECT

 private slots:
  // Provinces numbered by the table; one named by a town is not deleted, with the
  // real message window asking first and then refusing.
  void provincias() {
    TestFolder folder;
    Thread t;
    installEvoMessage();
    onModal([&](QWidget* browse) {
      QCOMPARE(browse->windowTitle(), QString("Examinando el archivo de Provincias"));
      for (const char* name : {"Santa Fe", "Buenos Aires"}) {
        onModal([&](QWidget* form) {
          QCOMPARE(form->windowTitle(), QString("Actualizando un registro de Provincias"));
          QVERIFY(find<QLineEdit>(form, "PRV:Cod_Provincia")->isReadOnly());
          // The name is the first control; Esc goes to OK, it does not close the form.
          auto* nombre = find<QLineEdit>(form, "PRV:Provincia");
          QCOMPARE(form->focusWidget(), nombre);
          QTest::keyClicks(nombre, name);
          QTest::keyClick(nombre, Qt::Key_Escape);
          QVERIFY(form->isVisible());
          QCOMPARE(form->focusWidget(), find<QPushButton>(form, "OK"));
          click(form, "OK");
        });
        click(browse, "INSERT");
      }
      QCOMPARE(column(browse, 1), QStringList({"Buenos Aires", "Santa Fe"}));
      QCOMPARE(column(browse, 0), QStringList({"2", "1"}));
      localidad(t, 3000, "Santa Fe", "1");
      QTest::keyClick(browserOf(browse)->list(), Qt::Key_End);
      // The delete form, its confirmation and the refusal, all answered by hand.
      onModal([&](QWidget* form) {
        onModal([&](QWidget* confirm) {
          QCOMPARE(confirm->windowTitle(), QString("Confirmar Borrado"));
          QCOMPARE(confirm->objectName(), QString("Evo_Message"));
          onModal([&](QWidget* refused) {
            QCOMPARE(refused->windowTitle(), QString(kIntegridad));
            QVERIFY(find<QLabel>(refused, "Texto")->text().contains("Locali"));
            click(refused, "Button1");
          });
          click(confirm, "Button1");
        });
        click(form, "OK");
        QVERIFY(form->isVisible());
        click(form, "CANCEL");
      });
      click(browse, "DELETE");
      QCOMPARE(column(browse, 1), QStringList({"Buenos Aires", "Santa Fe"}));
      click(browse, "CLOSE");
    });
    QVERIFY(Procedures::call("ExaminarProvincia", t));
    setMessageHandler({});
  }

  // A town: its province by typed code or from the list, the duplicate postal
  // code, a province that does not exist refused; a changed postal code moves the
  // address-book entries; a town in use is not deleted.
  void localidades() {
    TestFolder folder;
    Thread t;
    Messages msgs;
    provincia(t, 5, "Córdoba");
    provincia(t, 12, "Misiones");
    onModal([&](QWidget* browse) {
      QCOMPARE(browse->windowTitle(), QString("Examinando el archivo de Localidades"));
      onModal([&](QWidget* form) {
        fill(form, "LOC:Cod_Postal", "5000");
        fill(form, "LOC:NombreLocalidad", "Córdoba Capital");
        fill(form, "LOC:COD_PROVINCIA", "5");
        QCOMPARE(shown(form, "PRV:Provincia"), QString("Córdoba"));
        click(form, "OK");
      });
      click(browse, "INSERT");
      // A code that names no province opens the list; province 12 chosen there.
      onModal([&](QWidget* form) {
        fill(form, "LOC:Cod_Postal", "3300");
        fill(form, "LOC:NombreLocalidad", "Posadas");
        onModal([&](QWidget* list) {
          QCOMPARE(list->objectName(), QString("ExaminarProvincia"));
          QVERIFY(find<QPushButton>(list, "SELECT")->isVisible());
          QTest::keyClick(browserOf(list)->list(), Qt::Key_End);
          QCOMPARE(current(list, 1), QString("Misiones"));
          click(list, "SELECT");
        });
        fill(form, "LOC:COD_PROVINCIA", "7");
        QCOMPARE(find<QLineEdit>(form, "LOC:COD_PROVINCIA")->text().trimmed(), QString("12"));
        QCOMPARE(shown(form, "PRV:Provincia"), QString("Misiones"));
        click(form, "OK");
      });
      click(browse, "INSERT");
      QCOMPARE(column(browse, 1), QStringList({"Córdoba Capital", "Posadas"}));
      QCOMPARE(column(browse, 2), QStringList({"Córdoba", "Misiones"}));
      // The same postal code again; then a province cancelled in the list stays
      // as typed, and OK refuses it.
      onModal([&](QWidget* form) {
        fill(form, "LOC:Cod_Postal", "5000");
        fill(form, "LOC:NombreLocalidad", "Otra");
        fill(form, "LOC:COD_PROVINCIA", "5");
        click(form, "OK");
        QVERIFY(form->isVisible());
        QCOMPARE(msgs.captions.last(), QString("Error Clave Duplicada"));
        QVERIFY(msgs.shown.last().contains("Codigo postal"));
        fill(form, "LOC:Cod_Postal", "5001");
        onModal([&](QWidget* list) { click(list, "CLOSE"); });
        fill(form, "LOC:COD_PROVINCIA", "9");
        QCOMPARE(find<QLineEdit>(form, "LOC:COD_PROVINCIA")->text().trimmed(), QString("9"));
        QCOMPARE(shown(form, "PRV:Provincia"), QString());
        onModal([&](QWidget* list) { click(list, "CLOSE"); });
        click(form, "OK");
        QVERIFY(form->isVisible());
        QVERIFY(msgs.shown.last().contains("La provincia 9 no existe"));
        msgs.answers << Button::No;  // not saved
        click(form, "CANCEL");
      });
      click(browse, "INSERT");
      QCOMPARE(values(t, "Localidades", u"Cod_Postal"), QStringList({"3300", "5000"}));

      // The postal code of a town in use changes: its entries follow.
      entrada(t, "Perez, Ana", 5000);
      entrada(t, "Gomez, Luis", 3300);
      QTest::keyClick(browserOf(browse)->list(), Qt::Key_Home);
      onModal([&](QWidget* form) {
        fill(form, "LOC:Cod_Postal", "5010");
        click(form, "OK");
      });
      click(browse, "CHANGE");
      QCOMPARE(current(browse, 0), QString("5010"));
      QCOMPARE(values(t, "Agenda", u"COD_POSTAL"), QStringList({"5010", "3300"}));
      // Deleting it is refused while an entry names it.
      borradoRechazado(browse, msgs, "AGENDA");
      click(browse, "CLOSE");
    });
    QVERIFY(Procedures::call("ExaminarLocalidades", t));

    // The address book shows the town under its new code.
    onModal([&](QWidget* browse) {
      QCOMPARE(column(browse, 0), QStringList({"Gomez, Luis", "Perez, Ana"}));
      QCOMPARE(column(browse, 2), QStringList({"Posadas", "Córdoba Capital"}));
      click(browse, "CLOSE");
    });
    QVERIFY(Procedures::call("ExaminarAgendaDirecciones", t));
  }

  // An entry filled through the form: the town by its postal code, a category
  // added and chosen in the category list, the e-mail link; marked inactive it
  // leaves the list until the box is unticked.
  void agenda() {
    TestFolder folder;
    Thread t;
    Messages msgs;
    Desktop desktop;
    localidad(t, 2000, "Rosario", "1");
    entrada(t, "Sin Ciudad", 9999);  // a postal code that names no town
    onModal([&](QWidget* browse) {
      QCOMPARE(browse->windowTitle(), QString("Examinar la Agenda de Contactos"));
      QVERIFY(find<QCheckBox>(browse, "SOLOACTIVOS")->isChecked());
      QCOMPARE(find<QCheckBox>(browse, "SOLOACTIVOS")->text(), QString("Solo Entradas Activas"));
      QCOMPARE(column(browse, 2), QStringList({""}));
      onModal([&](QWidget* form) {
        QCOMPARE(form->windowTitle(), QString("Actualizando un registro de la Agenda"));
        QCOMPARE(form->focusWidget(), find<QLineEdit>(form, "AGE:Nombre"));
        fill(form, "AGE:Nombre", "Perez, Ana");
        fill(form, "AGE:Domicilio", "San Martín 100");
        fill(form, "AGE:COD_POSTAL", "2000");
        QCOMPARE(shown(form, "LOC:NombreLocalidad"), QString("Rosario"));
        fill(form, "AGE:Telefono1", "341-4000000");
        fill(form, "AGE:TELEFONO3", "341-5000000");
        fill(form, "AGE:NombreContacto", "Ana");
        // A category that does not exist yet: added in the list, then chosen.
        onModal([&](QWidget* list) {
          QCOMPARE(list->objectName(), QString("ExaminarRubrosAgenda"));
          QVERIFY(!find<QPushButton>(list, "COPIAR")->isEnabled());
          onModal([&](QWidget* rubro) {
            QCOMPARE(rubro->windowTitle(), QString("Actualizando un Rubro para la Agenda"));
            QTest::keyClicks(find<QLineEdit>(rubro, "RAG:Descripcion"), "Proveedores");
            click(rubro, "OK");
          });
          click(list, "INSERT");
          QVERIFY(find<QPushButton>(list, "COPIAR")->isEnabled());
          click(list, "SELECT");
        });
        click(form, "CallLookup:F3");
        QCOMPARE(find<QLineEdit>(form, "AGE:COD_RUBROAGENDA")->text().trimmed(), QString("1"));
        QCOMPARE(shown(form, "RAG:Descripcion"), QString("Proveedores"));
        // The send picture: a malformed address is refused, a good one opened.
        fill(form, "AGE:EMAIL", "ana perez@example.com");
        click(form, "IMAGE1");
        QVERIFY(desktop.opened.isEmpty());
        QVERIFY(msgs.shown.last().contains("no es válida"));
        fill(form, "AGE:EMAIL", "ana?cc=x@example.com");
        click(form, "IMAGE1");
        QCOMPARE(desktop.opened.size(), 1);
        QCOMPARE(desktop.opened[0].toEncoded(), QByteArray("mailto:ana%3Fcc=x@example.com"));
        QVERIFY(form->isVisible());
        click(form, "OK");
      });
      click(browse, "INSERT");
      QCOMPARE(column(browse, 0), QStringList({"Perez, Ana", "Sin Ciudad"}));
      QCOMPARE(browserOf(browse)->pageRows()[0].cells[2].text.trimmed(), QString("Rosario"));
      QCOMPARE(browserOf(browse)->pageRows()[0].cells[3].text.trimmed(), QString("341-4000000"));
      QCOMPARE(browserOf(browse)->pageRows()[0].cells[5].text.trimmed(), QString("Proveedores"));
      // Marked inactive: gone from the list, back when the box is unticked.
      QTest::keyClick(browserOf(browse)->list(), Qt::Key_Home);
      onModal([&](QWidget* form) {
        QCOMPARE(find<QLineEdit>(form, "AGE:TELEFONO3")->text().trimmed(), QString("341-5000000"));
        find<QCheckBox>(form, "AGE:Inactivo")->click();
        click(form, "OK");
      });
      click(browse, "CHANGE");
      QCOMPARE(column(browse, 0), QStringList({"Sin Ciudad"}));
      auto* box = find<QCheckBox>(browse, "SOLOACTIVOS");
      QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
      QCOMPARE(column(browse, 0), QStringList({"Perez, Ana", "Sin Ciudad"}));
      click(browse, "CLOSE");
    });
    QVERIFY(Procedures::call("ExaminarAgendaDirecciones", t));
    QCOMPARE(values(t, "Agenda", u"EMAIL"), QStringList({"", "ana?cc=x@example.com"}));
  }

  // The categories: a copy keeps the values under a new code, a category in use
  // is not deleted, Esc cancels the form.
  void rubros() {
    TestFolder folder;
    Thread t;
    Messages msgs;
    addRow(t, "RubrosAgenda", [](Record& r) {
      r.set(u"Cod_RubroAgenda", 1);
      r.set(u"Descripcion", "Clientes");
      r.setMemo("los de siempre");
    });
    entrada(t, "Perez, Ana", 0, 1);
    onModal([&](QWidget* browse) {
      QVERIFY(find<QPushButton>(browse, "COPIAR")->isEnabled());
      onModal([&](QWidget* form) {
        QCOMPARE(find<QLineEdit>(form, "RAG:Cod_RubroAgenda")->text().trimmed(), QString("2"));
        QCOMPARE(find<QLineEdit>(form, "RAG:Descripcion")->text().trimmed(), QString("Clientes"));
        QCOMPARE(find<QPlainTextEdit>(form, "RAG:Notas")->toPlainText(), QString("los de siempre"));
        fill(form, "RAG:Descripcion", "Clientes mayoristas");
        click(form, "OK");
      });
      click(browse, "COPIAR");
      QCOMPARE(column(browse, 1), QStringList({"Clientes", "Clientes mayoristas"}));
      // Esc in this form cancels it.
      onModal([&](QWidget* form) { QTest::keyClick(find<QLineEdit>(form, "RAG:Descripcion"), Qt::Key_Escape); });
      click(browse, "INSERT");
      QCOMPARE(browserOf(browse)->rowCount(), 2);
      QTest::keyClick(browserOf(browse)->list(), Qt::Key_Home);
      borradoRechazado(browse, msgs, "AGENDA");
      click(browse, "CLOSE");
    });
    QVERIFY(Procedures::call("ExaminarRubrosAgenda", t));
    QCOMPARE(values(t, "RubrosAgenda", u"Descripcion"), QStringList({"Clientes", "Clientes mayoristas"}));
  }
};

QTEST_MAIN(AgendaTest)
#include "Agenda_test.moc"
