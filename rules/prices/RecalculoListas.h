#pragma once
#include <QList>
#include <QString>
#include <functional>

#include "platform/runtime/Decimal.h"
#include "platform/runtime/Resultado.h"
#include "rules/prices/MotorPrecios.h"

namespace talomir {

class Thread;

// An article whose derived price or margin was out of its field's range.
struct ArticuloFueraDeRango {
  long long codigo = 0;
  QString nombre;     // code and description, as messages name it
  QList<int> listas;  // the derived lists concerned, in code order
};

// What a run (or one batch of it) did; when !ok, `mensaje` says why the failing
// batch was rolled back.
struct ResultadoRecalculo : Resultado {
  int actualizados = 0;  // existing price rows changed
  int agregados = 0;     // price rows created
  // Prices written with the margin held at its field's limit, and prices not
  // written because the derived price itself does not fit; in article order.
  QList<ArticuloFueraDeRango> margenFuera, precioFuera;

  // The run's closing notice naming those articles; empty when there are none.
  QString avisoFueraDeRango() const;
};

// The recalculation of the lists derived from one base list (LIS:Cod_ListaBase =
// the list, the list itself excluded; one level only), article by article in code
// order. Each batch is one transaction: all of it is written or none, and batches
// already written stay whatever happens later. A value out of range stops
// nothing: the margin is held at its limit, a derived price that does not fit
// leaves that article's row in that list as it was; both are listed.
class RecalculoListas {
 public:
  RecalculoListas(Thread& thread, int lista);
  ~RecalculoListas();
  RecalculoListas(const RecalculoListas&) = delete;
  RecalculoListas& operator=(const RecalculoListas&) = delete;

  // Opens the tables, reads the derived lists and the first and last article codes
  // (they bound the progress); false (error in resultado()) when it cannot.
  bool abre();
  bool hayDerivadas() const { return !derivadas_.isEmpty(); }

  // Handles the articles after code `ultimo` (-1: from the first) until `bastante`
  // says the batch is big enough (asked after each article) or the articles end.
  // Returns false once there is nothing more to do (end of the articles, or a
  // failed batch: resultado().ok is then false and that batch was rolled back).
  bool lote(const std::function<bool(int leidos)>& bastante);
  long long ultimo() const { return ultimo_; }
  // How far the walk is, 0 to 100, by article code.
  int porcentaje() const;
  const ResultadoRecalculo& resultado() const { return resultado_; }

 private:
  struct Derivada {
    int codigo;
    Decimal porcentaje;
  };
  QString articulo(long long codigo) const;
  bool falla(const QString& texto);
  void cierra();

  Thread* thread_;
  int lista_;
  QList<Derivada> derivadas_;
  bool abiertas_ = false;
  long long ultimo_ = -1;
  long long primero_ = 0, ultimoCodigo_ = 0;
  ResultadoRecalculo resultado_;
};

// The whole run at once, in batches of `porLote` articles (callers without a
// window); `avance` hears the percentage after each batch.
ResultadoRecalculo RecalculaPreciosListas(Thread& thread, int lista, int porLote = 500,
                                          const std::function<void(int porcentaje)>& avance = {});

}  // namespace talomir
