#include "cli/register.h"

#include "interno/relatorios.h"

namespace fluxora::cli {

using namespace comum;

Register lerRegister(engine::Connection& db, const RegisterFilter& f) {
  Register r{Tabela({{"data", "Data", Para::Programas},
                     {"", "Data", Para::Pessoas},
                     {"id", "Id"},
                     {"conta", "Conta"},
                     {"tipo", "Tipo"},
                     {"historico", "Histórico"},
                     {"valor", "Valor"},
                     {"saldo", f.conta.empty() ? "Saldo global" : "Saldo " + f.conta},
                     {"situacao", "Situação"}}),
             0};
  const reports::FiltroDeCodigo codigo{
      f.conta.empty() ? ledger::DimensaoDoSaldo::global : ledger::DimensaoDoSaldo::conta, f.conta};
  reports::LeitorDoRazao leitor(db, codigo, f.de, f.ate);
  if (f.de)
    r.tabela.linha({*f.de,
                    *f.de,
                    {},
                    f.conta.empty() ? Celula() : Celula(f.conta),
                    {},
                    std::string("SALDO ANTERIOR"),
                    {},
                    leitor.saldoAnterior(),
                    {}});
  while (const reports::LinhaDoRazao* l = leitor.proxima()) {
    // The zero date (no date) is stored as null: an empty cell for programs, "sem data" for
    // people.
    const bool semData = l->data.isZero();
    r.tabela.linha({semData ? Celula() : Celula(l->data),
                    semData ? Celula(std::string("sem data")) : Celula(l->data), int64_t{l->id},
                    l->conta, l->tipo, l->historico, l->valor, l->saldo,
                    std::string(reports::situacaoDoLancamento(l->realizado))});
    ++r.lancamentos;
  }
  return r;
}

}  // namespace fluxora::cli
