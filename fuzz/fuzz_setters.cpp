// The property writes of CLancamento, CTransferencia and CBaixa and their Validar, fed any
// sequence of values: a refused write raises the property's own error and keeps the old value,
// an accepted text is stored trimmed and within its width; nothing else ever escapes.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "fluxora/baixa.h"
#include "fluxora/errors.h"
#include "fluxora/lancamento.h"
#include "fluxora/transferencia.h"
#include "frame/text.h"
#include "fuzz_check.h"
#include "settlement/pedido.h"

using namespace fluxora;

namespace {

using fluxora::fuzzing::check;

// One row of the table that drives write(): a property's setter and getter as closures, with the
// rules its writes must keep. The closures capture the run's own objects by reference, so a row
// must not outlive the run that built it.
struct TextProperty {
  std::function<void(const std::string&)> set;
  std::function<std::string()> get;
  size_t width;
  bool upper;
  int32_t numero;
  // Matched only at the start of the error's source, so whatever follows the prefix is left
  // unchecked.
  const char* stampPrefix;
};

// A write either stores the trimmed text (upper case where the property says so), within the
// width, or raises its property's error and leaves the old value.
void write(const TextProperty& p, const std::string& value) {
  // get returns a copy, so this still holds the old text after set has run.
  const std::string before = p.get();
  try {
    p.set(value);
  } catch (const FluxoraError& e) {
    // rfind with position 0 can match only at the very start, which makes it a starts-with test.
    check(e.numero() == p.numero && e.origem().rfind(p.stampPrefix, 0) == 0);
    check(p.get() == before);
    return;
  }
  // The expected text comes from the input, not from the object, so a setter that silently cut 60
  // letters down to 50 would fail here; it has to raise instead.
  const std::string expected = p.upper ? text::upper(text::trim(value)) : text::trim(value);
  check(p.get() == expected && text::length(p.get()) <= p.width);
}

// Validar raises only the library's own errors.
template <class F>
void validate(F&& f) {
  // Any other exception type passes through and ends the run as a crash.
  try {
    f();
  } catch (const FluxoraError&) {
  }
}

// The stubs of subsystems not built yet refuse everything with this text; their contracts are
// fuzzed once they exist.
bool built(const std::function<void()>& validar) {
  try {
    validar();
  } catch (const FluxoraError& e) {
    // Any other refusal counts as built, such as a complaint about an empty request. The match is
    // on the exact text, so rewording the stubs' message would make them look built.
    return e.descricao() != "Operação ainda não disponível.";
  }
  return true;
}

Variant variantFrom(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 4)) {
    case 0:
      return Variant();
    case 1:
      return Variant::null();
    case 2:
      // The bounds run past the calendar of years 100 to 9999 at both ends: -700000000000 s is
      // about 22,000 years before 1899, and 300000000000 s about 9,500 years after it.
      return DateTime::fromSeconds(in.ConsumeIntegralInRange<int64_t>(-700000000000, 300000000000));
    case 3:
      return Variant(in.ConsumeIntegral<int64_t>());
    default:
      return Variant(in.ConsumeRandomLengthString(64));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  // Shared ownership is needed because the same entry is attached to the settlement request at the
  // end.
  auto e = std::make_shared<CLancamento>();
  CTransferencia t;
  CBaixa b;
  // Static, so each probe runs once per process rather than once per input.
  static const bool transfersBuilt = built([] { CTransferencia().Validar(); });
  static const bool settlementBuilt = built([] {
    CBaixa x;
    settlement::Lancamento(x, std::make_shared<CLancamento>());
    settlement::Validar(x);
  });
  const int32_t L = FX_ERRO_LANCAMENTO, T = FX_ERRO_TRANSFERENCIA;
  // Order matters: the five CLancamento rows come first, so that cutting the count to 5 drops just
  // the CTransferencia rows. The full 11 rows take choices 0 to 10, and the switch below starts at
  // 11.
  const TextProperty texts[] = {
      {[&](const std::string& v) { e->CodConta(v); }, [&] { return e->CodConta(); }, 31, false, L,
       "em CLancamento."},
      {[&](const std::string& v) { e->CodRecDesp(v); }, [&] { return e->CodRecDesp(); }, 31, false,
       L, "em CLancamento."},
      {[&](const std::string& v) { e->CodCentroCusto(v); }, [&] { return e->CodCentroCusto(); }, 31,
       false, L, "em CLancamento."},
      {[&](const std::string& v) { e->Documento(v); }, [&] { return e->Documento(); }, 15, false, L,
       "em CLancamento."},
      {[&](const std::string& v) { e->Historico(v); }, [&] { return e->Historico(); }, 50, true, L,
       "em CLancamento."},
      {[&](const std::string& v) { t.CodContaOrigem(v); }, [&] { return t.CodContaOrigem(); }, 31,
       false, T, "em CTransferencia"},
      {[&](const std::string& v) { t.CodContaDestino(v); }, [&] { return t.CodContaDestino(); }, 31,
       false, T, "em CTransferencia"},
      {[&](const std::string& v) { t.HistoricoSaida(v); }, [&] { return t.HistoricoSaida(); }, 50,
       false, T, "em CTransferencia"},
      {[&](const std::string& v) { t.HistoricoEntrada(v); }, [&] { return t.HistoricoEntrada(); },
       50, false, T, "em CTransferencia"},
      {[&](const std::string& v) { t.DocumentoSaida(v); }, [&] { return t.DocumentoSaida(); }, 15,
       false, T, "em CTransferencia"},
      {[&](const std::string& v) { t.DocumentoEntrada(v); }, [&] { return t.DocumentoEntrada(); },
       15, false, T, "em CTransferencia"},
  };
  const size_t textCount = transfersBuilt ? std::size(texts) : 5;
  // Each pass takes at least one byte for its choice, so the loop ends.
  while (in.remaining_bytes() > 0) {
    const int what = in.ConsumeIntegralInRange(0, 16);
    // Without transfers, choices 5 to 10 fail this test and land in the switch's default branch.
    if (what < static_cast<int>(textCount)) {
      // Up to 200 bytes, well past the widest limit of 50, so refusals are reached as well as
      // accepted texts.
      write(texts[what], in.ConsumeRandomLengthString(200));
      continue;
    }
    try {
      switch (what) {
        case 11:
          e->Realizado(in.ConsumeRandomLengthString(8));
          break;
        case 12:
          e->Data(variantFrom(in));
          break;
        case 13:
          e->DataReferencia(variantFrom(in));
          break;
        case 14:
          e->DataVencimento(variantFrom(in));
          break;
        case 15:
          // fromScaled takes any 64-bit value unchecked, so the extremes of the range reach the
          // entry too.
          e->Valor(Currency::fromScaled(in.ConsumeIntegral<int64_t>()));
          e->IdUsuario(in.ConsumeIntegral<int32_t>());
          e->IdParceiroComl(in.ConsumeIntegral<int32_t>());
          e->Transferencia(in.ConsumeIntegral<uint8_t>());
          break;
        default:
          // CBaixa stores these without checks, so a kind outside 1 to 3 stays in place until
          // settlement::Validar judges it.
          b.TipoBaixa(in.ConsumeIntegral<int32_t>());
          b.DataRealizacao(variantFrom(in));
          b.ValorBaixado(Currency::fromScaled(in.ConsumeIntegral<int64_t>()));
          b.IdLancamento(in.ConsumeIntegral<int32_t>());
          b.IdConcorrencia(in.ConsumeIntegral<int32_t>());
          t.Valor(Currency::fromScaled(in.ConsumeIntegral<int64_t>()));
          t.DataDaTransferencia(DateTime::fromSeconds(
              in.ConsumeIntegralInRange<int64_t>(-700000000000, 300000000000)));
          break;
      }
    } catch (const FluxoraError& err) {
      // Only CLancamento's writes may refuse here; an error from a CBaixa or CTransferencia write
      // in the default branch would fail this check.
      check(err.numero() == L && err.origem().rfind("em CLancamento.", 0) == 0);
    }
  }
  // Runs on whatever state the writes left behind, complete or not.
  validate([&] { e->Validar(); });
  validate([&] { e->Copiar(); });
  if (transfersBuilt) validate([&] { t.Validar(); });
  if (settlementBuilt) {
    // The entry must be attached before Validar is called, in the same order as the probe above.
    settlement::Lancamento(b, e);
    try {
      settlement::Validar(b);
    } catch (const FluxoraError& err) {
      // Unlike a property's error, this one must carry no source, which leaves it for carimbar to
      // fill in.
      check(err.origem().empty());
    }
  }
  return 0;
}
