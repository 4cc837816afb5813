#pragma once

namespace talomir {
class Thread;
}

namespace talomir::benchdata {

// Fills the current data folder, through the thread's tables as the program
// writes them, with what the articles browse shows: 40 rubros, 200 subrubros, 30
// familias, 300 marcas, and `articulos` articles joined to them. One article in ten
// is inactive, one in a hundred is of type "B", none of type "O"; descriptions start
// with a handful of words and spread over the file in another order than the codes.
void llenarCatalogo(Thread& t, int articulos);

}  // namespace talomir::benchdata
