/*
 * Installs Qt's own texts in Argentine Spanish; the QPointer remembers the translator, so a
 * repeated call adds no second one, while a failed load is not remembered and is tried again.
 */
#include "app/TraduccionesQt.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

namespace talomir {

bool CargarTraduccionesQt() {
  static QPointer<QTranslator> loaded;
  if (loaded) return true;
  auto* t = new QTranslator(QCoreApplication::instance());
  if (!t->load(QLocale(QLocale::Spanish, QLocale::Argentina), QStringLiteral("qt"), QStringLiteral("_"),
               QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete t;
    return false;
  }
  QCoreApplication::installTranslator(t);
  loaded = t;
  return true;
}

}  // namespace talomir
