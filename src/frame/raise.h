// Raising the library's own errors and the handler rule every procedure applies.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "fluxora/errors.h"

namespace fluxora {

// Raises `numero` with `descricao` and an empty source; the caller's handler stamps it.
[[noreturn]] void RaiseError(int32_t numero, std::string descricao);

// The handler: to be called inside a catch block. Turns whatever is being handled into a
// FluxoraError (engine errors keep their number and message), applies the source-stamp rule
// with `stamp`, and raises it again.
// A handler that keeps sources beginning with another prefix passes it as `keptPrefix`.
[[noreturn]] void rethrowStamped(const std::string& stamp, const char* keptPrefix = "em ");

// Runs `body` under a handler that stamps `stamp`.
template <class F>
decltype(auto) withStamp(const std::string& stamp, F&& body) {
  try {
    return std::forward<F>(body)();
  } catch (...) {
    rethrowStamped(stamp);
  }
}

namespace msg {
inline const char* const kValorForaDoLimite = "Valor monetário fora do limite permitido.";
inline const char* const kErroBloqueio =
    "Erro de bloqueio. Informações de controle do sistema estavam em uso por outro usuário. "
    "Tente novamente.";
}  // namespace msg

// Runs an operation whose own failures carry `numero`: an amount out of range, which the money
// type raises with the posting's number wherever the arithmetic meets it, takes the operation's
// number and keeps its description and source; a lock that could not be had within the busy
// timeout (the engine's busy error, wherever the operation met it) is the operation's lock
// refusal, "Erro de bloqueio...", with the source where it was met.
template <class F>
decltype(auto) comNumeroDaOperacao(int32_t numero, F&& body) {
  try {
    return std::forward<F>(body)();
  } catch (const FluxoraError& e) {
    if (e.motorOcupado()) throw FluxoraError(numero, msg::kErroBloqueio, e.origem());
    if (e.numero() != FX_ERRO_LANCAMENTO || e.descricao() != msg::kValorForaDoLimite) throw;
    throw FluxoraError(numero, e.descricao(), e.origem());
  }
}

// Two-line messages are joined by a single line feed.
inline std::string twoLines(const std::string& first, const std::string& second) {
  return first + "\n" + second;
}

namespace msg {
inline const char* const kNaoInicializado = "Componente do Fluxora não inicializado.";
inline const char* const kParFaltando =
    "Erro: faltando informação sobre o lançamento correspondente na operação de transferência.";
}  // namespace msg

}  // namespace fluxora
