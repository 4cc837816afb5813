// "Resetear Posición de las Ventanas" clears the placement of the same 71
// sections it always has, and no other.
#include <QAction>

#include "support/Written.h"
#include "StockFixtures.h"
#include "platform/settings/SettingsStore.h"

using namespace talomir;
using namespace sfx;

// Seeds three settings in a wide set of sections, triggers the main frame's reset action, then
// reads every section back through the same store. Two settings must come back empty in the listed
// sections and unchanged in the rest, while the third must survive everywhere. Seeding has to come
// before the trigger, or there would be nothing to clear.
class ResetVentanasTest : public QObject {
  Q_OBJECT

 private slots:
  void clearsTheSectionsOfEveryWindowAndNoOther() {
    const QStringList sections{
        "ListadoArticulos_Matriz", "EnvioEmailQVFull", "ListadoPreciosConMargen", "ExaminarRubrosAgenda",
        "Listado_StockaFechaInventario2", "WhatsNew", "FormularioListasPrecios", "ListadoDeNotas",
        "Listado_StockaFecha2", "ExaminarListasPrecios", "FormularioUsuario", "ExaminarFamilias", "ProcesoStock",
        "Principal", "FormularioConceptosMovStock", "ExaminarRubros", "VentanaParametrosSistema",
        "Listado_StockaFechaRanking2", "ExaminarProvincia", "ExaminarCopiaListasPrecios", "ExaminarAgendaDirecciones",
        "Relogin", "AltaCategoriasIVA", "FormularioRubrosAgenda", "ExaminarUsuarios", "FormularioPresentaciones",
        "FormularioProvincia", "ProcesoRecalculaPreciosListas", "QVSoporte", "FormularioPreciosArticulosListas",
        "ExaminarCategIVA", "InicializaVariablesGlobales", "VentanaListMovStock", "AltaConcMovStock",
        "Listado_RemitoMovStock", "Notas", "FormularioDetalleRemitoMovStock", "ReprocesoGeneralStock", "EnvioEmailQV",
        "FormularioRubros", "FormularioActualizacionRapidaPrecios", "Respaldo", "ReporteTemasFiltrado",
        "ExaminarLocalidades", "FormularioMarcas", "VentanaListadoStockAFecha2", "FormularioRemitoMovStock",
        "FormularioNotas", "RuntimeFileManager", "Evo_Message", "ExaminarConceptosMovStock", "ExaminarPresentaciones",
        "ExaminarRemitosMovStock", "FormularioArticulos", "ListaPrecios", "EdicionRapidaPrecios",
        "FormularioAgendaDirecciones", "vsFind", "VentanaPresentacionLogin", "ExaminarSubRubros", "ExaminarMarcas",
        "FormularioFamilias", "vsDoubleQuotes", "AltaListaPrecios", "FormularioSubRubros", "FormularioLocalidades",
        "FormularioTemas", "FormularioCategIVA", "ListadoMovimientoStock", "ExaminarTemas", "ExaminarArticulos"};
    // A name dropped from the list that is not a procedure name either would simply go unchecked
    // below; the count catches that.
    QCOMPARE(sections.size(), 71);
    // Every procedure of the program, and the query window's own sections.
    QStringList others = Procedures::names();
    // Names are matched whole, so "QBE-ExaminarArticulos" does not count as "ExaminarArticulos"
    // and must keep its "7".
    others << "QBE-ExaminarArticulos" << "QBE-FormularioListasPrecios";
    Folder f;
    Marco m;
    Shown shown;
    m.entrar();
    SettingsStore store;
    QVERIFY(store.Setup("TALOMIR.INI"));
    // Names found in both lists are written twice with the same value, which changes nothing.
    for (const QString& s : sections + others)
      for (const char* key : {"xpos", "columnas", "Orden"}) written(store.Update(s, key, "7"));
    m.frame.findChild<QAction*>("ResetearPosiciondelasVentanas")->trigger();
    QCOMPARE(shown.texts.last(), QString("Proceso de Reseto de Ventanas Finalizado"));
    for (const QString& s : sections + others) {
      // The expectation comes from the fixed list alone, ignoring case, so a procedure name that
      // is also listed is expected cleared on both of its visits.
      const QString expected = sections.contains(s, Qt::CaseInsensitive) ? "" : "7";
      // Passing "x" tells the outcomes apart: a cleared entry must read as "", an untouched one as
      // "7", and "x" fails either way.
      QVERIFY2(store.Fetch(s, "xpos", "x") == expected, qPrintable(s));
      QVERIFY2(store.Fetch(s, "columnas", "x") == expected, qPrintable(s));
      // "Orden" keeps its "7" even in the cleared sections, so a reset that wiped whole sections
      // would fail here.
      QCOMPARE(store.Fetch(s, "Orden", "x"), QString("7"));
    }
  }
};

QTEST_MAIN(ResetVentanasTest)
#include "ResetVentanas_test.moc"
