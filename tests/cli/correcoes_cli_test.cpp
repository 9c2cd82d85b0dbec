// The host tool driven as a separate process: the automation operations of transfers, deletion
// and reversal on `fluxora run`, and the commands for people.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>

#include "helpers/operacoes.h"
#include "comum/json.h"
#include "support/ledger_fixture.h"

namespace fluxora::testing {
namespace {

// Drives the built tool through a shell and checks both what it prints and what it leaves in the
// ledger. Everything goes through executar: rodar uses it to send JSON requests to a single run
// process, comando to run one command with credentials in the environment. The two tests follow a
// transfer through reversal and deletion, then read the stored rows directly, outside the tool, to
// confirm the result. The entry Ids they use depend on the order of posting.
struct Saida {
  int status = -1;
  std::string texto;
};

// Captures standard output only, unless the command redirects more into it, and reads to the end
// before pclose so that the child can't block on a full pipe. The status is -1 if popen fails or
// the child ends by a signal.
Saida executar(const std::string& comando) {
  Saida s;
  FILE* p = popen(comando.c_str(), "r");
  if (!p) return s;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) s.texto.append(buf, n);
  const int w = pclose(p);
  s.status = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
  return s;
}

class CorrecoesNaFerramenta : public LedgerTest {
 protected:
  // Sends the request lines to `fluxora run` and returns one parsed response per line.
  std::vector<json::Value> rodar(const std::vector<std::string>& pedidos) {
    // Passing the requests by file keeps the quotes in their JSON away from the shell.
    const std::string arquivo = dir_.file("pedidos.jsonl");
    {
      // The inner block closes the stream, and so flushes it, before the tool opens the file.
      std::ofstream out(arquivo);
      for (const std::string& p : pedidos) out << p << "\n";
    }
    const Saida s =
        executar(std::string("'") + FLUXORA_BINARY + "' run '" + db_ + "' < '" + arquivo + "'");
    EXPECT_EQ(s.status, 0);
    std::vector<json::Value> respostas;
    size_t inicio = 0;
    while (inicio < s.texto.size()) {
      // If the last line lacks its newline, fim is npos: substr then takes what remains, and
      // inicio moves to the end of the text, which ends the loop.
      const size_t fim = s.texto.find('\n', inicio);
      std::string erro;
      auto v = json::parse(s.texto.substr(inicio, fim - inicio), erro);
      EXPECT_TRUE(v.has_value()) << erro;
      // A line that doesn't parse is left out, which shifts the indexes after it; the size check
      // below then fails too.
      if (v) respostas.push_back(*v);
      inicio = fim == std::string::npos ? s.texto.size() : fim + 1;
    }
    EXPECT_EQ(respostas.size(), pedidos.size());
    return respostas;
  }
  // A command for people, with the test user's credentials in the environment.
  Saida comando(const std::string& argumentos) {
    // The child started by popen inherits both variables. They are removed afterwards, so a later
    // rodar depends on its own InicializarFX request to log in.
    setenv("FLUXORA_USUARIO", kLogin, 1);
    setenv("FLUXORA_SENHA", kSenha, 1);
    // Error messages join texto so that the tests can search them; rodar leaves them out because
    // it parses each captured line as JSON.
    const Saida s = executar(std::string("'") + FLUXORA_BINARY + "' " + argumentos + " 2>&1");
    unsetenv("FLUXORA_USUARIO");
    unsetenv("FLUXORA_SENHA");
    return s;
  }
  // A missing member gives a text that differs from the expected values, so the check fails
  // readably instead of dereferencing null.
  static std::string membro(const json::Value& v, const char* chave) {
    const json::Value* m = v.find(chave);
    return m ? m->text() : "<ausente>";
  }
  static void esperarErro(const json::Value& r, int32_t numero, const std::string& descricao,
                          const std::string& origem) {
    // Has to stop the helper here: a successful response, such as {"ok":true}, has no erro to
    // dereference below.
    ASSERT_FALSE(r.find("ok")->asBool());
    const json::Value& e = *r.find("erro");
    EXPECT_EQ(membro(e, "numero"), std::to_string(numero));
    EXPECT_EQ(membro(e, "descricao"), descricao);
    EXPECT_EQ(membro(e, "origem"), origem);
  }
};

TEST_F(CorrecoesNaFerramenta, RunTransfersReversesAndDeletesWithTheFixedContract) {
  const std::string login = std::string(R"({"op":"InicializarFX","IdUsuario":")") + kLogin +
                            R"(","SenhaUsuario":")" + kSenha + R"("})";
  // All ten requests go to one process, so the login in the first serves the rest. The opening
  // balance gets Id 1 and the transfer halves Ids 2 and 3. Reversing 3 reverses 2 as well, which
  // is why the deletion of 2 that follows is refused, while that of 1 succeeds.
  const auto r = rodar({
      login,
      R"({"op":"FazerLancamentoFX","DataPrevisao":"2027-03-01","DataReferencia":"2027-03-01","Valor":"1000.00","Historico":"Saldo","CodConta":"1.0101","CodRecDesp":"3"})",
      R"({"op":"FazerTransferenciaFX","CodContaOrigem":"1.0101","CodContaDestino":"1.0201","Valor":250.5,"DataDaTransferencia":"05/03/2027","HistoricoSaida":"Para o banco","HistoricoEntrada":"Do caixa","DocumentoEntrada":"TED-1"})",
      R"({"op":"EstornarLancamentoFX","HistoricoDoEstorno":"estorno","IdLancamento":3,"IdConcorrencia":0})",
      R"({"op":"ExcluirLancamentoFX","IdLancamento":2,"IdConcorrencia":1})",
      R"({"op":"ExcluirLancamentoFX","IdLancamento":1,"IdConcorrencia":0})",
      R"({"op":"FazerTransferenciaFX","CodContaOrigem":"1.0101","HistoricoSaida":")" +
          std::string(51, 'h') + R"("})",
      R"({"op":"FazerTransferenciaFX","CodContaOrigem":"1.0101","DataDaTransferencia":"amanhã"})",
      R"({"op":"FazerTransferenciaFX"})",
      R"({"op":"EstornarLancamentoFX","HistoricoDoEstorno":"x","IdLancamento":"três"})",
  });
  ASSERT_EQ(r.size(), 10u);
  for (int i : {0, 1, 2}) EXPECT_TRUE(r[i].find("ok")->asBool()) << json::dump(r[i]);

  const json::Value* lancamentos = r[2].find("lancamentos");
  ASSERT_TRUE(lancamentos);
  ASSERT_EQ(lancamentos->items().size(), 2u);
  const json::Value& saida = lancamentos->items()[0];
  const json::Value& entrada = lancamentos->items()[1];
  EXPECT_EQ(membro(saida, "Id"), "2");
  EXPECT_EQ(membro(saida, "Transferencia"), "1");
  EXPECT_EQ(membro(saida, "CodConta"), "1.0101");
  EXPECT_EQ(membro(saida, "CodRecDesp"), "001");
  EXPECT_EQ(membro(saida, "Valor"), "-250.50");
  // 1000.00 - 250.50 = 749.50: the balance returned already includes this outgoing half.
  EXPECT_EQ(membro(saida, "SaldoConta"), "749.50");
  EXPECT_EQ(membro(saida, "Historico"), "Para o banco");
  EXPECT_EQ(membro(saida, "Data"), "2027-03-05");
  EXPECT_EQ(membro(saida, "Realizado"), "?");
  EXPECT_EQ(membro(entrada, "Id"), "3");
  EXPECT_EQ(membro(entrada, "Transferencia"), "2");
  EXPECT_EQ(membro(entrada, "Valor"), "250.50");
  EXPECT_EQ(membro(entrada, "Documento"), "TED-1");

  EXPECT_EQ(json::dump(r[3]), R"({"ok":true})");
  esperarErro(r[4], FX_ERRO_EXCLUSAO,
              "Lançamento estornado somente é excluído na exclusão de conta, receita/despesa, "
              "centro de custo/lucro ou cliente/fornecedor informado nele.",
              " Em Fluxora.ExcluirLancamentoFX");
  EXPECT_EQ(json::dump(r[5]), R"({"ok":true})");
  // The history has 51 characters, one over the limit. That request gives no amount either, so the
  // length is refused before the zero amount that r[8] runs into.
  esperarErro(r[6], FX_ERRO_TRANSFERENCIA, "Histórico não deve ter mais do que 50 caracteres.",
              "em CTransferencia.HistoricoSaida");
  // "amanhã" can't be read as a date, so the refusal names the run command as its source, not a
  // method of the library.
  EXPECT_EQ(membro(*r[7].find("erro"), "numero"), "13");  // a value of the wrong type
  EXPECT_EQ(membro(*r[7].find("erro"), "origem"), "fluxora run");
  esperarErro(r[8], FX_ERRO_TRANSFERENCIA, "Valor de transferência não pode ser zero.",
              "em Fluxora.FazerTransferenciaFX");
  EXPECT_EQ(membro(*r[9].find("erro"), "numero"), "13");

  EXPECT_FALSE(existe(raw(), 1));
  EXPECT_TRUE(linha(raw(), 2).Estornado());
  // The opening balance, two transfer halves and two reversal entries, less the deleted entry: 1 +
  // 2 + 2 - 1 = 4.
  EXPECT_EQ(scalar("SELECT count(*) FROM Lancamentos"), 4);
  EXPECT_EQ(divergencias(raw()), 0);
}

TEST_F(CorrecoesNaFerramenta, CommandsForPeopleTransferReverseAndDelete) {
  const std::string banco = "'" + db_ + "'";
  Saida s = comando("transferir " + banco +
                    " --data 05/03/2027 --valor 1.234,56 --origem 1.0101 --destino 2.01"
                    " --historico 'Aplicação' --documento-saida CHQ-7");
  EXPECT_EQ(s.status, 0) << s.texto;
  EXPECT_NE(s.texto.find("Transferência gravada em 05/03/2027"), std::string::npos) << s.texto;
  EXPECT_NE(s.texto.find("lançamento 1 (saída) na conta 1.0101: -1.234,56"), std::string::npos)
      << s.texto;
  EXPECT_NE(s.texto.find("lançamento 2 (entrada) na conta 2.01: 1.234,56"), std::string::npos)
      << s.texto;
  EXPECT_EQ(texto(raw(), "SELECT Documento FROM Lancamentos WHERE Id = 1"), "CHQ-7");

  s = comando("estornar " + banco + " --id 2 --historico 'desfeita' --sim");
  EXPECT_EQ(s.status, 0) << s.texto;
  EXPECT_NE(s.texto.find("Lançamento 2 estornado"), std::string::npos) << s.texto;
  EXPECT_NE(s.texto.find("com a outra metade da transferência"), std::string::npos) << s.texto;
  // The command named Id 2; Id 1 is the other half, reversed along with it.
  EXPECT_TRUE(linha(raw(), 1).Estornado());

  // An outdated version given on purpose is refused with the library's message.
  post(D(2027, 3, 6), "10.00");
  // The transfer and its reversal took Ids 1 to 4, so the entry just posted is 5.
  s = comando("excluir " + banco + " --id 5 --concorrencia 3 --sim");
  EXPECT_EQ(s.status, 1);
  EXPECT_NE(s.texto.find("A exclusão não se realizou."), std::string::npos) << s.texto;
  // Without a terminal nobody is asked: without --sim nothing is deleted.
  s = comando("excluir " + banco + " --id 5");
  EXPECT_EQ(s.status, 1);
  EXPECT_NE(s.texto.find("sem terminal para confirmar: acrescente --sim"), std::string::npos)
      << s.texto;
  EXPECT_TRUE(existe(raw(), 5));
  s = comando("excluir " + banco + " --id 5 --sim");
  EXPECT_EQ(s.status, 0) << s.texto;
  EXPECT_NE(s.texto.find("Lançamento 5 excluído"), std::string::npos) << s.texto;
  EXPECT_FALSE(existe(raw(), 5));

  s = comando("excluir " + banco + " --id cinco");
  // Status 2 is for an argument that can't be read; the 1 above is for an operation that was
  // refused or not confirmed.
  EXPECT_EQ(s.status, 2);
  EXPECT_NE(s.texto.find("número inválido em --id: 'cinco'"), std::string::npos) << s.texto;
  // This call leaves out --historico, which the earlier reversal gave, and ends with 2 like the
  // malformed number.
  s = comando("estornar " + banco + " --id 5");
  EXPECT_EQ(s.status, 2);
  EXPECT_EQ(divergencias(raw()), 0);
}

}  // namespace
}  // namespace fluxora::testing
