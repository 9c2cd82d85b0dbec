// Settling through the host tool: the automation operation and the command for people.
#include <gtest/gtest.h>

#include "support/ledger_fixture.h"
#include "support/tool.h"

namespace fluxora::testing {
namespace {

// Settles planned entries through the tool and compares its output word for word, once as JSON
// requests fed to \"run\" and once as the \"baixar\" command. Entries are posted straight into the
// fixture's ledger first and get the Ids 1, 2, 3 in posting order, which the requests rely on.
// Balances are then checked to see that later rows were shifted as well.
class BaixaPelaFerramenta : public LedgerTest {};

TEST_F(BaixaPelaFerramenta, RunBaixaComAsChavesDoPedido) {
  post(D(2008, 3, 1), "-10", "1.0101", "2.01");
  post(D(2008, 3, 10), "-100", "1.0101", "2.01");
  post(D(2008, 3, 12), "-1", "1.0101", "2.01");
  // The first settlement raises the entry's version from 0 to 1. The second request names version
  // 1, so it is refused for being already settled and not for being out of date.
  const std::string input =
      R"({"op":"InicializarFX","IdUsuario":"teste","SenhaUsuario":"senha-de-teste"})"
      "\n"
      R"({"op":"BaixarLancamentoFX","TipoBaixa":2,"DataRealizacao":"15/03/2008","ValorBaixado":"-60","IdLancamento":2,"IdConcorrencia":0})"
      "\n"
      R"({"op":"BaixarLancamentoFX","TipoBaixa":1,"DataRealizacao":"2008-03-15","ValorBaixado":"-60","IdLancamento":2,"IdConcorrencia":1})"
      "\n"
      R"({"op":"BaixarLancamentoFX","TipoBaixa":1,"DataRealizacao":"31/02/2008","ValorBaixado":"-1","IdLancamento":3,"IdConcorrencia":0})"
      "\n"
      R"({"op":"BaixarLancamentoFX","TipoBaixa":3,"ValorBaixado":"-1","IdLancamento":3})"
      "\n";
  // One answer comes back per request, the login's being out[0]. Refused operations are reported
  // in their own line and neither stop the run nor change the exit code.
  const ToolResult r = runTool({"run", db_}, input);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto out = r.lines();
  ASSERT_EQ(out.size(), 5u);
  // Moved from 10 to 15 March, the entry now comes after Id 3, so its balance is -10 - 1 - 60 =
  // -71. The planned date remains in DataReferencia.
  EXPECT_EQ(
      out[1],
      R"({"ok":true,"lancamento":{"Id":2,"CodConta":"1.0101","CodRecDesp":"2.01","Valor":"-60.00","DataId":"20080315000000002","Data":"2008-03-15","Documento":"","Historico":"LANÇAMENTO DE TESTE","Estorno":false,"Estornado":false,"IdUsuario":1,"Transferencia":0,"Realizado":"S","IdConcorrencia":1,"CodCentroCusto":"","IdParceiroComl":0,"SaldoConta":"-71.00","SaldoRecDesp":"-71.00","SaldoCentroCusto":"0.00","SaldoParceiroComl":"0.00","SaldoGlobal":"-71.00","DataReferencia":"2008-03-10","DataVencimento":"2008-03-10","ValorPago":"0.00"}})");
  EXPECT_EQ(
      out[2],
      R"({"ok":false,"erro":{"numero":-2147211495,"descricao":"O lançamento já está baixado.","origem":"em Fluxora.BaixarLancamentoFX"}})");
  EXPECT_EQ(
      out[3],
      R"({"ok":false,"erro":{"numero":-2147211502,"descricao":"Data de realização da previsão baixada é inválida.","origem":"em Fluxora.BaixarLancamentoFX"}})");
  EXPECT_EQ(
      out[4],
      R"({"ok":false,"erro":{"numero":-2147211502,"descricao":"Não é permitido alterar a data de lançamento ao baixá-lo como não-realizado.","origem":"em Fluxora.BaixarLancamentoFX"}})");
  // In hundredths: entry 3 no longer has the moved entry before it, so its balance goes from
  // -111.00 to -10 - 1 = -11.00.
  EXPECT_EQ(scalar("SELECT SaldoGlobal FROM Lancamentos WHERE Id = 3"), -1100);
}

TEST_F(BaixaPelaFerramenta, ComandoBaixarUsaOPrevistoNoQueNaoForInformado) {
  post(D(2008, 3, 10), "-100", "1.0101", "2.01");
  post(D(2008, 3, 11), "-5", "1.0101", "2.01");
  const std::vector<std::string> credenciais = {"FLUXORA_USUARIO=teste",
                                                "FLUXORA_SENHA=senha-de-teste"};
  const ToolResult total = runTool(
      {"baixar", db_, "--id", "1", "--tipo", "total", "--data", "12/03/2008"}, "", credenciais);
  EXPECT_EQ(total.exitCode, 0) << total.err;
  // No amount was given, so the planned -100 is used. Dated the 12th, it follows the -5 of the
  // 11th, hence -105,00.
  EXPECT_EQ(total.out,
            "Lançamento 1 baixado em 12/03/2008: -100,00 realizado. Saldo da conta 1.0101: "
            "-105,00.\n");
  const ToolResult naoRealizado =
      runTool({"baixar", db_, "--id", "2", "--tipo", "nao-realizado"}, "", credenciais);
  EXPECT_EQ(naoRealizado.exitCode, 0) << naoRealizado.err;
  EXPECT_EQ(naoRealizado.out,
            "Lançamento 2 baixado como não realizado: -5,00 deixa de contar nos saldos.\n");
  const ToolResult deNovo =
      runTool({"baixar", db_, "--id", "2", "--tipo", "total"}, "", credenciais);
  EXPECT_EQ(deNovo.exitCode, 1);
  EXPECT_NE(deNovo.err.find("O lançamento já está baixado."), std::string::npos) << deNovo.err;
  // A partial settlement without its amount ends with 2, whereas an operation the ledger refuses
  // ends with 1.
  const ToolResult semValor = runTool({"baixar", db_, "--id", "1", "--tipo", "parcial"});
  EXPECT_EQ(semValor.exitCode, 2);
  EXPECT_EQ(runTool({"verificar", db_}).exitCode, 0);
}

}  // namespace
}  // namespace fluxora::testing
