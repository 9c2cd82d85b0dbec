// Error codes and the one exception type through which every failure reaches the host.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace fluxora {

// Public error codes: the Automation object-error base (0x80040000) plus an offset.
enum FX_ERROS : int32_t {
  FX_ERRO_LOGIN = -2147211505,
  FX_ERRO_LANCAMENTO = -2147211504,
  FX_ERRO_EXCLUSAO = -2147211503,
  FX_ERRO_BAIXA = -2147211502,
  FX_ERRO_VALIDACAO_LANCAMENTO = -2147211501,
  FX_ERRO_VALIDACAO_TRANSFERENCIA = -2147211500,
  FX_ERRO_NAO_INICIALIZADO = -2147211498,
  FX_ERRO_CARREGAR_LANCAMENTO = -2147211497,
  FX_ERRO_TRANSFERENCIA = -2147211496,
  FX_ERRO_JA_BAIXADO = -2147211495,
  FX_ERRO_ESTORNO = -2147211494,
  FX_ERRO_CONCILIACAO = -2147211493,  // a bank statement or its reconciliation refused
};

// A failure as the host sees it: a 32-bit number (an FX_ERROS value, or the database engine's
// own result code), a Portuguese description and a source naming the library procedure that
// stamped it ("em Fluxora.FazerLancamentoFX 10025").
class FluxoraError : public std::runtime_error {
 public:
  FluxoraError(int32_t numero, std::string descricao, std::string origem = {});

  int32_t numero() const noexcept { return numero_; }
  const std::string& descricao() const noexcept { return descricao_; }
  const std::string& origem() const noexcept { return origem_; }

  // True when the number is the engine's "database is busy/locked" (a lock that did not clear).
  bool motorOcupado() const noexcept;
  // True when the number is the engine's constraint violation (a text too long, a duplicate key).
  bool motorRestricao() const noexcept;

  // The source-stamp rule: a source that already begins with "em " (case-sensitive) is kept,
  // any other is replaced by `stamp`.
  void carimbar(const std::string& stamp, const char* keptPrefix = "em ");

 private:
  int32_t numero_;
  std::string descricao_;
  std::string origem_;
};

}  // namespace fluxora
