#pragma once
#include <QHash>
#include <QString>

namespace talomir {

// Translates window texts by pairs. The program adds no pairs, so every text
// passes through unchanged; windows still attach it as the class library expects.
class TextTranslator {
 public:
  void Init() { pairs_.clear(); }
  void Kill() { pairs_.clear(); }
  void AddTranslation(const QString& from, const QString& to) { pairs_.insert(from, to); }
  QString TranslateString(const QString& text) const { return pairs_.value(text, text); }

 private:
  QHash<QString, QString> pairs_;
};

}  // namespace talomir
