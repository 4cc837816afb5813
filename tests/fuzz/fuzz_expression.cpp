// Any text compiles to an expression or gives an error code; evaluating it over a
// few fields never crashes, whatever the nesting or the function arguments.
#include <cstdint>
#include <cstdlib>

#include "platform/tables/Expression.h"

using namespace talomir;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  static const FunctionResolver fields([](QStringView name) -> std::optional<Value> {
    if (name.compare(u"ART:Descripcion", Qt::CaseInsensitive) == 0) return Value::text("Tornillo 3/8 x 2\"");
    if (name.compare(u"ART:Cod_Articulo", Qt::CaseInsensitive) == 0) return Value::integer(9223372036854775807LL);
    if (name.compare(u"ART:PrecioVenta", Qt::CaseInsensitive) == 0)
      return Value::decimal(*Decimal::parse(u"99999999999999999999.999999999999999999"));
    return std::nullopt;
  });
  ParseResult p = compileExpression(text, &fields);
  if (p.ok() != (p.expr != nullptr)) std::abort();
  if (!p.ok()) {
    if (p.errorCode != kExprSyntaxError && p.errorCode != kExprUnknownName) std::abort();
    return 0;
  }
  EvalResult r = p.expr->evaluate(fields);
  if (r.ok() != r.value.has_value()) std::abort();
  if (r.value) (void)r.value->toText();
  return 0;
}
