#include "app/InicializaVariablesGlobales.h"
#include "platform/store/Record.h"

namespace talomir {

// The first price list, the base list ([Precios] ListaBase defaults to 1 to match).
bool AltaListaPrecios() {
  return SiembraTabla("ListasPrecios", 1, [](int, Record& r) {
    r.set(u"Cod_Lista", 1);
    r.set(u"ListaDirecta", 1);
    r.set(u"Descripcion", "Lista Normal");
    r.set(u"Lista_Base", 1);
    r.set(u"Cod_ListaBase", 0);
    r.set(u"Inactivo", 0);
  });
}

}  // namespace talomir
