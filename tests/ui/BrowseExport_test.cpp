// The "E&xportar" button of a browse: every row of the view goes to the export
// library, the list stays where it was and so does the current folder.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "BrowseFixtures.h"
#include "ui/BrowseExport.h"
#include "platform/tables/ErrorReporter.h"
#include <QSet>
#include "support/TestFolder.h"

using namespace talomir;
using namespace fx;

namespace {

// It begins with an equals sign and holds the delimiter, quotes and a tag, so one value tries the
// formula guard, the quoting and the field splitting together.
const QString kTricky = QStringLiteral("=1+1;\"x\"<b>");

// The base class is given "ExaminarMarcas", not the name the window is registered under below. The
// hook test expects that first name back, as "ExaminarMarcas7" in the context, so renaming it here
// breaks that test.
class ExportMarcas : public BrowseWindow {
 public:
  explicit ExportMarcas(Thread& t) : BrowseWindow(t, "ExaminarMarcas", "Marcas") {
    setWindowTitle("Examinando el archivo de Marcas para Articulos");
    activeOnlyBox("Solo Registros Activos", "MAR:Inactivo = 0");
    browser()->addColumn("Cod", "MAR:Cod_Marca", "@n6", 0, Qt::AlignRight | Qt::AlignVCenter);
    browser()->addColumn("Descripcion", "MAR:Descripcion", "@s80");
    browser()->addSortOrder("MAR:MAR02");
    // With ten rows a page and 1,000 in the view, five pages down are still far from the end.
    browser()->setPageSize(10);
    standardLayout();
  }
};

const ProcedureRegistration r1("TestExportarMarcas", WindowFactory([](Thread& t) -> QWidget* { return new ExportMarcas(t); }));

// 1,200 brands, every sixth inactive: the active-only view holds 1,000 rows.
// Brand 7 carries a text a spreadsheet would take for a formula.
void addManyBrands(Thread& t) {
  // Code 7 is not a multiple of 6, so its odd text stays in the active-only view. The padding to
  // four digits makes the texts sort like the codes: "Marca 0009" comes before "Marca 0010", where
  // "Marca 9" would come after "Marca 10".
  for (int code = 1; code <= 1200; ++code)
    addBrand(t, code, code == 7 ? kTricky : QStringLiteral("Marca %1").arg(code, 4, 10, QChar(u'0')), code % 6 == 0 ? 1 : 0);
}

// The fields of a line of delimited text (";" between, quotes doubled inside quotes).
QStringList splitDelimited(const QString& line) {
  QStringList out;
  QString field;
  // Carried from one character to the next: inside quotes a ";" belongs to the field. A quote left
  // open is no error; the rest of the line joins the last field.
  bool quoted = false;
  for (qsizetype i = 0; i < line.size(); ++i) {
    QChar c = line[i];
    if (quoted) {
      // The length is tested before the next character is read. A doubled quote adds one and skips
      // its twin, so 7;"'=1+1;""x""<b>" gives the fields 7 and '=1+1;"x"<b>.
      if (c == u'"' && i + 1 < line.size() && line[i + 1] == u'"') field += u'"', ++i;
      else if (c == u'"') quoted = false;
      else field += c;
    } else if (c == u'"') {
      quoted = true;
    } else if (c == u';') {
      out << field;
      field.clear();
    } else {
      field += c;
    }
  }
  // No delimiter follows the last field, so it is added here; an empty line gives one empty field,
  // not an empty list.
  out << field;
  return out;
}

struct ListPlace {
  QStringList page;
  int current = -1;
  bool operator==(const ListPlace&) const = default;
};

// The descriptions can stand for the rows because addManyBrands gives each brand a different one.
ListPlace placeOf(BrowseWindow* w) {
  ListPlace p;
  for (const BrowseRow& r : w->browser()->pageRows()) p.page << r.row.primary.s(u"Descripcion");
  p.current = w->browser()->currentIndex();
  return p;
}

}  // namespace

class BrowseExportTest : public QObject {
  Q_OBJECT

 private slots:
  void exportsTheWholeFilteredViewAsTyped() {
    TestFolder folder;
    Thread t;
    QCOMPARE(t.relations(u"Marcas").Open(), TableResult::Ok);
    addManyBrands(t);
    QTemporaryDir out;
    const QString target = out.filePath("marcas.csv");
    const QString folderBefore = QDir::currentPath();
    // The file dialog may wander off to another folder.
    ExportLib::setSaveFileHook([&](const QString&, const QString&) {
      QDir::setCurrent(out.path());
      return target;
    });
    ListPlace before, after;
    onModal([&](QWidget* w) {
      auto* b = static_cast<BrowseWindow*>(w);
      // Somewhere in the middle of the list, on its fourth row.
      for (int i = 0; i < 5; ++i) b->browser()->pageDown();
      b->browser()->selectRow(3);
      before = placeOf(b);
      auto* button = find<QPushButton>(w, "EVOEXPORTAR");
      QCOMPARE(button->text(), QString("E&xportar"));
      // Set before the click further down that opens the export window, since that click comes
      // back only when the window has been closed.
      onModal([&](QWidget* x) {
        QCOMPARE(x->objectName(), QString("ExportLib"));
        QCOMPARE(x->windowTitle(), QString("Exportar - Examinando el archivo de Marcas para Articulos"));
        auto* format = find<QComboBox>(x, "EXPFORMATO");
        format->setCurrentIndex(format->findText("Texto delimitado (.csv)"));
        QTest::mouseClick(find<QPushButton>(x, "EXPELEGIR"), Qt::LeftButton);
        QTest::mouseClick(find<QPushButton>(x, "EXPEXPORTAR"), Qt::LeftButton);
        // That is 1,200 brands less the 200 whose code is a multiple of 6.
        QVERIFY(find<QLabel>(x, "EXPESTADO")->text().startsWith("Se exportaron 1000 filas"));
        QTest::mouseClick(find<QPushButton>(x, "EXPCERRAR"), Qt::LeftButton);
      });
      QTest::mouseClick(button, Qt::LeftButton);
      after = placeOf(b);
      QTest::mouseClick(find<QPushButton>(w, "CLOSE"), Qt::LeftButton);
    });
    QVERIFY(Procedures::call("TestExportarMarcas", t));
    // The hook holds references to this function's locals, so it is taken out before they go.
    ExportLib::setSaveFileHook({});
    QCOMPARE(QDir::currentPath(), folderBefore);
    QCOMPARE(after.page, before.page);
    QCOMPARE(after.current, before.current);
    QCOMPARE(before.current, 3);

    QFile f(target);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromUtf8(f.readAll()).split("\r\n");
    // The last row ends in a line break too, so the split leaves an empty piece behind it. Taking
    // that off, and then the titles, leaves only data rows to count.
    QCOMPARE(lines.takeLast(), QString());
    QCOMPARE(lines.takeFirst(), QString::fromUtf8("\xEF\xBB\xBF" "Cod;Descripcion"));
    QCOMPARE(lines.size(), 1000);
    QSet<int> codes;
    QString previous;
    for (const QString& line : lines) {
      const QStringList cells = splitDelimited(line);
      QCOMPARE(cells.size(), 2);
      // A grouped number such as "1,199" would make toInt fail and return 0, and the next check
      // would then take the row for an inactive brand.
      int code = QString(cells[0]).remove(u',').toInt();
      QVERIFY2(code % 6 != 0, qPrintable(line));
      codes << code;
      if (code == 7) {
        // The writer guards a formula with an apostrophe; behind it, the text as typed.
        QCOMPARE(cells[1], u'\'' + kTricky);
      } else {
        QCOMPARE(cells[1], QStringLiteral("Marca %1").arg(code, 4, 10, QChar(u'0')));
        // In the list's order.
        QVERIFY(previous.isEmpty() || previous < cells[1]);
        // Brand 7 does not come through here: its text starts with another character and sorts
        // away from its number, so it must not enter the chain.
        previous = cells[1];
      }
    }
    // As 1,000 lines were counted above, the same number of different codes means that no row was
    // written twice.
    QCOMPARE(codes.size(), 1000);
  }

  void handsTheSiteDataToTheLibrary() {
    TestFolder folder;
    Thread t;
    QCOMPARE(t.relations(u"Marcas").Open(), TableResult::Ok);
    addBrand(t, 1, "Beta");
    addBrand(t, 2, "Alfa");
    addBrand(t, 3, "Gamma", 1);
    addBrand(t, 4, kTricky);
    const QString folderBefore = QDir::currentPath();
    QTemporaryDir elsewhere;
    QList<ExportCall> calls;
    QString procedureDuringExport;
    setExportHook([&](const ExportCall& c) {
      calls << c;
      // Read inside the hook, while the export runs: the reporter has the plain window name,
      // without the number that the context carries.
      procedureDuringExport = t.access(u"Marcas").errors().procedureName();
      QDir::setCurrent(elsewhere.path());  // the library may leave another folder current
    });
    onModal([&](QWidget* w) {
      QTest::mouseClick(find<QPushButton>(w, "EVOEXPORTAR"), Qt::LeftButton);
      // Checked before the window closes, so the folder has to be back as soon as the export is
      // over.
      QCOMPARE(QDir::currentPath(), folderBefore);
      QTest::mouseClick(find<QPushButton>(w, "CLOSE"), Qt::LeftButton);
    });
    QVERIFY(Procedures::call("TestExportarMarcas", t));
    setExportHook({});

    QCOMPARE(calls.size(), 1);
    const ExportCall& c = calls[0];
    QCOMPARE(c.context.procedure, QString("ExaminarMarcas7"));
    QCOMPARE(procedureDuringExport, QString("ExaminarMarcas"));
    QCOMPARE(c.context.app, QString("TALOMIR"));
    QCOMPARE(c.context.pageNumber, 0);
    QCOMPARE(c.zero, 0);
    QCOMPARE(c.title, QString("Examinando el archivo de Marcas para Articulos"));
    // The list is compared whole and in order, empty entries included, so a value moved, added or
    // dropped fails.
    QCOMPARE(c.parameters,
             (QStringList{"1,2,", ";", "Spanish", "", "1", "", "1", "HTML|EXCEL|WORD|ASCII|XML|PRT|", "All", " 0", "0",
                          "1", "", "", "", "16", "1", "2", "2", "12", "0", "0", "", "0"}));
    QCOMPARE(c.columns.size(), 2);
    QCOMPARE(c.columns[0].id, 1);
    QCOMPARE(c.columns[0].title, QString("Cod"));
    QCOMPARE(c.columns[0].picture, QString("@n6"));
    QCOMPARE(c.columns[1].id, 2);
    QCOMPARE(c.columns[1].title, QString("Descripcion"));
    QCOMPARE(c.columns[1].picture, QString("@s80"));
    for (const auto& col : c.columns) {
      QVERIFY(col.width > 0);
      QVERIFY(!col.total);
    }
    // Sorted by description, the inactive brand left out, the text exactly as typed.
    QCOMPARE(c.rows.size(), 3);
    // indexOf gives -1 for a missing row. A missing Beta fails here, as no index is below -1; a
    // missing Alfa would pass, which the next line rules out.
    QVERIFY(c.rows.indexOf(QStringList{"2", "Alfa"}) < c.rows.indexOf(QStringList{"1", "Beta"}));
    QVERIFY(c.rows.indexOf(QStringList{"2", "Alfa"}) >= 0);
    QVERIFY(c.rows.contains(QStringList{"4", kTricky}));
  }

  void sitesOfTheTable() {
    struct Case {
      const char* procedure;
      int instance;
      const char* preset;
      const char* fixedTitle;
    };
    // The columns are the list's own (BrowseFeatures_test checks them window by window).
    const QList<Case> cases{
        {"ExaminarListasPrecios", 8, "1,2,4,5,", nullptr},
        {"ExaminarTemas", 3, "1,6,11,16,", nullptr},
        {"FormularioListasPrecios", 16, "1,2,3,4,5,6,7,", "Administrator the Precios"},
        {"FormularioRemitoMovStock", 14, "", "Administrator the DetalleRemitoMovStock"},
    };
    for (const Case& c : cases) {
      const BrowseExportSite* s = browseExportSite(c.procedure);
      QVERIFY2(s, c.procedure);
      QCOMPARE(s->instance, c.instance);
      QCOMPARE(QString(s->preset), QString(c.preset));
      // A null pointer becomes a null string, which compares equal to an empty one, so this does
      // not tell a null title from "".
      QCOMPARE(QString(s->fixedTitle), QString(c.fixedTitle));
    }
    // Browses without the button.
    for (const char* p : {"ExaminarUsuarios", "ExaminarProvincia", "ExaminarLocalidades", "ExaminarRubrosAgenda"})
      QVERIFY2(!browseExportSite(p), p);
  }
};

QTEST_MAIN(BrowseExportTest)
#include "BrowseExport_test.moc"
