#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "support/Written.h"
#include "app/InicializaVariablesGlobales.h"
#include "app/Principal.h"
#include "ui/Procedures.h"
#include "data/Globals.h"
#include "data/Thread.h"
#include "platform/runtime/Message.h"
#include "platform/settings/IniFile.h"
#include "platform/windows/WindowController.h"
#include "support/MessageLog.h"
#include "support/ReadBack.h"
#include "support/Seed.h"
#include "support/TestFolder.h"

using namespace talomir;

namespace {

// Stand-ins for the lookup browses: each answers as the test tells it.
struct LookupCall {
  // ThreadRequest as the window set it; a lookup is expected to ask for RequestSelect.
  int request = 0;
  int positionedOn = 0;  // the code in the buffer when the browse opened
};
QList<LookupCall> ivaCalls, listaCalls;
int ivaChoice = 0, listaChoice = 0;  // 0: the user cancels

// Follows the calling convention of a browse: the request comes in through ThreadRequest, the
// chosen row goes back in the table's buffer and the outcome in ThreadResponse.
void standIn(Thread& t, const char* table, const char* field, int choice, QList<LookupCall>& calls) {
  TableManager& m = t.access(QString::fromLatin1(table));
  // Logged before the buffer is changed below, so it shows the code the window had placed there.
  calls << LookupCall{t.ThreadRequest, int(m.buffer().i(QString::fromLatin1(field)))};
  // The request is used up here, so the next procedure called on this Thread does not inherit it.
  t.ThreadRequest = 0;
  if (choice == 0) {
    t.ThreadResponse = ResponseCancelled;
    return;
  }
  // A choice that names no row answers Cancelled. Choice 4 does exist, so it answers Completed,
  // and refusing that derived list is left to the window.
  m.buffer().set(QString::fromLatin1(field), choice);
  t.ThreadResponse = m.TryFetch(0) == TableResult::Ok ? ResponseCompleted : ResponseCancelled;
}

// The lookups the window calls, in place of the real browses.
const bool standIns = [] {
  // The choice is read when the lookup is called, not when it is registered, so a test can change
  // it between two clicks. Registration itself runs while the program's static objects are set up,
  // before main().
  Procedures::addProcess("ExaminarCategIVA",
                         ProcessFn([](Thread& t) { standIn(t, "CategIVA", "Cod_Iva", ivaChoice, ivaCalls); }));
  Procedures::addProcess("ExaminarListasPrecios", ProcessFn([](Thread& t) {
                           standIn(t, "ListasPrecios", "Cod_Lista", listaChoice, listaCalls);
                         }));
  return true;
}();

// Runs `act` on the next modal window once it is up.
void onModal(std::function<void(QWidget*)> act) {
  // Must be called before the window is opened: the timer fires inside the window's event loop,
  // while the caller is blocked.
  QTimer::singleShot(0, [act] {
    QTRY_VERIFY(QApplication::activeModalWidget());
    // Becomes null if `act` makes the window go away, which the check after `act` relies on.
    QPointer<QWidget> w = QApplication::activeModalWidget();
    QVERIFY(QTest::qWaitForWindowActive(w));
    act(w);
    // A failed step must not leave the call waiting.
    if (w && w->isVisible())
      if (auto* c = qobject_cast<WindowController*>(w.data())) c->closeWith(WindowController::ResponseCancelled);
  });
}

// Searches nested children too. A missing control gives a warning with its name and a null
// pointer.
template <class T>
T* find(QWidget* w, const char* name) {
  T* c = w->findChild<T*>(QString::fromLatin1(name));
  if (!c) qWarning("no control %s", name);
  return c;
}

// The old text is selected first so that the typing replaces it.
void typeInto(QLineEdit* e, const QString& text) {
  e->setFocus();
  e->selectAll();
  // keyClick() takes a plain char, so other letters are sent as the event's text. In "Ferretería"
  // just the í takes the second path.
  for (QChar c : text) {
    if (c.unicode() < 128) QTest::keyClick(e, char(c.unicode()));
    else QTest::sendKeyEvent(QTest::Click, e, Qt::Key_unknown, QString(c), Qt::NoModifier);  // accented letters
  }
}

using Messages = talomir::testing::MessageLog;

// The tests compare whole contents, so a changed key, order or line end shows up. A file that
// cannot be opened gives an empty array.
QByteArray fileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class VentanaParametrosSistemaTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TestFolder> folder;
  // Declared after the folder so that it is destroyed first.
  std::unique_ptr<Thread> t;

  // The default "<missing>" tells an absent key from one stored with an empty value.
  QString ini(const QString& section, const QString& key) {
    return IniFile(Globals::instance().ARCHIVO_PARAMETROS).value(section, key, "<missing>");
  }
  // `direct` is 1 for a list with prices of its own kind and 0 for a derived one, which is then
  // based on list 1.
  void addList(int code, const QString& desc, int direct) {
    seed::addList(*t, code, desc, [&](Record& r) {
      r.set(u"ListaDirecta", direct);
      if (!direct) r.set(u"Cod_ListaBase", 1);
    });
  }
  // Maps each list's code to its base mark. Comparing the whole map shows both that the new list
  // is marked and that the old one no longer is.
  QMap<int, int> baseMarks() {
    QMap<int, int> marks;
    for (const Record& r : readback::rows(*t, "ListasPrecios")) marks[int(r.i(u"Cod_Lista"))] = int(r.i(u"Lista_Base"));
    return marks;
  }
  // Blocks until the window closes, so the step that closes it must already be scheduled. A
  // cancelled window still returns true.
  bool run() { return Procedures::call("VentanaParametrosSistema", *t); }

 private slots:
  // A first run: seeds, first-run values, login off (level 9); lists 2 and 3 direct, 4 derived.
  void init() {
    // The order counts: the folder comes first, the globals are cleared before the file is
    // prepared and the variables initialised, and the lists need the Thread. List 1, "Lista
    // Normal", is already there and starts as the base list.
    folder = std::make_unique<TestFolder>();
    Globals::instance().reset();
    PreparaArchivoParametros();
    InicializaVariablesGlobales();
    t = std::make_unique<Thread>();
    addList(2, "Mayorista", 1);
    addList(3, "Distribuidor", 1);
    addList(4, "Tarjeta", 0);
    ivaCalls.clear();
    listaCalls.clear();
    ivaChoice = listaChoice = 0;
  }
  // The Thread goes first and the folder last, once nothing from the test uses it any more.
  void cleanup() {
    t.reset();
    LiberaCarpetaTemporal();
    Globals::instance().reset();
    folder.reset();
  }

  // Open, change the company name, the margin and the base list, OK: morvek.ini,
  // the globals, the base-list marks and the frame's caption all follow.
  void okWritesFileGlobalsAndMarks() {
    // The window reaches the frame through this global pointer to update the caption. The frame is
    // a local object, so the pointer is set back to null before the test ends.
    Principal frame;
    Globals::instance().VENTANA_PRINCIPAL = &frame;
    // A key the window does not edit, read now to show later that saving keeps it.
    const QString control = ini("Control", "Contador");
    onModal([&](QWidget* w) {
      QCOMPARE(w->windowTitle(), QString("Ventana de Configuración - Parametros del Sistema"));
      auto* company = find<QLineEdit>(w, "GLO:USUARIOSISTEMA");
      QCOMPARE(company->text(), QString("SU EMPRESA"));
      QCOMPARE(find<QLineEdit>(w, "GLO:PRIMERLINEADATOSUSUARIO")->text(), QString("Su Dirección"));
      QCOMPARE(find<QLineEdit>(w, "GLO:COD_IVA_ARTICS_DEFECTO")->text(), QString("6"));
      // Descriptions are already filled in when the window opens: VAT code 6 shows "21%" and list
      // 1 its name.
      QCOMPARE(find<QLabel>(w, "LOC:DescripcionIVA")->text(), QString("21%"));
      QCOMPARE(find<QLabel>(w, "LOC:DescripcionLista")->text(), QString("Lista Normal"));
      QVERIFY(find<QRadioButton>(w, "GLO:MODALIDADEDICIONPRECIOS:Radio1")->isChecked());
      QVERIFY(find<QCheckBox>(w, "GLO:LOGINREQUERIDO")->isEnabled());
      QVERIFY(find<QPushButton>(w, "CallLookup:2")->isEnabled());

      typeInto(company, "Ferretería Don José");
      typeInto(find<QLineEdit>(w, "GLO:QUINTALINEADATOSUSUARIO"), "CUIT 20-12345678-9");
      QTest::mouseClick(find<QCheckBox>(w, "LOC:RespaldoAutomatico"), Qt::LeftButton);
      // A leading percent sign and a decimal comma are accepted. The value ends up as 35.5 in the
      // file and as 35.500 in the globals.
      typeInto(find<QLineEdit>(w, "GLO:MARGENPREDETERMINADO"), "%35,5");
      QTest::mouseClick(find<QRadioButton>(w, "GLO:MODALIDADEDICIONPRECIOS:Radio2"), Qt::LeftButton);
      auto* list = find<QLineEdit>(w, "GLO:COD_LISTA_BASE");
      typeInto(list, "3");
      QTest::keyClick(list, Qt::Key_Return);  // Enter as Tab accepts the code
      QCOMPARE(find<QLabel>(w, "LOC:DescripcionLista")->text(), QString("Distribuidor"));
      QVERIFY(list->hasFocus() == false);
      // List 3 exists, so its description was found without opening the lookup.
      QVERIFY(listaCalls.isEmpty());
      // Nothing is written before OK.
      QCOMPARE(ini("Usuario", "Usuario"), QString("SU EMPRESA"));
      QTest::mouseClick(find<QPushButton>(w, "OK"), Qt::LeftButton);
      QVERIFY(!w->isVisible());
    });
    QVERIFY(run());
    QCOMPARE(ini("Usuario", "Usuario"), QString("Ferretería Don José"));
    QCOMPARE(ini("DatosUsuario", "5Linea"), QString("CUIT 20-12345678-9"));
    QCOMPARE(ini("DatosUsuario", "1Linea"), QString("Su Dirección"));
    // The file drops trailing zeros while the global keeps three decimals, so the same margin
    // reads 35.5 here and 35.500 there.
    QCOMPARE(ini("Articulos", "Margen"), QString("35.5"));
    QCOMPARE(ini("Articulos", "ModoEdicion"), QString("2"));
    QCOMPARE(ini("Precios", "ListaBase"), QString("3"));
    QCOMPARE(ini("Respaldo", "Habilitado"), QString("1"));
    QCOMPARE(ini("Comprobantes", "CatIVAArtics"), QString("6"));
    QCOMPARE(ini("Login", "Login"), QString("0"));
    QCOMPARE(ini("Empresa", "Empresa"), QString("0"));
    QCOMPARE(ini("Control", "Contador"), control);  // other keys kept
    const Globals& g = Globals::instance();
    QCOMPARE(g.USUARIOSISTEMA, QString("Ferretería Don José"));
    QCOMPARE(g.LINEA5, QString("CUIT 20-12345678-9"));
    QCOMPARE(g.MARGENPREDETERMINADO, QString("35.500"));
    QCOMPARE(g.COD_LISTA_BASE, 3);
    QCOMPARE(g.MODALIDADEDICIONPRECIOS, 2);
    // The mark has moved from list 1 to list 3, leaving one base list.
    QCOMPARE(baseMarks(), (QMap<int, int>{{1, 0}, {2, 0}, {3, 1}, {4, 0}}));
    QVERIFY(frame.windowTitle().startsWith("Talomir - Ferretería Don José - USUARIO: "));
    Globals::instance().VENTANA_PRINCIPAL = nullptr;
    // The margin is kept exactly: three decimals, rounded half away from zero.
    onModal([&](QWidget* w) {
      // The stored 35.5 comes back with the percent sign and three decimals.
      QCOMPARE(find<QLineEdit>(w, "GLO:MARGENPREDETERMINADO")->text(), QString("%35.500"));
      // The fourth decimal is a 5, so 0.1235 goes up to 0.124.
      typeInto(find<QLineEdit>(w, "GLO:MARGENPREDETERMINADO"), "0,1235");
      QTest::mouseClick(find<QPushButton>(w, "OK"), Qt::LeftButton);
    });
    QVERIFY(run());
    QCOMPARE(ini("Articulos", "Margen"), QString("0.124"));
    QCOMPARE(Globals::instance().MARGENPREDETERMINADO, QString("0.124"));
  }

  // A value out of its field's range: a Spanish message, the window stays open,
  // nothing written, the globals as they were.
  void badValueRefused_data() {
    // Column names and types must match the QFETCH lines in badValueRefused(), which runs once for
    // each row below.
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    // Just above the upper limit of 999,999, where the comma is the decimal sign.
    QTest::newRow("margin too large") << "GLO:MARGENPREDETERMINADO" << "1000"
                                      << "El Margen Predeterminado debe ser un número entre -999,999 y 999,999 "
                                         "(hasta tres decimales).";
    QTest::newRow("margin not a number") << "GLO:MARGENPREDETERMINADO" << "abc"
                                         << "El Margen Predeterminado debe ser un número entre -999,999 y 999,999 "
                                            "(hasta tres decimales).";
    // Above 65535, the highest code the message allows.
    QTest::newRow("list code too large") << "GLO:COD_LISTA_BASE" << "70000"
                                         << "Lista de Precios Base debe ser un código entre 0 y 65535.";
    QTest::newRow("list code with decimals") << "GLO:COD_LISTA_BASE" << "1.5"
                                             << "Lista de Precios Base debe ser un código entre 0 y 65535.";
    QTest::newRow("negative VAT code") << "GLO:COD_IVA_ARTICS_DEFECTO" << "-1"
                                           << "IVA por Defecto para Articulos debe ser un código entre 0 y 99.";
  }
  void badValueRefused() {
    QFETCH(QString, control);
    QFETCH(QString, text);
    QFETCH(QString, message);
    const QByteArray before = fileBytes(Globals::instance().ARCHIVO_PARAMETROS);
    Messages msgs;
    onModal([&](QWidget* w) {
      // A valid change made beside the bad value: it must not be saved either, since one refused
      // field stops the whole OK.
      typeInto(find<QLineEdit>(w, "GLO:USUARIOSISTEMA"), "Otra Empresa");
      auto* e = find<QLineEdit>(w, qPrintable(control));
      // Set directly, so the text arrives as given whatever the entry would do with single keys.
      e->setText(text);
      QTest::mouseClick(find<QPushButton>(w, "OK"), Qt::LeftButton);
      QVERIFY(w->isVisible());
      // value(0) gives an empty text when no message came, so the comparison fails instead of
      // reading past the list's end.
      QCOMPARE(msgs.texts.value(0), message);
      // The focus is back on the refused entry, ready to be corrected.
      QCOMPARE(w->focusWidget(), e);
      // The window refused to close, so it is cancelled here to let run() return.
      QTest::mouseClick(find<QPushButton>(w, "CANCEL"), Qt::LeftButton);
    });
    QVERIFY(run());
    QCOMPARE(fileBytes(Globals::instance().ARCHIVO_PARAMETROS), before);
    QCOMPARE(Globals::instance().USUARIOSISTEMA, QString("SU EMPRESA"));
    QCOMPARE(baseMarks().value(1), 1);
  }

  // Esc moves the focus to "OK" and never closes; the close box cancels.
  void escMovesToOk() {
    onModal([&](QWidget* w) {
      auto* company = find<QLineEdit>(w, "GLO:USUARIOSISTEMA");
      company->setFocus();
      QTest::keyClick(company, Qt::Key_Escape);
      QVERIFY(w->isVisible());
      // focusWidget() is asked of the window, so the answer does not depend on which window the
      // desktop has active.
      QCOMPARE(w->focusWidget(), find<QPushButton>(w, "OK"));
      QCOMPARE(find<QPushButton>(w, "OK")->text(), QString("OK"));
      QCOMPARE(find<QPushButton>(w, "CANCEL")->text(), QString("Cancelar"));
      // The close box does what "Cancelar" does.
      w->close();
      QVERIFY(!w->isVisible());
    });
    QVERIFY(run());
  }

  // Cancel writes nothing and leaves the globals as morvek.ini has them.
  void cancelWritesNothing() {
    const QByteArray before = fileBytes(Globals::instance().ARCHIVO_PARAMETROS);
    onModal([&](QWidget* w) {
      typeInto(find<QLineEdit>(w, "GLO:USUARIOSISTEMA"), "Otra Empresa");
      // List 2 is a direct list that exists, so Tab accepts it without a lookup; Cancel then has
      // to drop an accepted value as well as a typed one.
      typeInto(find<QLineEdit>(w, "GLO:COD_LISTA_BASE"), "2");
      QTest::keyClick(find<QLineEdit>(w, "GLO:COD_LISTA_BASE"), Qt::Key_Tab);
      QTest::mouseClick(find<QPushButton>(w, "CANCEL"), Qt::LeftButton);
    });
    QVERIFY(run());
    QCOMPARE(fileBytes(Globals::instance().ARCHIVO_PARAMETROS), before);
    QCOMPARE(Globals::instance().USUARIOSISTEMA, QString("SU EMPRESA"));
    QCOMPARE(Globals::instance().COD_LISTA_BASE, 1);
    QCOMPARE(baseMarks(), (QMap<int, int>{{1, 1}, {2, 0}, {3, 0}, {4, 0}}));
  }

  // An unknown base-list code opens the lookup in select mode; cancelled, the code
  // stays as typed with a blank description; OK asks again and takes the choice.
  // A derived list chosen there is refused.
  void unknownListOpensLookup() {
    Messages msgs;
    onModal([&](QWidget* w) {
      auto* list = find<QLineEdit>(w, "GLO:COD_LISTA_BASE");
      auto* desc = find<QLabel>(w, "LOC:DescripcionLista");
      // The lists are 1 to 4, so 7 names no row. The choice is still 0 from init(), which makes
      // the lookup answer Cancelled.
      typeInto(list, "7");
      QTest::keyClick(list, Qt::Key_Tab);
      QCOMPARE(listaCalls.size(), 1);
      QCOMPARE(listaCalls[0].request, RequestSelect);
      QCOMPARE(list->text(), QString("7"));
      QCOMPARE(desc->text(), QString());
      QCOMPARE(w->focusWidget(), list);
      // OK accepts the entry again: a derived list is refused, the window stays.
      listaChoice = 4;
      QTest::mouseClick(find<QPushButton>(w, "OK"), Qt::LeftButton);
      QVERIFY(w->isVisible());
      QCOMPARE(msgs.texts.value(0), QString("Sólo una Lista de Precios directa puede ser la Lista de Precios Base."));
      listaChoice = 2;
      // 2 was not typed anywhere, so finding it stored below shows that this OK asked the lookup
      // once more.
      QTest::mouseClick(find<QPushButton>(w, "OK"), Qt::LeftButton);
      QVERIFY(!w->isVisible());
    });
    QVERIFY(run());
    QCOMPARE(ini("Precios", "ListaBase"), QString("2"));
    QCOMPARE(baseMarks(), (QMap<int, int>{{1, 0}, {2, 1}, {3, 0}, {4, 0}}));
  }

  // The lookup buttons open the browse on the current code; a VAT code of 0 shows no
  // description and opens no lookup.
  void lookupButtonsAndZeroCode() {
    onModal([&](QWidget* w) {
      ivaChoice = 2;
      QTest::mouseClick(find<QPushButton>(w, "CallLookup"), Qt::LeftButton);
      QCOMPARE(ivaCalls.size(), 1);
      // The window put the entry's current code, 6, in the buffer before it opened the browse.
      QCOMPARE(ivaCalls[0].positionedOn, 6);
      QCOMPARE(find<QLineEdit>(w, "GLO:COD_IVA_ARTICS_DEFECTO")->text(), QString("2"));
      QCOMPARE(find<QLabel>(w, "LOC:DescripcionIVA")->text(), QString("Responsable Inscripto"));
      auto* iva = find<QLineEdit>(w, "GLO:COD_IVA_ARTICS_DEFECTO");
      typeInto(iva, "0");
      QTest::keyClick(iva, Qt::Key_Tab);
      // Still the one call made by the button: leaving the entry at 0 opened nothing.
      QCOMPARE(ivaCalls.size(), 1);
      QCOMPARE(find<QLabel>(w, "LOC:DescripcionIVA")->text(), QString());
      QTest::mouseClick(find<QPushButton>(w, "OK"), Qt::LeftButton);
    });
    QVERIFY(run());
    // 0 is saved as a value of its own and does not fall back to the earlier 6 or 2.
    QCOMPARE(ini("Comprobantes", "CatIVAArtics"), QString("0"));
    QCOMPARE(Globals::instance().COD_IVA_ARTICS_DEFECTO, 0);
  }

  // Below level 9 the login box cannot be changed, and OK keeps [Login] Login.
  void loginBoxOnlyAtLevel9() {
    // Written after init() has loaded the globals, so the checked box shows that the window takes
    // the setting from the file when it opens.
    written(putIni("Login", "Login", "1", Globals::instance().ARCHIVO_PARAMETROS));
    Globals::instance().NIVEL_ACCESO_USUARIO = 5;
    onModal([&](QWidget* w) {
      auto* box = find<QCheckBox>(w, "GLO:LOGINREQUERIDO");
      QVERIFY(box->isChecked());
      QVERIFY(!box->isEnabled());
      // A disabled box ignores the click, so the state checked next is unchanged.
      QTest::mouseClick(box, Qt::LeftButton);
      QVERIFY(box->isChecked());
      QTest::mouseClick(find<QPushButton>(w, "OK"), Qt::LeftButton);
    });
    QVERIFY(run());
    QCOMPARE(ini("Login", "Login"), QString("1"));
    QCOMPARE(Globals::instance().LOGINREQUERIDO, 1);
    QCOMPARE(Globals::instance().NIVEL_ACCESO_USUARIO, 5);  // the logged user stays
  }

  // The file cannot be replaced: a message, the window stays, nothing written,
  // the base list unchanged.
  void unwritableFileChangesNothing() {
    const QString path = Globals::instance().ARCHIVO_PARAMETROS;
    // A folder already has the name of the working copy, so no file can be created under it and
    // saving fails before the real file is replaced.
    QVERIFY(QDir().mkdir(path + ".nuevo"));  // the working copy cannot be made
    const QByteArray before = fileBytes(path);
    Messages msgs;
    onModal([&](QWidget* w) {
      typeInto(find<QLineEdit>(w, "GLO:USUARIOSISTEMA"), "Otra Empresa");
      // List 3 is valid and direct, so the entries pass their checks and the failure comes from
      // writing the file.
      typeInto(find<QLineEdit>(w, "GLO:COD_LISTA_BASE"), "3");
      QTest::mouseClick(find<QPushButton>(w, "OK"), Qt::LeftButton);
      QVERIFY(w->isVisible());
      QVERIFY(msgs.texts.value(0).startsWith("No se pudo grabar la configuración del sistema."));
      QTest::mouseClick(find<QPushButton>(w, "CANCEL"), Qt::LeftButton);
    });
    QVERIFY(run());
    QCOMPARE(fileBytes(path), before);
    QCOMPARE(Globals::instance().USUARIOSISTEMA, QString("SU EMPRESA"));
    // The mark is still on list 1: a failed save must not leave the table and the file naming
    // different base lists.
    QCOMPARE(baseMarks().value(1), 1);
    QCOMPARE(baseMarks().value(3), 0);
  }
};

QTEST_MAIN(VentanaParametrosSistemaTest)
#include "VentanaParametrosSistema_test.moc"
