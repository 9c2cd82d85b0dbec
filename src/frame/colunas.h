// The columns of a host's result, as Recordset and Cursor look them up.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace fluxora::colunas {

// The index of column `i`; FluxoraError (3265, "Item não encontrado nesta coleção.") when there
// is no such column.
size_t indice(const std::vector<std::string>& nomes, int i);
// The index of the column named `nome`, compared without regard to case; 3265 when unknown.
size_t indice(const std::vector<std::string>& nomes, const std::string& nome);
// Raises FluxoraError (3021, "Nenhum registro atual.").
[[noreturn]] void semRegistroAtual();

}  // namespace fluxora::colunas
