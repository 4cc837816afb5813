#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>
#include <sqlite3.h>

#include "support/Written.h"
#include "ui/Procedures.h"
#include "catalogue/EdicionRapidaPrecios.h"
#include "data/Globals.h"
#include "data/Thread.h"
#include "platform/runtime/StdDate.h"
#include "platform/settings/IniFile.h"
#include "platform/store/Connection.h"
#include "platform/tables/Transaction.h"
#include "support/TestFolder.h"
#include "PreciosFixtures.h"
#include "UiSupport.h"
#include "support/FixedClock.h"

using namespace talomir;
using namespace precios;
using ui::click;
using ui::find;
using ui::Messages;
using ui::onModal;

namespace {

Record articuloDe(Thread& t, long long code) {
  return leer(t, "Articulos", [&](Record& r) { r.set(u"Cod_Articulo", code); }, "ART01");
}

// The parameters file with the mode as the settings window stores it, list 1 the base.
void parametros(const char* modo) {
  Globals& g = Globals::instance();
  g.ARCHIVO_PARAMETROS = QDir::current().filePath(QStringLiteral("morvek.ini"));
  g.COD_LISTA_BASE = 1;
  g.ARCHIVO_TMP_EDICION_PRECIOS = QDir::current().filePath(QStringLiteral("tmpedicion.tps"));
  written(IniFile(g.ARCHIVO_PARAMETROS).setValue(QStringLiteral("Articulos"), QStringLiteral("ModoEdicion"),
                                          QString::fromLatin1(modo)));
}

void elegirModo(QWidget* w, const char* letra) {
  auto* modo = find<QComboBox>(w, "LOC:MODALIDADEDICION");
  modo->setCurrentIndex(modo->findData(QString::fromLatin1(letra)));
}

void valor(QWidget* w, const char* v) {
  auto* e = find<QLineEdit>(w, "LOC:MARGEN");
  e->selectAll();
  QTest::keyClicks(e, v);
}

// Another station's change to one field of a stored row.
void otraEstacion(const char* table, const char* key, std::function<void(Record&)> find, const char16_t* field,
                  const char* value) {
  seed::changeElsewhere(QString::fromLatin1(table), key, find, [&](Record& r) { r.set(field, D(value)); });
}

// Runs the editor on `t` with `act` on its window.
void editor(Thread& t, std::function<void(EdicionRapidaPrecios*)> act) {
  onModal([act](QWidget* w) { act(static_cast<EdicionRapidaPrecios*>(w)); });
  QVERIFY(Procedures::call(QStringLiteral("EdicionRapidaPrecios"), t));
}

}  // namespace

class EdicionRapidaPreciosTest : public QObject {
  Q_OBJECT

 private slots:
  // The three modes' global changes, then "Grabar los cambios..." in each.
  void modesApplyAndSave() {
    talomir::testing::FixedClock clock(QDateTime(QDate(2026, 3, 7), QTime(10, 30)));  // one day throughout
    struct Case {
      const char *modo, *boton, *valor, *costo, *margen, *precio;  // applied to cost 100 (50 in "U")
      const char* fila;                                          // the row afterwards
    };
    const Case cases[] = {
        {"C", "MODIFMARGEN", "30", "100", "25", "125", "1 100.000 30.000 130.000"},
        {"V", "MODIFPORCENTAJE", "10", "100", "20", "120", "1 100.000 32.000 132.000"},
        {"C", "MODIFPORCENTAJE", "10", "100", "20", "120", "1 110.000 20.000 132.000"},
        {"U", "MODIFPORCENTAJE", "10", "50", "20", "60", "1 55.000 20.000 66.000"},
    };
    for (const Case& c : cases) {
      TestFolder folder;
      Thread t;
      Messages msgs;
      parametros("1");
      lista(t, 1, "Normal", 0, "0", 1, 0, 1);
      articulo(t, 1, c.costo);
      precio(t, 1, 1, c.precio, c.margen);
      msgs.answers << Button::Yes;  // "Grabar los cambios..."
      editor(t, [&](EdicionRapidaPrecios* w) {
        elegirModo(w, c.modo);
        click(w, "EDITAR");
        QVERIFY(!find<QTabWidget>(w, "Sheet1")->widget(0)->isEnabled());
        QVERIFY(!find<QPushButton>(w, "APLICAR")->isVisible());
        click(w, c.boton);
        QVERIFY(find<QPushButton>(w, "APLICAR")->isVisible());
        QVERIFY(!find<QPushButton>(w, "MODIFMARGEN")->isEnabled());
        valor(w, c.valor);
        click(w, "APLICAR");
        QCOMPARE(filas(w), QStringList{QString::fromLatin1(c.fila)});
        QVERIFY(!find<QPushButton>(w, "APLICAR")->isVisible());
        click(w, "GRABAR");
        QVERIFY(find<QTabWidget>(w, "Sheet1")->widget(0)->isEnabled());
        click(w, "CERRAR");
      });
      const QStringList f = QString::fromLatin1(c.fila).split(' ');
      Record a = articuloDe(t, 1);
      Record p = precioDe(t, 1, 1);
      QCOMPARE(a.d(u"PrecioCosto"), D(f[1].toLatin1()));
      if (QByteArray(c.modo) == "U") {  // costs only
        QCOMPARE(p.d(u"PrecioVenta"), D(c.precio));
        QCOMPARE(a.d(u"PrecioVenta"), D("0"));
      } else {
        QCOMPARE(p.d(u"PrecioVenta"), D(f[3].toLatin1()));
        QCOMPARE(p.d(u"MARGEN"), D(f[2].toLatin1()));
        QCOMPARE(p.d(u"PRECIOVENTAANTERIOR"), D(c.precio));
        QCOMPARE(p.i(u"Fecha_Ultima_Actualizacion"), (long long)todayStd());
        QCOMPARE(a.d(u"PrecioVenta"), D(f[3].toLatin1()));  // list 1: the article's own price
      }
      // The editor leaves its letter as the number the settings window reads.
      QCOMPARE(IniFile(Globals::instance().ARCHIVO_PARAMETROS)
                   .value(QStringLiteral("Articulos"), QStringLiteral("ModoEdicion"), QString()),
               QString::number(QByteArray("CVU").indexOf(c.modo) + 1));
    }
  }

  // Tags and the show filter; "Unicamente los Marcados" with no tags changes nothing.
  // The scratch rows are written in one transaction or not at all: while it
  // cannot start (the thread's connection is held in another), loading and a
  // global change are refused with a message, and nothing is half done.
  void aRefusedTransactionIsToldAndWritesNothing() {
    TestFolder folder;
    Thread t;
    Messages msgs;
    parametros("C");
    lista(t, 1, "Normal", 0, "0", 1, 0, 1);
    for (int a = 1; a <= 2; ++a) {
      articulo(t, a, "10");
      precio(t, 1, a, "20", "100");
    }
    editor(t, [&](EdicionRapidaPrecios* w) {
      auto otra = std::make_unique<Transaction>(t.session());
      QCOMPARE(otra->begin({t.access(u"Articulos").filePath()}), store::Err::Ok);
      click(w, "EDITAR");
      QCOMPARE(msgs.shown.size(), 1);
      QVERIFY2(msgs.shown[0].startsWith("No se pudieron cargar los artículos para editar."), qPrintable(msgs.shown[0]));
      QVERIFY(find<QTabWidget>(w, "Sheet1")->widget(0)->isEnabled());  // still choosing
      QCOMPARE(w->rows()->rowCount(), 0);
      otra.reset();

      click(w, "EDITAR");
      QCOMPARE(w->rows()->rowCount(), 2);
      click(w, "MODIFMARGEN");
      valor(w, "50");
      otra = std::make_unique<Transaction>(t.session());
      QCOMPARE(otra->begin({t.access(u"Articulos").filePath()}), store::Err::Ok);
      click(w, "APLICAR");
      QCOMPARE(msgs.shown.size(), 2);
      QCOMPARE(msgs.shown[1].section('|', 0, 0), QString("No se aplicó el cambio: ninguna fila cambió."));
      QCOMPARE(filas(w), QStringList({"1 10.000 100.000 20.000", "2 10.000 100.000 20.000"}));
      QVERIFY(find<QPushButton>(w, "APLICAR")->isVisible());  // the change can be tried again
      otra.reset();
      click(w, "APLICAR");
      QCOMPARE(filas(w), QStringList({"1 10.000 50.000 15.000", "2 10.000 50.000 15.000"}));
      QCOMPARE(msgs.shown.size(), 2);
      click(w, "DESCARTAR");
      click(w, "CERRAR");
    });
  }

  void tagsAndShowFilter() {
    TestFolder folder;
    Thread t;
    Messages msgs;
    parametros("C");
    lista(t, 1, "Normal", 0, "0", 1, 0, 1);
    for (int a = 1; a <= 3; ++a) {
      articulo(t, a, "10");
      precio(t, 1, a, "20", "100");
    }
    editor(t, [&](EdicionRapidaPrecios* w) {
      click(w, "EDITAR");
      auto* mostrar = find<QPushButton>(w, "MOSTRAR");
      QCOMPARE(mostrar->text(), QString("Mostrar Todos"));
      click(w, "MOSTRAR");
      click(w, "MOSTRAR");
      QCOMPARE(mostrar->text(), QString("Mostrar No Marcados"));
      QCOMPARE(w->rows()->rowCount(), 3);
      click(w, "MARCARTODOS");  // every scratch row, whatever is shown
      QCOMPARE(w->tags().size(), 3);
      QCOMPARE(w->rows()->rowCount(), 0);
      click(w, "MOSTRAR");
      click(w, "MOSTRAR");
      QCOMPARE(mostrar->text(), QString("Mostrar Marcados"));
      QCOMPARE(w->rows()->rowCount(), 3);
      QCOMPARE(w->rows()->pageRows()[0].cells[0].icon, 2);
      click(w, "MOSTRAR");
      click(w, "MOSTRAR");
      QCOMPARE(mostrar->text(), QString("Mostrar Todos"));
      click(w, "DESMARCARTODOS");
      QVERIFY(w->tags().isEmpty());
      // "&Marcar" tags the highlighted row and moves down; a click on "T" toggles in place.
      w->rows()->selectRow(0);
      click(w, "MARCAR");
      QCOMPARE(w->tags(), QSet<long long>({1}));
      QCOMPARE(w->rows()->pageRows()[size_t(w->rows()->currentIndex())].row.primary.i(u"COD_ARTICULO"), 2LL);
      QTableView* view = w->rows()->list();
      int fila3 = -1;
      for (int i = 0; i < w->rows()->rowCount(); ++i)
        if (w->rows()->pageRows()[size_t(i)].row.primary.i(u"COD_ARTICULO") == 3) fila3 = i;
      QVERIFY(fila3 >= 0);
      const int antes = w->rows()->currentIndex();
      QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                        view->visualRect(view->model()->index(fila3, 0)).center());
      QCOMPARE(w->tags(), QSet<long long>({1, 3}));
      QCOMPARE(w->rows()->currentIndex(), antes);
      click(w, "INVERTIR");
      QCOMPARE(w->tags(), QSet<long long>({2}));
      click(w, "DESMARCARTODOS");
      click(w, "MODIFMARGEN");
      valor(w, "50");
      QTest::mouseClick(find<QCheckBox>(w, "LOC:UNICAMENTEMARCADOS"), Qt::LeftButton, {}, QPoint(5, 5));
      click(w, "APLICAR");
      QCOMPARE(filas(w), QStringList({"1 10.000 100.000 20.000", "2 10.000 100.000 20.000",
                                      "3 10.000 100.000 20.000"}));
      click(w, "CERRAR");
    });
  }

  // A price set to 0 removes the list's row, only once the save is confirmed; the
  // article stays. A result that does not fit is refused naming the article.
  void zeroPriceAndOutOfRange() {
    TestFolder folder;
    Thread t;
    Messages msgs;
    parametros("2");
    lista(t, 1, "Normal", 0, "0", 1, 0, 1);
    articulo(t, 1, "50");
    articulo(t, 2, "0.001");
    precio(t, 1, 1, "60", "20");
    editor(t, [&](EdicionRapidaPrecios* w) {
      QCOMPARE(w->modo(), QString("V"));
      click(w, "EDITAR");
      QCOMPARE(w->rows()->rowCount(), 2);
      // 10 % more on a price of 0 over a cost of 0.001 is fine; 1000 % on article 1 too;
      // a margin over 9999.999 is not: nothing changes and the article is named.
      w->rows()->selectRow(1);
      onModal([&](QWidget* row) {
        QVERIFY(!find<QLineEdit>(row, "TMA:PRECIOVENTA")->isReadOnly());
        QVERIFY(find<QLineEdit>(row, "TMA:PRECIOCOSTO")->isReadOnly());
        auto* pv = find<QLineEdit>(row, "TMA:PRECIOVENTA");
        pv->setFocus();
        pv->selectAll();
        QTest::keyClicks(pv, "100");
        QTest::keyClick(pv, Qt::Key_Tab);
        QVERIFY(msgs.shown.value(msgs.shown.size() - 1).contains("Art 2"));
        QVERIFY(row->isVisible());
        msgs.answers << Button::Yes;  // "Cambios no seran Realizados!"
        click(row, "CANCEL");
      });
      click(w, "CHANGE");
      w->rows()->selectRow(0);
      onModal([&](QWidget* row) {
        auto* pv = find<QLineEdit>(row, "TMA:PRECIOVENTA");
        pv->selectAll();
        QTest::keyClicks(pv, "0");
        click(row, "OK");
      });
      click(w, "CHANGE");
      QCOMPARE(filas(w).value(0), QString("1 50.000 -100.000 0.000"));
      msgs.answers << Button::No;
      click(w, "GRABAR");
      QVERIFY(msgs.shown.value(msgs.shown.size() - 1).contains("precio 0"));
      QCOMPARE(precioDe(t, 1, 1).d(u"PrecioVenta"), D("60"));  // not confirmed: nothing written
      msgs.answers << Button::Yes;
      click(w, "GRABAR");
      click(w, "CERRAR");
    });
    QCOMPARE(precioDe(t, 1, 1).i(u"Cod_Articulo"), 0LL);
    QCOMPARE(articuloDe(t, 1).i(u"Cod_Articulo"), 1LL);
  }

  // The row form's own recomputation by mode, and its refusals.
  void rowFormModes() {
    struct Case {
      const char *modo, *costo, *margen, *precio, *campo, *escrito, *fila;
    };
    const Case cases[] = {
        {"C", "80", "25", "0", "TMA:PRECIOCOSTO", "80", "80.000 25.000 100.000"},
        {"C", "80", "25", "100", "TMA:PRECIOCOSTO", "100", "100.000 25.000 125.000"},
        {"V", "50", "0", "50", "TMA:PRECIOVENTA", "60", "50.000 20.000 60.000"},
        {"U", "50", "20", "60", "TMA:PRECIOCOSTO", "40", "40.000 50.000 60.000"},
    };
    for (const Case& c : cases) {
      TestFolder folder;
      Thread t;
      Messages msgs;
      parametros("C");
      addRow(t, "TMPEdicionPreciosArticulos", [&](Record& r) {
        r.set(u"COD_ARTICULO", 7);
        r.set(u"DESCRIPCION", "Clavo");
        r.set(u"PRECIOCOSTO", D(c.costo));
        r.set(u"MARGEN", D(c.margen));
        r.set(u"PRECIOVENTA", D(c.precio));
      });
      TableManager& tmp = t.access(u"TMPEdicionPreciosArticulos");
      QVERIFY(tmp.Open() == TableResult::Ok);
      tmp.buffer().clear();
      tmp.buffer().set(u"COD_ARTICULO", 7);
      QCOMPARE(tmp.TryFetch(tmp.decl().keyIndex(u"TMA02")), TableResult::Ok);
      onModal([&](QWidget* row) {
        QCOMPARE(row->windowTitle(), QString("Modificando Registro"));
        auto* e = find<QLineEdit>(row, c.campo);
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, c.escrito);
        QTest::keyClick(e, Qt::Key_Tab);
        click(row, "OK");
      });
      t.ThreadRequest = RequestChange;
      Procedures::call(QStringLiteral("FormularioActualizacionRapidaPrecios"), t, {QString::fromLatin1(c.modo)});
      QCOMPARE(t.ThreadResponse, int(ResponseCompleted));
      tmp.buffer().clear();
      tmp.buffer().set(u"COD_ARTICULO", 7);
      QVERIFY(tmp.TryFetch(tmp.decl().keyIndex(u"TMA02")) == TableResult::Ok);
      const Record& r = tmp.buffer();
      QCOMPARE(QStringLiteral("%1 %2 %3")
                   .arg(r.d(u"PRECIOCOSTO").toString(3), r.d(u"MARGEN").toString(3), r.d(u"PRECIOVENTA").toString(3)),
               QString::fromLatin1(c.fila));
      // View: every figure locked. Insert: refused, no window.
      onModal([&](QWidget* row) {
        for (const char* f : {"TMA:PRECIOCOSTO", "TMA:MARGEN", "TMA:PRECIOVENTA"})
          QVERIFY(find<QLineEdit>(row, f)->isReadOnly());
        click(row, "OK");
      });
      t.ThreadRequest = RequestView;
      Procedures::call(QStringLiteral("FormularioActualizacionRapidaPrecios"), t, {QString::fromLatin1(c.modo)});
      t.ThreadRequest = RequestInsert;
      Procedures::call(QStringLiteral("FormularioActualizacionRapidaPrecios"), t, {QString::fromLatin1(c.modo)});
      QCOMPARE(msgs.captions.last(), QString("Pedido Inválido"));
      QCOMPARE(t.ThreadResponse, int(ResponseCancelled));
      tmp.Close();
    }
  }

  // Closing right after opening still recalculates the base list's derived lists.
  void closingRightAfterOpeningRecalculates() {
    TestFolder folder;
    Thread t;
    Messages msgs;
    parametros("C");
    lista(t, 1, "Normal", 0, "0", 1, 0, 1);
    lista(t, 2, "Mayorista", 1, "10");
    articulo(t, 1, "100");
    precio(t, 1, 1, "200");
    editor(t, [&](EdicionRapidaPrecios* w) { click(w, "CERRAR"); });
    QCOMPARE(precioDe(t, 2, 1).d(u"PrecioVenta"), D("220"));
  }

  // Another station changes a price and a cost after the rows were loaded: the
  // save names those articles and overwrites neither. "Dejar los de la otra
  // estación" saves the others; "Recargar" shows the stored values and saves
  // nothing yet. Mode "V" edits no cost and writes none back; the margin it
  // stores is over the cost stored then, the other station's.
  void aSaveNeverOverwritesAnotherStationsChange() {
    struct Case {
      const char *modo, *boton;
      long respuesta;           // 1 Recargar, 2 Dejar los de la otra estación
      const char* nombrados;    // the articles the conflict names
      const char* guardado;     // article 3 afterwards: "cost price"
      const char* margen2;      // article 2's stored margin: over the cost stored beside it
    };
    const Case cases[] = {
        {"C", "MODIFPORCENTAJE", 2, "12", "110 132", "20"},
        {"V", "MODIFPORCENTAJE", 1, "1", "100 132", "25.714"},  // 132 over the other station's 105
    };
    for (const Case& c : cases) {
      TestFolder folder;
      Thread t;
      Messages msgs;
      parametros("C");
      lista(t, 1, "Normal", 0, "0", 1, 0, 1);
      for (int a = 1; a <= 3; ++a) {
        articulo(t, a, "100");
        precio(t, 1, a, "120", "20");
      }
      editor(t, [&](EdicionRapidaPrecios* w) {
        elegirModo(w, c.modo);
        click(w, "EDITAR");
        click(w, c.boton);
        valor(w, "10");
        click(w, "APLICAR");
        otraEstacion("Precios", "PRE04", [](Record& r) {
          r.set(u"COD_LISTA", 1);
          r.set(u"Cod_Articulo", 1);
        }, u"PrecioVenta", "125");
        otraEstacion("Articulos", "ART01", [](Record& r) { r.set(u"Cod_Articulo", 2); }, u"PrecioCosto", "105");
        msgs.answers << Button::Yes << c.respuesta;
        click(w, "GRABAR");
        const QString conflicto = msgs.shown.value(msgs.shown.size() - 1);
        for (char a : QByteArray("123"))
          QCOMPARE(conflicto.contains(QStringLiteral("\"Art %1\"").arg(a)), QByteArray(c.nombrados).contains(a));
        if (c.respuesta == 1) {
          QCOMPARE(filas(w).value(0), QString("1 100.000 20.000 125.000"));  // the stored values, to review
          QCOMPARE(precioDe(t, 1, 3).d(u"PrecioVenta"), D("120"));         // nothing saved yet
          msgs.answers << Button::Yes;
          click(w, "GRABAR");
        }
        QVERIFY(find<QTabWidget>(w, "Sheet1")->widget(0)->isEnabled());
        click(w, "CERRAR");
      });
      const QStringList guardado = QString::fromLatin1(c.guardado).split(' ');
      QCOMPARE(articuloDe(t, 3).d(u"PrecioCosto"), D(guardado[0].toLatin1()));
      QCOMPARE(precioDe(t, 1, 3).d(u"PrecioVenta"), D(guardado[1].toLatin1()));
      QCOMPARE(precioDe(t, 1, 1).d(u"PrecioVenta"), D("125"));
      QCOMPARE(articuloDe(t, 2).d(u"PrecioCosto"), D("105"));
      QCOMPARE(precioDe(t, 1, 2).d(u"MARGEN"), D(c.margen2));
      QCOMPARE(articuloDe(t, 1).d(u"PrecioCosto"), D("100"));
    }
  }

  // A reload that cannot write one of its rows puts none of them back: the rows keep
  // what they were loaded with, so the next save still finds the other station's
  // change instead of writing over it.
  void aReloadThatCannotWriteARowLeavesThemAll() {
    TestFolder folder;
    Thread t;
    Messages msgs;
    parametros("C");
    lista(t, 1, "Normal", 0, "0", 1, 0, 1);
    for (int a = 1; a <= 2; ++a) {
      articulo(t, a, "100");
      precio(t, 1, a, "120", "20");
    }
    editor(t, [&](EdicionRapidaPrecios* w) {
      click(w, "EDITAR");
      click(w, "MODIFPORCENTAJE");
      valor(w, "10");
      click(w, "APLICAR");
      otraEstacion("Precios", "PRE04", [](Record& r) {
        r.set(u"COD_LISTA", 1);
        r.set(u"Cod_Articulo", 1);
      }, u"PrecioVenta", "125");
      // The editor's rows refuse every change, as a damaged or full file would.
      TableManager& tmp = t.access(u"TMPEdicionPreciosArticulos");
      store::Connection* c = t.session().connection(tmp.filePath());
      QVERIFY(c);
      const QString trigger = QStringLiteral("CREATE TRIGGER rechaza BEFORE UPDATE ON %1 BEGIN SELECT RAISE(ABORT, "
                                             "'fila rechazada'); END")
                                  .arg(store::quoteId(tmp.decl().label));
      QVERIFY2(c->exec(trigger) == SQLITE_OK, sqlite3_errmsg(c->db()));
      const QStringList editadas = filas(w);
      msgs.answers << Button::Yes << 1;  // save; Recargar
      click(w, "GRABAR");
      QVERIFY2(msgs.shown.last().startsWith("No se pudieron recargar las filas: quedan como estaban."),
               qPrintable(msgs.shown.last()));
      QCOMPARE(filas(w), editadas);

      QCOMPARE(c->exec(QStringLiteral("DROP TRIGGER rechaza")), SQLITE_OK);
      msgs.answers << Button::Yes << 2;  // save; Dejar los de la otra estación
      click(w, "GRABAR");
      click(w, "CERRAR");
    });
    QCOMPARE(precioDe(t, 1, 1).d(u"PrecioVenta"), D("125"));  // the other station's, kept
    QCOMPARE(precioDe(t, 1, 2).d(u"PrecioVenta"), D("132"));
  }

  // Two editors at once, on two threads: each keeps its own rows and its own mode.
  void twoEditorsKeepTheirOwnRows() {
    TestFolder folder;
    Thread t1, t2;
    Messages msgs;
    parametros("C");
    lista(t1, 1, "Normal", 0, "0", 1, 0, 1);
    for (int a = 1; a <= 3; ++a) articulo(t1, a, "10");
    EdicionRapidaPrecios a(t1), b(t2);
    QCOMPARE(a.Setup(), WindowResult::Ok);
    QCOMPARE(b.Setup(), WindowResult::Ok);
    a.show();
    b.show();
    elegirModo(&a, "V");
    QTest::mouseClick(find<QCheckBox>(&a, "LOC:PORCODIGO"), Qt::LeftButton, {}, QPoint(5, 5));
    for (auto [name, v] : {std::pair{"LOC:COD_DESDE", "2"}, {"LOC:COD_HASTA", "3"}}) {
      auto* e = find<QLineEdit>(&a, name);
      e->selectAll();
      QTest::keyClicks(e, v);
    }
    click(&a, "EDITAR");
    click(&b, "EDITAR");
    QCOMPARE(a.rows()->rowCount(), 2);
    QCOMPARE(b.rows()->rowCount(), 3);
    click(&b, "DESCARTAR");
    QCOMPARE(b.rows()->rowCount(), 0);
    a.rows()->refresh();
    QCOMPARE(a.rows()->rowCount(), 2);
    // Editor a's row form edits in a's mode, whatever b chose.
    a.rows()->selectRow(0);
    onModal([&](QWidget* row) {
      QVERIFY(!find<QLineEdit>(row, "TMA:PRECIOVENTA")->isReadOnly());
      click(row, "CANCEL");
    });
    click(&a, "CHANGE");
    a.hide();
    b.hide();
    QCOMPARE(a.Cleanup(), WindowResult::Ok);
    QCOMPARE(b.Cleanup(), WindowResult::Ok);
  }
};

QTEST_MAIN(EdicionRapidaPreciosTest)
#include "EdicionRapidaPrecios_test.moc"
