#include <new>

#include "frame/raise.h"
#include "frame/text.h"

namespace fluxora {

namespace {
// The engine's result codes for a lock that did not clear and for a violated constraint.
constexpr int32_t kEngineBusy = 5;
constexpr int32_t kEngineConstraint = 19;

// The class a number stands for where its raiser names none: the library's own numbers are
// refusals of the request (the login's are of a right, the initialisation check's of the
// database), the engine's and the platform's as the situation they name.
ClasseDeErro classeDoNumero(int32_t numero) {
  switch (numero) {
    case FX_ERRO_LOGIN:
      return ClasseDeErro::Permissao;
    case FX_ERRO_NAO_INICIALIZADO:
      return ClasseDeErro::Conexao;
    case kEngineBusy:
      return ClasseDeErro::Concorrencia;
    case 3:   // the engine's access permission denied
    case 8:   // a write where only reading is allowed
    case 23:  // not authorized
      return ClasseDeErro::Permissao;
    case 14:  // the database cannot be opened or reached
    case 26:  // not a database, or the wrong database password
      return ClasseDeErro::Conexao;
    case 6:   // overflow
    case 13:  // type mismatch
    case kEngineConstraint:
    case 20:    // a value that does not fit its type
    case 91:    // object not set
    case 3001:  // invalid argument
      return ClasseDeErro::Validacao;
    case 3021:  // no current row
    case 3265:  // item not found in the collection
      return ClasseDeErro::NaoEncontrado;
    default:
      return numero >= FX_ERRO_LOGIN && numero <= FX_ERRO_CONCILIACAO ? ClasseDeErro::Validacao
                                                                      : ClasseDeErro::Motor;
  }
}
}  // namespace

FluxoraError::FluxoraError(int32_t numero, std::string descricao, std::string origem)
    : FluxoraError(numero, std::move(descricao), std::move(origem), classeDoNumero(numero)) {}

FluxoraError::FluxoraError(int32_t numero, std::string descricao, std::string origem,
                           ClasseDeErro classe)
    : std::runtime_error(descricao),
      numero_(numero),
      classe_(classe),
      descricao_(std::move(descricao)),
      origem_(std::move(origem)) {}

bool FluxoraError::motorOcupado() const noexcept {
  return numero_ == kEngineBusy;
}

bool FluxoraError::motorRestricao() const noexcept {
  return numero_ == kEngineConstraint;
}

void FluxoraError::carimbar(const std::string& stamp, const char* keptPrefix) {
  // rfind at position 0 tests only the start, so a source already carrying the prefix survives and
  // any other is replaced.
  if (origem_.rfind(keptPrefix, 0) != 0) origem_ = stamp;
}

void RaiseError(int32_t numero, std::string descricao) {
  throw FluxoraError(numero, std::move(descricao));
}

void RaiseError(int32_t numero, std::string descricao, ClasseDeErro classe) {
  throw FluxoraError(numero, std::move(descricao), {}, classe);
}

void exigirTextoLegivel(std::string_view texto, int32_t numero, const char* campo) {
  if (!text::isCleanUtf8(texto))
    RaiseError(numero, std::string("O texto de '") + campo +
                           "' contém o caractere nulo ou não é UTF-8 válido.");
}

void rethrowStamped(const std::string& stamp, const char* keptPrefix) {
  try {
    // Needs an exception being handled, because a bare throw without one calls std::terminate. The
    // handler for std::exception must stay after the two more specific ones, or it would take
    // their errors.
    throw;
  } catch (FluxoraError& e) {
    FluxoraError copy = e;  // kept aside before anything is released
    copy.carimbar(stamp, keptPrefix);
    throw copy;
  } catch (const std::bad_alloc&) {
    throw FluxoraError(7, "Memória insuficiente.", stamp);
  } catch (const std::exception& e) {
    throw FluxoraError(51, std::string("Erro interno: ") + e.what(), stamp);
  } catch (...) {
    throw FluxoraError(51, "Erro interno.", stamp);
  }
}

}  // namespace fluxora
