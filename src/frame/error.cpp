/*
 * Builds the library's error type and turns whatever exception is in flight into it, so that
 * callers see a number, a description and a source.
 */
#include <new>

#include "frame/raise.h"

namespace fluxora {

namespace {
// The engine's result codes for a lock that did not clear and for a violated constraint.
constexpr int32_t kEngineBusy = 5;
constexpr int32_t kEngineConstraint = 19;
}  // namespace

FluxoraError::FluxoraError(int32_t numero, std::string descricao, std::string origem)
    : std::runtime_error(descricao),
      numero_(numero),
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
