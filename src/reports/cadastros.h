// The master rows as the reports and the master lists show them: each table's rows with their
// state, and the codes of a balance dimension (every master row and every code the ledger holds
// without one) nested by prefix as the running balances nest them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "frame/engine.h"
#include "ledger/saldos.h"

namespace fluxora::reports {

struct Codigo {
  std::string codigo;    // a partner's Id in decimal digits
  std::string nome;      // the master row's name (a partner's with its branch)
  std::string situacao;  // "" usable, "inativo", "excluído", or "sem cadastro" for a code only
                         // the ledger holds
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

  // The removed flag as a column to read ("0" where the table has none), and the condition that
  // a row is not removed (a null flag is not set), in SQL both engines read alike.
  std::string excluidoLido() const;
  std::string naoExcluido() const;
};
// The master table of `dim`; the global dimension has none (raises std::logic_error).
const TabelaDeCadastro& tabelaDeCadastro(ledger::DimensaoDoSaldo dim);

// A row of a master table (or of Usuarios) as it is stored.
struct Mestre {
  std::string codigo;  // the code; a partner's or a user's Id in decimal digits
  int32_t id = 0;      // partners and users: the Id
  std::string nome;    // the name (a user's DesUsuario)
  std::string filial;  // partners: the branch
  std::string login;   // users: IdLogin
  int32_t sinal = 0;   // types: 1 accepts only amounts coming in, 2 only going out, else both
  bool inativo = false, excluido = false;
};

// Every row of the master table of `dim` in code order (partners by Id); none for the global
// dimension.
std::vector<Mestre> lerMestres(engine::Connection& db, ledger::DimensaoDoSaldo dim);
// Every user, in Id order.
std::vector<Mestre> lerUsuarios(engine::Connection& db);

// The state as the master lists write it: "ativa", "inativa" or "excluída" for an account, the
// masculine forms for the other tables; a user is "ativo" or "desativado".
std::string situacaoDoMestre(ledger::DimensaoDoSaldo dim, const Mestre& m);
std::string situacaoDoUsuario(const Mestre& m);
// What a type accepts, by the rule the posting applies: "só entradas", "só saídas" or
// "entradas e saídas".
std::string sinalDoTipo(int32_t sinal);
// A partner's name with its branch, "CLIENTE ALFA LTDA (MATRIZ)", as the trees and pick lists
// show it; any other row's name as it is.
std::string nomeComFilial(const Mestre& m);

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
// The dimension named `nome`; raises error 5 with the names otherwise.
ledger::DimensaoDoSaldo dimensaoDeNome(const std::string& nome);

}  // namespace fluxora::reports
