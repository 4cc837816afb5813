#pragma once
#include <QList>
#include <QString>

#include "platform/runtime/Decimal.h"
#include "platform/windows/WindowController.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace talomir {

class Thread;

// Margin over cost, (price / cost - 1) x 100, exact. A cost of 0 has no margin: 0.
// A result beyond DECIMAL(7,3) is held at the field's limit rather than refused.
Decimal MargenSobreCosto(const Decimal& precio, const Decimal& costo);

// The price of a derived list: base x (1 + percentage / 100), exact (not rounded:
// the store rounds it to the field's decimals).
Decimal PrecioDerivado(const Decimal& base, const Decimal& porcentaje);

// What one run did.
struct ResultadoRecalculo {
  bool ok = true;
  int actualizados = 0;  // existing price rows changed
  int agregados = 0;     // price rows created
  QString error;         // why the run was rolled back
};

// Recomputes, for every active article (all of them, or the ones in `articulos`
// when given), its price in every list derived from `lista` (LIS:Cod_ListaBase =
// `lista`, the list itself excluded), from its price in `lista`. One level only.
// All the writes commit in one transaction; on any failure nothing is written and
// the result says why (no message is shown here).
ResultadoRecalculo RecalculaPreciosListas(Thread& thread, int lista, const QList<long long>* articulos = nullptr);

// The process window: walks the articles on a timer with a progress bar, can be
// paused and continued and is cancelled with "Cancelar" or Esc; at the end of the
// walk the prices are written at once, in one transaction, and a failure is shown.
// Parameter "L": the list is GLO:Cod_Lista_Recalcular and the walk starts at once.
class ProcesoRecalculaPreciosListas : public WindowController {
  Q_OBJECT

 public:
  ProcesoRecalculaPreciosListas(Thread& thread, const QString& parametro, QWidget* parent = nullptr);
  ~ProcesoRecalculaPreciosListas() override;

  int Setup() override;
  int Cleanup() override;
  int HandleAccepted(QWidget* control) override;
  void RefreshWindow() override;

  bool paused() const { return paused_; }
  const ResultadoRecalculo& resultado() const { return resultado_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void tick();
  void finish();
  void togglePause();
  int acceptList(bool lookup);

  Thread* thread_;
  QString parametro_;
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
  bool started_ = false;
  int lista_ = 0;
  long long total_ = 0, read_ = 0, lastCode_ = -1;
  QList<long long> articulos_;
  ResultadoRecalculo resultado_;
};

// Runs the process window modally on `thread` with `parametro` ("L" or blank).
void EjecutaRecalculoListas(Thread& thread, const QString& parametro);

}  // namespace talomir
