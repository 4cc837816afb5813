// Files compressed one by one (on other threads) and put into one archive together.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "platform/zip/ZipArchive.h"

using namespace talomir;

namespace {

QByteArray contenido(int n, quint32 semilla) {
  QByteArray out;
  QRandomGenerator g(semilla);
  // Half repeated text, half noise: deflate has both kinds of work.
  while (out.size() < n) {
    out += "fila de datos repetida ";
    out += QByteArray::number(g.generate());
  }
  out.truncate(n);
  return out;
}

bool escribe(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

}  // namespace

// An archive made of parts holds each file byte for byte, beside files compressed
// as it is written, and reads back through the same extraction a restore uses.
TEST(ArchivoEnPartes, LasPartesEntranComoSeComprimieronYSeLeenIguales) {
  QTemporaryDir dir;
  const QDir d(dir.path());
  const QByteArray grande = contenido(3 << 20, 1), chico = contenido(100, 2), ini = "[Usuario]\nUsuario=Ñandú\n";
  ASSERT_TRUE(escribe(d.filePath("Artics.tps"), grande));
  ASSERT_TRUE(escribe(d.filePath("ConMStk.tps"), chico));
  ASSERT_TRUE(escribe(d.filePath("vacio.tps"), {}));
  ASSERT_TRUE(escribe(d.filePath("morvek.ini"), ini));
  for (const char* n : {"Artics.tps", "ConMStk.tps", "vacio.tps"})
    ASSERT_EQ(zip::compressPart(d.filePath(n), n, d.filePath(QStringLiteral("%1.parte").arg(n))), zip::Code::Ok) << n;
  // The part is compressed: putting it in moves those bytes, not the file's.
  EXPECT_LT(QFile(d.filePath("Artics.tps.parte")).size(), grande.size() / 2);
  const QString archivo = d.filePath("respaldo.zip");
  QString detalle;
  ASSERT_EQ(zip::writeArchive(archivo,
                              {{d.filePath("Artics.tps.parte"), "Artics.tps", true},
                               {d.filePath("ConMStk.tps.parte"), "ConMStk.tps", true},
                               {d.filePath("morvek.ini"), "morvek.ini"},
                               {d.filePath("vacio.tps.parte"), "vacio.tps", true}},
                              "comentario", &detalle),
            zip::Code::Ok)
      << detalle.toStdString();
  EXPECT_EQ(zip::entryNames(archivo), QStringList({"Artics.tps", "ConMStk.tps", "morvek.ini", "vacio.tps"}));
  QTemporaryDir fuera;
  QStringList nombres;
  ASSERT_EQ(zip::extractArchive(archivo, fuera.path(), &nombres, &detalle), zip::Code::Ok) << detalle.toStdString();
  const auto lee = [&](const char* n) {
    QFile f(QDir(fuera.path()).filePath(n));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(falta)");
  };
  EXPECT_EQ(lee("Artics.tps"), grande);
  EXPECT_EQ(lee("ConMStk.tps"), chico);
  EXPECT_EQ(lee("morvek.ini"), ini);
  EXPECT_EQ(lee("vacio.tps"), QByteArray());
}

// A part that is missing or is not an archive of one entry leaves no archive: not
// the one asked for, not a hidden half-written one beside it.
TEST(ArchivoEnPartes, UnaParteQueFaltaOQueNoEsUnaParteNoDejaArchivo) {
  QTemporaryDir dir;
  const QDir d(dir.path());
  ASSERT_TRUE(escribe(d.filePath("a.tps"), contenido(5000, 3)));
  ASSERT_TRUE(escribe(d.filePath("b.tps"), contenido(5000, 4)));
  ASSERT_EQ(zip::compressPart(d.filePath("a.tps"), "a.tps", d.filePath("a.parte")), zip::Code::Ok);
  // An archive of two entries is no part.
  ASSERT_EQ(zip::writeArchive(d.filePath("dos.zip"), {{d.filePath("a.tps"), "a.tps"}, {d.filePath("b.tps"), "b.tps"}}, {}),
            zip::Code::Ok);
  struct Caso {
    const char* parte;
    zip::Code codigo;
  };
  for (const Caso& c : {Caso{"no-existe.parte", zip::Code::CannotRead}, Caso{"b.tps", zip::Code::CannotRead},
                        Caso{"dos.zip", zip::Code::BadStructure}}) {
    const QString archivo = d.filePath("respaldo.zip");
    QString detalle;
    EXPECT_EQ(zip::writeArchive(archivo, {{d.filePath("a.parte"), "a.tps", true}, {d.filePath(c.parte), "b.tps", true}},
                                {}, &detalle),
              c.codigo)
        << c.parte;
    EXPECT_FALSE(detalle.isEmpty()) << c.parte;
    EXPECT_FALSE(QFile::exists(archivo)) << c.parte;
    EXPECT_TRUE(d.entryList({".respaldo.zip*"}, QDir::Files | QDir::Hidden).isEmpty()) << c.parte;
  }
  // A source that cannot be read gives no part.
  EXPECT_NE(zip::compressPart(d.filePath("no-existe.tps"), "x.tps", d.filePath("x.parte")), zip::Code::Ok);
  EXPECT_FALSE(QFile::exists(d.filePath("x.parte")));
}
