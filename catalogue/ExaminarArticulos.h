#pragma once
#include <QString>

#include "ui/BrowseWindow.h"

class QAction;
class QComboBox;
class QLineEdit;
class QMenuBar;
class QTabBar;

namespace talomir {

// The article list coloured by VAT category and stock sign.
class BrowseArticulos : public ListBrowser {
  Q_OBJECT
 public:
  using ListBrowser::ListBrowser;
  void LoadRowFromRecord(const ViewRow& row, BrowseRow& out) override;
  int descriptionColumn = 1;
  int stockColumn = 8;

 private:
  int codIva_ = -1, stock_ = -1;  // the fields the colours read
};

// The browse of the article catalogue (procedure "ExaminarArticulos"), with the
// parameter Tipo_Producto: the initial product-type letter (" " lists all types).
// Adds, changes, deletes, views and copies articles through FormularioArticulos on
// its own Thread; in select mode leaves the chosen article in the Articulos buffer.
class ExaminarArticulos : public BrowseWindow {
  Q_OBJECT

 public:
  explicit ExaminarArticulos(Thread& thread, const QString& tipoProducto = QStringLiteral(" "),
                             QWidget* parent = nullptr);
  ~ExaminarArticulos() override;

  // Filter "Filtro_2" for a product-type letter; empty for all types.
  static QString typeFilter(const QString& letter);

  QString tipoProducto() const { return tipoProducto_; }
  QAction* listingAction() const { return listing_; }

  WindowResult Setup() override;
  WindowResult HandleAccepted(QWidget* control) override;
  void RefreshWindow() override;

 private:
  // Filtro_2 by type and Filtro_1 by the box, then the list read again in its order.
  void applyFilters(bool reread);
  void startListing();

  QString tipoProducto_;
  QComboBox* type_ = nullptr;
  QTabBar* tabs_ = nullptr;
  QLineEdit* codeLocator_ = nullptr;
  QLineEdit* descLocator_ = nullptr;
  QMenuBar* menu_ = nullptr;
  QAction* listing_ = nullptr;
};

}  // namespace talomir
