#pragma once
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "catalogue/MotorPrecios.h"
#include "platform/runtime/Decimal.h"
#include "platform/runtime/Resultado.h"
#include "platform/windows/WindowController.h"

class QElapsedTimer;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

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

  // Opens the tables and reads the derived lists; false (error in resultado()) when
  // the files cannot be opened.
  bool abre();
  bool hayDerivadas() const { return !derivadas_.isEmpty(); }

  // Handles the articles after code `ultimo` (-1: from the first) until `bastante`
  // says the batch is big enough (asked after each article) or the articles end.
  // Returns false once there is nothing more to do (end of the articles, or a
  // failed batch: resultado().ok is then false and that batch was rolled back).
  bool lote(const std::function<bool(int leidos)>& bastante);
  long long ultimo() const { return ultimo_; }
  const ResultadoRecalculo& resultado() const { return resultado_; }
  // A read outside the batches failed (reported): the run ends with `texto`.
  void falla(const QString& texto) {
    resultado_.ok = false;
    resultado_.mensaje = texto;
  }

 private:
  struct Derivada {
    int codigo;
    Decimal porcentaje;
  };
  QString articulo(long long codigo) const;
  void cierra();

  Thread* thread_;
  int lista_;
  QList<Derivada> derivadas_;
  bool abiertas_ = false;
  long long ultimo_ = -1;
  ResultadoRecalculo resultado_;
};

// The whole run at once, in batches of `porLote` articles (tests and callers
// without a window).
ResultadoRecalculo RecalculaPreciosListas(Thread& thread, int lista, int porLote = 500);

// The process window: walks the articles on a timer with a progress bar, each tick
// writing the articles it had time for as one batch; can be paused and continued
// and is cancelled with "Cancelar" or Esc (what was written stays). A run that
// ends names, in one notice, the articles whose values were out of range.
// Given a base list (the callers that close on one: the price-list form, the quick
// price editor) the walk starts at once over that list; without one the window
// opens paused for the user to choose it. Called by name, the list's code is the
// parameter (blank or not a list code: none given).
class ProcesoRecalculaPreciosListas : public WindowController {
  Q_OBJECT

 public:
  ProcesoRecalculaPreciosListas(Thread& thread, std::optional<int> lista = std::nullopt, QWidget* parent = nullptr);
  ~ProcesoRecalculaPreciosListas() override;

  int Setup() override;
  int Cleanup() override;
  int HandleAccepted(QWidget* control) override;
  void RefreshWindow() override;

  bool paused() const { return paused_; }
  const ResultadoRecalculo& resultado() const;
  // At most this many articles per batch (0: as many as the time slice allows).
  void setArticulosPorLote(int n) { porLote_ = n; }
  // How long one tick may work, in milliseconds.
  void setTajada(int ms) { tajada_ = ms; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void tick();
  void finish();
  void togglePause();
  bool start();
  int acceptList(bool lookup);

  Thread* thread_;
  std::optional<int> dada_;  // the list the caller gave
  QLineEdit* code_ = nullptr;
  QLabel* description_ = nullptr;
  QPushButton* lookup_ = nullptr;
  QLabel* userText_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* percent_ = nullptr;
  QPushButton* pause_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QTimer* timer_ = nullptr;
  bool paused_ = true;
  bool opened_ = false;
  int lista_ = 0;
  int porLote_ = 0;
  int tajada_ = 25;
  long long primero_ = 0, ultimoCodigo_ = 0;
  RecalculoListas* run_ = nullptr;
  ResultadoRecalculo sinRun_;
};

}  // namespace talomir
