#pragma once
#include <memory>

#include "catalogue/Clasificaciones.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace talomir {
class QueryByExample;
}

namespace talomir {

// The list of price rows of one list, with "% Ut." over the article's cost.
class BrowsePrecios : public ListBrowser {
  Q_OBJECT

 public:
  using ListBrowser::ListBrowser;
  Decimal PorcUtil;  // the margin of the row being loaded
  void LoadRowFromRecord(const ViewRow& row, BrowseRow& out) override;
};

// The update form of one price list. When it closes on a base list, it hands the
// list to the recalculation of the lists derived from it.
// Lists may derive from derived lists; a list can never derive from itself,
// directly or through others.
class FormularioListasPrecios : public ClasificacionForm {
  Q_OBJECT

 public:
  explicit FormularioListasPrecios(Thread& thread);
  ~FormularioListasPrecios() override;

  WindowResult Setup() override;
  WindowResult Cleanup() override;
  WindowResult HandleAccepted(QWidget* control) override;
  WindowResult AcceptControl(QWidget* control) override;
  void RefreshWindow() override;

  BrowsePrecios* prices() const { return prices_; }
  // Number 1: the base-list lookup; number 2: the price row form.
  int RunUpdateProcedure(int number, int request);
  // Opens the recorded file of the printed list with the desktop.
  void AbreArchivoLista();

 private:
  void flagsFromBoxes();
  void refreshPrices();
  int rowForm(int request);

  QCheckBox *base_ = nullptr, *directa_ = nullptr;
  QLineEdit *porcentaje_ = nullptr, *listaBase_ = nullptr, *archivo_ = nullptr;
  QPushButton *lookup_ = nullptr, *abrir_ = nullptr;
  QLabel* baseDesc_ = nullptr;
  BrowsePrecios* prices_ = nullptr;
  QPushButton *export_ = nullptr, *query_ = nullptr, *view_ = nullptr, *delete_ = nullptr, *change_ = nullptr,
              *generar_ = nullptr;
  std::unique_ptr<QueryByExample> consulta_;
  bool server_ = false;
  bool cleaned_ = false;
};

}  // namespace talomir
