// Two stations of the program on one PostgreSQL server, each a process of its own
// with the real frame and windows, each on a data folder of its own as two PCs
// would be: an article changed by one while the other holds it in its form is not
// overwritten by the second save (message 8); lines posted by one while the other
// runs "Reproceso de Stock" leave every article with the stock of its movements.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "app/Principal.h"
#include "data/Globals.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/SettingsStore.h"
#include "platform/store/Location.h"
#include "stock/ServidorEstaciones.h"
#include "stock/StockFixture.h"
#include "support/ServerSchema.h"
#include "support/Written.h"

namespace talomir::testing {
namespace {

// Waits, the windows running, for a file the parent makes.
bool esperarArchivo(const QString& ruta, int ms = 60000) {
  QDeadlineTimer d(ms);
  while (!QFile::exists(ruta) && !d.hasExpired()) QTest::qWait(10);
  return QFile::exists(ruta);
}

// ---- A station: the program's frame over its own folder, on the server ---------------

class Programa {
 public:
  Programa() {
    store::useServer(entorno("TALOMIR_ESTACION_SERVIDOR"));
    // The first station seeded the server's tables already (here: the test). A
    // station still looks for them as files of its folder before seeding them
    // again, which the server refuses; the files named, it leaves them be.
    for (const char* f : {"CatIVA.TPS", "ConMStk.tps", "Listas.tps"}) QFile(QString::fromLatin1(f)).open(QIODevice::WriteOnly);
    Globals::instance().reset();
    written(putIni("Usuario", "Usuario", "Ferretería El Tornillo", "morvek.ini"));  // not a first run
    settings_ = std::make_unique<SettingsStore>();
    settings_->Setup(QStringLiteral("TALOMIR.INI"));
    frame_ = std::make_unique<Principal>();
    ok_ = frame_->Setup() == 0;
    Globals::instance().settings = settings_.get();
    Globals::instance().NIVEL_ACCESO_USUARIO = 9;
    frame_->setGeometry(0, 0, 1366, 768);
    frame_->show();
    ok_ = ok_ && QTest::qWaitForWindowActive(frame_.get());
  }
  ~Programa() {
    frame_.reset();
    Globals::instance().settings = nullptr;
  }
  bool ok() const { return ok_; }
  Principal& frame() { return *frame_; }
  QAction* item(const char* nombre) const { return frame_->findChild<QAction*>(QString::fromLatin1(nombre)); }
  // The window a menu item opens, in front.
  QWidget* abrir(const char* nombre) {
    QAction* a = item(nombre);
    if (!a || !a->isEnabled()) return nullptr;
    a->trigger();
    QMdiSubWindow* s = frame_->mdiArea()->activeSubWindow();
    return s ? s->widget() : nullptr;
  }

 private:
  std::unique_ptr<SettingsStore> settings_;
  std::unique_ptr<Principal> frame_;
  bool ok_ = false;
};

QAbstractButton* boton(QWidget* w, const char* nombre) { return w->findChild<QAbstractButton*>(QString::fromLatin1(nombre)); }
void pulsar(QWidget* w, const char* nombre) {
  if (QAbstractButton* b = boton(w, nombre)) QTest::mouseClick(b, Qt::LeftButton);
  else dice(QStringLiteral("sin botón %1").arg(QString::fromLatin1(nombre)));
}

// Runs `paso` on the form the next click opens (a modal window), from inside it.
void enElFormulario(std::function<void(QWidget*)> paso) {
  QTimer::singleShot(0, [paso] {
    QDeadlineTimer d(20000);
    while (!QApplication::activeModalWidget() && !d.hasExpired()) QTest::qWait(10);
    QWidget* w = QApplication::activeModalWidget();
    if (!w) {
      dice(QStringLiteral("no se abrió el formulario"));
      return;
    }
    if (!QTest::qWaitForWindowActive(w)) dice(QStringLiteral("el formulario no quedó al frente"));
    paso(w);
    if (w->isVisible()) pulsar(w, "CANCEL");
  });
}

// The description typed over, as a person does: a click into the entry, all of it
// chosen, the new text, Tab.
void escribirDescripcion(QWidget* form, const QString& texto) {
  auto* e = form->findChild<QLineEdit*>(QStringLiteral("ART:Descripcion"));
  if (!e) {
    dice(QStringLiteral("sin descripción en el formulario"));
    return;
  }
  QTest::mouseClick(e, Qt::LeftButton);
  QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(e, texto);
  QTest::keyClick(e, Qt::Key_Tab);
}

// TALOMIR_ESTACION_PAPEL: "retiene" opens the article in its form, types, says
// "abierto" and saves once SIGUE exists; "cambia" opens it, types and saves;
// "reprocesa" runs "Reproceso de Stock" from the menu once LARGADA exists, again
// and again until BASTA exists; "postea" posts POSTEOS new lines of quantity MARCA+j, as the line form
// does, once LARGADA exists.
TEST(EstacionProgramaHijo, Corre) {
  if (entorno("TALOMIR_ESTACION_SERVIDOR").isEmpty()) GTEST_SKIP() << "la corren las pruebas de dos estaciones";
  const QString papel = entorno("TALOMIR_ESTACION_PAPEL");
  TestFolder carpeta;  // this PC's own data folder
  MessageLog mensajes;
  mensajes.onShow = [&] {
    dice(QStringLiteral("mensaje %1: %2").arg(mensajes.captions.last(), QString(mensajes.texts.last()).replace(u'\n', u' ')));
  };
  ErrorReporter::shared().setFatalHandler([](int id, const QString& t) { dice(QStringLiteral("fatal %1 %2").arg(id).arg(t)); });

  if (papel == QLatin1String("postea")) {
    const long long rem = entorno("TALOMIR_ESTACION_REMITO").toLongLong();
    const long long marca = entorno("TALOMIR_ESTACION_MARCA").toLongLong();
    const QStringList articulos = entorno("TALOMIR_ESTACION_ARTICULOS").split(u',');
    store::useServer(entorno("TALOMIR_ESTACION_SERVIDOR"));
    Thread t;
    dice(QStringLiteral("en marcha"));
    ASSERT_TRUE(esperarArchivo(entorno("TALOMIR_ESTACION_LARGADA")));
    for (int j = 0; j < entorno("TALOMIR_ESTACION_POSTEOS").toInt(); ++j) {
      TableManager& m = t.access(u"DetalleRemitoMovStock");
      ASSERT_EQ(m.Open(), TableResult::Ok);
      ASSERT_EQ(m.PrimeRecord(), TableResult::Ok);
      m.buffer().set(u"Cod_RemitoMovStk", rem);
      m.buffer().set(u"COD_CONCEPTO", 2);
      m.buffer().set(u"COD_ARTICULO", articulos[j % articulos.size()].toLongLong());
      m.buffer().set(u"CANTIDAD_UN", dec(QByteArray::number(marca + j).constData()));
      const ResultadoPosting r = grabarFormulario(t, StockPosting(t));
      cerrarFormulario(t);
      m.Close();
      dice(QStringLiteral("%1 %2 %3").arg(r.ok ? "ok" : "rechazo").arg(marca + j).arg(r.mensaje));
    }
  } else {
    Programa programa;
    ASSERT_TRUE(programa.ok());
    MessageLog enElMarco;  // the frame's message window answered from here on
    enElMarco.onShow = [&] {
      dice(QStringLiteral("mensaje %1: %2").arg(enElMarco.captions.last(), QString(enElMarco.texts.last()).replace(u'\n', u' ')));
    };
    if (papel == QLatin1String("reprocesa")) {
      dice(QStringLiteral("en marcha"));
      ASSERT_TRUE(esperarArchivo(entorno("TALOMIR_ESTACION_LARGADA")));
      // Again and again while the other station posts, until told enough.
      const QString basta = entorno("TALOMIR_ESTACION_BASTA");
      for (int i = 0; i == 0 || (!QFile::exists(basta) && i < 1000); ++i) {
        QAction* a = programa.item("ReprocesodeStock");
        ASSERT_TRUE(a && a->isEnabled());
        a->trigger();
        QTest::qWait(5);
        QDeadlineTimer d(60000);
        while (programa.frame().zona2() == QLatin1String(kTextoAguarde) && !d.hasExpired()) QTest::qWait(10);
        dice(QStringLiteral("reproceso %1").arg(i));
      }
    } else {
      QWidget* examinar = programa.abrir("Articulos");
      ASSERT_TRUE(examinar);
      const bool retiene = papel == QLatin1String("retiene");
      enElFormulario([&](QWidget* form) {
        escribirDescripcion(form, entorno("TALOMIR_ESTACION_TEXTO"));
        if (retiene) {
          dice(QStringLiteral("abierto"));
          if (!esperarArchivo(entorno("TALOMIR_ESTACION_SIGUE"))) dice(QStringLiteral("sin señal para seguir"));
        }
        pulsar(form, "OK");
        if (form->isVisible()) {
          auto* e = form->findChild<QLineEdit*>(QStringLiteral("ART:Descripcion"));
          dice(QStringLiteral("sigue abierto con %1").arg(e ? e->text().trimmed() : QString()));
        } else {
          dice(QStringLiteral("guardado"));
        }
      });
      pulsar(examinar, "CHANGE");
    }
  }
  dice(QStringLiteral("fin"));
}

// ---- The parent ------------------------------------------------------------------

class DosEstacionesServidor : public StockTest {
 protected:
  void SetUp() override {
    if (!estacionesHabilitadas()) GTEST_SKIP() << "la corre su entrada de ctest (estaciones_servidor), con el servidor de prueba";
    schema = std::make_unique<test::ServerSchema>();
    if (!schema->ready()) GTEST_SKIP() << qPrintable(schema->reason());
    store::useServer(schema->connectionString());
    StockTest::SetUp();
    // What a stored article names.
    for (auto [tabla, campo] : {std::pair{"Familias", "Cod_Familia"}, std::pair{"Rubros", "Cod_Rubro"},
                                std::pair{"SubRubros", "Cod_Subrubro"}})
      seed::addClassification(*thread, tabla, campo, 1, QStringLiteral("Uno"));
    seed::addClassification(*thread, "CategIVA", "Cod_Iva", 5, "General",
                            [](Record& r) { r.set(u"Alicuota1", dec("21")); });
  }
  void TearDown() override {
    StockTest::TearDown();
    store::useServer({});
    schema.reset();
  }
  void articulo(int codigo, const char* desc) {
    seed::addArticle(*thread, codigo, QString::fromUtf8(desc), [](Record& r) {
      for (const char* f : {"Cod_Familia", "Cod_Rubro", "Cod_SubRubro"}) r.set(QString::fromLatin1(f), 1);
      r.set(u"Cod_Iva", 5);
    });
  }
  Estacion lanzar(const QMap<QString, QString>& vars) {
    Estacion e;
    QProcessEnvironment env = entornoHijo(schema->connectionString(), folder.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (auto it = vars.begin(); it != vars.end(); ++it) env.insert(QStringLiteral("TALOMIR_ESTACION_") + it.key(), it.value());
    e.proceso->setProcessEnvironment(env);
    e.proceso->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=EstacionProgramaHijo.Corre")});
    EXPECT_TRUE(e.proceso->waitForStarted(10000));
    return e;
  }
  QString descripcion(int codigo) {
    const auto filas = filasServidor(schema->connectionString(),
                                     QStringLiteral("SELECT \"Descripcion\" FROM artics WHERE _res=0 AND \"Cod_Articulo\"=%1").arg(codigo));
    return filas.empty() ? QString() : filas[0].value(0).trimmed();
  }

  std::unique_ptr<test::ServerSchema> schema;
};

TEST_F(DosEstacionesServidor, AnArticleChangedElsewhereWhileHeldInTheFormGetsMessage8OnTheSecondSave) {
  articulo(1, "Original");
  const QString sigue = folder.file(QStringLiteral("sigue"));
  Estacion retiene = lanzar({{"PAPEL", "retiene"}, {"TEXTO", "Mio"}, {"SIGUE", sigue}});
  ASSERT_TRUE(retiene.esperar(QStringLiteral("abierto"))) << retiene.todo().toStdString()
                                                          << retiene.proceso->readAllStandardError().toStdString();
  Estacion cambia = lanzar({{"PAPEL", "cambia"}, {"TEXTO", "Suyo"}});
  EXPECT_TRUE(cambia.terminoBien()) << cambia.todo().toStdString() << cambia.proceso->readAllStandardError().toStdString();
  EXPECT_TRUE(cambia.dichos.contains(QStringLiteral("guardado"))) << cambia.todo().toStdString();
  EXPECT_EQ(descripcion(1), QStringLiteral("Suyo"));

  QFile(sigue).open(QIODevice::WriteOnly);
  EXPECT_TRUE(retiene.terminoBien()) << retiene.todo().toStdString() << retiene.proceso->readAllStandardError().toStdString();
  // Refused with message 8, the form still open on what the other station stored.
  const QStringList m8 = retiene.dichos.filter(QStringLiteral("mensaje Registro no Actualizado: Este registro fue modificado por otra estación."));
  EXPECT_EQ(m8.size(), 1) << retiene.todo().toStdString();
  EXPECT_TRUE(retiene.dichos.contains(QStringLiteral("sigue abierto con Suyo"))) << retiene.todo().toStdString();
  EXPECT_EQ(descripcion(1), QStringLiteral("Suyo"));
}

TEST_F(DosEstacionesServidor, LinesPostedWhileTheOtherStationReprocessesLeaveStockEqualToMovements) {
  articulo(1, "Tornillo");
  articulo(2, "Tuerca");
  const unsigned long rem = remito(2);
  const QString largada = folder.file(QStringLiteral("largada"));
  Estacion postea = lanzar({{"PAPEL", "postea"}, {"REMITO", QString::number(rem)}, {"MARCA", "100"},
                            {"POSTEOS", "40"}, {"ARTICULOS", "1,2"}, {"LARGADA", largada}});
  const QString basta = folder.file(QStringLiteral("basta"));
  Estacion reprocesa = lanzar({{"PAPEL", "reprocesa"}, {"BASTA", basta}, {"LARGADA", largada}});
  ASSERT_TRUE(postea.esperar(QStringLiteral("en marcha"))) << postea.proceso->readAllStandardError().toStdString();
  ASSERT_TRUE(reprocesa.esperar(QStringLiteral("en marcha"))) << reprocesa.proceso->readAllStandardError().toStdString();
  QFile(largada).open(QIODevice::WriteOnly);
  EXPECT_TRUE(postea.terminoBien()) << postea.todo().toStdString();
  QFile(basta).open(QIODevice::WriteOnly);
  EXPECT_TRUE(reprocesa.terminoBien()) << reprocesa.todo().toStdString();
  EXPECT_GE(reprocesa.dichos.filter(QRegularExpression(QStringLiteral("^reproceso "))).size(), 2) << reprocesa.todo().toStdString();
  EXPECT_TRUE(reprocesa.dichos.filter(QStringLiteral("mensaje")).isEmpty()) << reprocesa.todo().toStdString();
  EXPECT_EQ(postea.dichos.filter(QRegularExpression(QStringLiteral("^ok "))).size(), 40) << postea.todo().toStdString();
  const QStringList v = violaciones(schema->connectionString());
  EXPECT_TRUE(v.isEmpty()) << v.join(u'\n').toStdString();
  EXPECT_EQ(numeroServidor(schema->connectionString(), QStringLiteral("SELECT count(*) FROM detrmstk WHERE _res=0")), 40);
}

}  // namespace
}  // namespace talomir::testing
