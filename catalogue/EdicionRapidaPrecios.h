#pragma once
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include "rules/prices/MotorPrecios.h"
#include "platform/runtime/Decimal.h"
#include "platform/windows/ListBrowser.h"
#include "platform/windows/WindowController.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace talomir {

class Thread;

// The rows of the quick price editor: the tag mark, and the margin coloured by sign.
class BrowseTMPEdicionPreciosArticulos : public ListBrowser {
  Q_OBJECT

 public:
  BrowseTMPEdicionPreciosArticulos(TableManager& primary, const QSet<long long>& tags, QWidget* parent = nullptr);
  void LoadRowFromRecord(const ViewRow& row, BrowseRow& out) override;
  int tagColumn = -1, marginColumn = -1;

 private:
  const QSet<long long>* tags_;
};

// The quick price editor: selects articles by brand, family, rubro, sub-rubro or a
// code range, copies them with their cost and their price in one list into scratch
// rows private to this window (an in-memory table of its own connection), lets the
// user change them one by one or all at once, and saves costs or prices, each
// save in one transaction. Closing recalculates the lists derived from the list.
class EdicionRapidaPrecios : public WindowController {
  Q_OBJECT

 public:
  enum Filtro { Todos = 0, Marcados = 1, NoMarcados = 2 };

  explicit EdicionRapidaPrecios(Thread& thread, QWidget* parent = nullptr);
  ~EdicionRapidaPrecios() override;

  WindowResult Setup() override;
  WindowResult Cleanup() override;
  WindowResult HandleAccepted(QWidget* control) override;
  void RefreshWindow() override;
  // Rows loaded and not saved nor discarded, some holding other figures than
  // their article had when they were loaded.
  bool CambiosSinGuardar() override;
  // 1..4 the classification lookups, 5 the price lists ("D"), 6 the row form.
  int RunUpdateProcedure(int number, int request);

  BrowseTMPEdicionPreciosArticulos* rows() const { return list_; }
  const QSet<long long>& tags() const { return tags_; }
  QString modo() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Criterio {
    QCheckBox* todos = nullptr;
    QLineEdit* codigo = nullptr;
    QPushButton* buscar = nullptr;
    QLabel* descripcion = nullptr;
    const char16_t* tabla = nullptr;
    const char16_t* clave = nullptr;
    const char16_t* campo = nullptr;
    const char* browse = nullptr;
    int numero = 0;  // of RunUpdateProcedure
    int valor = 0;
  };
  void buildCriteria(QWidget* tab);
  void buildEditing(QWidget* tab);
  void criteriaStates();
  bool acceptCode(Criterio& c, bool lookup);
  void describe(Criterio& c);
  bool leeNumero(QLineEdit* e, const Decimal& low, const Decimal& high, Decimal& out);

  void apuntaTmp(bool propio);
  void vaciar();
  void editarArticulos();
  bool cargaArticulos();  // false: the articles could not all be read (the user was told)
  // The article in its buffer, with its VAT and price, into a scratch row; false
  // when one of them could not be read (reported).
  [[nodiscard]] bool copiaArticulo(Record& fila);
  void recargar(const QList<long long>& codigos);
  void toggleTag(int row, bool moveDown);
  void tagAll(int how);  // 0 empty, 1 all, 2 invert
  void nextFilter();
  void armar(int kind);
  void desarmar();
  void aplicar();
  void grabar();
  ResultadoGrabacion grabaFilas(const QSet<long long>& dejar);
  void descartar();
  void modificar();
  void editing(bool on);
  void refill();

  Thread* thread_;
  QString archivo_;  // the scratch table's private in-memory file
  QSet<long long> tags_;
  // What each article held when its row was loaded: a save writes over no change
  // another station made since then.
  QHash<long long, PrecioCargado> cargados_;
  bool opened_ = false;
  bool apuntado_ = false;
  bool cleaned_ = false;

  QTabWidget* tabs_ = nullptr;
  Criterio marca_, familia_, rubro_, subrubro_, lista_;
  QCheckBox* porCodigo_ = nullptr;
  QLineEdit *desde_ = nullptr, *hasta_ = nullptr;
  QComboBox* modo_ = nullptr;
  QPushButton* editar_ = nullptr;

  QLabel* valorPrompt_ = nullptr;
  QLineEdit* valor_ = nullptr;
  QCheckBox* soloMarcados_ = nullptr;
  QPushButton* aplicar_ = nullptr;
  BrowseTMPEdicionPreciosArticulos* list_ = nullptr;
  QPushButton *marcar_ = nullptr, *marcarTodos_ = nullptr, *desmarcar_ = nullptr, *invertir_ = nullptr,
              *mostrar_ = nullptr, *modificar_ = nullptr, *grabar_ = nullptr, *descartar_ = nullptr,
              *modifMargen_ = nullptr, *modifPorc_ = nullptr, *cerrar_ = nullptr;
  int kind_ = 0;  // 1 margin, 2 percentage
  int filtro_ = Todos;
};

}  // namespace talomir
