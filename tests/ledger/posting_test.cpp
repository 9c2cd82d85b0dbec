// Posting an entry: checks, messages, stored values, balances, history and interference from
// other workstations.
#include <gtest/gtest.h>

#include "frame/testhook.h"
#include "frame/text.h"
#include "helpers/operacoes.h"
#include "support/ledger_fixture.h"

namespace fluxora::testing {
namespace {

// The readers go to the tables, so a test can set what was stored beside the CLancamento that the
// posting returned. The two may differ: the object can hold fractions of a cent, while the columns
// hold whole cents.
class Posting : public LedgerTest {
 protected:
  int64_t rows() { return scalar("SELECT count(*) FROM Lancamentos"); }
  int64_t serial() { return scalar("SELECT Serial FROM Serial"); }
  int64_t histories() { return scalar("SELECT count(*) FROM HistoricosDeLancamentos"); }
  // Money comes back in cents, so 100.01 reads as 10001. The column name is pasted into the
  // statement as text: pass a literal name.
  int64_t col(const char* column, int32_t id) {
    return scalar(std::string("SELECT ") + column +
                  " FROM Lancamentos WHERE Id = " + std::to_string(id));
  }
  // Asks the database for the IS NULL test itself, which gives a number whether or not the column
  // holds a value. Use it instead of col wherever NULL is a possible answer.
  bool isNull(const char* column, int32_t id) {
    return scalar(std::string("SELECT ") + column +
                  " IS NULL FROM Lancamentos WHERE Id = " + std::to_string(id)) == 1;
  }
};

// The first case has two faults, an unknown type and an empty account, and expects the message
// about the type: that pins the order of the checks. The other cases have one fault apiece.
TEST_F(Posting, RefusalsComeInOrderWithTheirMessagesAndStamps) {
  const DateTime d = D(2008, 3, 5);
  // The stamp in origem tells which stage refused. FazerLancamentoFX adds a number, 10005 for the
  // missing type and 10010 for the sign rule; the checks of the entry object carry the CLancamento
  // member's name and no number. The amount is rounded before the sign rule: -0.0049 on type 1.01
  // would otherwise stop at 10010 as an outgoing amount, but it becomes 0.00, passes and is
  // refused by Validar.
  struct Case {
    const char* why;
    std::function<void(Fluxora&)> post;
    int32_t numero;
    const char* descricao;
    const char* origem;
  } cases[] = {
      {"type missing, reported before the empty account",
       [&](Fluxora& f) { f.FazerLancamentoFX(d, d, M("1"), "h", "", "9.99"); }, FX_ERRO_LANCAMENTO,
       "Receita/despesa informada para o lançamento não existe.",
       "em Fluxora.FazerLancamentoFX 10005"},
      {"outgoing amount on an incoming-only type",
       [&](Fluxora& f) { f.FazerLancamentoFX(d, d, M("-50"), "h", "1.0101", "1.01"); },
       FX_ERRO_LANCAMENTO,
       "A receita/despesa informada está especificada para aceitar apenas lançamentos de "
       "entrada,mas o valor informado é de saída.",
       "em Fluxora.FazerLancamentoFX 10010"},
      {"incoming amount on an outgoing-only type",
       [&](Fluxora& f) { f.FazerLancamentoFX(d, d, M("50"), "h", "1.0101", "2"); },
       FX_ERRO_LANCAMENTO,
       "A receita/despesa informada está especificada para aceitar apenas lançamentos de saída, "
       "mas o valor informado é de entrada.",
       "em Fluxora.FazerLancamentoFX 10010"},
      {"zero passes the sign rule and is refused by the entry's check",
       [&](Fluxora& f) { f.FazerLancamentoFX(d, d, M("0"), "h", "1.0101", "2"); },
       FX_ERRO_LANCAMENTO, "Faltando informar o valor do lançamento.", "em CLancamento.Validar"},
      {"an amount stored as 0.00 is the zero amount it becomes",
       [&](Fluxora& f) { f.FazerLancamentoFX(d, d, M("0.004"), "h", "1.0101", "3"); },
       FX_ERRO_LANCAMENTO, "Faltando informar o valor do lançamento.", "em CLancamento.Validar"},
      {"also for the sign rule: -0.0049 on an incoming-only type is no outgoing amount",
       [&](Fluxora& f) { f.FazerLancamentoFX(d, d, M("-0.0049"), "h", "1.0101", "1.01"); },
       FX_ERRO_LANCAMENTO, "Faltando informar o valor do lançamento.", "em CLancamento.Validar"},
      {"a history of 51 characters, with the entry object's own stamp",
       [&](Fluxora& f) { f.FazerLancamentoFX(d, d, M("1"), std::string(51, 'h'), "1.0101", "3"); },
       FX_ERRO_LANCAMENTO, "Histórico não deve ter mais do que 50 caracteres.",
       "em CLancamento.Historico"},
      {"a code of 32 characters",
       [&](Fluxora& f) { f.FazerLancamentoFX(d, d, M("1"), "h", std::string(32, '1'), "3"); },
       FX_ERRO_LANCAMENTO, "Código de conta de capital não pode ter mais do que 31 caracteres.",
       "em CLancamento.CodConta"},
      {"an empty history",
       [&](Fluxora& f) { f.FazerLancamentoFX(d, d, M("1"), "   ", "1.0101", "3"); },
       FX_ERRO_LANCAMENTO, "Faltando informar o histórico do lançamento.",
       "em CLancamento.Validar"},
  };
  for (const auto& c : cases) {
    const FluxoraError e = refusalOf([&] { c.post(fx_); });
    EXPECT_EQ(e.numero(), c.numero) << c.why;
    EXPECT_EQ(e.descricao(), c.descricao) << c.why;
    EXPECT_EQ(e.origem(), c.origem) << c.why;
  }
  // Counted once after the loop, since no case may leave a row. Serial must still read 0 too: a
  // refused posting uses up no number, and the next entry would get Id 1.
  EXPECT_EQ(rows(), 0);
  EXPECT_EQ(serial(), 0);
  EXPECT_EQ(histories(), 0);
}

TEST_F(Posting, WithoutAnOpenDatabaseRaisesNotInitialised) {
  Fluxora other;  // same thread: releasing it closes the shared connection
  { Fluxora released; }
  // The date and the amount are acceptable ones, so the refusal can come from nothing but the
  // closed connection.
  const FluxoraError e = refusalOf([&] { post(D(2008, 3, 5), "1"); });
  EXPECT_EQ(e.numero(), FX_ERRO_NAO_INICIALIZADO);
  EXPECT_EQ(e.descricao(), "Componente do Fluxora não inicializado.");
  EXPECT_EQ(e.origem(), "em Fluxora.FazerLancamentoFX 10000");
}

TEST_F(Posting, UnusableMasterRowsShowTheMessageBoxAndStoreNothing) {
  // Account 1.0101 and type 3 take part in all the cases; a centre or partner is passed where that
  // is the row under test. The last case disables nothing, its SELECT 1 being a filler, and relies
  // on the unknown centre 9999.
  struct Case {
    const char* disable;
    std::string centre;
    int32_t partner;
  } cases[] = {
      {"UPDATE Contas SET Inativa = '1' WHERE Codigo = '1.0101'", "", 0},
      {"UPDATE Contas SET Excluida = '1' WHERE Codigo = '1.0101'", "", 0},
      {"UPDATE TiposMovimentacoes SET Inativo = '1' WHERE Codigo = '3'", "", 0},
      {"UPDATE CentrosDeCusto SET Excluido = '1' WHERE Codigo = '0101'", "0101", 0},
      {"UPDATE ParceirosComerciais SET Inativo = '1' WHERE Id = 2", "", 2},
      {"SELECT 1", "9999", 0},  // a centre that does not exist
  };
  std::string shown;
  HostCallbacks cb;
  cb.messageBox = [&](const std::string& p, int buttons, const std::string& title) {
    EXPECT_EQ(buttons, vbOKOnly);
    EXPECT_EQ(title, "");
    shown = p;
    return 1;
  };
  SetHostCallbacks(cb);
  for (const auto& c : cases) {
    raw().execute(engine::Sql(c.disable));
    // Without this, a case that showed no box would still pass on the text left by the case before
    // it.
    shown.clear();
    const FluxoraError e =
        refusalOf([&] { post(D(2008, 3, 5), "10", "1.0101", "3", c.centre, c.partner); });
    // The number is FX_ERRO_LOGIN here, not the FX_ERRO_LANCAMENTO of the argument checks. A host
    // that tells the refusals apart by number sees these as another kind; the explanation reaches
    // the user through the message box.
    EXPECT_EQ(e.numero(), FX_ERRO_LOGIN) << c.disable;
    EXPECT_EQ(e.origem(), "em Fluxora.FazerLancamentoFX 10040") << c.disable;
    EXPECT_EQ(shown,
              "Não foi possível incluir o lançamento.\nPossível causa: a conta, receita/despesa, "
              "centro de custo/lucro ou cliente/fornecedor foi desativado.")
        << c.disable;
    // All the flags are cleared before the next case. If account 1.0101 stayed inactive after the
    // first one, the later cases would be refused because of it and would prove nothing about
    // types, centres or partners.
    raw().execute(engine::Sql("UPDATE Contas SET Inativa = '0', Excluida = '0'"));
    raw().execute(engine::Sql("UPDATE TiposMovimentacoes SET Inativo = '0'"));
    raw().execute(engine::Sql("UPDATE CentrosDeCusto SET Excluido = '0'"));
    raw().execute(engine::Sql("UPDATE ParceirosComerciais SET Inativo = '0'"));
  }
  // The callback refers to the local variable shown, so it has to be taken out before this test
  // returns; a later message box would otherwise write to a string that is gone.
  SetHostCallbacks({});
  EXPECT_EQ(rows(), 0);
  EXPECT_EQ(serial(), 0);
  EXPECT_EQ(histories(), 0);
}

TEST_F(Posting, HistoryRowNotWrittenShowsItsOwnMessageBoxAndRollsTheEntryBack) {
  // A trigger that silently drops the history row stands for any reason the insert wrote none.
  criarGatilho(raw(), "SemHistorico", "BEFORE INSERT", "HistoricosDeLancamentos", "");
  std::string shown;
  HostCallbacks cb;
  cb.messageBox = [&](const std::string& p, int, const std::string&) {
    shown = p;
    return 1;
  };
  SetHostCallbacks(cb);
  const FluxoraError e = refusalOf([&] { post(D(2008, 3, 5), "10"); });
  SetHostCallbacks({});
  // Number and kind of message are those of an unusable master row; the stamp, 10050 instead of
  // 10040, and the word "histórico" in the text tell the two apart.
  EXPECT_EQ(e.numero(), FX_ERRO_LOGIN);
  EXPECT_EQ(e.origem(), "em Fluxora.FazerLancamentoFX 10050");
  EXPECT_EQ(shown,
            "Não foi possível incluir o histórico do lançamento.\nPossível causa: a conta, "
            "receita/despesa, centro de custo/lucro ou cliente/fornecedor foi desativado.");
  // The history row is written after the entry and its serial, so zeros here show that both were
  // undone and not merely left unwritten.
  EXPECT_EQ(rows(), 0);
  EXPECT_EQ(serial(), 0);
}

// The input is untidy on purpose: a time of day, blanks around the texts, lower case with an
// accent and half a cent. The time is dropped from Data, the blanks are trimmed, the history is
// put in upper case, À included, and 100.005 is stored as 10001 while the returned entry keeps
// 100.005.
TEST_F(Posting, StoresTheEntryAndItsHistoryRowAsTheyWereGiven) {
  const CLancamento e =
      fx_.FazerLancamentoFX(D(2009, 12, 31, 15, 20, 0), D(2009, 11, 30), M("100.005"),
                            "  Venda à vista  ", " 1.0101 ", "1.01", "0201", 1, " NF 12 ");
  raw().execute(
      engine::Sql("UPDATE Serial SET Serial = Serial"));  // the file is readable meanwhile
  EXPECT_EQ(e.Id(), 1);
  EXPECT_EQ(e.DataId(), "20091231000000001");
  EXPECT_EQ(e.Historico(), "VENDA À VISTA");
  EXPECT_EQ(e.CodConta(), "1.0101");
  EXPECT_EQ(e.Realizado(), "?");
  EXPECT_EQ(e.SaldoConta(), M("100.005"));  // the entry keeps the exact sums
  EXPECT_EQ(col("Valor", 1), 10001);
  EXPECT_EQ(col("SaldoConta", 1), 10001);
  EXPECT_EQ(col("SaldoCentroCusto", 1), 10001);
  EXPECT_EQ(col("SaldoParceiroComl", 1), 10001);
  // The conditions are joined into one value, so a single wrong column fails the check without
  // being named. To find it, run the conditions one by one.
  EXPECT_EQ(scalar("SELECT Data = '2009-12-31' AND DataVencimento = '2009-12-31' AND "
                   "DataReferencia = '2009-11-30' AND Documento = 'NF 12' AND Realizado = '?' AND "
                   "IdConcorrencia = 0 AND IdUsuario = 1 AND Estorno = '0' AND Transferencia = 0 "
                   "FROM Lancamentos"),
            1);
  // The history row keeps the descriptions as well as the codes, so they are compared with the
  // master rows' texts. DataHora differs from run to run; its length alone is checked, 19
  // characters being a date and a time to the second, as in 2009-12-31 15:20:00.
  EXPECT_EQ(
      scalar("SELECT IdAcao = 1 AND DesConta = 'CAIXA MATRIZ' AND DesMovimentacao = 'VENDAS' AND "
             "DesCentroDeCusto = 'VENDAS SP' AND NomeParceiro = 'CLIENTE ALFA LTDA' AND "
             "Filial = 'MATRIZ' AND DesUsuario = 'USUÁRIO DE TESTE' AND Valor = 10001 AND "
             "SaldoConta = 10001 AND Historico = 'VENDA À VISTA' AND "
             "DataId = '20091231000000001' AND length(CAST(DataHora AS TEXT)) = 19 "
             "FROM HistoricosDeLancamentos"),
      1);
}

// A missing centre or partner gives a NULL code but a balance of 0, not NULL, in the entry and in
// its history row. The amount is the smallest that survives rounding by halves: 0.005 becomes 1
// cent, where 0.004 becomes zero and is refused.
TEST_F(Posting, EntryWithoutCentreAndPartnerStoresNullsAndZeroBalances) {
  post(D(2008, 3, 5), "0.005");
  EXPECT_TRUE(isNull("CodCentroCusto", 1));
  EXPECT_TRUE(isNull("IdParceiroComl", 1));
  EXPECT_TRUE(isNull("Documento", 1));
  EXPECT_EQ(col("Valor", 1), 1);
  EXPECT_EQ(col("SaldoCentroCusto", 1), 0);
  EXPECT_EQ(col("SaldoParceiroComl", 1), 0);
  EXPECT_EQ(
      scalar("SELECT CodCentroCusto IS NULL AND DesCentroDeCusto IS NULL AND IdParceiroComl IS "
             "NULL AND NomeParceiro IS NULL AND Filial IS NULL AND SaldoCentroCusto = 0 AND "
             "SaldoParceiroComl = 0 FROM HistoricosDeLancamentos"),
      1);
}

// DataId is eight digits of date followed by the serial in nine digits. It needs a day even when
// the entry has none, so the zero day 1899-12-30 stands in, and such an entry sorts before those
// of later dates.
TEST_F(Posting, ZeroDateIsStoredAsNullWithTheZeroDayInTheKey) {
  const CLancamento e = post(DateTime(), "5");
  EXPECT_EQ(e.DataId(), "18991230000000001");
  EXPECT_TRUE(isNull("Data", 1));
  EXPECT_TRUE(isNull("DataVencimento", 1));
}

// Id follows the order of posting and DataId the order in the ledger. The entry of 1 December is
// posted last and gets Id 44, but its key 20091201000000044 is lower than 20091231000000042. Its
// 100.00 is therefore added to both rows of the 31st: 10.00 becomes 110.00 and 11.00 becomes
// 111.00.
TEST_F(Posting, KeysOrderByDateThenSerialAndLaterRowsAreShifted) {
  raw().execute(engine::Sql("UPDATE Serial SET Serial = 41"));
  const CLancamento late = post(D(2009, 12, 31), "10");
  EXPECT_EQ(late.Id(), 42);
  EXPECT_EQ(late.DataId(), "20091231000000042");
  const CLancamento sameDay = post(D(2009, 12, 31), "1");
  const CLancamento early = post(D(2009, 12, 1), "100");
  EXPECT_GT(early.Id(), late.Id());
  EXPECT_LT(early.DataId(), late.DataId());
  EXPECT_GT(sameDay.DataId(), late.DataId());
  EXPECT_EQ(col("SaldoGlobal", 42), 11000);  // 100 posted earlier was added to it
  EXPECT_EQ(col("SaldoGlobal", 43), 11100);
  EXPECT_EQ(col("SaldoGlobal", 44), 10000);
  EXPECT_EQ(scalar("SELECT Serial FROM Serial"), 44);
}

TEST_F(Posting, ShiftFollowsTheCodeHierarchyInEveryDimension) {
  // Later rows of parents, the same code, siblings and children.
  struct Row {
    const char* conta;
    const char* tipo;
    const char* centro;
    int32_t parceiro;
  } later[] = {{"1", "2", "01", 1},           {"1.01", "2.01", "0101", 2},
               {"1.0101", "2.01", "0102", 2}, {"1.0102", "2.02", "02", 0},
               {"1.02", "3", "", 3},          {"2", "3", "0201", 2}};
  for (const auto& r : later) post(D(2008, 3, 10), "-1", r.conta, r.tipo, r.centro, r.parceiro);
  auto before = [&](const char* c, int id) { return col(c, id); };
  // The six rows already count in one another's balances, so the balances are noted first and the
  // test compares differences.
  std::vector<std::array<int64_t, 5>> old;
  for (int id = 1; id <= 6; ++id)
    old.push_back({before("SaldoConta", id), before("SaldoRecDesp", id),
                   before("SaldoCentroCusto", id), before("SaldoParceiroComl", id),
                   before("SaldoGlobal", id)});
  post(D(2008, 3, 5), "-100", "1.0101", "2.01", "0101", 2);
  // In cents, the -100.00 posted before them. A row's balance moves when its code is the posted
  // code or a parent of it: account 1.01 moves for 1.0101, its sibling 1.0102 does not. Partners
  // have no hierarchy and must be equal, and the global balance moves for all six.
  const int64_t expected[6][5] = {
      // conta, tipo, centro, parceiro, global
      {-10000, -10000, -10000, 0, -10000},  // parents of everything (partner 1 is another one)
      {-10000, -10000, -10000, -10000, -10000},
      {-10000, -10000, 0, -10000, -10000},  // centre 0102 is a sibling of 0101
      {0, 0, 0, 0, -10000},                 // sibling account, other type, no partner
      {0, 0, 0, 0, -10000},                 // no centre: its centre balance stays 0
      {0, 0, 0, -10000, -10000},
  };
  const char* columns[5] = {"SaldoConta", "SaldoRecDesp", "SaldoCentroCusto", "SaldoParceiroComl",
                            "SaldoGlobal"};
  for (int id = 1; id <= 6; ++id)
    for (int k = 0; k < 5; ++k)
      EXPECT_EQ(col(columns[k], id) - old[id - 1][k], expected[id - 1][k])
          << "row " << id << " " << columns[k];
}

// A new entry looks down the tree, where the shift of later rows looks up it. Account 1 sums 10 +
// 20 + 40 + 80 + 1 = 151; account 1.01 sums 10 + 20 + 80 + 1 = 111, leaving out 1.02 and its
// parent 1.
TEST_F(Posting, EntryBalancesIncludeEveryEarlierRowOfItsSubtree) {
  post(D(2008, 3, 1), "10", "1.0101");
  post(D(2008, 3, 2), "20", "1.0102");
  post(D(2008, 3, 3), "40", "1.02");
  post(D(2008, 3, 4), "80", "1.01");
  const CLancamento parent = post(D(2008, 3, 5), "1", "1");
  EXPECT_EQ(parent.SaldoConta(), M("151"));
  const CLancamento mid = post(D(2008, 3, 6), "1", "1.01");
  EXPECT_EQ(mid.SaldoConta(), M("111"));  // the row of account 1 is not under 1.01
}

// The amounts are powers of two, so a wrong sum tells which rows were counted. Were the signs
// wildcards, 9% would take in 9a and 9_x as well and give 15 instead of 10, and 9_ would take in
// all the rows and give 31 instead of 20.
TEST_F(Posting, PercentAndUnderscoreInCodesAreNotWildcards) {
  raw().execute(
      engine::Sql("INSERT INTO Contas (Codigo, DesConta) VALUES ('9%', 'P'), ('9_', 'U'), "
                  "('9%1', 'PF'), ('9a', 'A'), ('9_x', 'UF')"));
  post(D(2008, 3, 1), "1", "9a");
  post(D(2008, 3, 1), "2", "9%1");
  post(D(2008, 3, 1), "4", "9_x");
  EXPECT_EQ(post(D(2008, 3, 2), "8", "9%").SaldoConta(), M("10"));   // 9% and 9%1
  EXPECT_EQ(post(D(2008, 3, 2), "16", "9_").SaldoConta(), M("20"));  // 9_ and 9_x
}

// Case is ignored both for the code itself and for the codes beneath it: "ab" counts the row
// posted as "abC", 1 + 2 = 3. "ABC" gives 1 + 4 = 5, since the row of its parent AB stays out.
TEST_F(Posting, CodesMatchWithoutRegardToCase) {
  raw().execute(
      engine::Sql("INSERT INTO Contas (Codigo, DesConta) VALUES ('AB', 'X'), ('ABc', 'Y')"));
  post(D(2008, 3, 1), "1", "abC");
  EXPECT_EQ(post(D(2008, 3, 2), "2", "ab").SaldoConta(), M("3"));
  EXPECT_EQ(post(D(2008, 3, 3), "4", "ABC").SaldoConta(), M("5"));
}

// Each stored balance is the balance it builds on plus the amount rounded once, so that the
// invariant, which sums stored amounts, holds on a tie of opposite signs.
TEST_F(Posting, StoredBalanceAddsTheRoundedAmountToTheStoredBalance) {
  post(D(2008, 3, 1), "20.02");
  const CLancamento e = post(D(2008, 3, 2), "-10.005");
  EXPECT_EQ(e.SaldoGlobal(), M("10.015"));  // exact sum for the host
  // Halves round away from zero, so -10.005 goes to -10.01 just as 100.005 goes to 100.01.
  EXPECT_EQ(col("Valor", 2), -1001);
  EXPECT_EQ(col("SaldoGlobal", 2), 1001);  // 20.02 + (-10.01), not round(10.015) = 10.02
}

// By prefix alone "001" would lie under "0" and "00". It is the exception: rows of exactly this
// code count for "001" and not for its parents, while "0011" still counts for all of them. Under
// the plain rule the new "0" row below would come to 104 instead of 3.
TEST_F(Posting, TransferTypeCountsOnlyUnderItself) {
  raw().execute(
      engine::Sql("INSERT INTO TiposMovimentacoes (Codigo, DesMovimentacao) VALUES "
                  "('0', 'ZERO'), ('00', 'ZERO ZERO'), ('0011', 'SUB')"));
  post(D(2008, 3, 10), "1", "1.0101", "0");
  post(D(2008, 3, 10), "1", "1.0101", "001");
  post(D(2008, 3, 10), "1", "1.0101", "0011");
  // Dated before the three rows above, so it may shift them; its 100 stands out against their 1.
  post(D(2008, 3, 5), "100", "1.0101", "001");
  EXPECT_EQ(col("SaldoRecDesp", 1), 100);    // "0" is not moved by a row of type exactly "001"
  EXPECT_EQ(col("SaldoRecDesp", 2), 10100);  // "001" is
  EXPECT_EQ(col("SaldoRecDesp", 3), 100);    // "0011" is not under "001"'s own rows
  // A new "0" row counts the "0" and "0011" rows, never the "001" ones; "00" only "0011".
  EXPECT_EQ(post(D(2008, 3, 11), "1", "1.0101", "0").SaldoRecDesp(), M("3"));
  EXPECT_EQ(post(D(2008, 3, 11), "1", "1.0101", "00").SaldoRecDesp(), M("2"));
  // And a new "001" row counts the "001" rows and the "0011" row beneath it.
  EXPECT_EQ(post(D(2008, 3, 12), "1", "1.0101", "001").SaldoRecDesp(), M("103"));
}

// Without the history table the posting fails at its history insert. That is stamp 10045, where
// the engine itself raises the error; an insert that runs but writes no row is stamp 10050.
TEST_F(Posting, EngineFailureCarriesTheEngineNumberAndTheStatementNumber) {
  raw().execute(engine::Sql("DROP TABLE HistoricosDeLancamentos"));
  const FluxoraError e = refusalOf([&] { post(D(2008, 3, 5), "1"); });
  EXPECT_EQ(e.numero(), engine::kCodeError);
  // Compared in lower case because PostgreSQL folds unquoted table names to lower case in its
  // messages.
  EXPECT_NE(text::lowerAscii(e.descricao()).find("historicosdelancamentos"), std::string::npos)
      << e.descricao();
  EXPECT_EQ(e.origem(), "em Fluxora.FazerLancamentoFX 10045");
  EXPECT_EQ(rows(), 0);
  EXPECT_EQ(serial(), 0);
}

// Another workstation commits between the posting's reads and its transaction, at either point:
// the posting reads again inside its transaction and takes its place after what is there then.
// Nobody is refused, and the posting is written once.
TEST_F(Posting, WorkOvertakenByAnotherWorkstationIsReadAgainInsideTheTransaction) {
  // With the 1 posted beforehand, an earlier 7 gives our row 1 + 7 + 1000 = 1008, or 100800 cents;
  // a later 7 leaves it at 1001, or 100100 cents. A posting that kept its first reading would give
  // 100100 in all three cases.
  struct Case {
    const char* ponto;
    DateTime data;       // the other workstation's posting: earlier than ours, or later
    int64_t saldoConta;  // our row's account balance
  } cases[] = {
      {"saldos.antes-do-serial", D(2008, 3, 2), 100800},  // its 7 counts before our 1000
      {"lancamento.antes-da-transacao", D(2008, 3, 2), 100800},
      {"lancamento.antes-da-transacao", D(2008, 3, 9), 100100},  // after ours: only the serial
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ponto) + " " + c.data.isoDate());
    // The cases share one ledger. Rows, histories and serial go back to zero so that the Ids are
    // again 1 for the first entry, 2 for the other workstation's and 3 for ours.
    raw().execute(engine::Sql("DELETE FROM Lancamentos"));
    raw().execute(engine::Sql("DELETE FROM HistoricosDeLancamentos"));
    raw().execute(engine::Sql("UPDATE Serial SET Serial = 0"));
    post(D(2008, 3, 1), "1");
    testhook::install([&](const char* point) {
      if (std::string(point) != c.ponto) return;
      // The hook takes itself out before the other workstation posts, so it acts once even if the
      // point is reached again, and the counts of three below hold.
      testhook::install({});
      otherWorkstation([&](Fluxora& other) {
        other.FazerLancamentoFX(c.data, c.data, M("7"), "outro", "1.0101", "3");
      });
    });
    const CLancamento e = post(D(2008, 3, 5), "1000");
    EXPECT_EQ(e.Id(), 3);
    EXPECT_EQ(e.DataId(), "20080305000000003");
    EXPECT_EQ(col("SaldoConta", 3), c.saldoConta);
    // The object handed to the host must carry the balance of the second reading too, not just the
    // stored row.
    EXPECT_EQ(e.SaldoConta().cents(), c.saldoConta);
    EXPECT_EQ(rows(), 3);
    EXPECT_EQ(serial(), 3);
    EXPECT_EQ(histories(), 3);
    // Reading again must not turn into writing again: our 1000.00 is there once.
    EXPECT_EQ(scalar("SELECT count(*) FROM Lancamentos WHERE Valor = 100000"), 1);
    EXPECT_EQ(divergencias(raw()), 0);
  }
}

// The other entry takes Id 1 but sorts after ours, which gets Id 2. It was not there when the
// posting first read, so the shift has to find it inside the transaction: 7 + 1000 = 1007, or
// 100700 cents.
TEST_F(Posting, LaterEntryPostedMeanwhileGetsThePostingsAmount) {
  testhook::install([&](const char* point) {
    if (std::string(point) != "saldos.antes-do-serial") return;
    testhook::install({});
    otherWorkstation([](Fluxora& other) {
      other.FazerLancamentoFX(D(2008, 3, 9), D(2008, 3, 9), M("7"), "outro", "1.0101", "3");
    });
  });
  const CLancamento e = post(D(2008, 3, 5), "1000");
  EXPECT_EQ(e.Id(), 2);
  EXPECT_EQ(col("SaldoConta", 1), 100700);  // the other's later row got our amount
}

}  // namespace
}  // namespace fluxora::testing
