#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace talomir {

class ListBrowser;
class SettingsStore;

// Query by example over a browse's columns: a small window with one line per
// query field (operator and value); accepting it sets the browse's filter "QBE"
// (joined with the others by AND) and re-reads the list. The window's placement
// is kept in the settings store under the section "QBE-" + the query's name.
class QueryByExample {
 public:
  static constexpr const char* FilterId = "QBE";

  QueryByExample(ListBrowser& browse, const QString& name, SettingsStore* settings = nullptr);

  void AddField(const QString& title, const QString& field, const QString& picture);
  void AddColumnsToQuery();  // every column of the browse with a field
  QString name() const { return name_; }

  // One condition: operator "=", "<>", ">", ">=", "<", "<=" or "Contiene".
  struct Condition {
    int field = -1;  // index into the query fields
    QString op;
    QString value;
  };
  // The expression of the conditions ("" for none); a value that is no value of
  // its field's picture gives nullopt with *errorText set.
  std::optional<QString> expression(const QList<Condition>& conditions, QString* errorText = nullptr) const;
  // Applies the conditions to the browse (none: removes the query filter).
  bool apply(const QList<Condition>& conditions);
  // Shows the query window; true when the user accepted it.
  bool Ask(QWidget* parent);

  struct Field {
    QString title, field, picture;
    bool text = false;
  };
  const QList<Field>& fields() const { return fields_; }

 private:
  ListBrowser* browse_;
  QString name_;
  SettingsStore* settings_;
  QList<Field> fields_;
  QList<Condition> last_;
};

}  // namespace talomir
