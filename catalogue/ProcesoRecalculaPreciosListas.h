#pragma once
#include <optional>

#include "platform/windows/WindowController.h"
#include "rules/prices/RecalculoListas.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace talomir {

class Thread;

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

  WindowResult Setup() override;
  WindowResult Cleanup() override;
  WindowResult HandleAccepted(QWidget* control) override;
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
  WindowResult acceptList(bool lookup);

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
  RecalculoListas* run_ = nullptr;
  ResultadoRecalculo sinRun_;
};

// The derived lists follow `lista`: what the windows that close on a list (the
// price-list form on a base list, the quick price editor) call. The process window
// runs over that list at once, on the caller's thread.
void RecalculaListasDerivadas(Thread& thread, int lista);

}  // namespace talomir
