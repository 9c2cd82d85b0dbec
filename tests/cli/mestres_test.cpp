// `fluxora mestre` and `fluxora mestres` on either engine: the server keeps the master rows'
// flags as booleans, the file as integers, and the tool writes, turns off and lists them alike.
#include <gtest/gtest.h>

#include "support/ledger_fixture.h"
#include "support/tool.h"

namespace fluxora::testing {
namespace {

class MestresNaFerramenta : public LedgerTest {};

// The steps share one ledger and run in order, so each listing shows what the earlier steps left:
// tipo 4, written with --sinal 1 and --inativo, is listed as "só entradas,inativo", and parceiro
// 2, turned off and on again, ends ativo while parceiro 1 stays inativo.
TEST_F(MestresNaFerramenta, GravaInativaEListaEmQualquerMotor) {
  const struct {
    std::vector<std::string> args;
    int status;
    // Compared only when status is 0, so the empty text of the refused step is not itself an
    // expectation.
    std::string saida;
  } passos[] = {
      {{"mestre", db_, "conta", "9", "NOVA"}, 0, "Cadastro gravado: a conta 9, NOVA.\n"},
      {{"mestre", db_, "conta", "9", "--inativar"}, 0, "A conta 9 inativada.\n"},
      {{"mestre", db_, "conta", "9", "OUTRA"}, 1, ""},
      {{"mestre", db_, "tipo", "4", "QUATRO", "--sinal", "1", "--inativo"},
       0,
       "Cadastro gravado: o tipo 4, QUATRO (inativo).\n"},
      {{"mestre", db_, "parceiro", "2", "--inativar"}, 0, "O parceiro 2 inativado.\n"},
      {{"mestre", db_, "parceiro", "2", "--reativar"}, 0, "O parceiro 2 reativado.\n"},
      {{"mestre", db_, "parceiro", "1", "--inativar"}, 0, "O parceiro 1 inativado.\n"},
      {{"mestres", db_, "tipo", "--formato", "csv"},
       0,
       "codigo,nome,sinal,situacao\n001,TRANSFERÊNCIA ENTRE CONTAS,entradas e saídas,ativo\n"
       "1,RECEITAS,só entradas,ativo\n1.01,VENDAS,só entradas,ativo\n1.02,SERVIÇOS,só "
       "entradas,ativo\n2,DESPESAS,só saídas,ativo\n2.01,SALÁRIOS,só saídas,ativo\n2.02,ALUGUEL,"
       "só saídas,ativo\n2.03,IMPOSTOS,só saídas,ativo\n3,AJUSTES,entradas e saídas,ativo\n4,"
       "QUATRO,só entradas,inativo\n"},
      {{"mestres", db_, "parceiro", "--formato", "csv"},
       0,
       "id,nome,filial,situacao\n1,CLIENTE ALFA LTDA,MATRIZ,inativo\n2,FORNECEDOR BETA "
       "S.A.,CAMPINAS,ativo\n3,CLIENTE GAMA ME,MATRIZ,ativo\n"},
  };
  // The messages below read args[1] and args[3], so a step needs at least four arguments.
  for (const auto& p : passos) {
    const ToolResult r = runTool(p.args);
    EXPECT_EQ(r.exitCode, p.status) << p.args[1] << " " << p.args[3] << ": " << r.err;
    if (p.status == 0) {
      EXPECT_EQ(r.out, p.saida) << p.args[1] << " " << p.args[3];
    }
  }
  const ToolResult contas = runTool({"mestres", db_, "conta", "--formato", "csv"});
  // Conta 9 must still be NOVA and inativa, which proves that the refused OUTRA step changed
  // neither name nor flag. The newlines on both sides make the match a whole row, whatever other
  // accounts are listed.
  EXPECT_NE(contas.out.find("\n9,NOVA,inativa\n"), std::string::npos) << contas.out << contas.err;
}

}  // namespace
}  // namespace fluxora::testing
