// The codes of a balance dimension as the reports show them: every master row and every code the
// ledger holds without one, nested by prefix as the running balances nest them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "frame/engine.h"
#include "ledger/saldos.h"

namespace fluxora::cli::relatorios {

struct Codigo {
  std::string codigo;    // a partner's Id in decimal digits
  std::string nome;      // the master row's name (a partner's with its branch)
  std::string situacao;  // "" usable, "inativo", "excluído" ("inativa", "excluída" for an
                         // account), or "sem cadastro" for a code only the ledger holds
  int nivel = 1;         // 1 for a code under no other; partners are all of level 1
  int pai = -1;          // index of the longest other code it begins with, -1 for none
};

// Where a dimension's master rows are kept: the SQL names of its table and columns.
struct TabelaDeCadastro {
  const char* mestre;    // the master table ("Contas")
  const char* codigo;    // its code column ("Id" for partners)
  const char* nome;      // its name column
  const char* inativo;   // its inactive flag
  const char* excluido;  // its removed flag, or null (partners have none)
};
// The master table of `dim`; the global dimension has none (raises std::logic_error).
const TabelaDeCadastro& tabelaDeCadastro(ledger::DimensaoDoSaldo dim);

// The codes of `dim` in code order (case-insensitive, as the database compares them; partners by
// Id), each with its place in the prefix tree. The ledger's codes are found by one index seek per
// code. Empty for the global dimension.
std::vector<Codigo> codigosDaDimensao(engine::Connection& db, ledger::DimensaoDoSaldo dim);

// The column of Lancamentos that holds the codes of `dim` (null for the global dimension).
const char* colunaNoRazao(ledger::DimensaoDoSaldo dim);

// The name of a dimension in the tool's options and messages: "conta", "tipo", "centro",
// "parceiro", "global".
const char* nomeDaDimensao(ledger::DimensaoDoSaldo dim);
// The dimension named `nome` (as above), or nullopt.
std::optional<ledger::DimensaoDoSaldo> procurarDimensao(const std::string& nome);
// The dimension named `nome`; raises the tool's usage error with the names otherwise.
ledger::DimensaoDoSaldo dimensaoDeNome(const std::string& nome);

}  // namespace fluxora::cli::relatorios
