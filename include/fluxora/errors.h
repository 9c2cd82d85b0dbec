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

// What kind of failure an error is, for a host that acts on it without reading its text (the
// numbers and descriptions stay those above: a lock refusal and a missing value may share a
// number, never a class). The values are those of FLUXORA_CLASSE_* in the C interface.
enum class ClasseDeErro : uint8_t {
  // The request is refused as it stands: a missing or malformed value, a rule of the ledger, an
  // inactive or unknown code. Repeating it unchanged fails again.
  Validacao = 1,
  // What the request names is not there: an entry (removed), a column, a current row.
  NaoEncontrado = 2,
  // Another workstation got there first (a lock that did not clear, an entry or a balance
  // changed meanwhile): read the entry again and repeat the operation.
  Concorrencia = 3,
  // The database engine failed: a host query's error or time limit, out of memory, a full disk.
  Motor = 4,
  // No usable database: not initialised, cannot be opened or reached, the connection dropped.
  Conexao = 5,
  // A login, a password or a right refused.
  Permissao = 6,
};

// A failure as the host sees it: a 32-bit number (an FX_ERROS value, or the database engine's
// own result code), a Portuguese description, a source naming the library procedure that
// stamped it ("em Fluxora.FazerLancamentoFX 10025") and its class.
class FluxoraError : public std::runtime_error {
 public:
  // The class is the one the number stands for (FX_ERRO_LOGIN: Permissao, the engine's 5:
  // Concorrencia...).
  FluxoraError(int32_t numero, std::string descricao, std::string origem = {});
  FluxoraError(int32_t numero, std::string descricao, std::string origem, ClasseDeErro classe);

  int32_t numero() const noexcept { return numero_; }
  const std::string& descricao() const noexcept { return descricao_; }
  const std::string& origem() const noexcept { return origem_; }
  ClasseDeErro classe() const noexcept { return classe_; }

  // True when the number is the engine's "database is busy/locked" (a lock that did not clear).
  bool motorOcupado() const noexcept;
  // True when the number is the engine's constraint violation (a text too long, a duplicate key).
  bool motorRestricao() const noexcept;

  // The source-stamp rule: a source that already begins with "em " (case-sensitive) is kept,
  // any other is replaced by `stamp`.
  void carimbar(const std::string& stamp, const char* keptPrefix = "em ");

 private:
  int32_t numero_;
  ClasseDeErro classe_;  // in the bytes that follow the number: the object's layout is unchanged
  std::string descricao_;
  std::string origem_;
};

}  // namespace fluxora
