// The master tables as the tool names them to people (conta, tipo, centro, parceiro), and why a
// posting found no usable master row for one of its codes, in words.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "fluxora/errors.h"
#include "fluxora/transferencia.h"
#include "interno/banco.h"
#include "interno/relatorios.h"

namespace fluxora::comum {

// One master table as the tool writes, lists and names it. The SQL names come from here, never
// from the command line.
struct Cadastro {
  const char* nome;    // as typed: "conta"
  const char* artigo;  // "a conta"
  bool feminino;       // for the endings of the messages
  ledger::DimensaoDoSaldo dimensao;

  const reports::TabelaDeCadastro& tabela() const { return reports::tabelaDeCadastro(dimensao); }
};

// The table typed as `nome` ("conta", "tipo", "centro", "parceiro"); wrong usage for another.
const Cadastro& cadastroDe(const std::string& nome);
// "a" or "o", the ending of the table's gender.
std::string terminacao(const Cadastro& c);

// The codes a posting writes to: the library requires a usable master row for each (the centre
// and the partner when given).
struct CodigosDoLancamento {
  std::string conta, tipo, centro;
  int32_t parceiro = 0;
};

// The first of the codes without a usable master row, in the order the library checks them, in
// words ("a conta 9.99 não está cadastrada", "o centro 0101 está inativo"); nothing when every
// one is usable. `papel` names the account's part ("de destino") where a request has two.
std::optional<std::string> cadastroInutilizavel(engine::Connection& db,
                                                const CodigosDoLancamento& c,
                                                const std::string& papel = "");

// A posting refused because one of its master rows is not usable reaches the host as
// FX_ERRO_LOGIN without a description of its own, the reason only in the message box it shows.
// Raises `e` again told by the code that is not usable, with its number and source, the message
// box forgotten; any other failure (or one that no master row explains) as it is.
[[noreturn]] void nomearCadastroDoLancamento(const FluxoraError& e, const CodigosDoLancamento& c);
// The same for a transfer, whose refusal for an account that is not usable says "a conta foi
// desativada" whatever the account: told by the account, when the request itself is valid.
[[noreturn]] void nomearCadastroDaTransferencia(const FluxoraError& e, const CTransferencia& t);

}  // namespace fluxora::comum
