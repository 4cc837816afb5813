#pragma once
#include <QHash>
#include <QList>
#include <QString>

#include "ui/UpdateForm.h"
#include "platform/runtime/Decimal.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace talomir {

class CodeLookup;
class ListBrowser;

// The update form of one article (procedure "FormularioArticulos"), run on the
// caller's Thread with the request in ThreadRequest. New articles are numbered
// from [Articulos] Codigo of the parameters file; the article's list-1 price and
// margin are copied into ART:PrecioVenta and ART:MargenPredeterminado every time
// the price rows are read.
class FormularioArticulos : public UpdateForm {
  Q_OBJECT

 public:
  explicit FormularioArticulos(Thread& thread, QWidget* parent = nullptr);
  ~FormularioArticulos() override;

  // The next code for a new article: one past `counter`, moved on while another
  // article holds it. nullopt when no code is left in the field's range.
  static std::optional<long long> nextCode(Thread& thread, long long counter);
  // [Articulos] Codigo of the parameters file; `fallback` when missing or not a number.
  static long long readCounter(long long fallback);
  static bool writeCounter(long long code);
  // Stock in packages: units / units per package, 2 decimals; 0 without a package size.
  static Decimal stockInPackages(const Decimal& units, const Decimal& perPackage);

  ListBrowser* priceRows() const { return prices_; }
  QTabWidget* sheet() const { return sheet_; }

  WindowResult Setup() override;
  WindowResult PrepareRequest() override;
  WindowResult PrimeNewRecord() override;
  void RefreshWindow() override;
  WindowResult HandleEvent(QKeyEvent* event) override;
  WindowResult HandleAccepted(QWidget* control) override;
  WindowResult HandleCompleted() override;
  WindowResult TakeCompleted() override;

 private:
  struct Lookup {
    QLineEdit* entry = nullptr;
    QPushButton* button = nullptr;
    CodeLookup* lookup = nullptr;
    QString procedure, table, key;
    int key_code = 0;  // Qt::Key_F2 ...
  };

  QLineEdit* entry(const QString& field, const QString& picture, const QString& label);
  QLineEdit* display(const QString& name);
  void addLookup(QLineEdit* entry, const QString& procedure, const QString& table, const QString& key,
                 QLabel* description, const QString& descriptionField, bool required, int fkey);
  void runLookupButton(const Lookup& l);
  // A numeric entry whose text is a value its field cannot hold: message, focus, false.
  bool checkRange(QLineEdit* entry);
  void updateCostLock();
  // A lookup or message window is open over the form.
  bool coveredByModal() const;
  // Reads the price rows of the article and copies its list-1 price and margin.
  void reloadPrices();
  void listOneTotals();

  QTabWidget* sheet_ = nullptr;
  QLineEdit* code_ = nullptr;
  QLineEdit* cost_ = nullptr;
  QCheckBox* manualCost_ = nullptr;
  QLineEdit* margin_ = nullptr;
  QLineEdit* stockBultos_ = nullptr;
  QLabel* ivaRate_ = nullptr;
  QList<Lookup> lookups_;
  CodeLookup* ivaLookup_ = nullptr;
  QHash<QWidget*, QString> labels_;
  ListBrowser* prices_ = nullptr;
  bool inLookup_ = false;
};

}  // namespace talomir
