#include <gtest/gtest.h>

#include "tools/FormularioAgendaDirecciones.h"

using talomir::enlaceEmail;

// What the address book's send picture hands to the desktop: a mailto: link
// whose address cannot add headers or recipients, or nothing at all.
TEST(EnlaceEmail, ValidAddressesBecomeEncodedMailtoLinks) {
  struct Case {
    const char* address;
    const char* url;
  };
  const Case cases[] = {
      {"ana.perez@example.com", "mailto:ana.perez@example.com"},
      {"ana@example.com     ", "mailto:ana@example.com"},  // the field's trailing blanks
      {"", "mailto:"},                                     // a new, empty message
      // Characters that would start headers or a fragment stay in the address.
      {"a?cc=otro@example.com", "mailto:a%3Fcc=otro@example.com"},
      {"ventas#1@example.com", "mailto:ventas%231@example.com"},
      {"niño@example.com", "mailto:ni%C3%B1o@example.com"},
  };
  for (const Case& c : cases) {
    const auto url = enlaceEmail(QString::fromUtf8(c.address));
    ASSERT_TRUE(url.has_value()) << c.address;
    EXPECT_EQ(url->toEncoded().toStdString(), c.url) << c.address;
  }
}

TEST(EnlaceEmail, AddressesThatDoNotLookLikeOneAreRefused) {
  for (const char* address : {"sin-arroba.example.com", "dos@arrobas@example.com", "@example.com", "ana@",
                              "ana perez@example.com", " ana@example.com", "ana@example.com\nBcc: otro@x.com",
                              "ana\t@example.com"})
    EXPECT_FALSE(enlaceEmail(QString::fromUtf8(address)).has_value()) << address;
}
