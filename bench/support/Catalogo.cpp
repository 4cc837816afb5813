/*
 * Fills four classification tables and then the articles, with values computed from the row number
 * and the row count, without random draws. Each table is opened, written in a single transaction
 * on the thread's session and closed, and a failed open, begin or commit ends the program through
 * qFatal.
 */
#include "support/Catalogo.h"

#include <QString>

#include "data/Thread.h"
#include "platform/runtime/Decimal.h"
#include "support/Seed.h"

namespace talomir::benchdata {

namespace {

void clasificacion(Thread& t, const char* tabla, const char* codigo, int filas) {
  TableManager& m = t.access(QString::fromLatin1(tabla));
  if (m.Open() != TableResult::Ok || t.session().begin({m.filePath()}, 10000) != store::Err::Ok)
    qFatal("cannot open %s", tabla);
  for (int i = 1; i <= filas; ++i)
    seed::addClassification(t, QString::fromLatin1(tabla), QString::fromLatin1(codigo), i,
                            QStringLiteral("%1 %2").arg(QLatin1String(tabla)).arg(i));
  if (t.session().commit() != store::Err::Ok) qFatal("cannot write %s", tabla);
  m.Close();
}

}  // namespace

void llenarCatalogo(Thread& t, int articulos) {
  // These row counts match the moduli used for the articles below (40, 200, 30, 300). Lowering one
  // alone would leave articles with codes that have no row.
  clasificacion(t, "Rubros", "Cod_Rubro", 40);
  clasificacion(t, "SubRubros", "Cod_Subrubro", 200);
  clasificacion(t, "Familias", "Cod_Familia", 30);
  clasificacion(t, "Marcas", "Cod_Marca", 300);
  static const char* const palabras[] = {"Tornillo", "Tuerca", "Arandela", "Clavo", "Perno", "Bisagra", "Ñandú", "Ácido"};
  static const char* const tipos[] = {"P", "P", "R", "I", "M", "E", "T", "P"};  // "B" apart, never "O"
  TableManager& m = t.access(u"Articulos");
  if (m.Open() != TableResult::Ok || t.session().begin({m.filePath()}, 10000) != store::Err::Ok)
    qFatal("cannot open the articles");
  // With 1,000 articles, i = 1 gives "Ácido 000919": word 7, and 7919 % 1000 padded to six digits.
  // The multiplier scatters the descriptions, so their order differs from that of the codes.
  for (int i = 1; i <= articulos; ++i) {
    const QString desc = QStringLiteral("%1 %2")
                             .arg(QString::fromUtf8(palabras[(i * 7) % 8]))
                             .arg((i * 7919) % articulos, 6, 10, QChar(u'0'));
    seed::addArticle(t, i, desc, [&](Record& r) {
      r.set(u"TipoArticulo", i % 100 == 7 ? "B" : tipos[(i * 3) % 8]);
      r.set(u"Inactivo", i % 10 == 0 ? 1 : 0);
      r.set(u"Cod_Rubro", 1 + i % 40);
      r.set(u"Cod_SubRubro", 1 + i % 200);
      r.set(u"Cod_Familia", 1 + i % 30);
      r.set(u"Cod_Marca", 1 + i % 300);
      r.set(u"Cod_Iva", i % 7 == 0 ? 0 : 5);
      // Runs from -5 (i = 21) to 15 (i = 20), so negative stock occurs too.
      r.set(u"Stock_Unidades", Decimal((i % 21) - 5));
      r.set(u"PrecioVenta", Decimal::fromScaled(1000 + i % 90000, 3));
    });
  }
  if (t.session().commit() != store::Err::Ok) qFatal("cannot write the articles");
  m.Close();
}

}  // namespace talomir::benchdata
