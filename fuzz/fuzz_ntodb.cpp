// Numbers from text: NtoDB (the Brazilian writing), Currency::parse, and the conversions that
// judge a text as a number, a boolean or a value. Each either gives a value it can stand behind
// or raises its documented error; none crashes, wraps or lets a non-finite number through.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fluxora/currency.h"
#include "fluxora/errors.h"
#include "frame/convert.h"
#include "fuzz_check.h"

using namespace fluxora;

using fluxora::fuzzing::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const engine::Value v = NtoDB(text);
    if (const double* d = std::get_if<double>(&v)) check(std::isfinite(*d) && *d != 0);
    if (const int64_t* i = std::get_if<int64_t>(&v)) check(*i != 0);
    check(!std::holds_alternative<std::string>(v));
  } catch (const FluxoraError& e) {
    check(e.origem() == "NtoDB");
    check((e.numero() == FX_ERRO_LANCAMENTO && e.descricao() == "Valor não numérico.") ||
          e.numero() == 6);
  }
  if (const std::optional<Currency> c = Currency::parse(text)) {
    check(Currency::parse(c->toString()) == c);
    const int64_t cents = c->cents();
    check(cents >= -92233720368547758 && cents <= 92233720368547758);
    check(Currency::fromCents(cents).cents() == cents);
  }
  const Variant asText(text);
  VarToBool(asText);
  StoDB(text);
  try {
    NullToValue(asText);
  } catch (const FluxoraError& e) {
    check(e.numero() == FX_ERRO_LANCAMENTO && e.descricao() == "Valor não numérico.");
  }
  for (auto convert :
       {+[](const Variant& v) { toInt32(v); }, +[](const Variant& v) { toCurrency(v); }}) {
    try {
      convert(asText);
    } catch (const FluxoraError& e) {
      check(e.numero() == 13 || e.numero() == 6);
    }
  }
  return 0;
}
