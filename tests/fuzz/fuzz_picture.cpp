// Input: a picture, a newline, a typed text, a newline, a second number. Reading
// and showing through any picture never crashes; a number read back is shown
// without '#'; decimal arithmetic is exact or overflow, never wrapped.
#include <cstdint>
#include <cstdlib>

#include <QStringList>

#include "platform/runtime/Picture.h"

using namespace talomir;

namespace {
void check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QStringList parts = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)).split(u'\n');
  const QString picture = parts.value(0), typed = parts.value(1), other = parts.value(2);
  (void)pictureKind(picture);
  (void)pictureWidth(picture);
  (void)formatPicture(picture, typed);
  if (auto v = deformat(picture, typed)) {
    const QString shown = formatPicture(picture, *v);
    if (pictureKind(picture) == PictureKind::Number) check(!shown.contains(u'#'));
  }
  (void)readPictureNumber(picture, typed);

  auto a = Decimal::parse(typed), b = Decimal::parse(other);
  if (a) check(Decimal::parse(a->toString()) == a);
  if (!a || !b) return 0;
  const Decimal sum = *a + *b, product = *a * *b, quotient = *a / *b;
  (void)quotient.toString(6);
  if (!sum.isOverflow()) check(sum - *b == *a);
  // A product with no more decimals than the type keeps is exact: it divides back.
  if (!product.isOverflow() && !b->isZero() && a->scale() + b->scale() <= Decimal::kMaxScale) {
    const Decimal back = product / *b;
    check(back.isOverflow() || back == *a);
  }
  check((*a <=> *b) == 0 ? *a == *b : true);
  for (int s : {0, 2, 3, 6, 18}) {
    const Decimal r = a->rounded(s);
    if (!r.isOverflow()) check((r - *a).abs() <= Decimal::fromScaled(5, s + 1));
  }
  return 0;
}
