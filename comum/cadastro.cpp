/*
 * Explains a failed ledger operation by naming the account, type, centre or partner that cannot be
 * used. The two nomear functions take the caught error, look its codes up through
 * cadastroInutilizavel and never return: they throw either the error with a new text or the one
 * they were given. The kCadastros table ties each kind of record to its wording and its dimension.
 */
#include "comum/cadastro.h"

#include <stdexcept>

#include "comum/commands.h"
#include "comum/entrada.h"
#include "interno/banco.h"

namespace fluxora::comum {

namespace {

using ledger::DimensaoDoSaldo;

// Both cadastroDe lookups search this table. A name accepted by lerEscolha, or a dimension used
// below, that has no row here ends in std::logic_error.
const Cadastro kCadastros[] = {
    {"conta", "a conta", true, DimensaoDoSaldo::conta},
    {"tipo", "o tipo", false, DimensaoDoSaldo::recDesp},
    {"centro", "o centro", false, DimensaoDoSaldo::centro},
    {"parceiro", "o parceiro", false, DimensaoDoSaldo::parceiro},
};

const Cadastro& cadastroDe(DimensaoDoSaldo dim) {
  for (const Cadastro& c : kCadastros)
    if (c.dimensao == dim) return c;
  throw std::logic_error("cadastro sem descrição");
}

// How the rows of `chave` in the master table of `c` stand: one usable row is enough.
std::optional<std::string> estadoDoCodigo(engine::Connection& db, const Cadastro& c,
                                          const engine::Value& chave, const std::string& codigo,
                                          const std::string& papel) {
  const reports::TabelaDeCadastro& t = c.tabela();
  engine::Sql sql("SELECT ");
  // A table without a deletion column selects NULL in its place, so the loop below can read the
  // same two fields for every kind.
  sql << t.inativo << " AS Inativo, " << (t.excluido ? t.excluido : "NULL") << " AS Excluido FROM "
      << t.mestre << " WHERE " << t.codigo << " = ";
  sql.bind(chave);
  const std::string nome =
      std::string(c.artigo) + (papel.empty() ? "" : " " + papel) + " " + codigo;
  Recordset rs = AbrirRecordset(db, sql);
  if (rs.RecordCount() == 0) return nome + " não está cadastrad" + terminacao(c);
  bool excluido = true;
  // A code may match several rows. The first one neither deleted nor inactive makes it usable;
  // otherwise excluido stays true only if every row is deleted. One deleted row and one merely
  // inactive row thus report the code as inactive.
  for (; !rs.EOF_(); rs.MoveNext()) {
    const bool fora = VarToBool(rs.Field("Excluido"));
    if (!fora && !VarToBool(rs.Field("Inativo"))) return std::nullopt;
    excluido = excluido && fora;
  }
  reports::Mestre estado;
  estado.inativo = true;
  estado.excluido = excluido;
  return nome + (excluido ? " foi " : " está ") + reports::situacaoDoMestre(c.dimensao, estado);
}

[[noreturn]] void comoCadastro(const FluxoraError& e, const char* operacao,
                               const std::string& motivo) {
  esquecerUltimaMensagem();
  // Keeps the number and origin of the caught error, so code that tests them sees no change; only
  // the text differs.
  throw FluxoraError(e.numero(), std::string(operacao) + ": " + motivo + ".", e.origem());
}

}  // namespace

const Cadastro& cadastroDe(const std::string& nome) {
  lerEscolha(nome, "CADASTRO", {"conta", "tipo", "centro", "parceiro"});
  for (const Cadastro& c : kCadastros)
    if (nome == c.nome) return c;
  throw std::logic_error("cadastro sem descrição");
}

std::string terminacao(const Cadastro& c) {
  return c.feminino ? "a" : "o";
}

// Returns the first problem found, in the order conta, tipo, centro, parceiro, or nullopt when
// every given code is usable. An empty code, or partner 0, means not given and is skipped.
std::optional<std::string> cadastroInutilizavel(engine::Connection& db,
                                                const CodigosDoLancamento& c,
                                                const std::string& papel) {
  const struct {
    DimensaoDoSaldo dim;
    std::string codigo;
  } codigos[] = {{DimensaoDoSaldo::conta, c.conta},
                 {DimensaoDoSaldo::recDesp, c.tipo},
                 {DimensaoDoSaldo::centro, c.centro}};
  for (const auto& [dim, codigo] : codigos) {
    if (codigo.empty()) continue;
    if (auto m = estadoDoCodigo(db, cadastroDe(dim), codigo, codigo, papel)) return m;
  }
  if (c.parceiro == 0) return std::nullopt;
  return estadoDoCodigo(db, cadastroDe(DimensaoDoSaldo::parceiro), int64_t{c.parceiro},
                        std::to_string(c.parceiro), "");
}

void nomearCadastroDoLancamento(const FluxoraError& e, const CodigosDoLancamento& c) {
  if (e.numero() == FX_ERRO_LOGIN) {
    if (auto motivo = cadastroInutilizavel(requireDatabase(FX_ERRO_NAO_INICIALIZADO), c))
      comoCadastro(e, "Não foi possível incluir o lançamento", *motivo);
  }
  throw e;
}

void nomearCadastroDaTransferencia(const FluxoraError& e, const CTransferencia& t) {
  if (e.numero() == FX_ERRO_TRANSFERENCIA) {
    // Validar() is run again to tell a malformed request from a bad account. If it throws, the
    // original error e goes on, not the one just caught, and no account is looked up.
    try {
      t.Validar();
    } catch (const FluxoraError&) {
      throw e;  // the request's own refusal, which comes first
    }
    engine::Connection& db = requireDatabase(FX_ERRO_NAO_INICIALIZADO);
    // Origin is checked before destination, so when both accounts are unusable only the origin is
    // named. The other codes are left empty and skipped.
    for (const auto& [conta, papel] :
         {std::pair(t.CodContaOrigem(), "de origem"), std::pair(t.CodContaDestino(), "de destino")})
      if (auto motivo = cadastroInutilizavel(db, {conta, "", "", 0}, papel))
        comoCadastro(e, "Não foi possível fazer a transferência", *motivo);
  }
  throw e;
}

}  // namespace fluxora::comum
