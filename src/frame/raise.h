// Raising the library's own errors and the handler rule every procedure applies.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "fluxora/errors.h"

namespace fluxora {

// Raises `numero` with `descricao` and an empty source; the caller's handler stamps it. The
// class is the number's own unless the raiser names another: a refusal because another
// workstation got there first is Concorrencia whatever its number.
[[noreturn]] void RaiseError(int32_t numero, std::string descricao);
[[noreturn]] void RaiseError(int32_t numero, std::string descricao, ClasseDeErro classe);

// Refuses a text that holds the NUL character or is not well-formed UTF-8, which other readers
// of the database (Python's among them) could not read back: RaiseError(numero, "O texto de
// '<campo>' contém o caractere nulo ou não é UTF-8 válido.").
void exigirTextoLegivel(std::string_view texto, int32_t numero, const char* campo);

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
    if (e.motorOcupado())
      throw FluxoraError(numero, msg::kErroBloqueio, e.origem(), ClasseDeErro::Concorrencia);
    if (e.numero() != FX_ERRO_LANCAMENTO || e.descricao() != msg::kValorForaDoLimite) throw;
    throw FluxoraError(numero, e.descricao(), e.origem(), e.classe());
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
inline const char* const kOperacaoEmAndamento =
    "O Fluxora está no meio de outra operação nesta thread: uma operação não pode ser chamada de "
    "dentro de uma função de retorno do hospedeiro (caixa de mensagem, ponteiro do mouse), nem "
    "um cursor lido nela.";
}  // namespace msg

}  // namespace fluxora
