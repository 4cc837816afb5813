/*
 * Sets the base-list mark in two passes inside one transaction: a walk gathers the codes of the
 * lists whose mark must change, then each is fetched by its code and rewritten. Both passes share
 * the table's one buffer, so just the codes go from one to the other. The first failure ends the
 * writing, and the rollback also empties the answered list of changes.
 */
#include "rules/prices/ListaBase.h"

#include <vector>

#include "data/Thread.h"
#include "platform/store/Store.h"
#include "platform/tables/TableManager.h"
#include "platform/tables/Transaction.h"

namespace talomir {

ResultadoListaBase MarcaListaBase(Thread& thread, int listaBase) {
  ResultadoListaBase r;
  TableManager& t = thread.access(u"ListasPrecios");
  if (t.Open() != TableResult::Ok) {  // reported
    r.fallar(QStringLiteral("No se pudo abrir el archivo de Listas de Precios."));
    return r;
  }
  Record& buf = t.buffer();
  const int key = t.decl().keyIndex(u"LIS:LIS01");
  {
    Transaction tx(thread.session());
    if (tx.begin({t.filePath()}, &t.errors()) != store::Err::Ok) {
      r.fallar(tx.errorText().isEmpty() ? QStringLiteral("El archivo de Listas de Precios está en uso.")
                                        : tx.errorText());
    } else {
      std::vector<int> cambia;
      t.SetOrder(key);
      Step paso;
      while ((paso = t.Next()) == Step::Row) {
        // With base 3 and list 1 marked, the walk gathers 1 and 3. A code that no list carries
        // clears the marks there are.
        const int marca = buf.i(u"Cod_Lista") == listaBase ? 1 : 0;
        if (buf.i(u"Lista_Base") != marca) cambia.push_back(int(buf.i(u"Cod_Lista")));
      }
      if (paso == Step::Failed)  // reported
        r.fallar(QStringLiteral("No se pudieron leer las Listas de Precios."));
      // A walk that failed has already cleared r.ok, so nothing is written from a partial list of
      // codes.
      for (size_t i = 0; r.ok && i < cambia.size(); ++i) {
        const int codigo = cambia[i];
        buf.clear();
        buf.set(u"Cod_Lista", codigo);
        bool ok = t.TryFetch(key) == TableResult::Ok;
        if (ok) {
          buf.set(u"Lista_Base", codigo == listaBase ? 1 : 0);
          ok = t.TryUpdate() == TableResult::Ok;
        }
        if (ok)
          r.cambiadas << codigo;
        else
          r.fallar(QStringLiteral("No se pudo marcar la Lista de Precios Base en la lista %1.%2")
                       .arg(codigo)
                       .arg(t.lastErrorText().isEmpty() ? QString() : u' ' + t.lastErrorText()));
      }
      if (!r.ok)
        tx.rollback();
      else if (tx.commit() != store::Err::Ok)
        r.fallar(tx.errorText());
      if (!r.ok) r.cambiadas.clear();
    }
  }
  t.Close();
  return r;
}

}  // namespace talomir
