// Deleting an entry, and deleting a transfer by naming either half.
#include <gtest/gtest.h>

#include "frame/raise.h"
#include "frame/testhook.h"
#include "helpers/operacoes.h"
#include "support/ledger_fixture.h"

namespace fluxora::testing {
namespace {

// Drives ExcluirLancamentoFX on a small ledger and checks what a deletion leaves behind: the later
// rows' running balances, the history copy with IdAcao 3, and the refusals. Success tests read
// balances with saldosDe, delete, then compare with those figures, shifted by Saldos::mais where
// the amount must come out. Refusal tests compare estado(raw()) before and after the call. Race
// tests change rows from a hook inside the call, so their reference state is taken after that
// change. The transfer tests add a pair of entries, where naming one half must delete both.
const char* const kOrigem = " Em Fluxora.ExcluirLancamentoFX";
// Expected when the Id belongs to a transfer. Once both halves are gone, a repeated deletion
// reports kOrigem, since no row is left to show that the Id was part of a pair.
const char* const kOrigemTransferencia = "em Fluxora_ExclusaoDeTransferencia";
const char* const kNaoLocalizado =
    "O lançamento não foi localizado ou outro usuário o alterou enquanto você o acessava. A "
    "exclusão não se realizou.";
// Unlike kNaoLocalizado, which answers an unknown Id or an outdated counter at the read, this one
// is expected when the row changes between the read and the transaction.
const char* const kNaoExcluiu =
    "Não foi possível excluir o lançamento selecionado. Uma possível causa é que ele já tenha "
    "sido modificado ou excluído por outro usuário enquanto você o visualizava. Verifique.";
const std::string kHistoricoNaoGravado =
    twoLines("Erro na gravação de histórico da exclusão.", "O lançamento não foi excluído.");

class Exclusao : public LedgerTest {
 protected:
  void SetUp() override {
    LedgerTest::SetUp();
    // For an entry posted to centre 0102 these supply two ancestors, 0 and 010, and one
    // descendant, 010203. Ancestor balances include the entry and the descendant's does not.
    for (const char* c : {"0", "010", "010203"}) {
      raw().execute(engine::Sql(std::string("INSERT INTO CentrosDeCusto (Codigo, DesCentroDeCusto) "
                                            "VALUES ('") +
                                c + "', 'CENTRO " + c + "')"));
    }
  }
  int64_t historicos(int32_t id, int acao) {
    return scalar("SELECT count(*) FROM HistoricosDeLancamentos WHERE Id = " + std::to_string(id) +
                  " AND IdAcao = " + std::to_string(acao));
  }
};

// A later row moves in account, type or centre when its code equals the deleted entry's code or is
// a prefix of it. With account 1.0101 deleted, rows on 1.01 and 1 fall by 4000, while 1.0102 and
// 2.01 stay. Partners move only on the same number, and the global balance moves in each later
// row.
TEST_F(Exclusao, DeletesTheRowRecordsItAndWithdrawsItsAmountFromEveryLaterRowOfItsDimensions) {
  post(D(2008, 3, 1), "100.00", "1.0101", "1.01", "0101", 1);
  // Same day as the deleted entry but a lower Id, so it comes before that entry and must keep its
  // balances.
  const int32_t mesmoDiaAntes = post(D(2008, 3, 5), "7.00", "1.0101", "1.01", "0102", 2).Id();
  const CLancamento x = post(D(2008, 3, 5), "40.00", "1.0101", "1.01", "0102", 2);
  struct Posterior {
    const char* conta;
    const char* tipo;
    const char* centro;
    int32_t parceiro;
    bool c, r, cc, p;  // expected to move: account, type, centre, partner
  };
  const Posterior kPosteriores[] = {
      {"1.01", "1", "01", 2, true, true, true, true},  // same date, higher Id: after it
      {"1.0102", "1.02", "0101", 1, false, false, false, false},
      {"1.0101", "1.01", "0", 0, true, true, true, false},
      {"1", "3", "010", 3, true, false, true, false},
      {"1.0101", "1.01", "010203", 2, true, true, false, true},
      {"2.01", "1.01", "02", 0, false, true, false, false},
      {"1.0101", "1.01", "", 0, true, true, false, false},
  };
  std::vector<std::pair<int32_t, Saldos>> esperados;
  for (const Posterior& p : kPosteriores) {
    const int32_t id = post(D(2008, 3, 9), "10.00", p.conta, p.tipo, p.centro, p.parceiro).Id();
    // The snapshot includes the 40.00 still to be deleted, so it is lowered by 4000 hundredths
    // here. Later turns of the loop do not upset it, because the next row has the same date and a
    // higher Id. The flags run account, type, centre, partner, global.
    esperados.emplace_back(id, saldosDe(raw(), id).mais(-4000, p.c, p.r, p.cc, p.p, true));
  }
  const Saldos antesMesmoDia = saldosDe(raw(), mesmoDiaAntes);
  // Has to be read before the call, which removes the row.
  const Saldos daLinha = saldosDe(raw(), x.Id());
  const int64_t serial = scalar("SELECT Serial FROM Serial");

  // The second argument is the change counter the caller last saw; a newly posted entry has 0.
  fx_.ExcluirLancamentoFX(x.Id(), 0);

  EXPECT_FALSE(existe(raw(), x.Id()));
  for (const auto& [id, s] : esperados) EXPECT_EQ(saldosDe(raw(), id), s) << "lançamento " << id;
  EXPECT_EQ(saldosDe(raw(), mesmoDiaAntes), antesMesmoDia);
  EXPECT_EQ(scalar("SELECT Serial FROM Serial"), serial);
  EXPECT_EQ(divergencias(raw()), 0);

  // The history copy records the balances as they stand once the entry is gone.
  ASSERT_EQ(historicos(x.Id(), 3), 1);
  auto campo = [&](const std::string& col) {
    return texto(raw(), "SELECT " + col + " FROM HistoricosDeLancamentos WHERE IdAcao = 3");
  };
  // The entry's own amount is taken out of its stored balances: a stored 14700 would be copied as
  // 10700. Valor keeps the full 4000.
  EXPECT_EQ(campo("SaldoConta"), std::to_string(daLinha.conta - 4000));
  EXPECT_EQ(campo("SaldoRecDesp"), std::to_string(daLinha.recDesp - 4000));
  EXPECT_EQ(campo("SaldoCentroCusto"), std::to_string(daLinha.centro - 4000));
  EXPECT_EQ(campo("SaldoParceiroComl"), std::to_string(daLinha.parceiro - 4000));
  EXPECT_EQ(campo("SaldoGlobal"), std::to_string(daLinha.global - 4000));
  EXPECT_EQ(campo("Valor"), "4000");
  EXPECT_EQ(campo("DataId"), x.DataId());
  EXPECT_EQ(campo("DesConta"), "CAIXA MATRIZ");
  EXPECT_EQ(campo("DesMovimentacao"), "VENDAS");
  EXPECT_EQ(campo("CodCentroCusto"), "0102");
  EXPECT_EQ(campo("DesCentroDeCusto"), "RECURSOS HUMANOS");
  EXPECT_EQ(campo("IdParceiroComl"), "2");
  EXPECT_EQ(campo("NomeParceiro"), "FORNECEDOR BETA S.A.");
  EXPECT_EQ(campo("Filial"), "CAMPINAS");
  EXPECT_EQ(campo("Realizado"), "?");
  EXPECT_EQ(campo("DesUsuario"), "USUÁRIO DE TESTE");
}

TEST_F(Exclusao, AnEntryWithoutCentreOrPartnerMovesOnlyAccountTypeAndGlobalBalances) {
  const CLancamento x = post(D(2008, 3, 5), "40.00", "1.0101", "1.01");
  const int32_t depois = post(D(2008, 3, 9), "10.00", "1.0101", "1.01", "01", 1).Id();
  const Saldos esperado = saldosDe(raw(), depois).mais(-4000, true, true, false, false, true);
  fx_.ExcluirLancamentoFX(x.Id(), 0);
  EXPECT_EQ(saldosDe(raw(), depois), esperado);
  // The columns are joined without a separator: three NULLs, then two balances of 0. A missing
  // centre or partner is NULL, but its balance is zero.
  EXPECT_EQ(campos(raw(),
                   "SELECT CodCentroCusto, DesCentroDeCusto, NomeParceiro, SaldoCentroCusto, "
                   "SaldoParceiroComl FROM HistoricosDeLancamentos WHERE IdAcao = 3"),
            "NULLNULLNULL00");
}

TEST_F(Exclusao, AnEntrySettledAsNotRealisedLeavesLaterBalancesAndKeepsItsStoredOnes) {
  const CLancamento x = post(D(2008, 3, 5), "40.00", "1.0101", "1.01", "01", 1);
  const int32_t depois = post(D(2008, 3, 9), "10.00", "1.0101", "1.01", "01", 1).Id();
  // The helper leaves the counter at 1, which is why the deletion passes 1. Both snapshots come
  // after it, so they show the state the deletion starts from.
  naoRealizadoDireto(raw(), x.Id());
  const Saldos antes = saldosDe(raw(), depois);
  const Saldos daLinha = saldosDe(raw(), x.Id());
  fx_.ExcluirLancamentoFX(x.Id(), 1);
  EXPECT_FALSE(existe(raw(), x.Id()));
  EXPECT_EQ(saldosDe(raw(), depois), antes);
  // Nothing is subtracted here: an entry settled as not realised has no amount to withdraw, so the
  // history repeats the stored figures.
  EXPECT_EQ(scalar("SELECT SaldoConta FROM HistoricosDeLancamentos WHERE IdAcao = 3"),
            daLinha.conta);
  EXPECT_EQ(scalar("SELECT SaldoCentroCusto FROM HistoricosDeLancamentos WHERE IdAcao = 3"),
            daLinha.centro);
  EXPECT_EQ(divergencias(raw()), 0);
}

TEST_F(Exclusao, AnAmountOfMoreThanTwoDecimalsIsWithdrawnAsStored) {
  const CLancamento x = post(D(2008, 3, 5), "10.005", "1.0101");
  const int32_t depois = post(D(2008, 3, 9), "1.00", "1.0101").Id();
  // 10.005 is held as 1001 hundredths. Withdrawing 1000 would leave the later balances one
  // hundredth too high.
  const Saldos esperado = saldosDe(raw(), depois).mais(-1001, true, true, false, false, true);
  fx_.ExcluirLancamentoFX(x.Id(), 0);
  EXPECT_EQ(saldosDe(raw(), depois), esperado);
}

TEST_F(Exclusao, RefusalsWriteNothing) {
  const CLancamento simples = post(D(2008, 3, 5), "40.00");
  const CLancamento estornado = post(D(2008, 3, 6), "30.00");
  // The reversal adds a second entry and moves the original's counter from 0 to 1. The case below
  // passes 1 so that it gets past the counter check and reaches the refusal for reversed entries.
  fx_.EstornarLancamentoFX("estorno", estornado.Id(), 0);
  const int32_t contrapartida = static_cast<int32_t>(scalar("SELECT max(Id) FROM Lancamentos"));
  // One snapshot serves the four refusals, so a write by any of them shows at the end.
  const std::string antes = estado(raw());
  struct Caso {
    int32_t id, idConcorrencia;
    const char* mensagem;
  };
  const Caso kCasos[] = {
      {simples.Id(), 1, kNaoLocalizado},  // an outdated counter
      {99, 0, kNaoLocalizado},
      {estornado.Id(), 1,
       "Lançamento estornado somente é excluído na exclusão de conta, receita/despesa, centro de "
       "custo/lucro ou cliente/fornecedor informado nele."},
      {contrapartida, 0,
       "Lançamento que seja estorno de outro somente é excluído na exclusão de conta, "
       "receita/despesa, centro de custo/lucro ou cliente/fornecedor informado nele."},
  };
  for (const Caso& c : kCasos) {
    esperarFalha(falha([&] { fx_.ExcluirLancamentoFX(c.id, c.idConcorrencia); }), FX_ERRO_EXCLUSAO,
                 c.mensagem, kOrigem);
  }
  EXPECT_EQ(estado(raw()), antes);
}

TEST_F(Exclusao, AMissingAccountRowLeavesNoHistoryAndNoDeletion) {
  const CLancamento x = post(D(2008, 3, 5), "40.00", "1.0102");
  // The history copies the account's description, so without this row the copy cannot be written
  // and the deletion must stop.
  raw().execute(engine::Sql("DELETE FROM Contas WHERE Codigo = '1.0102'"));
  const std::string antes = estado(raw());
  esperarFalha(falha([&] { fx_.ExcluirLancamentoFX(x.Id(), 0); }), FX_ERRO_EXCLUSAO,
               kHistoricoNaoGravado, kOrigem);
  EXPECT_EQ(estado(raw()), antes);
}

TEST_F(Exclusao, WithoutAConnectionIsRefusedAsNotInitialised) {
  esperarFalha(falhaSemConexao([](Fluxora& f) { f.ExcluirLancamentoFX(1, 0); }),
               FX_ERRO_NAO_INICIALIZADO, msg::kNaoInicializado, kOrigem);
}

// What another workstation does to the entry between the read and the transaction.
struct Interferencia {
  const char* nome;
  std::function<void(engine::Connection& direta, Fluxora& outro, int32_t id)> fazer;
  const char* mensagem;
};
// GoogleTest finds this overload by argument-dependent lookup; without it, a parameter would be
// printed as raw bytes.
void PrintTo(const Interferencia& caso, std::ostream* os) {
  *os << caso.nome;
}

class ExclusaoConcorrente : public Exclusao, public ::testing::WithParamInterface<Interferencia> {};

const Interferencia kInterferencias[] = {
    {"Estornado",
     [](engine::Connection&, Fluxora& outro, int32_t id) {
       outro.EstornarLancamentoFX("outro", id, 0);
     },
     kNaoExcluiu},
    {"BaixadoSemMudarOContador",
     [](engine::Connection& direta, Fluxora&, int32_t id) {
       // IdConcorrencia stays as it was, so a check of the counter alone would let the deletion
       // through. The refusal depends on Realizado being compared too.
       direta.execute(
           engine::Sql("UPDATE Lancamentos SET Realizado = 'S' WHERE Id = " + std::to_string(id)));
     },
     kNaoExcluiu},
    // The history has no row to copy: the race is what to tell.
    {"Excluido",
     [](engine::Connection&, Fluxora& outro, int32_t id) { outro.ExcluirLancamentoFX(id, 0); },
     kNaoExcluiu},
};

TEST_P(ExclusaoConcorrente, AChangeByAnotherWorkstationAfterTheReadStoresNothing) {
  const CLancamento x = post(D(2008, 3, 5), "40.00", "1.0101", "1.01", "01", 1);
  post(D(2008, 3, 9), "10.00", "1.0101", "1.01", "01", 1);
  std::string depoisDoOutro;
  // Runs inside ExcluirLancamentoFX, after its read and before its transaction, which is the gap a
  // second user could fall into.
  testhook::install([&](const char* ponto) {
    if (std::string(ponto) != "exclusao.antes-da-transacao") return;
    otherWorkstation([&](Fluxora& outro) { GetParam().fazer(raw(), outro, x.Id()); });
    // Taken after the interference, so the final comparison allows the other user's change and
    // nothing more.
    depoisDoOutro = estado(raw());
  });
  esperarFalha(falha([&] { fx_.ExcluirLancamentoFX(x.Id(), 0); }), FX_ERRO_EXCLUSAO,
               GetParam().mensagem, kOrigem);
  EXPECT_EQ(estado(raw()), depoisDoOutro);
}

INSTANTIATE_TEST_SUITE_P(Casos, ExclusaoConcorrente, ::testing::ValuesIn(kInterferencias),
                         [](const auto& caso) { return std::string(caso.param.nome); });

// Deleting a transfer.

class ExclusaoDeTransferencia : public Exclusao {
 protected:
  // A ledger with rows before and after the transfer date in the transfer's accounts and in
  // types near "001"; returns the later rows' balances before the transfer.
  std::vector<std::pair<int32_t, Saldos>> comMovimento() {
    // Code 0 is a prefix of 001 and 0011 extends it, giving later rows a type above and a type
    // below.
    for (const char* code : {"0", "0011"})
      raw().execute(
          engine::Sql(std::string("INSERT INTO TiposMovimentacoes (Codigo, DesMovimentacao) "
                                  "VALUES ('") +
                      code + "', 'TIPO')"));
    post(D(2008, 3, 1), "500.00", "1.0101");
    std::vector<std::pair<int32_t, Saldos>> depois;
    for (const auto& [conta, tipo] : std::vector<std::pair<const char*, const char*>>{
             {"1", "0"}, {"1.01", "001"}, {"1.0201", "0011"}, {"2.01", "3"}, {"1.02", "001"}}) {
      const int32_t id = post(D(2008, 3, 10), "10.00", conta, tipo).Id();
      depois.emplace_back(id, saldosDe(raw(), id));
    }
    // Dated before the five rows above but made after their balances were read. The returned
    // figures therefore exclude the transfer, and a full deletion must bring them back.
    metades_ = fx_.FazerTransferenciaFX(transferencia("1.01", "2.01", "100.00", D(2008, 3, 5)));
    return depois;
  }
  // Index 0 is the outgoing half, 1 the incoming. It is empty until comMovimento runs, so a test
  // must call that before indexing.
  std::vector<CLancamento> metades_;
};

class ExclusaoPorMetade : public ExclusaoDeTransferencia,
                          public ::testing::WithParamInterface<int> {};

TEST_P(ExclusaoPorMetade, NamingEitherHalfDeletesBothOutgoingFirst) {
  const auto antesDaTransferencia = comMovimento();
  const CLancamento& saida = metades_[0];
  const CLancamento& entrada = metades_[1];
  const Saldos daSaida = saldosDe(raw(), saida.Id());
  const int64_t serial = scalar("SELECT Serial FROM Serial");

  fx_.ExcluirLancamentoFX(metades_[GetParam()].Id(), 0);

  EXPECT_FALSE(existe(raw(), saida.Id()));
  EXPECT_FALSE(existe(raw(), entrada.Id()));
  for (const auto& [id, s] : antesDaTransferencia)
    EXPECT_EQ(saldosDe(raw(), id), s) << "lançamento " << id;
  EXPECT_EQ(scalar("SELECT Serial FROM Serial"), serial);
  EXPECT_EQ(divergencias(raw()), 0);
  // The pairing row stays, naming two entries that no longer exist.
  EXPECT_EQ(scalar("SELECT count(*) FROM Transferencias"), 1);

  // The lowest IdHistorico tells which half was recorded first.
  EXPECT_EQ(scalar("SELECT Id FROM HistoricosDeLancamentos WHERE IdAcao = 3 "
                   "ORDER BY IdHistorico LIMIT 1"),
            saida.Id());
  EXPECT_EQ(historicos(entrada.Id(), 3), 1);
  // The outgoing half holds -10000, so withdrawing it raises its balances: a stored 40000 would be
  // copied as 50000.
  EXPECT_EQ(campos(raw(),
                   "SELECT DesMovimentacao, DesConta, CodCentroCusto, IdParceiroComl, SaldoConta, "
                   "SaldoRecDesp, SaldoGlobal, Transferencia, Valor "
                   "FROM HistoricosDeLancamentos WHERE IdAcao = 3 AND Id = " +
                       std::to_string(saida.Id()),
                   "|"),
            "TRANSFERÊNCIA ENTRE CONTAS|CAIXA|NULL|NULL|" + std::to_string(daSaida.conta + 10000) +
                "|" + std::to_string(daSaida.recDesp + 10000) + "|" +
                std::to_string(daSaida.global + 10000) + "|1|-10000");

  // Either old Id is now unknown to a second deletion.
  for (const CLancamento* e : {&saida, &entrada}) {
    esperarFalha(falha([&] { fx_.ExcluirLancamentoFX(e->Id(), 0); }), FX_ERRO_EXCLUSAO,
                 kNaoLocalizado, kOrigem);
  }
}

INSTANTIATE_TEST_SUITE_P(Metades, ExclusaoPorMetade, ::testing::Values(0, 1),
                         [](const auto& caso) { return caso.param == 0 ? "Saida" : "Entrada"; });

TEST_F(ExclusaoDeTransferencia, AnIncompletePairIsRefusedBeforeAnyWrite) {
  // Each transfer is broken in its own way: the first loses its pairing row, the second its
  // incoming entry, the third its incoming account. Different destination accounts keep one kind
  // of damage away from the other pairs.
  const auto semPar =
      fx_.FazerTransferenciaFX(transferencia("1.01", "1.02", "5.00", D(2008, 3, 5)));
  const auto semEntrada =
      fx_.FazerTransferenciaFX(transferencia("1.01", "1.0201", "5.00", D(2008, 3, 5)));
  const auto semConta =
      fx_.FazerTransferenciaFX(transferencia("1.01", "2.01", "5.00", D(2008, 3, 5)));
  raw().execute(engine::Sql("DELETE FROM Transferencias WHERE SerialSai = " +
                            std::to_string(semPar[0].Id())));
  raw().execute(
      engine::Sql("DELETE FROM Lancamentos WHERE Id = " + std::to_string(semEntrada[1].Id())));
  // An account missing before the read counts as an incomplete pair. In ContaRemovida it
  // disappears after the read, and the failure comes at the history row instead.
  raw().execute(engine::Sql("DELETE FROM Contas WHERE Codigo = '2.01'"));
  const std::string antes = estado(raw());
  for (int32_t id : {semPar[0].Id(), semPar[1].Id(), semEntrada[0].Id(), semConta[0].Id()}) {
    esperarFalha(falha([&] { fx_.ExcluirLancamentoFX(id, 0); }), FX_ERRO_EXCLUSAO,
                 msg::kParFaltando, kOrigemTransferencia);
  }
  EXPECT_EQ(estado(raw()), antes);
}

struct FalhaNaEntrada {
  const char* nome;
  const char* mudar;  // run by another workstation after the pair is read
  bool historico;     // fails at the history row rather than at the delete
};
void PrintTo(const FalhaNaEntrada& caso, std::ostream* os) {
  *os << caso.nome;
}

// Transferencia = 2 picks the incoming half, as the outgoing one holds 1. The outgoing half stays
// deletable, so the failure arises on the second half.
const FalhaNaEntrada kFalhas[] = {
    {"Realizada", "UPDATE Lancamentos SET Realizado = 'S' WHERE Transferencia = 2", false},
    {"ContadorMudou",
     "UPDATE Lancamentos SET IdConcorrencia = IdConcorrencia + 1 WHERE Transferencia = 2", false},
    {"ContaRemovida", "DELETE FROM Contas WHERE Codigo = '2.01'", true},
    {"EntradaExcluida", "DELETE FROM Lancamentos WHERE Transferencia = 2", false},
};

class ExclusaoFalhaNaEntrada : public ExclusaoDeTransferencia,
                               public ::testing::WithParamInterface<FalhaNaEntrada> {};

// The outgoing half is deleted first, so its row, history and balance changes are already made
// when the incoming half fails. One transaction must undo them all; committing each half
// separately would leave an entry without its partner.
TEST_P(ExclusaoFalhaNaEntrada, RestoresTheOutgoingHalfItsHistoryAndTheLaterBalances) {
  comMovimento();
  std::string depoisDaMudanca;
  testhook::install([&](const char* ponto) {
    if (std::string(ponto) != "exclusao-de-transferencia.antes-da-transacao") return;
    raw().execute(engine::Sql(GetParam().mudar));
    depoisDaMudanca = estado(raw());
  });
  esperarFalha(falha([&] { fx_.ExcluirLancamentoFX(metades_[0].Id(), 0); }), FX_ERRO_EXCLUSAO,
               GetParam().historico ? kHistoricoNaoGravado : kNaoExcluiu, kOrigemTransferencia);
  EXPECT_EQ(estado(raw()), depoisDaMudanca);
  EXPECT_TRUE(existe(raw(), metades_[0].Id()));
}

INSTANTIATE_TEST_SUITE_P(Casos, ExclusaoFalhaNaEntrada, ::testing::ValuesIn(kFalhas),
                         [](const auto& caso) { return std::string(caso.param.nome); });

TEST_F(ExclusaoDeTransferencia, ATransferSettledAsNotRealisedLeavesLaterBalancesAlone) {
  comMovimento();
  naoRealizadoDireto(raw(), metades_[0].Id());
  naoRealizadoDireto(raw(), metades_[1].Id());
  std::vector<std::pair<int32_t, Saldos>> depois;
  // Ids 2 to 6 are the later rows posted by comMovimento, after its first entry. They are read
  // again once both halves are settled, so the comparison shows the effect of the deletion alone.
  for (int32_t id = 2; id <= 6; ++id) depois.emplace_back(id, saldosDe(raw(), id));
  fx_.ExcluirLancamentoFX(metades_[1].Id(), 1);
  EXPECT_FALSE(existe(raw(), metades_[0].Id()));
  for (const auto& [id, s] : depois) EXPECT_EQ(saldosDe(raw(), id), s) << "lançamento " << id;
  EXPECT_EQ(divergencias(raw()), 0);
}

}  // namespace
}  // namespace fluxora::testing
