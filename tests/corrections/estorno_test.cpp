// Reversing an entry, and reversing a transfer by naming either half.
#include <gtest/gtest.h>

#include "frame/raise.h"
#include "frame/testhook.h"
#include "helpers/operacoes.h"
#include "support/ledger_fixture.h"

namespace fluxora::testing {
namespace {

// A refusal names the procedure that raised it. Checks made on the named entry alone report this
// origin even when it is half of a transfer; failures in the handling of the pair report the one
// below.
const char* const kOrigem = "em Fluxora.EstornarLancamentoFX";
const char* const kOrigemTransferencia = "em Fluxora_EstornoDeTransferencia";
const char* const kNaoLocalizado =
    "O lançamento não foi localizado ou outro usuário o alterou enquanto você o acessava. O "
    "estorno não se realizou.";
const char* const kAspas = "Caracteres de aspas duplas ou simples não são permitidos em histórico.";
const char* const kSemHistorico = "Erro: histórico de estorno não informado.";
const char* const kNaoEstornou =
    "Não foi possível estornar o lançamento selecionado. Uma possível causa é que ele já tenha "
    "sido estornado por outro usuário ou baixado como não realizado. Verifique.";
const std::string kHistoricoNaoGravado =
    twoLines("Erro na gravação de histórico do estorno.", "O lançamento não foi estornado.");

class Estorno : public LedgerTest {
 protected:
  // `expr` is pasted into the SELECT, so it may be a column or a whole SQL expression. The tests
  // rely on a null column reading as "NULL" and an empty text as "", which keeps the two apart.
  std::string campo(int32_t id, const std::string& expr) {
    return texto(raw(), "SELECT " + expr + " FROM Lancamentos WHERE Id = " + std::to_string(id));
  }
  // The highest Id is the newest entry because a new entry takes its Id from the rising serial.
  // After a transfer's reversal it is the incoming half's counter-entry, and the outgoing one's is
  // one less.
  int32_t ultimoId() { return static_cast<int32_t>(scalar("SELECT max(Id) FROM Lancamentos")); }
  // The Ids of the history rows of action 6, in the order they were written.
  std::vector<int64_t> historicosDeEstorno() {
    // These are entry Ids, not history Ids: an entry copied twice by reversals would appear twice.
    std::vector<int64_t> ids;
    auto cur = raw().open(engine::Sql(
        "SELECT Id FROM HistoricosDeLancamentos WHERE IdAcao = 6 ORDER BY IdHistorico"));
    while (cur->next()) ids.push_back(cur->integer(0));
    return ids;
  }
};

TEST_F(Estorno, MarksTheEntryAndPostsItsCounterEntryAfterTheEntriesOfItsDate) {
  // Gives the account and the type a balance before the entry. It uses centre 0101, so that centre
  // 0102 holds nothing but the entry that is reversed.
  post(D(2008, 3, 1), "100.00", "1.0101", "1.01", "0101");
  const CLancamento x = post(D(2008, 3, 5), "40.00", "1.0101", "1.01", "0102");
  // Makes the three dates differ, so the assertions can tell which one each date of the
  // counter-entry comes from.
  raw().execute(
      engine::Sql("UPDATE Lancamentos SET DataReferencia = '2008-02-01', "
                  "DataVencimento = '2008-04-30' WHERE Id = " +
                  std::to_string(x.Id())));
  // Has the same date as the reversed entry but a higher Id, so it comes between the entry and its
  // counter-entry in the ledger's order.
  const int32_t mesmoDia = post(D(2008, 3, 5), "5.00", "1.0101", "1.01").Id();
  // Sits on the parent codes of the entry: account 1.01 over 1.0101, type 1 over 1.01, centre 01
  // over 0102. Its balances there include the entry's amount and must move with the reversal.
  const int32_t p1 = post(D(2008, 3, 9), "10.00", "1.01", "1", "01", 2).Id();
  // Sits on sibling codes, so of its balances only the global one includes the reversed entry.
  const int32_t p2 = post(D(2008, 3, 9), "10.00", "1.0102", "1.02", "0101").Id();
  // The expected balances are taken before the call, as the stored ones less 40.00. The flags
  // follow the order account, type, centre, partner, global; the partner stays as it is because
  // the reversed entry has none.
  const Saldos esperado1 = saldosDe(raw(), p1).mais(-4000, true, true, true, false, true);
  const Saldos esperado2 = saldosDe(raw(), p2).mais(-4000, false, false, false, false, true);
  const Saldos doMesmoDia = saldosDe(raw(), mesmoDia);

  // The surrounding blanks are there to be removed: the stored text is checked below as "ESTORNO
  // DA VENDA", trimmed and in upper case.
  fx_.EstornarLancamentoFX("  estorno da venda  ", x.Id(), 0);

  const CLancamento marcado = linha(raw(), x.Id());
  EXPECT_TRUE(marcado.Estornado());
  EXPECT_FALSE(marcado.Estorno());
  EXPECT_EQ(marcado.Realizado(), "E");
  EXPECT_EQ(marcado.IdConcorrencia(), 1);

  const int32_t n = ultimoId();
  // Exactly one serial is taken, and the Serial table must agree with the newest entry.
  EXPECT_EQ(n, p2 + 1);
  EXPECT_EQ(scalar("SELECT Serial FROM Serial"), n);
  const CLancamento c = linha(raw(), n);
  // DataId is the date in eight digits followed by the Id padded with zeros to nine, so Id 6 gives
  // 20080305000000006. The fixed width makes text order the same as date and Id order.
  EXPECT_EQ(c.DataId(),
            "20080305" + std::string(9 - std::to_string(n).size(), '0') + std::to_string(n));
  EXPECT_EQ(c.CodConta(), "1.0101");
  EXPECT_EQ(c.CodRecDesp(), "1.01");
  EXPECT_EQ(c.CodCentroCusto(), "0102");
  EXPECT_EQ(campo(n, "IdParceiroComl"), "NULL");
  EXPECT_EQ(campo(n, "Documento"), "");  // an empty document stays an empty text
  EXPECT_EQ(c.Valor(), M("-40.00"));
  // The three dates are joined without a separator. The reference date comes from the reversed
  // entry, while the due date is the entry's date, 2008-03-05, and not its due date of 2008-04-30.
  EXPECT_EQ(
      campos(raw(), "SELECT Data, DataReferencia, DataVencimento FROM Lancamentos WHERE Id = " +
                        std::to_string(n)),
      "2008-03-052008-02-012008-03-05");
  EXPECT_EQ(c.Historico(), "ESTORNO DA VENDA");
  EXPECT_TRUE(c.Estorno());
  EXPECT_FALSE(c.Estornado());
  EXPECT_EQ(c.Realizado(), "E");
  EXPECT_EQ(c.IdConcorrencia(), 0);
  EXPECT_EQ(c.Transferencia(), 0);
  EXPECT_EQ(c.IdUsuario(), 1);
  // Built on the balances at the end of the entry's date (the same-day entry included).
  const Saldos base = saldosDe(raw(), mesmoDia);
  // With 100.00, 40.00 and 5.00 as the account's postings up to that date, the base is 145.00 and
  // the counter-entry stands at 105.00. Building on the reversed entry's own balance would leave
  // out the 5.00.
  EXPECT_EQ(c.SaldoConta().cents(), base.conta - 4000);
  EXPECT_EQ(c.SaldoRecDesp().cents(), base.recDesp - 4000);
  EXPECT_EQ(c.SaldoCentroCusto(), M("0.00"));  // centre 0102 holds only the entry itself
  EXPECT_EQ(c.SaldoParceiroComl(), Currency());
  EXPECT_EQ(c.SaldoGlobal().cents(), base.global - 4000);

  EXPECT_EQ(saldosDe(raw(), p1), esperado1);
  EXPECT_EQ(saldosDe(raw(), p2), esperado2);
  // The same-day entry precedes the counter-entry, so its balances must not move, unlike those of
  // the later rows.
  EXPECT_EQ(saldosDe(raw(), mesmoDia), doMesmoDia);
  EXPECT_EQ(divergencias(raw()), 0);

  // Both copies, the marked entry first, with the stored balances unadjusted.
  EXPECT_EQ(historicosDeEstorno(), (std::vector<int64_t>{x.Id(), n}));
  EXPECT_EQ(campos(raw(),
                   "SELECT h.Estornado, h.Realizado, h.SaldoConta, h.DesMovimentacao, "
                   "h.DesCentroDeCusto FROM HistoricosDeLancamentos h WHERE h.IdAcao = 6 AND "
                   "h.Id = " +
                       std::to_string(x.Id()),
                   "|"),
            "1|E|" + std::to_string(marcado.SaldoConta().cents()) + "|VENDAS|RECURSOS HUMANOS");
  EXPECT_EQ(campos(raw(),
                   "SELECT Estorno, Historico, SaldoGlobal FROM HistoricosDeLancamentos "
                   "WHERE IdAcao = 6 AND Id = " +
                       std::to_string(n),
                   "|"),
            "1|ESTORNO DA VENDA|" + std::to_string(c.SaldoGlobal().cents()));
}

TEST_F(Estorno, TheReversalHistoryIsCheckedBeforeAnyWrite) {
  const CLancamento x = post(D(2008, 3, 5), "40.00");
  // One snapshot serves all the cases, since each refusal has to leave the ledger exactly as it
  // was.
  const std::string antes = estado(raw());
  // A text of blanks alone counts as no history at all, and a lone quote is refused for the quote.
  // The last case is one character over the limit of 50.
  const std::pair<std::string, const char*> kCasos[] = {
      {"diga \"oi\"", kAspas}, {"d'água", kAspas},
      {"'", kAspas},           {"     ", kSemHistorico},
      {"", kSemHistorico},     {std::string(51, 'h'), "Erro: histórico com mais de 50 caracteres."},
  };
  for (const auto& [historico, mensagem] : kCasos) {
    esperarFalha(falha([&] { fx_.EstornarLancamentoFX(historico, x.Id(), 0); }), FX_ERRO_ESTORNO,
                 mensagem, kOrigem);
  }
  EXPECT_EQ(estado(raw()), antes);

  // After trimming, this is 50 characters but 51 bytes in UTF-8, so it passes only if the blanks
  // go before the width is checked and characters are counted, not bytes. The upper case must also
  // reach the accented letter.
  fx_.EstornarLancamentoFX("   " + std::string(49, 'a') + "ç   ", x.Id(), 0);
  EXPECT_EQ(campo(ultimoId(), "Historico"), std::string(49, 'A') + "Ç");
}

TEST_F(Estorno, RefusalsBeforeAnyWrite) {
  const CLancamento x = post(D(2008, 3, 5), "40.00");
  const CLancamento naoRealizado = post(D(2008, 3, 6), "30.00");
  naoRealizadoDireto(raw(), naoRealizado.Id());
  const std::string antes = estado(raw());
  // The last argument is the concurrency counter the caller read. The stored one is 0, so passing
  // 1 looks like an entry changed since then, and it gets the same message as an Id that does not
  // exist.
  esperarFalha(falha([&] { fx_.EstornarLancamentoFX("e", x.Id(), 1); }), FX_ERRO_ESTORNO,
               kNaoLocalizado, kOrigem);
  esperarFalha(falha([&] { fx_.EstornarLancamentoFX("e", 99, 0); }), FX_ERRO_ESTORNO,
               kNaoLocalizado, kOrigem);
  esperarFalha(falha([&] { fx_.EstornarLancamentoFX("e", naoRealizado.Id(), 1); }), FX_ERRO_ESTORNO,
               "Este lançamento já está baixado como não realizado. Para estorná-lo é preciso "
               "remover sua baixa antes.",
               kOrigem);
  EXPECT_EQ(estado(raw()), antes);
  // Without a connection the failure still carries the reversal's own error number and origin.
  esperarFalha(falhaSemConexao([](Fluxora& f) { f.EstornarLancamentoFX("e", 1, 0); }),
               FX_ERRO_ESTORNO, msg::kNaoInicializado, kOrigem);
}

TEST_F(Estorno, ReversingASecondTimeFailsAtTheMarkAndUndoesTheSerial) {
  const CLancamento x = post(D(2008, 3, 5), "40.00");
  fx_.EstornarLancamentoFX("primeiro", x.Id(), 0);
  const std::string antes = estado(raw());
  // Passes 1, the value the first reversal raised the counter to. A stale 0 would be refused
  // earlier as not located, and the mark would not be tested.
  esperarFalha(falha([&] { fx_.EstornarLancamentoFX("segundo", x.Id(), 1); }), FX_ERRO_ESTORNO,
               kNaoEstornou, kOrigem);
  // The serial is taken before the mark fails, so an unchanged state shows that the rollback
  // covers it as well.
  EXPECT_EQ(estado(raw()), antes);
}

TEST_F(Estorno, ACounterEntryGetsACounterEntryOfItsOwn) {
  const CLancamento x = post(D(2008, 3, 5), "40.00");
  // A later row, so that the final check also covers balances that both reversals have to carry
  // forward.
  post(D(2008, 3, 9), "1.00");
  fx_.EstornarLancamentoFX("estorno", x.Id(), 0);
  const int32_t contra = ultimoId();
  // The counter-entry was stored with its counter at 0 and can be reversed like any other entry.
  // The amounts run 40.00, -40.00, 40.00.
  fx_.EstornarLancamentoFX("estorno do estorno", contra, 0);
  const int32_t novo = ultimoId();
  EXPECT_EQ(novo, contra + 1);
  EXPECT_EQ(linha(raw(), novo).Valor(), M("40.00"));
  EXPECT_TRUE(linha(raw(), contra).Estornado());
  EXPECT_EQ(divergencias(raw()), 0);
}

TEST_F(Estorno, AZeroDateEntryGetsAZeroDateCounterEntry) {
  const CLancamento x = post(DateTime(), "40.00");
  fx_.EstornarLancamentoFX("estorno", x.Id(), 0);
  const int32_t n = ultimoId();
  // The zero date is 1899-12-30, and DataId spells it out although the Data column holds null.
  // Eight zeros fill the nine digits because the Id here has a single digit.
  EXPECT_EQ(campo(n, "DataId"), "18991230" + std::string(8, '0') + std::to_string(n));
  EXPECT_EQ(campo(n, "Data"), "NULL");
  EXPECT_EQ(campo(n, "DataVencimento"), "NULL");
  EXPECT_EQ(divergencias(raw()), 0);
}

TEST_F(Estorno, AnAmountOfMoreThanTwoDecimalsIsReversedAsStored) {
  const CLancamento x = post(D(2008, 3, 5), "10.005");
  fx_.EstornarLancamentoFX("estorno", x.Id(), 0);
  // The reversal negates the stored 10.01. Starting again from 10.005 could round the other way
  // and leave a cent behind in the balances.
  EXPECT_EQ(linha(raw(), ultimoId()).Valor(), M("-10.01"));
  EXPECT_EQ(divergencias(raw()), 0);
}

TEST_F(Estorno, AnIdPastNineDigitsIsRefused) {
  const CLancamento x = post(D(2008, 3, 5), "40.00");
  // The next Id would be 1000000000, whose ten digits do not fit the nine that DataId reserves,
  // and the order by DataId would break.
  raw().execute(engine::Sql("UPDATE Serial SET Serial = 999999999"));
  const std::string antes = estado(raw());
  esperarFalha(falha([&] { fx_.EstornarLancamentoFX("estorno", x.Id(), 0); }), FX_ERRO_ESTORNO,
               "Limite de identificadores de lançamento atingido: não é possível gerar um novo "
               "número de lançamento.",
               kOrigem);
  EXPECT_EQ(estado(raw()), antes);
}

TEST_F(Estorno, AnUnusableMasterRowLeavesTheEntryUnmarked) {
  const char* const kCausa =
      "Possível causa: a conta, receita/despesa, centro de custo/lucro ou cliente/fornecedor foi "
      "desativado.";
  // Each case damages one master row the entry depends on, and pairs it with the message expected.
  const std::pair<const char*, std::string> kCasos[] = {
      {"UPDATE Contas SET Inativa = '1' WHERE Codigo = '1.0101'",
       twoLines("Não foi possível incluir o estorno.", kCausa)},
      {"UPDATE Contas SET Excluida = '1' WHERE Codigo = '1.0101'",
       twoLines("Não foi possível incluir o estorno.", kCausa)},
      {"UPDATE TiposMovimentacoes SET Inativo = '1' WHERE Codigo = '1.01'",
       twoLines("Não foi possível incluir o estorno.", kCausa)},
      {"UPDATE TiposMovimentacoes SET Excluido = '1' WHERE Codigo = '1.01'",
       twoLines("Não foi possível incluir o estorno.", kCausa)},
      {"UPDATE CentrosDeCusto SET Inativo = '1' WHERE Codigo = '0102'",
       twoLines("Não foi possível incluir o estorno.", kCausa)},
      {"UPDATE CentrosDeCusto SET Excluido = '1' WHERE Codigo = '0102'",
       twoLines("Não foi possível incluir o estorno.", kCausa)},
      {"UPDATE ParceirosComerciais SET Inativo = '1' WHERE Id = 2",
       twoLines("Não foi possível incluir o estorno.", kCausa)},
      // Without its account row the marked entry's history copy cannot be written.
      {"DELETE FROM Contas WHERE Codigo = '1.0101'", kHistoricoNaoGravado},
  };
  // Names an account, a type, a centre and partner 2, so every damage in the table touches a row
  // this entry uses.
  const CLancamento x = post(D(2008, 3, 5), "40.00", "1.0101", "1.01", "0102", 2);
  for (const auto& [estragar, mensagem] : kCasos) {
    SCOPED_TRACE(estragar);
    raw().execute(engine::Sql("BEGIN"));
    raw().execute(engine::Sql(estragar));
    raw().execute(engine::Sql("COMMIT"));
    // Taken after the damage, so that the comparison isolates what the refused reversal itself
    // might have left.
    const std::string antes = estado(raw());
    esperarFalha(falha([&] { fx_.EstornarLancamentoFX("estorno", x.Id(), 0); }), FX_ERRO_ESTORNO,
                 mensagem, kOrigem);
    EXPECT_EQ(estado(raw()), antes);
    EXPECT_FALSE(linha(raw(), x.Id()).Estornado());
    // Make the master rows usable again for the next case.
    raw().execute(engine::Sql(
        "INSERT INTO Contas (Codigo, DesConta) SELECT '1.0101', 'CAIXA MATRIZ' WHERE NOT EXISTS "
        "(SELECT 1 FROM Contas WHERE Codigo = '1.0101')"));
    // All the flags are cleared after each case, because the cases share one entry. Most expect
    // the same message, so a flag left set would let the next case pass for the wrong reason.
    for (const char* t : {"Contas SET Inativa = '0', Excluida = '0'",
                          "TiposMovimentacoes SET Inativo = '0', Excluido = '0'",
                          "CentrosDeCusto SET Inativo = '0', Excluido = '0'",
                          "ParceirosComerciais SET Inativo = '0'"}) {
      raw().execute(engine::Sql(std::string("UPDATE ") + t));
    }
  }
}

// What another workstation does between the read and the transaction, and what it leads to.
struct Interferencia {
  // Becomes part of the test's name, so it has to be unique in the table and made of letters,
  // digits or underscores.
  const char* nome;
  // `direta` changes rows by plain SQL, which leaves the concurrency counter alone unless the
  // statement sets it. `outro` works through the regular operations of a second login.
  std::function<void(engine::Connection& direta, Fluxora& outro, const CLancamento& x,
                     const CLancamento& anterior)>
      fazer;
  std::string mensagem;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Failures then show the case's name in place of its raw bytes.
void PrintTo(const Interferencia& caso, std::ostream* os) {
  *os << caso.nome;
}

const Interferencia kInterferencias[] = {
    {"EstornadoPeloOutro",
     [](engine::Connection&, Fluxora& outro, const CLancamento& x, const CLancamento&) {
       outro.EstornarLancamentoFX("outro", x.Id(), 0);  // also takes a serial
     },
     kNaoEstornou},
    {"MarcadoComoEstornado",
     [](engine::Connection& direta, Fluxora&, const CLancamento& x, const CLancamento&) {
       // The counter stays at 0, so comparing counters alone would miss this change; the mark has
       // to look at the entry's state too.
       direta.execute(
           engine::Sql("UPDATE Lancamentos SET Estornado = '1', Realizado = 'E' WHERE Id = " +
                       std::to_string(x.Id())));
     },
     kNaoEstornou},
    {"BaixadoComoNaoRealizado",
     [](engine::Connection& direta, Fluxora&, const CLancamento& x, const CLancamento&) {
       // Here too the counter is left as it was, and only the state tells that the entry may no
       // longer be reversed.
       direta.execute(engine::Sql("UPDATE Lancamentos SET Realizado = 'N' WHERE Id = " +
                                  std::to_string(x.Id())));
     },
     kNaoEstornou},
    {"ContadorMudou",
     [](engine::Connection& direta, Fluxora&, const CLancamento& x, const CLancamento&) {
       // The opposite case: the entry is still open to reversal, and only the counter shows that
       // someone changed it.
       direta.execute(engine::Sql("UPDATE Lancamentos SET IdConcorrencia = 5 WHERE Id = " +
                                  std::to_string(x.Id())));
     },
     kNaoEstornou},
};

class EstornoConcorrente : public Estorno, public ::testing::WithParamInterface<Interferencia> {};

TEST_P(EstornoConcorrente, AChangeByAnotherWorkstationAfterTheReadStoresNothing) {
  const CLancamento anterior = post(D(2008, 3, 1), "100.00", "1.0101", "1.01", "01");
  const CLancamento x = post(D(2008, 3, 5), "40.00", "1.0101", "1.01", "01");
  post(D(2008, 3, 9), "10.00", "1.0101", "1.01", "01");
  // Filled in by the hook. If the pause point were never reached it would stay empty, and the
  // comparison at the end would fail.
  std::string depoisDoOutro;
  // The hook runs inside the call below, after the entry has been read and accepted and before the
  // transaction begins. That is the one moment when the other's change can slip past the first
  // checks.
  testhook::install([&](const char* ponto) {
    if (std::string(ponto) != "estorno.antes-da-transacao") return;
    otherWorkstation([&](Fluxora& outro) { GetParam().fazer(raw(), outro, x, anterior); });
    depoisDoOutro = estado(raw());
  });
  esperarFalha(falha([&] { fx_.EstornarLancamentoFX("estorno", x.Id(), 0); }), FX_ERRO_ESTORNO,
               GetParam().mensagem, kOrigem);
  // Compared with the state the other workstation left, not with the one before the call: its work
  // must survive, and nothing of the refused reversal may be added.
  EXPECT_EQ(estado(raw()), depoisDoOutro);
}

// Names each test after its case, as in
// Casos/EstornoConcorrente.AChangeByAnotherWorkstationAfterTheReadStoresNothing/ContadorMudou.
INSTANTIATE_TEST_SUITE_P(Casos, EstornoConcorrente, ::testing::ValuesIn(kInterferencias),
                         [](const auto& caso) { return std::string(caso.param.nome); });

// Work of another workstation that changes nothing the reversal was asked for: a posting that
// takes the serial, the deletion of an earlier entry. The reversal reads again inside its
// transaction and goes through, written once, its counter-entry after what is in force then.
TEST_F(Estorno, WorkOvertakenByAnotherWorkstationIsReadAgainInsideTheTransaction) {
  struct Case {
    const char* nome;
    bool deletaAnterior;  // else another posting, before the entry's date
    // The three postings take Ids 1 to 3. Another posting takes 4 and pushes the counter-entry to
    // 5; a deletion takes no serial, so the counter-entry gets 4.
    int32_t contrapartida;
    // Sums what is in force up to 5 March: 100.00 + 7.00 + 40.00 - 40.00 = 107.00 after the
    // posting, and 40.00 - 40.00 = 0.00 once the 100.00 is deleted. The 10.00 of 9 March comes
    // later and does not count.
    int64_t saldoConta;  // the counter-entry's account balance
  } cases[] = {
      {"SerialTomado", false, 5, 10000 + 700 + 4000 - 4000},
      {"SaldosAnterioresMudaram", true, 4, 4000 - 4000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nome);
    // The expected Ids and balances are literal numbers, so each case must start with no entries
    // and, below, with the serial back at 0.
    for (const char* t : {"Lancamentos", "HistoricosDeLancamentos"})
      raw().execute(engine::Sql(std::string("DELETE FROM ") + t));
    raw().execute(engine::Sql("UPDATE Serial SET Serial = 0"));
    const CLancamento anterior = post(D(2008, 3, 1), "100.00", "1.0101", "1.01", "01");
    const CLancamento x = post(D(2008, 3, 5), "40.00", "1.0101", "1.01", "01");
    post(D(2008, 3, 9), "10.00", "1.0101", "1.01", "01");
    testhook::install([&](const char* ponto) {
      if (std::string(ponto) != "estorno.antes-da-transacao") return;
      testhook::install({});
      otherWorkstation([&](Fluxora& outro) {
        if (c.deletaAnterior)
          outro.ExcluirLancamentoFX(anterior.Id(), 0);
        else
          outro.FazerLancamentoFX(D(2008, 3, 2), D(2008, 3, 2), M("7.00"), "outro", "1.0101", "3");
      });
    });
    fx_.EstornarLancamentoFX("estorno", x.Id(), 0);
    EXPECT_TRUE(linha(raw(), x.Id()).Estornado());
    const CLancamento contra = linha(raw(), c.contrapartida);
    EXPECT_TRUE(contra.Estorno());
    EXPECT_EQ(contra.Valor(), M("-40.00"));
    EXPECT_EQ(contra.SaldoConta().cents(), c.saldoConta);
    // Shows that reading again did not use up a second serial: the last one taken belongs to the
    // counter-entry.
    EXPECT_EQ(scalar("SELECT Serial FROM Serial"), c.contrapartida);
    EXPECT_EQ(scalar("SELECT count(*) FROM Lancamentos WHERE Estorno = 1"), 1);
    EXPECT_EQ(scalar("SELECT count(*) FROM HistoricosDeLancamentos WHERE IdAcao = 6"), 2);
    EXPECT_EQ(divergencias(raw()), 0);
  }
}

// Reversing a transfer.

class EstornoDeTransferencia : public Estorno {
 protected:
  // Rows before and after the transfer date, then the transfer 1.01 -> 2.01; returns the later
  // rows' balances as they stood before the transfer (a reversal brings them back).
  std::vector<std::pair<int32_t, Saldos>> comMovimento() {
    post(D(2008, 3, 1), "500.00", "1.0101");
    std::vector<std::pair<int32_t, Saldos>> antes;
    // One later row for each relation to the transfer: a parent of the outgoing account, the
    // outgoing account, the incoming account, and an account that takes no part.
    for (const auto& [conta, tipo] : std::vector<std::pair<const char*, const char*>>{
             {"1", "3"}, {"1.01", "001"}, {"2.01", "3"}, {"1.02", "001"}}) {
      const int32_t id = post(D(2008, 3, 10), "10.00", conta, tipo).Id();
      // Recorded before the transfer exists. Its date, 5 March, precedes these rows, so posting it
      // changes their stored balances, and only a complete reversal brings these values back.
      antes.emplace_back(id, saldosDe(raw(), id));
    }
    metades_ = fx_.FazerTransferenciaFX(
        transferencia("1.01", "2.01", "100.00", D(2008, 3, 5), "Aplicação", "", "DOC-E"));
    return antes;
  }
  // Outgoing half first, incoming half second. Empty until comMovimento has run, so each test
  // calls that before it uses an index here.
  std::vector<CLancamento> metades_;
};

// The parameter is the index in `metades_` of the half that the caller names.
class EstornoPorMetade : public EstornoDeTransferencia,
                         public ::testing::WithParamInterface<int> {};

TEST_P(EstornoPorMetade, NamingEitherHalfReversesBothOutgoingFirst) {
  const auto antesDaTransferencia = comMovimento();
  const CLancamento& saida = metades_[0];
  const CLancamento& entrada = metades_[1];
  // The expected Ids are counted from here: +1 is the outgoing half's counter-entry and +2 the
  // incoming one's, whichever half is named.
  const int32_t serial = static_cast<int32_t>(scalar("SELECT Serial FROM Serial"));

  fx_.EstornarLancamentoFX("  estorno da aplicação  ", metades_[GetParam()].Id(), 0);

  const CLancamento s = linha(raw(), saida.Id());
  const CLancamento e = linha(raw(), entrada.Id());
  EXPECT_TRUE(s.Estornado() && e.Estornado());
  EXPECT_EQ(s.Realizado() + e.Realizado(), "EE");
  EXPECT_EQ(s.IdConcorrencia(), 1);  // only the outgoing half's counter is raised
  EXPECT_EQ(e.IdConcorrencia(), 0);

  EXPECT_EQ(scalar("SELECT Serial FROM Serial"), serial + 2);
  const CLancamento c1 = linha(raw(), serial + 1);
  const CLancamento c2 = linha(raw(), serial + 2);
  EXPECT_EQ(c1.CodConta(), "1.01");
  EXPECT_EQ(c2.CodConta(), "2.01");
  // The outgoing half took 100.00 from 1.01, so its counter-entry gives it back; the incoming
  // one's takes the same amount from 2.01.
  EXPECT_EQ(c1.Valor(), M("100.00"));
  EXPECT_EQ(c2.Valor(), M("-100.00"));
  // Only the outgoing counter-entry carries a half's mark. No pair is recorded for it, which is
  // why reversing it later fails for want of its partner.
  EXPECT_EQ(c1.Transferencia(), 1);
  EXPECT_EQ(c2.Transferencia(), 0);
  EXPECT_EQ(campo(serial + 1, "Documento"), "NULL");
  EXPECT_EQ(campo(serial + 2, "Documento"), "DOC-E");
  // Both counter-entries agree in these columns. The history is put in upper case but keeps its
  // outer blanks, unlike that of a single entry.
  for (int32_t id : {serial + 1, serial + 2}) {
    EXPECT_EQ(
        campos(raw(),
               "SELECT CodRecDesp, CodCentroCusto, IdParceiroComl, Data, DataReferencia, "
               "DataVencimento, Historico, Estorno, Estornado, Realizado, IdConcorrencia, "
               "SaldoCentroCusto, SaldoParceiroComl FROM Lancamentos WHERE Id = " +
                   std::to_string(id),
               "|"),
        "001|NULL|NULL|2008-03-05|2008-03-05|2008-03-05|  ESTORNO DA APLICAÇÃO  |1|0|E|0|0|0");
  }
  for (const auto& [id, saldo] : antesDaTransferencia)
    EXPECT_EQ(saldosDe(raw(), id), saldo) << "lançamento " << id;
  // Still the original transfer's row: the reversal adds no pair of its own.
  EXPECT_EQ(scalar("SELECT count(*) FROM Transferencias"), 1);
  EXPECT_EQ(divergencias(raw()), 0);

  // Each half is marked and then gets its counter-entry, and the outgoing half is finished before
  // the incoming one begins.
  EXPECT_EQ(historicosDeEstorno(),
            (std::vector<int64_t>{saida.Id(), serial + 1, entrada.Id(), serial + 2}));
  EXPECT_EQ(scalar("SELECT count(*) FROM HistoricosDeLancamentos WHERE IdAcao = 6 AND "
                   "DesMovimentacao = 'TRANSFERÊNCIA ENTRE CONTAS' AND CodCentroCusto IS NULL AND "
                   "IdParceiroComl IS NULL AND NomeParceiro IS NULL"),
            4);
}

INSTANTIATE_TEST_SUITE_P(Metades, EstornoPorMetade, ::testing::Values(0, 1),
                         [](const auto& caso) { return caso.param == 0 ? "Saida" : "Entrada"; });

TEST_F(EstornoDeTransferencia, BothCounterEntriesTakeTheOutgoingHalfsDates) {
  comMovimento();
  // Moves only the incoming half's dates, so that a counter-entry dated from its own half would
  // show up.
  raw().execute(
      engine::Sql("UPDATE Lancamentos SET Data = '2008-03-20', DataReferencia = "
                  "'2008-03-21' WHERE Id = " +
                  std::to_string(metades_[1].Id())));
  fx_.EstornarLancamentoFX("estorno", metades_[1].Id(), 0);
  // This is the incoming half's counter-entry, the one whose half was moved to 20 March. It must
  // carry 5 March all the same.
  const int32_t n = ultimoId();
  EXPECT_EQ(campo(n, "substr(DataId, 1, 8) || Data || DataReferencia"),
            "200803052008-03-052008-03-05");
}

TEST_F(EstornoDeTransferencia, TheHistoryKeepsItsBlanksHasNoWidthCheckAndTheColumnRefusesIt) {
  comMovimento();
  const std::string antes = estado(raw());
  // The same quote check as for a single entry, but the transfer's message has one sentence more
  // and its own origin.
  esperarFalha(falha([&] { fx_.EstornarLancamentoFX("diga \"oi\"", metades_[0].Id(), 0); }),
               FX_ERRO_ESTORNO, std::string(kAspas) + " Favor tentar novamente.",
               kOrigemTransferencia);
  esperarFalha(falha([&] { fx_.EstornarLancamentoFX("d'água", metades_[1].Id(), 0); }),
               FX_ERRO_ESTORNO, std::string(kAspas) + " Favor tentar novamente.",
               kOrigemTransferencia);
  esperarFalha(falha([&] { fx_.EstornarLancamentoFX("    ", metades_[0].Id(), 0); }),
               FX_ERRO_ESTORNO, kSemHistorico, kOrigemTransferencia);
  // Longer than the column once its blanks are kept: the database refuses the counter-entry
  // and everything of the reversal rolls back.
  for (const std::string& longo : {std::string(51, 'h'), " " + std::string(50, 'h')}) {
    const FluxoraError e = falha([&] { fx_.EstornarLancamentoFX(longo, metades_[0].Id(), 0); });
    // The refusal comes from a constraint of the database engine, so the test checks the kind of
    // error and not a fixed message.
    EXPECT_TRUE(e.motorRestricao()) << e.numero() << " " << e.descricao();
    EXPECT_EQ(e.origem(), kOrigemTransferencia);
  }
  EXPECT_EQ(estado(raw()), antes);
}

TEST_F(EstornoDeTransferencia, AnUnusableIncomingAccountUndoesTheOutgoingHalfsReversal) {
  comMovimento();
  const std::string antes = estado(raw());
  // The outgoing half is handled first and succeeds, so by the time this account is refused there
  // is a mark and a counter-entry to undo.
  raw().execute(engine::Sql("UPDATE Contas SET Inativa = '1' WHERE Codigo = '2.01'"));
  const std::string inativa = estado(raw());
  esperarFalha(falha([&] { fx_.EstornarLancamentoFX("estorno", metades_[0].Id(), 0); }),
               FX_ERRO_ESTORNO,
               twoLines("Não foi possível incluir o estorno.",
                        "Possível causa: a conta 'CDB' foi desativada."),
               kOrigemTransferencia);
  EXPECT_EQ(estado(raw()), inativa);
  // A removed account stops the history copy of the incoming half first.
  raw().execute(
      engine::Sql("UPDATE Contas SET Inativa = '0', Excluida = '1' WHERE Codigo = '2.01'"));
  const std::string excluida = estado(raw());
  esperarFalha(falha([&] { fx_.EstornarLancamentoFX("estorno", metades_[0].Id(), 0); }),
               FX_ERRO_ESTORNO, kHistoricoNaoGravado, kOrigemTransferencia);
  EXPECT_EQ(estado(raw()), excluida);
  // Equal although the account is now flagged as removed: the snapshot does not show these flags,
  // only what a reversal might have written.
  EXPECT_EQ(excluida, antes);
}

TEST_F(EstornoDeTransferencia, ReversingAgainFailsAtTheOutgoingHalfsMark) {
  comMovimento();
  fx_.EstornarLancamentoFX("estorno", metades_[0].Id(), 0);
  const std::string antes = estado(raw());
  // The outgoing half's counter rose to 1 and the incoming one's stayed at 0, so both calls pass
  // current counters. What refuses them is the mark, and it is tried on the outgoing half first
  // whichever one is named.
  esperarFalha(falha([&] { fx_.EstornarLancamentoFX("de novo", metades_[0].Id(), 1); }),
               FX_ERRO_ESTORNO, kNaoEstornou, kOrigemTransferencia);
  esperarFalha(falha([&] { fx_.EstornarLancamentoFX("de novo", metades_[1].Id(), 0); }),
               FX_ERRO_ESTORNO, kNaoEstornou, kOrigemTransferencia);
  EXPECT_EQ(estado(raw()), antes);
}

TEST_F(EstornoDeTransferencia, TheOutgoingCounterEntryIsMarkedAsAHalfButIsNoTransfer) {
  comMovimento();
  fx_.EstornarLancamentoFX("estorno", metades_[0].Id(), 0);
  const int32_t contraDaSaida = ultimoId() - 1;
  const std::string antes = estado(raw());
  // The entry still looks like a half by its mark, so it goes down the transfer's path and stops
  // there when no pair is found for it.
  esperarFalha(falha([&] { fx_.EstornarLancamentoFX("estorno", contraDaSaida, 0); }),
               FX_ERRO_ESTORNO, msg::kParFaltando, kOrigemTransferencia);
  EXPECT_EQ(estado(raw()), antes);
}

TEST_F(EstornoDeTransferencia, RefusalsBeforeAnyWrite) {
  comMovimento();
  naoRealizadoDireto(raw(), metades_[1].Id());
  const auto outra = fx_.FazerTransferenciaFX(transferencia("1.02", "2.01", "5.00", D(2008, 3, 6)));
  // Removes only the row that links the halves. Both entries remain and are still marked as a
  // transfer.
  raw().execute(
      engine::Sql("DELETE FROM Transferencias WHERE SerialSai = " + std::to_string(outra[0].Id())));
  const std::string antes = estado(raw());
  // The named half's own state is checked before the pair is looked at, hence the single entry's
  // origin and message.
  esperarFalha(falha([&] { fx_.EstornarLancamentoFX("estorno", metades_[1].Id(), 1); }),
               FX_ERRO_ESTORNO,
               "Este lançamento já está baixado como não realizado. Para estorná-lo é preciso "
               "remover sua baixa antes.",
               kOrigem);
  // The named half may be reversed, its partner not.
  esperarFalha(falha([&] { fx_.EstornarLancamentoFX("estorno", metades_[0].Id(), 0); }),
               FX_ERRO_ESTORNO, kNaoEstornou, kOrigemTransferencia);
  esperarFalha(falha([&] { fx_.EstornarLancamentoFX("estorno", outra[1].Id(), 0); }),
               FX_ERRO_ESTORNO, msg::kParFaltando, kOrigemTransferencia);
  EXPECT_EQ(estado(raw()), antes);
}

struct MudancaNoPar {
  const char* nome;
  // Picks its row by the half's mark alone, 1 for outgoing and 2 for incoming. That is enough
  // because the test holds a single transfer.
  const char* mudar;  // run by another workstation after the pair is read
};
void PrintTo(const MudancaNoPar& caso, std::ostream* os) {
  *os << caso.nome;
}

// The first two changes hit the incoming half, without touching its counter, and are met only
// after the outgoing half has been reversed, so they also test the undoing of that work. The third
// is met at the outgoing half's mark.
const MudancaNoPar kMudancas[] = {
    {"EntradaBaixadaComoNaoRealizada",
     "UPDATE Lancamentos SET Realizado = 'N' WHERE Transferencia = 2"},
    {"EntradaEstornada",
     "UPDATE Lancamentos SET Estornado = '1', Realizado = 'E' WHERE Transferencia = 2"},
    {"ContadorDaSaidaMudou",
     "UPDATE Lancamentos SET IdConcorrencia = IdConcorrencia + 1 WHERE Transferencia = 1"},
};

class EstornoDeTransferenciaConcorrente : public EstornoDeTransferencia,
                                          public ::testing::WithParamInterface<MudancaNoPar> {};

TEST_P(EstornoDeTransferenciaConcorrente, IsRefusedAtTheMarkAndStoresNothing) {
  comMovimento();
  std::string depoisDaMudanca;
  testhook::install([&](const char* ponto) {
    if (std::string(ponto) != "estorno-de-transferencia.antes-da-transacao") return;
    raw().execute(engine::Sql(GetParam().mudar));
    depoisDaMudanca = estado(raw());
  });
  esperarFalha(falha([&] { fx_.EstornarLancamentoFX("estorno", metades_[0].Id(), 0); }),
               FX_ERRO_ESTORNO, kNaoEstornou, kOrigemTransferencia);
  // The other's change stays, and neither half keeps a mark, a counter-entry or a history row from
  // the refused call.
  EXPECT_EQ(estado(raw()), depoisDaMudanca);
}

INSTANTIATE_TEST_SUITE_P(Casos, EstornoDeTransferenciaConcorrente, ::testing::ValuesIn(kMudancas),
                         [](const auto& caso) { return std::string(caso.param.nome); });

TEST_F(EstornoDeTransferencia, APostingByAnotherWorkstationBeforeTheTransactionIsTakenIntoAccount) {
  comMovimento();
  testhook::install([&](const char* ponto) {
    if (std::string(ponto) != "estorno-de-transferencia.antes-da-transacao") return;
    otherWorkstation([](Fluxora& outro) {
      // Takes the next serial and, dated before the transfer, changes the balances on 1.01 that
      // the counter-entries build on. Both have to be read again once the transaction has begun.
      outro.FazerLancamentoFX(D(2008, 3, 2), D(2008, 3, 2), M("3.00"), "outro", "1.01", "3");
    });
  });
  fx_.EstornarLancamentoFX("estorno", metades_[0].Id(), 0);
  EXPECT_TRUE(linha(raw(), metades_[1].Id()).Estornado());
  // Balances read before the other's posting would leave out its 3.00 and show up here as a
  // divergence.
  EXPECT_EQ(divergencias(raw()), 0);
}

}  // namespace
}  // namespace fluxora::testing
