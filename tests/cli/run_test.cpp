// The host tool: the JSON-lines automation interface and the commands, driven as a subprocess.
#include <gtest/gtest.h>

#include "support/ledger_fixture.h"
#include "support/tool.h"

namespace fluxora::testing {
namespace {

// Feeds requests to the tool as a subprocess and compares its replies with the exact JSON or text
// expected. For the `run` interface a test prepares all its lines, sends them in one go and reads
// the replies by position, so reply i belongs to request i. A session starts without a user, and
// each run is a new process, so the login has to precede any request that needs one. Tests also
// change or count rows through the fixture's own connection, to set up a state the interface would
// not produce or to confirm what was stored.
class Tool : public LedgerTest {
 protected:
  // The process must end with 0 even when requests are refused: a refusal is reported in its own
  // reply, not in the exit code.
  std::vector<std::string> run(const std::vector<std::string>& requests,
                               const std::vector<std::string>& env = {}) {
    std::string input;
    for (const auto& r : requests) input += r + "\n";
    const ToolResult r = runTool({"run", db_}, input, env);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.lines();
  }
  const std::string login =
      R"({"op":"InicializarFX","IdUsuario":"teste","SenhaUsuario":"senha-de-teste"})";
};

TEST_F(Tool, RunAnswersEachLineInOrderAndGoesOnAfterBadOnes) {
  // The first request comes before the login on purpose and must be refused without ending the
  // run.
  const auto out = run({
      R"({"op":"AbrirRecordsetFX","SQL":"SELECT 1"})",
      login,
      R"({"op":"FazerLancamentoFX","DataPrevisao":"2009-12-31","DataReferencia":"30/11/2009","Valor":"100.005","Historico":"venda","CodConta":"1.0101","CodRecDesp":"1.01","CodCentroDeCusto":"0201","IdParceiroComl":1,"Documento":"NF 1"})",
      R"({"op":"FazerLancamentoFX","DataPrevisao":"2009-12-31","DataReferencia":"2009-12-31","Valor":-2.5E1,"Historico":"saída","CodConta":"1.0101","CodRecDesp":"3"})",
      "isto não é json",
      R"({"op":"Desconhecida"})",
      R"(["op"])",
      R"({"op":"FazerLancamentoFX","Valor":"abc"})",
      R"({"op":"AbrirRecordsetFX","SQL":"SELECT Id, Valor, Data, Estorno, Documento FROM Lancamentos ORDER BY Id"})",
  });
  ASSERT_EQ(out.size(), 9u);
  EXPECT_EQ(
      out[0],
      R"({"ok":false,"erro":{"numero":-2147211498,"descricao":"Componente do Fluxora não inicializado.","origem":"em Fluxora.AbrirRecordsetFX"}})");
  EXPECT_EQ(out[1], R"({"ok":true})");
  // The amount 100.005 is rounded to 100.01, the day-first reference date comes back as
  // 2009-11-30, and the text in upper case. DataId is the date followed by the Id in nine digits.
  EXPECT_EQ(
      out[2],
      R"({"ok":true,"lancamento":{"Id":1,"CodConta":"1.0101","CodRecDesp":"1.01","Valor":"100.01","DataId":"20091231000000001","Data":"2009-12-31","Documento":"NF 1","Historico":"VENDA","Estorno":false,"Estornado":false,"IdUsuario":1,"Transferencia":0,"Realizado":"?","IdConcorrencia":0,"CodCentroCusto":"0201","IdParceiroComl":1,"SaldoConta":"100.01","SaldoRecDesp":"100.01","SaldoCentroCusto":"100.01","SaldoParceiroComl":"100.01","SaldoGlobal":"100.01","DataReferencia":"2009-11-30","DataVencimento":"2009-12-31","ValorPago":"0.00"}})");
  // An amount may also be a JSON number: -2.5E1 is -25.00, which takes the account from 100.01 to
  // 75.01.
  EXPECT_NE(out[3].find(R"("Valor":"-25.00")"), std::string::npos) << out[3];
  EXPECT_NE(out[3].find(R"("SaldoConta":"75.01")"), std::string::npos) << out[3];
  // A line that is not JSON, an unknown operation and an array in place of an object share error
  // number 5; a parameter that cannot be read, as in reply 7, gets 13.
  for (int i : {4, 5, 6}) {
    EXPECT_EQ(out[i].rfind(R"({"ok":false,"erro":{"numero":5,)", 0), 0u) << out[i];
  }
  EXPECT_EQ(out[7].rfind(R"({"ok":false,"erro":{"numero":13,)", 0), 0u) << out[7];
  EXPECT_NE(out[5].find("Operação desconhecida: 'Desconhecida'."), std::string::npos);
  EXPECT_NE(out[7].find("parâmetro 'Valor' inválido"), std::string::npos);
  // Only the two good postings are there, so the refused lines between them left no entry. The
  // document missing from the second comes back as null, not as an empty text.
  EXPECT_EQ(
      out[8],
      R"({"ok":true,"campos":["Id","Valor","Data","Estorno","Documento"],"linhas":[[1,"100.01","2009-12-31",false,"NF 1"],[2,"-25.00","2009-12-31",false,null]],"RecordCount":2})");
}

TEST_F(Tool, RunReportsTheMessageBoxOfAFailedPosting) {
  // The account is made inactive directly in the database, so the login succeeds and the posting
  // itself fails. The reply then carries the user's message in `mensagem`, beside the error
  // object.
  raw().execute(engine::Sql("UPDATE Contas SET Inativa = '1' WHERE Codigo = '1.0101'"));
  const auto out = run(
      {login,
       R"({"op":"FazerLancamentoFX","DataPrevisao":"2009-12-31","DataReferencia":"2009-12-31","Valor":"1","Historico":"h","CodConta":"1.0101","CodRecDesp":"3"})"});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(
      out[1],
      R"({"ok":false,"erro":{"numero":-2147211505,"descricao":"Erro definido pelo aplicativo ou pelo objeto.","origem":"em Fluxora.FazerLancamentoFX 10040"},"mensagem":"Não foi possível incluir o lançamento.\nPossível causa: a conta, receita/despesa, centro de custo/lucro ou cliente/fornecedor foi desativado."})");
}

TEST_F(Tool, RunRefusesHostileTextsWithoutTouchingTheLedger) {
  // The invalid bytes are in an ordinary literal because a raw one would keep the escapes as plain
  // characters. The last amount is one ten-thousandth more than a signed 64-bit count of
  // ten-thousandths can hold.
  const auto out = run(
      {login, "{\"op\":\"FazerLancamentoFX\",\"Historico\":\"\xff\xfe\"}",
       R"({"op":"FazerLancamentoFX","DataPrevisao":"2009-12-31","DataReferencia":"2009-12-31","Valor":"1","Historico":"x'); DROP TABLE Lancamentos; --","CodConta":"1.0101","CodRecDesp":"3"})",
       R"({"op":"FazerLancamentoFX","DataPrevisao":"31/02/2009","Valor":"1"})",
       R"({"op":"FazerLancamentoFX","DataPrevisao":"2009-12-31","DataReferencia":"2009-12-31","Valor":"922337203685477.5808","Historico":"h","CodConta":"1.0101","CodRecDesp":"3"})"});
  ASSERT_EQ(out.size(), 5u);
  EXPECT_NE(out[1].find("UTF-8 inválido"), std::string::npos) << out[1];
  // SQL inside a text is only text: this posting succeeds and is stored in upper case, which makes
  // it the single entry counted at the end.
  EXPECT_NE(out[2].find(R"("Historico":"X'); DROP TABLE LANCAMENTOS; --")"), std::string::npos)
      << out[2];
  EXPECT_NE(out[3].find("parâmetro 'DataPrevisao' inválido"), std::string::npos) << out[3];
  EXPECT_NE(out[4].find("parâmetro 'Valor' inválido"), std::string::npos) << out[4];
  EXPECT_EQ(scalar("SELECT count(*) FROM Lancamentos"), 1);
}

// The query is placed in the JSON without escaping, so it must contain no double quote, backslash
// or line break; SQL texts in single quotes are fine.
std::string consulta(const std::string& sql) {
  return R"({"op":"AbrirRecordsetFX","SQL":")" + sql + "\"}";
}

// The users' password hashes are no host's to read, by any route of a query: the file reads the
// column as NULL, the server refuses it; the library's own login still reads it.
TEST_F(Tool, HostQueriesNeverReadThePasswordHashes) {
  const char* const kRotas[] = {
      "SELECT * FROM Usuarios",
      "SELECT Senha FROM Usuarios WHERE IdLogin = 'teste'",
      "SELECT count(*) FROM Usuarios WHERE Senha LIKE '$argon2id%'",
      "SELECT substr(u.Senha, 1, 9) FROM (SELECT * FROM Usuarios) u",
      "SELECT max(length(SENHA)) FROM usuarios",
  };
  std::vector<std::string> pedidos = {login};
  for (const char* r : kRotas) pedidos.push_back(consulta(r));
  // Naming only the other columns must work on both the file and the server. The login after it
  // shows that the library can still check a password once the host's queries have run.
  pedidos.push_back(consulta("SELECT Id, IdLogin, Inativo, DesUsuario FROM Usuarios"));
  pedidos.push_back(login);
  const auto out = run(pedidos);
  ASSERT_EQ(out.size(), pedidos.size());
  // Request 0 is the login, so the reply to kRotas[i - 1] is out[i].
  for (size_t i = 1; i <= std::size(kRotas); ++i) {
    EXPECT_EQ(out[i].find("argon2"), std::string::npos) << out[i];
    const bool recusada = out[i].rfind(R"({"ok":false,"erro":{"numero":23,)", 0) == 0;
    EXPECT_TRUE(onServer() ? recusada : out[i].rfind(R"({"ok":true,)", 0) == 0) << out[i];
  }
  if (!onServer()) {
    EXPECT_NE(out[1].find(R"([1,"teste",null,false,)"), std::string::npos) << out[1];
    // The column reads as NULL, and NULL LIKE anything is not true, so the count is 0 although the
    // user exists.
    EXPECT_NE(out[3].find(R"("linhas":[[0]])"), std::string::npos) << out[3];
  }
  EXPECT_NE(out[out.size() - 2].find(R"("linhas":[[1,"teste",false,)"), std::string::npos)
      << out[out.size() - 2];
  EXPECT_EQ(out.back(), R"({"ok":true})");
}

// A host's query runs within the time limit and answers within the size limit, on the file as on
// the server; the run goes on after either refusal.
TEST_F(Tool, AHostQueryIsStoppedAtItsTimeLimitAndAnAnswerOverTheSizeLimitIsRefused) {
  // The first query recurses without end and can only stop at the 300 ms limit. The second returns
  // 100000 rows with an 18-character text, about 1.8 million characters before the numbers, well
  // over 1 MiB. The third is small and shows that the session still answers.
  const auto out =
      run({login,
           consulta("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT "
                    "count(*) FROM c"),
           consulta("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < "
                    "100000) SELECT x, 'uma linha de texto' FROM c"),
           consulta("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < "
                    "1000) SELECT count(*) FROM c")},
          {"FLUXORA_DB_QUERY_TIMEOUT_MS=300", "FLUXORA_DB_QUERY_MAX_MB=1"});
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[1].rfind(R"({"ok":false,"erro":{"numero":9,)", 0), 0u) << out[1];
  // The wording is checked for the file only; on the server the error number is enough.
  if (!onServer()) {
    EXPECT_NE(out[1].find("passou do limite de tempo (300 ms, FLUXORA_DB_QUERY_TIMEOUT_MS)"),
              std::string::npos)
        << out[1];
  }
  EXPECT_EQ(
      out[2],
      R"({"ok":false,"erro":{"numero":18,"descricao":"A resposta da consulta passa do limite de 1 MiB (FLUXORA_DB_QUERY_MAX_MB) e não foi lida: restrinja as linhas ou as colunas (WHERE, LIMIT).","origem":"em Fluxora.AbrirRecordsetFX"}})");
  EXPECT_NE(out[3].find(R"("linhas":[[1000]])"), std::string::npos) << out[3];
}

TEST_F(Tool, VerificarListsDifferencesAndExitsOneOnlyWhenThereAreAny) {
  post(D(2008, 3, 1), "10");
  post(D(2008, 3, 2), "20");
  ToolResult ok = runTool({"verificar", db_});
  EXPECT_EQ(ok.exitCode, 0) << ok.err;
  EXPECT_NE(ok.out.find("2 lançamentos verificados: todos os saldos conferem."), std::string::npos);
  // Written behind the library's back, in cents: the stored balance becomes 0.01 where 10 + 20
  // gives 30.00. Just that column of entry 2 differs, so the report must list one difference and
  // the exit code turn to 1.
  raw().execute(engine::Sql("UPDATE Lancamentos SET SaldoGlobal = 1 WHERE Id = 2"));
  ToolResult bad = runTool({"verificar", db_, "--json"});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_EQ(
      bad.out,
      R"({"linhas":2,"linhasDivergentes":1,"divergencias":[{"Id":2,"DataId":"20080302000000002","coluna":"SaldoGlobal","gravado":"0.01","esperado":"30.00"}]})"
      "\n");
}

TEST_F(Tool, InitRefusesToOverwriteAndUsersGetHashedPasswords) {
  const std::string path = dir_.file("novo.db");
  // The example data supplies the accounts and types that the later commands post to.
  EXPECT_EQ(runTool({"init", path, "--exemplo"}, "", {"FLUXORA_SENHA=do-admin"}).exitCode, 0);
  const ToolResult again = runTool({"init", path});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_NE(again.err.find("já existe"), std::string::npos);
  const ToolResult user =
      runTool({"usuario", path, "maria", "MARIA SILVA"}, "", {"FLUXORA_SENHA=s3gredo"});
  EXPECT_EQ(user.exitCode, 0) << user.err;
  // The password comes from the environment and must not be repeated in the output.
  EXPECT_EQ(user.out.find("s3gredo"), std::string::npos);
  const ToolResult posted = runTool({"lancar", path, "--data", "05/03/2027", "--valor", "-1.234,56",
                                     "--conta", "1.0201", "--tipo", "2", "--historico", "Aluguel"},
                                    "", {"FLUXORA_USUARIO=maria", "FLUXORA_SENHA=s3gredo"});
  EXPECT_EQ(posted.exitCode, 0) << posted.err;
  EXPECT_NE(posted.out.find("-1.234,56"), std::string::npos) << posted.out;
  // Asking for account 1.02 also lists entries of 1.0201, the account below it.
  const ToolResult reg = runTool({"razao", path, "--conta", "1.02"});
  EXPECT_NE(reg.out.find("ALUGUEL"), std::string::npos) << reg.out;
  const ToolResult wrong = runTool({"lancar", path, "--data", "05/03/2027", "--valor", "1",
                                    "--conta", "1.0201", "--tipo", "3", "--historico", "x"},
                                   "", {"FLUXORA_USUARIO=maria", "FLUXORA_SENHA=errada"});
  EXPECT_EQ(wrong.exitCode, 1);
  EXPECT_NE(wrong.err.find("Informação de senha ou usuário incorreta."), std::string::npos);
  // The refusal must not repeat the password that was tried.
  EXPECT_EQ(wrong.err.find("errada"), std::string::npos);
}

// Interrupted while it asks for a password without echo, the tool gives the terminal its echo
// back before it ends.
TEST(ToolAtATerminal, InterruptedAtAPasswordPromptLeavesTheEchoOn) {
  TempDir dir;
  ToolRun run;
  run.args = {"usuario", dir.file("razao.db"), "maria", "MARIA"};
  // The variable is named without a value so that the tool finds no password in the environment
  // and has to ask for one at the terminal.
  run.env = {"FLUXORA_SENHA"};
  // The terminal turns this byte into an interrupt signal for the tool, just as the key press
  // would.
  run.typed = {"\x03"};  // Ctrl-C
  // The database must exist before the interrupted command runs, or it could fail before reaching
  // the prompt.
  ASSERT_EQ(runTool({"init", dir.file("razao.db")}).exitCode, 0);
  const ToolResult r = runTool(run);
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.terminal.find("Senha nova de maria:"), std::string::npos) << r.terminal;
  EXPECT_TRUE(r.terminalEcho);
}

TEST(ToolDemo, DemoPostsAMonthAndEveryBalanceChecks) {
  TempDir dir;
  // The demo is given a path in a new folder and needs no `init` first.
  const ToolResult r = runTool({"demo", dir.file("demo.db")});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("0 divergentes"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace fluxora::testing
