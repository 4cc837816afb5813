// A data folder for the stock windows: the first-run concepts, a logged user, two
// articles, a stand-in article lookup while the catalogue's browse is not there,
// the program's frame, and helpers to drive the forms.
#pragma once
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

#include "support/Written.h"
#include "ui/BrowseWindow.h"
#include "app/InicializaVariablesGlobales.h"
#include "app/Principal.h"
#include "ui/Procedures.h"
#include "data/Globals.h"
#include "data/Thread.h"
#include "platform/runtime/Decimal.h"
#include "platform/runtime/Message.h"
#include "platform/settings/IniFile.h"
#include "platform/windows/ListBrowser.h"
#include "support/ReadBack.h"
#include "support/Seed.h"
#include "support/TestFolder.h"
#include "UiSupport.h"

namespace sfx {
using namespace talomir;
using ui::click;
using ui::find;
using ui::onModal;

using seed::dec;

using Shown = ui::Messages;

// One data folder per test, with the logged user 7 ("ana", password "Clave-1") at `level`.
struct Folder {
  TestFolder folder;
  std::unique_ptr<Thread> t;
  explicit Folder(int level = 9) {
    Globals::instance().reset();
    Globals::instance().COD_USUARIO_LOGUEADO = 7;
    Globals::instance().NOMBRE_USUARIO_LOGUEADO = "Ana Perez";
    Globals::instance().NIVEL_ACCESO_USUARIO = level;
    seed::seedConcepts();
    t = std::make_unique<Thread>();
    seed::addUser(*t, 7, "Ana Perez", "ana", "Clave-1", level);
    articulo(1, "Tornillo", "2.500");
    articulo(2, "Arandela", "1.000");
  }
  void articulo(int code, const char* desc, const char* cost) { seed::addArticle(*t, code, desc, cost); }
  void costo(int code, const char* cost) {
    seed::changeElsewhere("Articulos", "ART01", [&](Record& r) { r.set(u"Cod_Articulo", code); },
                          [&](Record& r) { r.set(u"PrecioCosto", dec(cost)); });
  }
};

using readback::rows;

inline Decimal stock(int article) {
  for (const Record& r : rows("Articulos"))
    if (r.i(u"Cod_Articulo") == article) return r.d(u"Stock_Unidades");
  return Decimal(-999);
}

// Types into an entry as a person does: select what is there, type, Tab away.
inline void type(QWidget* w, const char* name, const QString& text) {
  auto* e = find<QLineEdit>(w, name);
  e->setFocus(Qt::MouseFocusReason);
  e->selectAll();
  QTest::keyClicks(e, text);
  QTest::keyClick(e, Qt::Key_Tab);
}

// A line entered in the note form's "&Agregar": article and quantity typed, OK.
inline void agregarLinea(QWidget* nota, int articulo, const char* cantidad) {
  onModal([=](QWidget* linea) {
    type(linea, "DRM:COD_ARTICULO", QString::number(articulo));
    type(linea, "DRM:CANTIDAD_UN", cantidad);
    click(linea, "OK");
  });
  click(nota, "INSERT");
}

// Clicks row `fila` of a browse's list, as a person picks a row.
inline void elegirFila(QWidget* browse, int fila) {
  QTableView* v = static_cast<BrowseWindow*>(browse)->browser()->list();
  int col = 0;
  while (col < v->model()->columnCount() && v->isColumnHidden(col)) ++col;
  QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(v->model()->index(fila, col)).center());
}

// The program over the folder as a person starts it: the frame asks for the login
// at open (build Shown after the frame, so it answers in place of the message window).
struct Marco {
  Principal frame;
  Marco() {
    written(putIni("Login", "Login", "1", QDir::current().absoluteFilePath("morvek.ini")));
    if (frame.Setup() != 0) qFatal("the frame's set-up failed");
    frame.setShutDownHook([] {});
  }
  ~Marco() {
    frame.mdiArea()->closeAllSubWindows();
    QCoreApplication::processEvents();
    Globals::instance().VENTANA_PRINCIPAL = nullptr;
  }
  // Shows the frame; user 7 logs in through the login window.
  void entrar() {
    frame.show();
    onModal([](QWidget* login) {
      type(login, "LOC:LOGIN", "ana");
      type(login, "LOC:PASSWORD", "Clave-1");
      click(login, "OK");
    });
    QTRY_COMPARE(Globals::instance().COD_USUARIO_LOGUEADO, 7);
  }
  // The child window `ventana` that the menu item `item` opens, once it is up.
  QWidget* abrir(const char* item, const char* ventana) {
    auto* a = frame.findChild<QAction*>(QString::fromLatin1(item));
    if (!a) return nullptr;
    a->trigger();
    QWidget* w = nullptr;
    (void)QTest::qWaitFor([&] {
      for (QMdiSubWindow* s : frame.mdiArea()->subWindowList())
        if (s->widget() && s->widget()->objectName() == QLatin1String(ventana)) w = s->widget();
      return w != nullptr;
    });
    return w;
  }
};

}  // namespace sfx
