/*
 * Fills a ledger with a reproducible mix of operations, so that checks can run over states nobody
 * would write by hand. preencherAoAcaso makes one Acaso, whose generator drives every choice; each
 * step posts or transfers, or else reads the current rows and settles, reverses or deletes one of
 * them. All changes go through the library, and its refusals are swallowed. The code lists come
 * from shared functions, so the checks cover the codes that were drawn. Call
 * acrescentarCodigosEstranhos first, because some of those codes exist only after it.
 */
#include "relatorios/razao_aleatorio.h"

#include <random>

#include "fluxora/baixa.h"
#include "fluxora/transferencia.h"
#include "helpers/linhas.h"
#include "support/ledger_fixture.h"

namespace fluxora::testing {

namespace {

struct Tipo {
  const char* codigo;
  int sinal;  // 1 only incoming, -1 only outgoing, 0 both
};
// The sign lets valor() draw an amount that suits the type, so that fewer postings are lost to
// refusals.
const Tipo kTipos[] = {{"001", 0}, {"0011", 0},  {"1", 1},     {"1.01", 1},  {"1.02", 1},
                       {"2", -1},  {"2.01", -1}, {"2.02", -1}, {"2.03", -1}, {"3", 0}};

class Acaso {
 public:
  Acaso(Fluxora& fx, engine::Connection& db, uint32_t semente) : fx_(fx), db_(db), rng_(semente) {}

  void operar() {
    // Out of 100: 0 to 49 post, 50 to 59 transfer, 60 to 84 settle, 85 to 92 reverse and 93 to 99
    // delete.
    const int o = sorteio(100);
    try {
      if (o < 50) return lancar();
      if (o < 60) return transferir();
      // Read afresh each time, so the chosen row carries its current concurrency counter.
      const std::map<int32_t, Linha> linhas = lerLinhas(db_);
      // Also protects the draw below, which needs at least one row to choose from. The step still
      // counts as one of the operations.
      if (linhas.empty()) return;
      auto it = linhas.begin();
      std::advance(it, sorteio(static_cast<int>(linhas.size())));
      const Linha& r = it->second;
      if (o < 85) return baixar(r);
      if (o < 93) return fx_.EstornarLancamentoFX("estorno", r.id, r.idConcorrencia);
      fx_.ExcluirLancamentoFX(r.id, static_cast<int32_t>(r.idConcorrencia));
    } catch (const FluxoraError&) {
    }
  }

 private:
  // Gives 0 to n - 1, so n must be at least 1. Any draw added or moved changes everything
  // generated after it for the same seed.
  int sorteio(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  DateTime data() { return DateTime::fromSeconds(D(2027, 3, 1).seconds() + sorteio(40) * 86400); }
  Currency valor(int sinal) {
    // From 0.01 to 9000.00, never zero.
    const int64_t cents = 1 + sorteio(900000);
    const int s = sinal != 0 ? sinal : (sorteio(2) ? 1 : -1);
    return Currency::fromCents(s * cents);
  }
  template <class T>
  const T& um(const std::vector<T>& v) {
    return v[static_cast<size_t>(sorteio(static_cast<int>(v.size())))];
  }

  void lancar() {
    const Tipo& t = kTipos[sorteio(static_cast<int>(std::size(kTipos)))];
    const DateTime d = data();
    const std::vector<std::string> centros = {"", "", "01", "0101", "0102", "02", "0201", "010"};
    fx_.FazerLancamentoFX(d, d, valor(t.sinal), "lançamento ao acaso", um(contasDoAcaso()),
                          t.codigo, um(centros), sorteio(4), sorteio(5) ? "" : "NF 10");
  }

  void transferir() {
    CTransferencia t;
    t.CodContaOrigem(um(contasDoAcaso()));
    // Drawn independently of the origin, so both may be the same account.
    t.CodContaDestino(um(contasDoAcaso()));
    t.Valor(valor(1));
    t.DataDaTransferencia(data());
    t.HistoricoSaida("transferência");
    t.HistoricoEntrada("transferência");
    fx_.FazerTransferenciaFX(t);
  }

  void baixar(const Linha& r) {
    CBaixa b;
    b.IdLancamento(r.id);
    b.IdConcorrencia(static_cast<int32_t>(r.idConcorrencia));
    const int tipo = sorteio(3);
    b.TipoBaixa(tipo == 0 ? BAIXA_TOTAL : tipo == 1 ? BAIXA_PARCIAL : BAIXA_NAO_REALIZADO);
    // Half the time the settlement falls on the row's own day. The argument of value_or is
    // evaluated even when the date parses, so that path uses up a draw as well.
    b.DataRealizacao(sorteio(2) ? DateTime::parseIso(r.data).value_or(data()) : data());
    // Integer division drops the odd cent: -185001 gives -92500. A row of one cent would give
    // zero, so it keeps its full amount.
    const int64_t parte = r.valor / 2 == 0 ? r.valor : r.valor / 2;
    b.ValorBaixado(Currency::fromCents(tipo == 1 ? parte : r.valor));
    fx_.BaixarLancamentoFX(b);
  }

  Fluxora& fx_;
  engine::Connection& db_;
  std::mt19937 rng_;
};

}  // namespace

void acrescentarCodigosEstranhos(engine::Connection& db) {
  db.execute(engine::Sql("INSERT INTO Contas (Codigo, DesConta) VALUES ('10', 'DIVERSOS')"));
  db.execute(engine::Sql(
      "INSERT INTO TiposMovimentacoes (Codigo, DesMovimentacao) VALUES ('0', 'MOVIMENTOS "
      "INTERNOS'), ('0011', 'TRANSFERÊNCIA ENTRE FILIAIS')"));
  db.execute(
      engine::Sql("INSERT INTO CentrosDeCusto (Codigo, DesCentroDeCusto) VALUES ('010', 'GERAL')"));
}

void preencherAoAcaso(Fluxora& fx, engine::Connection& db, uint32_t semente, int operacoes) {
  Acaso a(fx, db, semente);
  for (int i = 0; i < operacoes; ++i) a.operar();
}

const std::vector<std::string>& contasDoAcaso() {
  static const std::vector<std::string> v = {"1",      "1.01",   "1.0101", "1.0102", "1.02",
                                             "1.0201", "1.0202", "2",      "2.01",   "10"};
  return v;
}
// "0" is added for the checks as a parent code; no posting uses it.
const std::vector<std::string>& tiposDoAcaso() {
  static const std::vector<std::string> v = [] {
    std::vector<std::string> t{"0"};
    for (const Tipo& k : kTipos) t.push_back(k.codigo);
    return t;
  }();
  return v;
}
const std::vector<std::string>& centrosDoAcaso() {
  static const std::vector<std::string> v = {"01", "0101", "0102", "02", "0201", "010"};
  return v;
}

}  // namespace fluxora::testing
