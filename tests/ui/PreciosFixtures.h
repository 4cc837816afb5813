// Price lists, articles and prices written straight to the data folder, and read
// back, for the price window tests.
#pragma once
#include <QtTest>
#include <functional>

#include "catalogue/EdicionRapidaPrecios.h"
#include "data/Thread.h"
#include "platform/runtime/Decimal.h"
#include "platform/tables/TableManager.h"
#include "support/ReadBack.h"
#include "support/Seed.h"

namespace precios {

using namespace talomir;

using seed::addRow;
inline Decimal D(const char* text) { return seed::dec(text); }

inline void lista(Thread& t, int code, const char* desc, int base = 0, const char* pct = "0", int directa = 0,
                  int inactivo = 0, int listaBase = 0) {
  seed::addList(t, code, desc, [&](Record& r) {
    r.set(u"Cod_ListaBase", base);
    r.set(u"Porcentaje_ListaBase", D(pct));
    r.set(u"ListaDirecta", directa);
    r.set(u"Inactivo", inactivo);
    r.set(u"Lista_Base", listaBase);
  });
}

inline void articulo(Thread& t, long long code, const char* costo) {
  seed::addArticle(t, code, QStringLiteral("Art %1").arg(code), costo);
}

// Row lista * 100 + art.
inline void precio(Thread& t, int lista, long long art, const char* p, const char* margen = "0") {
  seed::addPrice(t, lista, art, p, margen, lista * 100 + art);
}

// The stored row of `table` by key `keyName`, read into a copy (blank when there is none).
inline Record leer(Thread& t, const QString& table, const std::function<void(Record&)>& key, const char* keyName) {
  return readback::fetch(t, table, keyName, key).value_or(Record(t.access(table).decl()));
}

inline Record precioDe(Thread& t, int lista, long long art) {
  return leer(
      t, "Precios",
      [&](Record& r) {
        r.set(u"COD_LISTA", lista);
        r.set(u"Cod_Articulo", art);
      },
      "PRE04");
}

// The quick editor's rows as its list shows them: "code cost margin price" each.
inline QStringList filas(talomir::EdicionRapidaPrecios* w) {
  QStringList out;
  for (const talomir::BrowseRow& r : w->rows()->pageRows())
    out << QStringLiteral("%1 %2 %3 %4")
               .arg(r.row.primary.i(u"COD_ARTICULO"))
               .arg(r.row.primary.d(u"PRECIOCOSTO").toString(3))
               .arg(r.row.primary.d(u"MARGEN").toString(3))
               .arg(r.row.primary.d(u"PRECIOVENTA").toString(3));
  return out;
}

}  // namespace precios
