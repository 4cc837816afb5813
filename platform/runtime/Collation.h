#pragma once
#include <QByteArray>
#include <QString>
#include <QStringView>

namespace talomir {

// The Spanish collation of the program: letters ordered by the locale's collation
// string, case ignored (both sides folded to upper case first), characters the
// string does not list after every listed one by code point, trailing blanks
// ignored. The same routine orders keys in memory and in the store.
int compareText(QStringView a, QStringView b);
// A sort key for text kept where the collation cannot run (a database server):
// two keys compare bytewise exactly as compareText compares their texts, equal
// keys for texts it calls equal. Each code point's weight is written in one to
// four bytes whose first byte tells the length, so no weight's bytes begin
// another's and a shorter text that is a prefix sorts first.
QByteArray claveOrdenES(QStringView s);
// The letters in the collation's order; expressions compare by it with case kept.
inline constexpr char16_t kCollationOrder[] =
    u"AÄÅÆÁÀaàáâäåæBbCÇcçDdEÉeèéêëFfGgHhIÍiìíîïJjKkLlMmNnÑñOÖÓoòóôöPpQqRrSsTtUÜÚuùúûüVvWwXxYyZz";
// Upper case of the locale: ASCII letters and the pairs Æ/æ Á/á Ç/ç É/é Í/í Ñ/ñ Ó/ó Ü/ü Ú/ú.
QString upperEs(QStringView s);
QChar upperEs(QChar c);
// Name under which the store registers the collation on every connection.
inline constexpr const char* kCollationName = "ES";
// The collation as SQLite calls it: two UTF-8 texts and their lengths in bytes.
int compareUtf8Es(void*, int na, const void* a, int nb, const void* b);

}  // namespace talomir
