// Making a transfer: the linked pair of entries, its balances, its history and its guards.
#include <gtest/gtest.h>

#include <map>

#include "frame/raise.h"
#include "frame/testhook.h"
#include "helpers/operacoes.h"
#include "support/ledger_fixture.h"

namespace fluxora::testing {
namespace {

// The error source that each refusal tested here must carry, and the second line that the messages
// about an unusable account share.
const char* const kOrigem = "em Fluxora.FazerTransferenciaFX";
const char* const kCausa = "Possível causa: a conta foi desativada.";

// Shorthands over the fixture's raw connection. The code given to addType is spliced into the SQL
// text, so it must be a plain code without quotes.
class FazerTransferencia : public LedgerTest {
 protected:
  Saldos saldos(int32_t id) { return saldosDe(raw(), id); }
  void expectLedgerConsistent() { EXPECT_EQ(divergencias(raw()), 0); }
  void addType(const std::string& code) {
    raw().execute(engine::Sql("INSERT INTO TiposMovimentacoes (Codigo, DesMovimentacao) VALUES ('" +
                              code + "', 'TIPO " + code + "')"));
  }
};

// The opening posting takes Id 1, so the halves must take 2 and 3. The test follows the pair
// through the returned objects, the ledger rows, the link table, the serial counter and the
// history.
TEST_F(FazerTransferencia, PostsBothHalvesAsALinkedPairAndReturnsThemOutgoingFirst) {
  post(D(2008, 3, 1), "500.00", "1.0101");
  const std::vector<CLancamento> metades = fx_.FazerTransferenciaFX(
      transferencia("1.01", "1.02", "100.00", D(2008, 3, 5), "Caixa para o Banco", "", "DOC-9"));
  ASSERT_EQ(metades.size(), 2u);
  const CLancamento& saida = metades[0];
  const CLancamento& entrada = metades[1];

  EXPECT_EQ(saida.Id(), 2);
  EXPECT_EQ(entrada.Id(), 3);
  // The key is the date as YYYYMMDD followed by the Id padded to nine digits: 20080305 and
  // 000000002. Rows of one day therefore sort by Id.
  EXPECT_EQ(saida.DataId(), "20080305000000002");
  EXPECT_EQ(entrada.DataId(), "20080305000000003");
  // 1 marks the outgoing half and 2 the incoming one.
  EXPECT_EQ(saida.Transferencia(), 1);
  EXPECT_EQ(entrada.Transferencia(), 2);
  EXPECT_EQ(saida.CodConta(), "1.01");
  EXPECT_EQ(entrada.CodConta(), "1.02");
  EXPECT_EQ(saida.Valor(), M("-100.00"));
  EXPECT_EQ(entrada.Valor(), M("100.00"));
  for (const CLancamento* e : {&saida, &entrada}) {
    EXPECT_EQ(e->CodRecDesp(), "001");
    EXPECT_EQ(e->CodCentroCusto(), "");
    EXPECT_EQ(e->IdParceiroComl(), 0);
    EXPECT_EQ(e->Data(), Variant(D(2008, 3, 5)));
    EXPECT_EQ(e->DataReferencia(), Variant(D(2008, 3, 5)));
    EXPECT_EQ(e->DataVencimento(), Variant(D(2008, 3, 5)));
    EXPECT_EQ(e->Historico(), "Caixa para o Banco");  // a transfer keeps the case it was given
    EXPECT_EQ(e->Realizado(), "?");
    EXPECT_FALSE(e->Estorno());
    EXPECT_FALSE(e->Estornado());
    EXPECT_EQ(e->IdConcorrencia(), 0);
    EXPECT_EQ(e->IdUsuario(), 1);
    EXPECT_EQ(e->SaldoCentroCusto(), Currency());
    EXPECT_EQ(e->SaldoParceiroComl(), Currency());
  }
  EXPECT_EQ(saida.Documento(), "");
  EXPECT_EQ(entrada.Documento(), "DOC-9");
  // Account 1.01 covers 1.0101; the type balance counts rows of type "001" only.
  EXPECT_EQ(saida.SaldoConta(), M("400.00"));
  EXPECT_EQ(saida.SaldoRecDesp(), M("-100.00"));
  EXPECT_EQ(saida.SaldoGlobal(), M("400.00"));
  // The incoming half is summed after the outgoing one. Account 1.02 holds just its 100.00, the
  // type balance returns to -100.00 + 100.00 = 0.00, and the global balance to 400.00 + 100.00 =
  // 500.00.
  EXPECT_EQ(entrada.SaldoConta(), M("100.00"));
  EXPECT_EQ(entrada.SaldoRecDesp(), M("0.00"));
  EXPECT_EQ(entrada.SaldoGlobal(), M("500.00"));

  EXPECT_EQ(scalar("SELECT count(*) FROM Lancamentos WHERE Id IN (2, 3) AND CodCentroCusto IS NULL "
                   "AND IdParceiroComl IS NULL AND ValorPago = 0"),
            2);
  // An empty document is stored as NULL, although the object above reads it back as an empty
  // string.
  EXPECT_EQ(texto(raw(), "SELECT Documento FROM Lancamentos WHERE Id = 2"), "NULL");
  EXPECT_EQ(texto(raw(), "SELECT DataVencimento FROM Lancamentos WHERE Id = 3"), "2008-03-05");
  EXPECT_EQ(scalar("SELECT count(*) FROM Transferencias"), 1);
  EXPECT_EQ(scalar("SELECT count(*) FROM Transferencias WHERE SerialSai = 2 AND SerialEntra = 3"),
            1);
  // The counter holds the last Id given out, here that of the incoming half.
  EXPECT_EQ(scalar("SELECT Serial FROM Serial"), 3);

  // One history row per half, action 1, in the transfer form.
  EXPECT_EQ(scalar("SELECT count(*) FROM HistoricosDeLancamentos WHERE Id IN (2, 3)"), 2);
  // Joins each history row to its ledger row and compares them column by column, so a count of 2
  // means both halves agree in full. Documento needs the separate NULL test because NULL = NULL is
  // not true in SQL, and the outgoing half has no document.
  EXPECT_EQ(
      scalar(
          "SELECT count(*) FROM HistoricosDeLancamentos h JOIN Lancamentos l ON l.Id = h.Id "
          "WHERE h.IdAcao = 1 AND h.CodRecDesp = '001' "
          "AND h.DesMovimentacao = 'TRANSFERÊNCIA ENTRE CONTAS' AND h.CodCentroCusto IS NULL "
          "AND h.DesCentroDeCusto IS NULL AND h.IdParceiroComl IS NULL AND h.NomeParceiro IS NULL "
          "AND h.Filial IS NULL AND h.SaldoCentroCusto = 0 AND h.SaldoParceiroComl = 0 "
          "AND h.Transferencia = l.Transferencia AND h.Historico = l.Historico "
          "AND (h.Documento = l.Documento OR (h.Documento IS NULL AND l.Documento IS NULL)) AND "
          "h.Valor = l.Valor AND h.Data = l.Data "
          "AND h.DataReferencia = l.DataReferencia AND h.DataVencimento = l.DataVencimento "
          "AND h.DataId = l.DataId AND h.SaldoConta = l.SaldoConta "
          "AND h.SaldoRecDesp = l.SaldoRecDesp AND h.SaldoGlobal = l.SaldoGlobal "
          "AND h.IdUsuario = 1 AND h.DesUsuario = 'USUÁRIO DE TESTE' AND h.Realizado = '?' "
          "AND h.Estorno = '0' AND h.Estornado = '0'"),
      2);
  EXPECT_EQ(texto(raw(), "SELECT DesConta FROM HistoricosDeLancamentos WHERE Id = 2"), "CAIXA");
  EXPECT_EQ(texto(raw(), "SELECT DesConta FROM HistoricosDeLancamentos WHERE Id = 3"), "BANCOS");
  expectLedgerConsistent();
}

// The sign of the requested amount is dropped: -100.00 posts the same -100.00 at the origin and
// 100.00 at the destination as 100.00 would. It does not reverse the direction.
TEST_F(FazerTransferencia, ANegativeAmountMovesItsMagnitudeFromOriginToDestination) {
  const auto metades =
      fx_.FazerTransferenciaFX(transferencia("1.01", "1.02", "-100.00", D(2008, 3, 5)));
  EXPECT_EQ(metades[0].CodConta(), "1.01");
  EXPECT_EQ(metades[0].Valor(), M("-100.00"));
  EXPECT_EQ(metades[1].CodConta(), "1.02");
  EXPECT_EQ(metades[1].Valor(), M("100.00"));
}

// A row's account balance covers the codes that begin with its own code, so a transfer shifts a
// later row only if that row's code is a prefix of the origin or the destination. The type balance
// of a later row must not move at all, because the two halves cancel out within type "001".
TEST_F(FazerTransferencia, ShiftsLaterAccountBalancesByPrefixAndTypeBalancesOnlyOfType001) {
  for (const char* code : {"0", "00", "0011"}) addType(code);
  post(D(2008, 3, 1), "500.00", "1.0101");
  const int32_t mesmoDiaAntes = post(D(2008, 3, 5), "5.00", "1.01").Id();
  struct Posterior {
    const char* conta;
    const char* tipo;
    int64_t deltaConta;  // expected change of SaldoConta, in hundredths
  };
  // The transfer below moves 100.00 from 1.01 to 2.01, so a later row loses 10000 hundredths if
  // its code is a prefix of 1.01 and gains them if it is a prefix of 2.01. The types are chosen
  // around "001": shorter prefixes of it, an extension of it, and the code itself.
  const Posterior kPosteriores[] = {
      {"1", "3", -10000},     // parent of the origin
      {"1.01", "0", -10000},  // the origin; type "0" is a proper prefix of "001"
      {"1.0101", "00", 0},    // below the origin: not a prefix of it
      {"1.02", "0011", 0},    // a sibling; a type that begins with "001"
      {"2", "001", 10000},    // parent of the destination; type "001" gains both halves
      {"2.01", "3", 10000},   // the destination
  };
  std::map<int32_t, Saldos> antes;
  std::map<int32_t, int64_t> deltas;
  // Each snapshot is taken right after its own posting. The postings that follow in this loop have
  // the same date and higher Ids, so they come later in the ledger and leave it unchanged.
  for (const Posterior& p : kPosteriores) {
    const int32_t id = post(D(2008, 3, 10), "10.00", p.conta, p.tipo).Id();
    antes[id] = saldos(id);
    deltas[id] = p.deltaConta;
  }
  const Saldos antesMesmoDia = saldos(mesmoDiaAntes);

  fx_.FazerTransferenciaFX(transferencia("1.01", "2.01", "100.00", D(2008, 3, 5)));

  // Only the account balance is adjusted in the expected value, so a change in another compared
  // balance fails here too.
  for (const auto& [id, s] : antes) {
    Saldos esperado = s;
    esperado.conta += deltas[id];
    EXPECT_EQ(saldos(id), esperado) << "lançamento " << id;
  }
  EXPECT_EQ(saldos(mesmoDiaAntes), antesMesmoDia);  // same date, earlier Id: before the pair
  expectLedgerConsistent();
}

// On a single account the balance dips and recovers: 300.00 - 100.00 = 200.00 after the outgoing
// half, and 300.00 again after the incoming one. The row of the 9th, which comes after both, must
// keep its balances.
TEST_F(FazerTransferencia, OriginEqualToDestinationPostsTwoRowsThatCancelOut) {
  post(D(2008, 3, 1), "300.00", "1.01");
  const int32_t depois = post(D(2008, 3, 9), "1.00", "1.01").Id();
  const Saldos antes = saldos(depois);
  const auto metades =
      fx_.FazerTransferenciaFX(transferencia("1.01", "1.01", "100.00", D(2008, 3, 5)));
  EXPECT_EQ(metades[0].SaldoConta(), M("200.00"));
  EXPECT_EQ(metades[1].SaldoConta(), M("300.00"));
  EXPECT_EQ(saldos(depois), antes);
  expectLedgerConsistent();
}

// The amount 10.005 is rounded to 10.01 before it enters a balance. Subtracting it unrounded would
// give 20.02 - 10.005 = 10.015, which rounds to 10.02 and no longer equals the sum of the stored
// amounts.
TEST_F(FazerTransferencia, WritesEachAmountAndBalanceRoundedOnceToTwoDecimals) {
  post(D(2008, 3, 1), "20.02", "1.01");
  const auto metades =
      fx_.FazerTransferenciaFX(transferencia("1.01", "1.02", "10.005", D(2008, 3, 5)));
  EXPECT_EQ(metades[0].Valor(), M("-10.01"));
  EXPECT_EQ(metades[1].Valor(), M("10.01"));
  // The stored balance builds on the stored one plus the rounded amount: 20.02 - 10.01.
  EXPECT_EQ(metades[0].SaldoConta(), M("10.01"));
  EXPECT_EQ(metades[0].SaldoGlobal(), M("10.01"));
  // The global balance returns exactly to 20.02, because both halves carry the same rounded
  // magnitude.
  EXPECT_EQ(metades[1].SaldoGlobal(), M("20.02"));
  expectLedgerConsistent();
}

TEST_F(FazerTransferencia, ShowsTheBusyPointerWhileItRunsAndRestoresIt) {
  std::vector<int> ponteiros;
  HostCallbacks cb;
  // Records the pointer changes in order. Only the first and the last are checked, so the transfer
  // is free to set others in between.
  cb.setPointer = [&](int p) { ponteiros.push_back(p); };
  SetHostCallbacks(cb);
  fx_.FazerTransferenciaFX(transferencia("1.01", "1.02", "1.00", D(2008, 3, 5)));
  // The callback refers to the local vector, so it is removed before the test ends.
  SetHostCallbacks({});
  ASSERT_FALSE(ponteiros.empty());
  EXPECT_EQ(ponteiros.front(), kPointerHourglass);
  EXPECT_EQ(ponteiros.back(), kPointerDefault);
}

// One way of making one side of the transfer unusable. `nome` becomes part of the test's name, so
// it may hold only letters, digits and underscores; `naOrigem` selects which half the expected
// message speaks of.
struct ContaInutilizavel {
  const char* nome;
  bool naOrigem;
  const char* estragar;  // the statement that makes the account unusable
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// bytes of the struct.
void PrintTo(const ContaInutilizavel& caso, std::ostream* os) {
  *os << caso.nome;
}

// Inactive, marked as deleted and absent, once for each side. All three must lead to the same
// message for that side.
const ContaInutilizavel kContas[] = {
    {"OrigemInativa", true, "UPDATE Contas SET Inativa = '1' WHERE Codigo = '1.01'"},
    {"OrigemExcluida", true, "UPDATE Contas SET Excluida = '1' WHERE Codigo = '1.01'"},
    {"OrigemInexistente", true, "DELETE FROM Contas WHERE Codigo = '1.01'"},
    {"DestinoInativo", false, "UPDATE Contas SET Inativa = '1' WHERE Codigo = '1.02'"},
    {"DestinoExcluido", false, "UPDATE Contas SET Excluida = '1' WHERE Codigo = '1.02'"},
    {"DestinoInexistente", false, "DELETE FROM Contas WHERE Codigo = '1.02'"},
};

class TransferenciaContaInutilizavel : public FazerTransferencia,
                                       public ::testing::WithParamInterface<ContaInutilizavel> {};

// When the destination is the unusable one, the refusal concerns the second half, so this also
// shows that nothing of the first half stays behind.
TEST_P(TransferenciaContaInutilizavel, IsRefusedAndLeavesNeitherHalfNorHistoryNorSerial) {
  post(D(2008, 3, 1), "50.00", "1.0101");
  raw().execute(engine::Sql(GetParam().estragar));
  // Taken after the account has been spoiled, so that the comparison at the end sees only what the
  // transfer did.
  const std::string antes = estado(raw());
  const char* mensagem =
      GetParam().naOrigem
          ? "Não foi possível fazer o lançamento de saída. Transferência cancelada."
          : "Não foi possível fazer o lançamento de entrada. Transferência cancelada.";
  esperarFalha(falha([&] {
                 fx_.FazerTransferenciaFX(transferencia("1.01", "1.02", "10.00", D(2008, 3, 5)));
               }),
               FX_ERRO_TRANSFERENCIA, twoLines(mensagem, kCausa), kOrigem);
  EXPECT_EQ(estado(raw()), antes);
}

INSTANTIATE_TEST_SUITE_P(Contas, TransferenciaContaInutilizavel, ::testing::ValuesIn(kContas),
                         [](const auto& caso) { return std::string(caso.param.nome); });

TEST_F(FazerTransferencia, AHistoryRowThatCannotBeWrittenCancelsTheTransfer) {
  // The account becomes unusable the moment the half is written, so its history row finds no
  // usable account to draw from.
  criarGatilho(raw(), "desativa", "AFTER INSERT", "Lancamentos", "",
               "UPDATE Contas SET Inativa = '1' WHERE Codigo = NEW.CodConta");
  // The snapshot follows the creation of the trigger, so the trigger is part of the setup and not
  // of the difference.
  const std::string antes = estado(raw());
  esperarFalha(falha([&] {
                 fx_.FazerTransferenciaFX(transferencia("1.01", "1.02", "10.00", D(2008, 3, 5)));
               }),
               FX_ERRO_TRANSFERENCIA,
               twoLines("Não foi possível gravar o histórico da transferência. Transferência "
                        "cancelada.",
                        kCausa),
               kOrigem);
  EXPECT_EQ(estado(raw()), antes);
  // The trigger's own update ran within the transfer's work, so it must be undone along with it
  // and leave no account inactive.
  EXPECT_EQ(scalar("SELECT count(*) FROM Contas WHERE Inativa = '1'"), 0);
}

// Another workstation commits between the outgoing half's reads and the transaction: a posting
// that takes a serial, or a deletion of an earlier entry that only changes the balances. The
// transfer reads again inside its transaction and is written once, with the balances in force.
TEST_F(FazerTransferencia, WorkOvertakenByAnotherWorkstationIsReadAgainInsideTheTransaction) {
  // In the first case the earlier entry has Id 1 and the other workstation takes 2, so the
  // outgoing half gets 3 and a balance of 5000 + 700 - 1000 = 4700 hundredths. In the second the
  // deletion takes no serial, so the half gets 2, and with the 50.00 gone its balance is -1000.
  struct Case {
    const char* nome;
    std::function<void(Fluxora&, const CLancamento&)> outro;
    int32_t saida;         // the outgoing half's Id
    int64_t saldoDaSaida;  // its account balance
  } cases[] = {
      {"lançamento que toma um serial",
       [](Fluxora& o, const CLancamento&) {
         o.FazerLancamentoFX(D(2008, 3, 2), D(2008, 3, 2), M("7.00"), "outro", "1.01", "3");
       },
       3, 5700 - 1000},
      {"exclusão de um anterior, sem serial",
       [](Fluxora& o, const CLancamento& anterior) { o.ExcluirLancamentoFX(anterior.Id(), 0); }, 2,
       -1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nome);
    // Empties the tables and, below, resets the counter, so that in each case the earlier entry
    // has Id 1 and the expected Ids hold.
    for (const char* t : {"Lancamentos", "HistoricosDeLancamentos", "Transferencias"})
      raw().execute(engine::Sql(std::string("DELETE FROM ") + t));
    raw().execute(engine::Sql("UPDATE Serial SET Serial = 0"));
    const CLancamento anterior = post(D(2008, 3, 1), "50.00", "1.0101");
    // Acts only at the point just before the transaction and removes itself first, so the other
    // workstation's work happens once, even if the point is reached again.
    testhook::install([&](const char* ponto) {
      if (std::string(ponto) != "transferencia.antes-da-transacao") return;
      testhook::install({});
      otherWorkstation([&](Fluxora& outro) { c.outro(outro, anterior); });
    });
    const std::vector<CLancamento> metades =
        fx_.FazerTransferenciaFX(transferencia("1.01", "1.02", "10.00", D(2008, 3, 5)));
    ASSERT_EQ(metades.size(), 2u);
    EXPECT_EQ(metades[0].Id(), c.saida);
    EXPECT_EQ(metades[1].Id(), c.saida + 1);
    EXPECT_EQ(metades[0].SaldoConta().cents(), c.saldoDaSaida);
    EXPECT_EQ(scalar("SELECT Serial FROM Serial"), c.saida + 1);
    EXPECT_EQ(scalar("SELECT count(*) FROM Transferencias"), 1);
    EXPECT_EQ(scalar("SELECT count(*) FROM Lancamentos WHERE Transferencia <> 0"), 2);
    // Counts from the outgoing half's Id upwards, which leaves out the history of the earlier
    // entries. A first attempt that had left rows behind would make it more than 2.
    EXPECT_EQ(scalar("SELECT count(*) FROM HistoricosDeLancamentos WHERE Id >= " +
                     std::to_string(c.saida)),
              2);
    expectLedgerConsistent();
  }
}

// With the counter at 999999998 the outgoing half gets 999999999, the last Id of nine digits. The
// incoming half would need 1000000000, which does not fit the nine digits that DataId reserves, so
// the refusal comes with one half already under way.
TEST_F(FazerTransferencia, AnIdPastNineDigitsIsRefusedAndUndoesTheOutgoingHalf) {
  raw().execute(engine::Sql("UPDATE Serial SET Serial = 999999998"));
  const std::string antes = estado(raw());
  esperarFalha(falha([&] {
                 fx_.FazerTransferenciaFX(transferencia("1.01", "1.02", "10.00", D(2008, 3, 5)));
               }),
               FX_ERRO_TRANSFERENCIA,
               "Limite de identificadores de lançamento atingido: não é possível gerar um novo "
               "número de lançamento.",
               kOrigem);
  EXPECT_EQ(estado(raw()), antes);
}

// Unlike a direct call of Validar, which leaves the source empty, the operation puts its own
// source on the same messages.
TEST_F(FazerTransferencia, AnInvalidRequestIsRefusedWithTheOperationsSourceBeforeAnyWork) {
  const std::string antes = estado(raw());
  CTransferencia t = transferencia("1.01", "1.02", "0", D(2008, 3, 5));
  esperarFalha(falha([&] { fx_.FazerTransferenciaFX(t); }), FX_ERRO_TRANSFERENCIA,
               "Valor de transferência não pode ser zero.", kOrigem);
  // The amount is made valid so that the next refusal can come only from the date.
  t.Valor(M("1.00"));
  t.DataDaTransferencia(DateTime());  // no date
  esperarFalha(falha([&] { fx_.FazerTransferenciaFX(t); }), FX_ERRO_TRANSFERENCIA,
               "Data de transferência inválida.", kOrigem);
  EXPECT_EQ(estado(raw()), antes);
}

// A forecast looks years ahead: a transfer takes the days a posting takes.
TEST_F(FazerTransferencia, IsMadeOnAnyDayAPostingTakes) {
  // The last date lies before the other three, so its rows are inserted ahead of existing ones,
  // whose balances must then shift. The consistency check after the loop covers this.
  for (const DateTime d : {D(2029, 1, 1), D(2041, 6, 30), D(9999, 12, 31), D(1931, 12, 31)}) {
    SCOPED_TRACE(d.isoDate());
    const CLancamento posted = post(d, "10.00", "1.0101", "3");
    const std::vector<CLancamento> par =
        fx_.FazerTransferenciaFX(transferencia("1.0101", "1.0201", "10.00", d));
    ASSERT_EQ(par.size(), 2u);
    EXPECT_EQ(par[0].DataId().substr(0, 8), posted.DataId().substr(0, 8));
    // The pair follows the posting on the same day and adds up to zero, so its second half ends at
    // the global balance the posting had.
    EXPECT_EQ(par[1].SaldoGlobal(), posted.SaldoGlobal());
  }
  EXPECT_EQ(divergencias(raw()), 0);
}

// The error number is the one for a missing connection and not the transfer's, but the source
// still names the operation.
TEST_F(FazerTransferencia, WithoutAConnectionIsRefusedAsNotInitialised) {
  esperarFalha(falhaSemConexao([](Fluxora& f) {
                 f.FazerTransferenciaFX(transferencia("1.01", "1.02", "1.00", D(2008, 3, 5)));
               }),
               FX_ERRO_NAO_INICIALIZADO, msg::kNaoInicializado, kOrigem);
}

}  // namespace
}  // namespace fluxora::testing
