// The host keeps removed master rows and may create a removed code again: at most one row of a
// code is not removed, and every write of the library still draws one master row per code.
#include "helpers/operacoes.h"
#include "settlement/baixa_support.h"
#include "support/oracle.h"

namespace fluxora::testing {
namespace {

struct Tabela {
  const char *nome, *excluido, *descricao, *codigo;
};
void PrintTo(const Tabela& t, std::ostream* os) {
  *os << t.nome;
}

const Tabela kTabelas[] = {
    {"Contas", "Excluida", "DesConta", "1.0101"},
    {"TiposMovimentacoes", "Excluido", "DesMovimentacao", "3"},
    {"CentrosDeCusto", "Excluido", "DesCentroDeCusto", "0101"},
};

class CodigoRecriado : public LedgerTest, public ::testing::WithParamInterface<Tabela> {
 protected:
  int64_t historicoCom(const std::string& nome) {
    engine::Sql sql("SELECT count(*) FROM HistoricosDeLancamentos WHERE ");
    sql << GetParam().descricao << " = ";
    sql.bind(nome);
    auto cur = raw().open(sql);
    cur->next();
    return cur->integer(0);
  }
};

TEST_P(CodigoRecriado, TheNewRowServesAndEveryWriteDrawsOneRow) {
  const Tabela& t = GetParam();
  // A posting on the old row, then the code removed and created again.
  const CLancamento antigo = post(D(2027, 3, 1), "10", "1.0101", "3", "0101");
  raw().execute(engine::Sql(std::string("UPDATE ") + t.nome + " SET " + t.excluido +
                            " = 1 WHERE Codigo = '" + t.codigo + "'"));
  engine::Sql novo(std::string("INSERT INTO ") + t.nome + " (Codigo, " + t.descricao +
                   ") VALUES (");
  novo.bind(t.codigo) << ", 'NOVO NOME')";
  raw().execute(novo);
  // A second row of the code that is not removed is refused.
  EXPECT_THROW(raw().execute(novo), FluxoraError);

  const CLancamento e = post(D(2027, 3, 2), "20", "1.0101", "3", "0101");
  fx_.EstornarLancamentoFX("estorno", antigo.Id(), 0);
  CBaixa b = pedido(e, BAIXA_TOTAL, D(2027, 3, 4), e.Valor());
  fx_.BaixarLancamentoFX(b);
  fx_.ExcluirLancamentoFX(e.Id(), 1);
  const bool comTransferencia = std::string(t.nome) == "Contas";
  if (comTransferencia)
    fx_.FazerTransferenciaFX(transferencia("1.0101", "1.0201", "5", D(2027, 3, 3)));

  EXPECT_EQ(scalar("SELECT count(*) FROM Lancamentos WHERE Id = " + std::to_string(e.Id())), 0);
  // One history row per change: posting, the reversal's two, settlement, deletion (and the
  // transfer's halves); each names the row of the code that is not removed, but the first
  // posting's (made before) and the incoming half's (another account).
  EXPECT_EQ(acoesDoHistorico(raw(), e.Id()), (std::vector<int64_t>{1, 4, 3}));
  EXPECT_EQ(acoesDoHistorico(raw(), antigo.Id()), (std::vector<int64_t>{1, 6}));
  EXPECT_EQ(historicoCom("NOVO NOME"), linhasDeHistorico(raw()) - 1 - (comTransferencia ? 1 : 0));
  EXPECT_EQ(recomputeFromScratch(raw()).size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Mestres, CodigoRecriado, ::testing::ValuesIn(kTabelas),
                         [](const auto& p) { return std::string(p.param.nome); });

}  // namespace
}  // namespace fluxora::testing
