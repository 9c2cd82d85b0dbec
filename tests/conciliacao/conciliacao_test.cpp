// A month of a bank account reconciled: the March statement against the month's forecasts,
// with a rent paid on the day, a payroll paid late, two sales paid by one deposit, a sale paid in
// two parts, a fee the bank netted from a receipt, a fee nobody forecast and a PIX the bank shows
// twice. What is certain is applied, the rest decided line by line; at the end every line is
// reconciled, every entry settled once through the facade's own operations, and the bank's
// balance is the account's realised balance.
#include "cli/table_digest.h"
#include "conciliacao/extratos.h"
#include "helpers/operacoes.h"
#include "settlement/baixa_support.h"
#include "support/oracle.h"
#include "support/tool.h"

namespace fluxora::testing {
namespace {

// The starting state of the tests here: a realised opening balance, open March forecasts, one
// look-alike forecast in another account, and the March statement imported last. The tests name
// the statement's lines by literal ids 1 to 11, so they rely on it being the first import into a
// fresh ledger.
class ConciliacaoDoMes : public ConciliacaoTest {
 protected:
  void SetUp() override {
    ConciliacaoTest::SetUp();
    raw().execute(engine::Sql(
        "INSERT INTO TiposMovimentacoes (Codigo, DesMovimentacao, Tipo) VALUES ('2.04', "
        "'TARIFAS BANCÁRIAS', 2)"));
    const int32_t abertura = prever(1, "10000", "SALDO INICIAL");
    // A forecast alone does not count as realised. Settling the 10000.00 on 1 March gives the
    // account the starting balance without which the final comparison with the bank could not
    // match.
    CBaixa b = pedido(linha(raw(), abertura), BAIXA_TOTAL, D(2027, 3, 1), M("10000"));
    fx_.BaixarLancamentoFX(b);
    aluguel = prever(5, "-1850", "ALUGUEL DE MARÇO", "2.02", "ALUG03", 2);
    folha = prever(10, "-6400", "FOLHA DE FEVEREIRO", "2.01");
    nf101 = prever(12, "1000", "VENDA NF 101", "1.01", "NF101");
    nf102 = prever(12, "2500", "VENDA NF 102", "1.01", "NF102");
    nf1001 = prever(15, "4200", "VENDA NF 1001", "1.01", "NF1001", 1);
    energia = prever(18, "-150", "ENERGIA ELÉTRICA", "2.03");
    agua = prever(17, "-89.90", "ÁGUA E ESGOTO", "2.03");
    consultoria = prever(20, "800", "CONSULTORIA GAMA", "1.02", "", 3);
    pix = prever(25, "-35", "PIX FULANO", "3");
    // A decoy: same day and value as the rent and a similar description, but in account 1.0202. It
    // must stay open whatever is applied to 1.0201.
    outraConta =
        fx_.FazerLancamentoFX(D(2027, 3, 5), D(2027, 3, 5), M("-1850"), "ALUGUEL", "1.0202", "2.02")
            .Id();
    importar(extrato("marco-1252.ofx"));
  }

  // Filters by account only, with the other fields at their defaults; despite the name it sets no
  // dates.
  FiltroDoExtrato marco() const {
    FiltroDoExtrato f;
    f.CodConta = "1.0201";
    return f;
  }
  // Reads the line's current version from the ledger. Decisions take it to detect that a line
  // changed since it was seen, so the tests read it anew in each call instead of keeping an old
  // one.
  int32_t versao(int32_t linha) { return CConciliacao::LerLinha(linha).IdConcorrencia; }

  // Ids of the forecasts, without a value until SetUp assigns them. GoogleTest builds a new
  // fixture for each test, so none carries over from one test to another.
  int32_t aluguel, folha, nf101, nf102, nf1001, energia, agua, consultoria, pix, outraConta;
};

std::string aplicadas(const ResultadoDaAplicacao& r) {
  std::string s;
  for (const LinhaAplicada& a : r.Aplicadas) {
    s += (s.empty() ? "" : " ") + std::to_string(a.IdLinha) + ":" + a.Tipo;
    for (int32_t id : a.Lancamentos) s += "," + std::to_string(id);
  }
  return s;
}

TEST_F(ConciliacaoDoMes, WhatIsCertainIsAppliedTheRestDecidedAndTheBankBalanceMatches) {
  const ResultadoDaAplicacao primeira = c_.AplicarConciliacao(marco());
  // The rent on its day, the payroll three days late, the deposit of two sales, the two bills.
  EXPECT_EQ(aplicadas(primeira), "1:total," + std::to_string(aluguel) + " 2:total," +
                                     std::to_string(folha) + " 3:soma," + std::to_string(nf101) +
                                     "," + std::to_string(nf102) + " 5:total," +
                                     std::to_string(energia) + " 6:total," + std::to_string(agua));
  EXPECT_TRUE(primeira.Recusadas.empty());
  // Eleven imported lines less the five applied leaves 4, 7, 8, 9, 10 and 11.
  EXPECT_EQ(primeira.Pendentes, 6);
  EXPECT_EQ(estadoDe(aluguel), "S 2027-03-05 -185000");
  EXPECT_EQ(estadoDe(folha), "S 2027-03-13 -640000");  // moved to the day the bank paid it
  EXPECT_EQ(estadoDe(nf102), "S 2027-03-14 250000");
  EXPECT_EQ(estadoDe(outraConta), "? 2027-03-05 -185000");  // another account's is never touched

  // The sale paid in two parts: the first settles it in part and keeps the rest forecast ...
  const LinhaDoExtrato parte = c_.ConciliarLinha(4, versao(4), {nf1001}, true);
  EXPECT_EQ(parte.Situacao, "conciliada");
  // The original entry shrinks to what the bank paid and moves to its day. The 4200.00 forecast
  // becomes 1700.00 settled on the 16th, and a new entry takes the other 2500.00 with the original
  // forecast date, the 15th.
  EXPECT_EQ(estadoDe(nf1001), "S 2027-03-16 170000");
  // The remainder is the entry inserted last, so the highest id finds it. This holds only while
  // nothing else is posted between the decision and this query.
  const int32_t resto = static_cast<int32_t>(scalar("SELECT max(Id) FROM Lancamentos"));
  EXPECT_EQ(estadoDe(resto), "? 2027-03-15 250000");
  EXPECT_EQ(campos(raw(),
                   "SELECT CodRecDesp, Documento, Historico, IdParceiroComl FROM "
                   "Lancamentos WHERE Id = " +
                       std::to_string(resto),
                   "|"),
            "1.01|NF1001|VENDA NF 1001|1");
  EXPECT_EQ(scalar("SELECT IdRestante FROM ConciliacoesDeExtrato WHERE IdLinha = 4"), resto);
  // ... which the second part pays in full, certain now.
  EXPECT_EQ(aplicadas(c_.AplicarConciliacao(marco())), "8:total," + std::to_string(resto));
  EXPECT_EQ(estadoDe(resto), "S 2027-03-22 250000");

  // The fee netted from the consultancy's receipt, the PIX shown twice, the package fee.
  c_.ConciliarComTarifa(7, versao(7), {consultoria}, {"2.04", "", "", 0});
  const int32_t tarifa = static_cast<int32_t>(scalar("SELECT max(Id) FROM Lancamentos"));
  // The receipt is settled at its full 800.00 and the fee is a separate entry of -7.50, dated the
  // same day. Together they make the 792.50 that the bank credited.
  EXPECT_EQ(estadoDe(consultoria), "S 2027-03-20 80000");
  EXPECT_EQ(estadoDe(tarifa), "S 2027-03-20 -750");
  // The request left the texts empty, so the fee's description is generated rather than blank.
  EXPECT_EQ(texto(raw(), "SELECT Historico FROM Lancamentos WHERE Id = " + std::to_string(tarifa)),
            "TARIFA CRÉDITO CONSULTORIA GAMA");
  c_.ConciliarLinha(9, versao(9), {pix});
  c_.CriarLancamento(10, versao(10), {"3", "PIX enviado em duplicidade", "", 0});
  const LinhaDoExtrato pacote = c_.CriarLancamento(11, versao(11), {"2.04", "", "", 0});
  ASSERT_EQ(pacote.Lancamentos.size(), 1u);
  EXPECT_EQ(estadoDe(pacote.Lancamentos[0]), "S 2027-03-31 -1290");

  for (const LinhaDoExtrato& l : linhas()) {
    EXPECT_EQ(l.Situacao, "conciliada") << l.Id;
    EXPECT_TRUE(l.Sugestoes.empty()) << l.Id;
  }
  // Order matters in this comparison: the entry the caller gave comes first, then the fee created
  // for the difference.
  EXPECT_EQ(CConciliacao::LerLinha(7).Lancamentos, (std::vector<int32_t>{consultoria, tarifa}));
  // Each line's entries add up to what the bank moved; no entry is any other line's.
  EXPECT_EQ(scalar("SELECT count(*) FROM LinhasDeExtrato l WHERE Valor <> (SELECT sum(c.Valor) "
                   "FROM ConciliacoesDeExtrato c WHERE c.IdLinha = l.Id)"),
            0);
  // Equal counts mean that no entry id occurs in two link rows, whether of the same line or of
  // different ones.
  EXPECT_EQ(scalar("SELECT count(*) FROM ConciliacoesDeExtrato"),
            scalar("SELECT count(DISTINCT IdLancamento) FROM ConciliacoesDeExtrato"));
  EXPECT_EQ(acoesDoHistorico(raw(), nf1001), (std::vector<int64_t>{1, 9}));
  EXPECT_EQ(acoesDoHistorico(raw(), tarifa), (std::vector<int64_t>{1, 4}));
  EXPECT_TRUE(recomputeFromScratch(raw()).empty());

  const ConferenciaDoSaldo s = CConciliacao::ConferirSaldo("1.0201");
  ASSERT_TRUE(s.TemSaldo);
  EXPECT_EQ(s.Data, D(2027, 3, 31));
  // 10000.00 - 1850.00 - 6400.00 + 3500.00 + 1700.00 - 150.00 - 89.90 + 792.50 + 2500.00 - 35.00 -
  // 35.00 - 12.90 = 9919.70.
  EXPECT_EQ(s.SaldoDoBanco, M("9919.70"));
  EXPECT_EQ(s.SaldoRealizado, M("9919.70"));
  EXPECT_TRUE(s.Diferenca.isZero());
}

TEST_F(ConciliacaoDoMes, ADecisionThatCannotBeCarriedOutLeavesNothing) {
  // Gives the cases below a line already reconciled and an entry already settled. It must come
  // before the digest, which is the state each refusal has to preserve.
  c_.ConciliarLinha(1, versao(1), {aluguel});
  const uint64_t antes = tableDigest(raw());
  // One refused decision: a label for failure messages, the call itself, and a fragment that the
  // error's description must contain. The fragment is a std::string because some include ids known
  // only at run time.
  struct Caso {
    const char* caso;
    std::function<void()> decidir;
    std::string mensagem;
  };
  // The lambdas capture by reference and run later in the loop, so versao() is read at the moment
  // of each attempt. The cases share one ledger, so each one counts on those before it having
  // changed nothing.
  const std::vector<Caso> casos = {
      {"a linha já conciliada", [&] { c_.ConciliarLinha(1, 0, {folha}); },
       "A linha 1 do extrato não foi localizada ou outro usuário a alterou enquanto você a via "
       "(já conciliada ou ignorada?): nada foi feito. Atualize sua consulta."},
      {"a versão antiga de uma linha", [&] { c_.IgnorarLinha(2, versao(2) + 1); },
       "A linha 2 do extrato não foi localizada"},
      {"uma linha que não existe", [&] { c_.IgnorarLinha(99, 0); },
       "A linha 99 do extrato não existe."},
      {"valores que não somam o da linha",
       [&] {
         // -6400.00 and -89.90 add up to -6489.90, while the line is -6400.00; without the partial
         // flag or a fee the sums must be equal.
         c_.ConciliarLinha(2, versao(2), {folha, agua});
       },
       "Os lançamentos somam -6.489,90 e a linha -6.400,00: para baixar o último só em parte, "
       "peça a baixa parcial; para uma diferença que o banco cobrou, a tarifa."},
      {"a parte maior que o previsto", [&] { c_.ConciliarLinha(8, versao(8), {nf101}, true); },
       "Na baixa parcial, o que a linha deixa para o último lançamento (2.500,00) deve ser do seu "
       "sinal e menor que o seu valor (1.000,00)."},
      {"um previsto de outra conta", [&] { c_.ConciliarLinha(9, versao(9), {outraConta}); },
       "O lançamento " + std::to_string(outraConta) +
           " é da conta 1.0202, não da conta 1.0201 "
           "da linha 9."},
      {"um lançamento já baixado", [&] { c_.ConciliarLinha(5, versao(5), {aluguel}); },
       "O lançamento " + std::to_string(aluguel) + " não é uma previsão em aberto."},
      {"o mesmo lançamento duas vezes",
       [&] {
         c_.ConciliarLinha(3, versao(3), {nf101, nf101});
       },
       "Um lançamento foi informado mais de uma vez."},
      {"a tarifa sem diferença",
       [&] {
         c_.ConciliarComTarifa(5, versao(5), {energia}, {"2.04", "", "", 0});
       },
       "Os lançamentos somam o valor da linha: não há diferença para a tarifa."},
      // Refused by the posting, inside the decision: nothing of the decision stays.
      {"a tarifa de um tipo só de entradas",
       [&] {
         // Type 1.01 takes only incoming entries, while the fee on this receipt is outgoing.
         c_.ConciliarComTarifa(7, versao(7), {consultoria}, {"1.01", "", "", 0});
       },
       "A receita/despesa informada está especificada para aceitar apenas lançamentos de "
       "entrada,mas o valor informado é de saída."},
  };
  for (const Caso& c : casos) {
    const FluxoraError e = refusalOf(c.decidir);
    EXPECT_NE(e.descricao().find(c.mensagem), std::string::npos) << c.caso << ": " << e.descricao();
    // Comparing the whole ledger's digest also catches partial writes that the error message would
    // not reveal.
    EXPECT_EQ(tableDigest(raw()), antes) << c.caso;
  }
}

// The tool's faces of the same work, and the forms of their output programs read.
TEST_F(ConciliacaoDoMes, TheToolImportsListsAppliesAndChecksTheBalance) {
  // Each tool run logs in with these credentials, taken from its environment. The runs work on the
  // same ledger file, so the effects of one are seen by the next.
  const std::vector<std::string> env = {std::string("FLUXORA_USUARIO=") + kLogin,
                                        std::string("FLUXORA_SENHA=") + kSenha};
  ToolResult r = runTool(
      {"extrato", db_, extrato("abril.ofx"), "--conta", "1.0201", "--formato", "json"}, "", env);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // April has five lines, three already stored from March, so two are added and the account now
  // has thirteen.
  EXPECT_EQ(
      r.out,
      R"({"novas":2,"repetidas":3,"avisos":["3 linhas sem identificador do banco (FITID): comparadas pelo conteúdo com as já gravadas."],"saldo_extrato":"8369.70","data_saldo":"2027-04-10"})"
      "\n");

  r = runTool({"conciliar", db_, "--conta", "1.0201", "--de", "05/03/2027", "--ate", "05/03/2027",
               "--formato", "json"},
              "", env);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(
      r.out,
      R"([{"linha":1,"data":"2027-03-05","valor":"-1850.00","descricao":"PAGTO ALUGUEL MARÇO","documento":"ALUG03","situacao":"pendente","versao":0,"lancamentos":[],"sugestoes":[{"lancamentos":[)" +
          std::to_string(aluguel) +
          R"j(],"tipo":"total","pontos":120,"motivo":"mesmo valor; mesmo dia; documento igual; histórico parecido (ALUGUEL)"},{"lancamentos":[)j" +
          std::to_string(folha) +
          R"j(],"tipo":"parcial","pontos":32,"motivo":"paga parte do valor (-1.850,00 de -6.400,00); 5 dias antes"}]}])j"
          "\n");

  r = runTool({"conciliar", db_, "--conta", "1.0201", "--aplicar"}, "", env);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // Thirteen lines less the five applied.
  EXPECT_NE(r.out.find("Conciliação da conta 1.0201: 5 linhas baixadas, 8 pendentes.\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("  Linha 3: lançamentos " + std::to_string(nf101) + ", " +
                       std::to_string(nf102) + " baixados (soma)\n"),
            std::string::npos)
      << r.out;
  // Only the opening balance and the five applied lines are realised: 10000.00 - 1850.00 - 6400.00
  // + 3500.00 - 150.00 - 89.90 = 5010.10. The bank's 8369.70 less that gives 3359.60.
  EXPECT_NE(r.out.find("Saldo do banco em 10/04/2027 (extrato): 8.369,70\n"
                       "Saldo realizado da conta 1.0201 em 10/04/2027: 5.010,10\n"
                       "Diferença: 3.359,60\n"),
            std::string::npos)
      << r.out;

  r = runTool({"conciliar", db_, "--linha", "10", "--ignorar"}, "", env);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "Linha 10 ignorada: não baixa nenhum lançamento.\n");
  r = runTool({"conciliar", db_, "--linha", "4", "--lancamentos", "x"}, "", env);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("valor inválido em --lancamentos: 'x'"), std::string::npos) << r.err;
  // Naming a line without saying what to do with it is a usage error, exit status 2, like the
  // malformed id above. A file whose content is refused exits with 1 instead.
  r = runTool({"conciliar", db_, "--linha", "4"}, "", env);
  EXPECT_EQ(r.exitCode, 2);
  r = runTool({"extrato", db_, extrato("itau-marco.csv"), "--conta", "1.0202"}, "", env);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("informe --codificacao cp1252"), std::string::npos) << r.err;

  // The automation contract has the same operations, for the web face and for hosts.
  const std::string login = R"({"op":"InicializarFX","IdUsuario":")" + std::string(kLogin) +
                            R"(","SenhaUsuario":")" + kSenha + R"("})";
  r = runTool({"run", db_},
              login + "\n" +
                  R"({"op":"ConciliarLinhaFX","IdLinha":4,"IdConcorrencia":0,"Lancamentos":")" +
                  std::to_string(nf1001) + R"(","Parcial":1})" + "\n" +
                  R"({"op":"IgnorarLinhaFX","IdLinha":10})" + "\n" +
                  R"({"op":"ConferirSaldoFX","CodConta":"1.0201","Dias":3})" + "\n");
  const std::vector<std::string> out = r.lines();
  // One answer per request, in order, so out[0] is the login's. ASSERT stops here on a short
  // reply, before the indexing below.
  ASSERT_EQ(out.size(), 4u) << r.err;
  // rfind with position 0 can match only at the start, so this checks a prefix and leaves the rest
  // of the answer free.
  EXPECT_EQ(
      out[1].rfind(R"({"ok":true,"linha":{"linha":4,"data":"2027-03-16","valor":"1700.00")", 0), 0u)
      << out[1];
  EXPECT_NE(out[2].find("A linha 10 do extrato não foi localizada"), std::string::npos) << out[2];
  // The same check worked from the tool with just the account; this request adds Dias and is
  // expected to be refused, with error number 5.
  EXPECT_EQ(out[3].rfind(R"({"ok":false,"erro":{"numero":5,)", 0), 0u) << out[3];
}

}  // namespace
}  // namespace fluxora::testing
