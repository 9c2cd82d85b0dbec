/*
 * Builds the register table from a ledger reading: the filter picks the balance's dimension and
 * the rows, lerRazao does the reading, and each entry becomes one table row. Rows are given by
 * position, so their cells must follow the column list at the top of lerRegister.
 */
#include "cli/register.h"

#include "interno/relatorios.h"

namespace fluxora::cli {

using namespace comum;

namespace {

// A row filter shows in the heading: account "Caixa" gives "Saldo Caixa filtrado".
std::string tituloDoSaldo(const RegisterFilter& f) {
  const std::string s = f.conta.empty() ? "Saldo global" : "Saldo " + f.conta;
  return f.linhas.vazio() ? s : s + " filtrado";
}

Destaque destaqueDe(const reports::LinhaDoRazao& l, DateTime hoje) {
  // Comparing whole days keeps an entry dated today from counting as overdue.
  return l.realizado == "?" && l.data.dateOnly() < hoje.dateOnly() ? Destaque::vencido
                                                                   : Destaque::nenhum;
}

}  // namespace

Register lerRegister(engine::Connection& db, const RegisterFilter& f) {
  // The date has two columns, one for programs and one for people, so each row supplies it twice.
  Register r{Tabela({{"data", "Data", Para::Programas},
                     {"", "Data", Para::Pessoas},
                     {"id", "Id"},
                     {"conta", "Conta"},
                     {"tipo", "Tipo"},
                     {"historico", "Histórico"},
                     {"valor", "Valor"},
                     {"saldo", tituloDoSaldo(f)},
                     {"situacao", "Situação"}}),
             0};
  reports::OpcoesRazao o;
  // An empty account selects the global balance, in step with the heading from tituloDoSaldo.
  o.codigo = {f.conta.empty() ? ledger::DimensaoDoSaldo::global : ledger::DimensaoDoSaldo::conta,
              f.conta};
  o.de = f.de;
  o.ate = f.ate;
  o.linhas = f.linhas;
  o.ordem = f.ordem;
  o.nivel = f.nivel;
  const reports::RazaoLido lido = reports::lerRazao(db, o);
  if (f.de)
    r.tabela.linha({*f.de,
                    *f.de,
                    {},
                    f.conta.empty() ? Celula() : Celula(f.conta),
                    {},
                    std::string("SALDO ANTERIOR"),
                    {},
                    lido.saldoAnterior,
                    {}});
  for (const reports::LinhaDoRazao& l : lido.linhas) {
    // The zero date (no date) is stored as null: an empty cell for programs, "sem data" for
    // people.
    const bool semData = l.data.isZero();
    r.tabela.linha(
        {semData ? Celula() : Celula(l.data),
         semData ? Celula(std::string("sem data")) : Celula(l.data), int64_t{l.id}, l.conta, l.tipo,
         l.historico, l.valor, l.saldo, std::string(reports::situacaoDoLancamento(l.realizado))},
        destaqueDe(l, f.linhas.hoje));
    // The opening balance row is not counted, as it is no entry.
    ++r.lancamentos;
  }
  return r;
}

}  // namespace fluxora::cli
