/*
 * Finds a result's column by position or by name, where the first match wins if names repeat, and
 * raises the errors for a missing column or row.
 */
#include "frame/colunas.h"

#include <strings.h>

#include "fluxora/errors.h"

namespace fluxora::colunas {

namespace {
[[noreturn]] void itemNaoEncontrado() {
  throw FluxoraError(3265, "Item não encontrado nesta coleção.");
}
}  // namespace

size_t indice(const std::vector<std::string>& nomes, int i) {
  // Negatives are tested before the cast, which would turn -1 into a huge index.
  if (i < 0 || static_cast<size_t>(i) >= nomes.size()) itemNaoEncontrado();
  return static_cast<size_t>(i);
}

size_t indice(const std::vector<std::string>& nomes, const std::string& nome) {
  for (size_t i = 0; i < nomes.size(); ++i)
    if (strcasecmp(nomes[i].c_str(), nome.c_str()) == 0) return i;
  itemNaoEncontrado();
}

void semRegistroAtual() {
  throw FluxoraError(3021, "Nenhum registro atual.");
}

}  // namespace fluxora::colunas
