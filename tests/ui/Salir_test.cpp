// "Salir" with windows that hold what the user typed and has not stored: the real
// frame, the windows opened from its menu, one question naming them all.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include "support/Written.h"
#include "PreciosFixtures.h"
#include "UiSupport.h"
#include "app/Principal.h"
#include "catalogue/EdicionRapidaPrecios.h"
#include "data/Globals.h"
#include "data/Thread.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/SettingsStore.h"
#include "support/ReadBack.h"
#include "support/TestFolder.h"
#include "FrameSupport.h"

using namespace talomir;
using namespace precios;

namespace {

const QString kEditor = QStringLiteral("Edición Rápida de Precios");
const QString kParametros = QStringLiteral("Ventana de Configuración - Parametros del Sistema");

using ui::focused;

QString texto(QWidget* box) {
  auto* l = box->findChild<QLabel*>(QStringLiteral("Texto"));
  return l ? l->text() : QString();
}

QPushButton* boton(QWidget* box, const QString& text) {
  for (QPushButton* b : box->findChildren<QPushButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

}  // namespace

class SalirTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TestFolder> folder_;
  ui::Marco marco_;
  std::unique_ptr<Principal>& frame_ = marco_.frame;

  QMdiArea* mdi() { return frame_->mdiArea(); }
  // The quick editor with its rows loaded, as the mouse and the keys leave it.
  EdicionRapidaPrecios* editorCargado() {
    auto* w = qobject_cast<EdicionRapidaPrecios*>(marco_.open("EdicionRapidadeListasdePrecios"));
    if (!w) qFatal("the quick editor did not open");
    ui::click(w, "EDITAR");
    return w;
  }
  void nuevoMargen(EdicionRapidaPrecios* w, const char* margen) {
    ui::click(w, "MODIFMARGEN");
    QTest::keyClicks(focused(), QString::fromLatin1(margen));  // the value entry, selected
    ui::click(w, "APLICAR");
  }
  QString usuarioGuardado() {
    return IniFile(Globals::instance().ARCHIVO_PARAMETROS).value(QStringLiteral("Usuario"), QStringLiteral("Usuario"),
                                                                 QString());
  }

 private slots:
  void init() {
    folder_ = std::make_unique<TestFolder>();
    Globals::instance().reset();
    written(putIni("Usuario", "Usuario", "Ferretería El Tornillo", "morvek.ini"));  // no first run
    {
      Thread t;
      lista(t, 1, "Normal", 0, "0", 1, 0, 1);
      articulo(t, 1, "100");
      precio(t, 1, 1, "125", "25");
    }
    marco_.show();  // the real message window from here on
  }

  void cleanup() {
    marco_.close();
    QCoreApplication::processEvents();
    setMessageHandler({});
    folder_.reset();
  }

  // The quick editor with changed rows and the settings window with a changed line:
  // one message names both; going back keeps both as they were, leaving stores nothing.
  void exitAsksOnceForEveryWindowWithUnsavedWork() {
    EdicionRapidaPrecios* editor = editorCargado();
    nuevoMargen(editor, "30");
    const QStringList editadas{"1 100.000 30.000 130.000"};
    QCOMPARE(filas(editor), editadas);

    QWidget* parametros = marco_.open("ConfiguraciondelSistema");
    QVERIFY(parametros && parametros->windowTitle() == kParametros);
    QTest::keyClicks(focused(), QStringLiteral(" Norte"));
    auto* usuario = ui::find<QLineEdit>(parametros, "GLO:USUARIOSISTEMA");
    const QString tecleado = usuario->text();
    QVERIFY(tecleado.contains("Norte"));

    // Enter on the message: its default, back to the windows.
    QString mostrado;
    QStringList botones;
    ui::onModal([&](QWidget* box) {
      mostrado = texto(box);
      for (QPushButton* b : box->findChildren<QPushButton*>()) botones << b->text();
      QTest::keyClick(focused(), Qt::Key_Return);
    });
    marco_.item("Exit")->trigger();
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QVERIFY2(mostrado.contains('"' + kEditor + '"'), qPrintable(mostrado));
    QVERIFY2(mostrado.contains('"' + kParametros + '"'), qPrintable(mostrado));
    QCOMPARE(botones, (QStringList{"&Volver", "&Salir sin guardar"}));
    QVERIFY(frame_->isVisible());
    QCOMPARE(mdi()->subWindowList().size(), 2);
    QCOMPARE(filas(editor), editadas);
    QCOMPARE(usuario->text(), tecleado);
    QCOMPARE(mdi()->activeSubWindow()->widget(), editor);  // the first of them in front

    // Again, leaving without saving: everything closes, nothing was stored.
    ui::onModal([](QWidget* box) {
      QPushButton* salir = boton(box, QStringLiteral("&Salir sin guardar"));
      QVERIFY(salir);
      QTest::mouseClick(salir, Qt::LeftButton);
    });
    marco_.item("Exit")->trigger();
    QTRY_VERIFY(!frame_->isVisible());
    QVERIFY(mdi()->subWindowList().isEmpty() || !mdi()->subWindowList().first()->isVisible());
    Thread t;
    const Record p = precioDe(t, 1, 1);
    QCOMPARE(p.d(u"PrecioVenta"), D("125"));
    QCOMPARE(p.d(u"MARGEN"), D("25"));
    QCOMPARE(usuarioGuardado(), QStringLiteral("Ferretería El Tornillo"));
  }

  // A free text typed beside the list whose store was refused (another station
  // changed it meanwhile and the user left it unsaved) holds "Salir" too.
  void exitNamesATextThatCouldNotBeStored() {
    {
      Thread t;
      seed::addRow(t, "Notas", [](Record& r) {
        r.set(u"DESCRIPCION", "Saludo");
        r.setMemo(QStringLiteral("Hola"));
      });
    }
    QWidget* notas = marco_.open("Notas");
    QVERIFY(notas);
    auto* box = ui::find<QPlainTextEdit>(notas, "TEX:Nota");
    QCOMPARE(box->toPlainText(), QStringLiteral("Hola"));
    seed::changeElsewhere(QStringLiteral("Notas"), "TEX02", [](Record& r) { r.set(u"DESCRIPCION", "Saludo"); },
                          [](Record& r) { r.setMemo(QStringLiteral("Cambiado en otra estación")); });
    QTest::mouseClick(box->viewport(), Qt::LeftButton);
    QTRY_COMPARE(focused(), box);
    QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(box, " y chau");

    ui::Messages mensajes;
    mensajes.answers << 3 << 1 << 2;  // "Dejar sin grabar", then "Volver", then "Salir sin guardar"
    frame_->close();                   // its close box
    QCOMPARE(mensajes.captions, (QStringList{"Registro no Actualizado", "Salir del Sistema"}));
    QVERIFY2(mensajes.texts.last().contains("\"Examinando el archivo de Textos\""), qPrintable(mensajes.texts.last()));
    QVERIFY(frame_->isVisible());
    QCOMPARE(box->toPlainText(), QStringLiteral("Hola y chau"));

    frame_->close();
    QTRY_VERIFY(!frame_->isVisible());
    // Asked once more, about leaving only; what the other station wrote stays.
    QCOMPARE(mensajes.captions, (QStringList{"Registro no Actualizado", "Salir del Sistema", "Salir del Sistema"}));
    Thread t;
    QString guardado;
    for (const Record& r : readback::rows(t, "Notas")) guardado = r.memo();
    QCOMPARE(guardado, QStringLiteral("Cambiado en otra estación"));
  }

  // Windows open with nothing to save, or whose changes were saved or discarded:
  // "Salir" asks nothing and ends.
  void exitWithoutUnsavedWorkAsksNothing_data() {
    QTest::addColumn<QString>("caso");
    QTest::newRow("opened only") << "abiertas";
    QTest::newRow("changes saved") << "grabadas";
    QTest::newRow("changes discarded") << "descartadas";
    QTest::newRow("changed back") << "deshechas";
  }
  void exitWithoutUnsavedWorkAsksNothing() {
    QFETCH(QString, caso);
    ui::Messages mensajes;
    mensajes.answers << Button::Yes;  // "Grabar los cambios..."
    EdicionRapidaPrecios* editor = editorCargado();
    if (caso != "abiertas") nuevoMargen(editor, "30");
    if (caso == "grabadas") ui::click(editor, "GRABAR");
    if (caso == "descartadas") ui::click(editor, "DESCARTAR");
    if (caso == "deshechas") nuevoMargen(editor, "25");
    QWidget* parametros = marco_.open("ConfiguraciondelSistema");
    QVERIFY(parametros);
    if (caso == "deshechas") {
      auto* usuario = ui::find<QLineEdit>(parametros, "GLO:USUARIOSISTEMA");
      const QString antes = usuario->text();
      QTest::keyClick(focused(), Qt::Key_End);
      QTest::keyClicks(focused(), QStringLiteral("x"));
      QVERIFY(usuario->text() != antes);
      QTest::keyClick(focused(), Qt::Key_Backspace);
      QCOMPARE(usuario->text(), antes);
    }
    mensajes.clear();
    marco_.item("Exit")->trigger();
    QTRY_VERIFY(!frame_->isVisible());
    QCOMPARE(mensajes.captions, QStringList{});
    Thread t;
    QCOMPARE(precioDe(t, 1, 1).d(u"PrecioVenta"), D(caso == "grabadas" ? "130" : "125"));
  }
};

QTEST_MAIN(SalirTest)
#include "Salir_test.moc"
