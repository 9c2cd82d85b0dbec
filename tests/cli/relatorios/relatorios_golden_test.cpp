// `fluxora saldos` and `fluxora previsao` on the fixed ledger, in every form, against golden files.
#include <gtest/gtest.h>

#include "cli/relatorios/razao_fixo.h"
#include "json.h"
#include "support/ledger_fixture.h"
#include "support/tool.h"

namespace fluxora::testing {
namespace {

// Each test starts from the database path that razaoFixo returns, runs the tool on it and hands
// the printed text to conferirEsperado with the name of the expected file. This helper serves the
// commands that must succeed: it checks for exit code 0, shows standard error if that fails, and
// returns standard output. The check does not stop the test, so a failed command also shows up as
// a mismatch in the comparison. The chart and the refusals call runTool themselves, because they
// look at a written file or at a non-zero exit code and its error text.
std::string saida(const std::vector<std::string>& args) {
  const ToolResult r = runTool(args);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return r.out;
}

TEST(RelatoriosDoRazaoFixo, Saldos) {
  const std::string& db = razaoFixo();
  // The date is given as day/month/year here and in ISO form in the next call, so both spellings
  // are covered.
  conferirEsperado("saldos-conta.txt", saida({"saldos", db, "--data", "31/01/2027"}));
  conferirEsperado("saldos-conta-nivel-2.txt",
                   saida({"saldos", db, "--data", "2027-01-31", "--nivel", "2"}));
  conferirEsperado("saldos-conta.csv",
                   saida({"saldos", db, "--data", "2027-01-31", "--formato", "csv"}));
  // The dimension goes into both the argument and the file name: "tipo" is compared with
  // saldos-tipo.json.
  for (const char* d : {"conta", "tipo", "centro", "parceiro"})
    conferirEsperado(
        std::string("saldos-") + d + ".json",
        saida({"saldos", db, "--data", "2027-01-16", "--dimensao", d, "--formato", "json"}));
  // One JSON array, an object per code with its text code (a partner's Id too) and its balance
  // as a decimal text.
  std::string erro;
  const auto v = json::parse(
      saida({"saldos", db, "--data", "2027-01-16", "--dimensao", "parceiro", "--formato", "json"}),
      erro);
  // A fatal check, as are the two after it: the lines below dereference v and index its items.
  ASSERT_TRUE(v) << erro;
  ASSERT_EQ(v->type(), json::Value::Type::Array);
  ASSERT_EQ(v->items().size(), 3u);
  EXPECT_EQ(v->items()[0].find("codigo")->text(), "1");
  EXPECT_EQ(v->items()[0].find("saldo")->text(), "1234567.89");
}

TEST(RelatoriosDoRazaoFixo, Previsao) {
  const std::string& db = razaoFixo();
  // Passed as --hoje in each forecast, so that the output does not change with the day on which
  // the test runs.
  const std::string hoje = hojeDoRazaoFixo().isoDate();
  conferirEsperado("previsao-semana.json",
                   saida({"previsao", db, "--de", "2027-01-01", "--ate", "2027-02-28", "--por",
                          "semana", "--hoje", hoje, "--formato", "json"}));
  conferirEsperado("previsao-conta-mes.txt",
                   saida({"previsao", db, "--de", "01/12/2026", "--ate", "28/02/2027", "--por",
                          "mes", "--conta", "1.02", "--hoje", hoje}));
  // This command leaves out --por, so it covers the grouping used when none is asked for.
  conferirEsperado("previsao-tipo-dia.csv",
                   saida({"previsao", db, "--de", "2027-01-01", "--ate", "2027-01-10", "--tipo",
                          "2", "--hoje", hoje, "--formato", "csv"}));
  // The chart of the same command.
  TempDir dir;
  // The chart goes to a file of its own, and only the presence of an svg element is checked, not
  // its drawing.
  const ToolResult g =
      runTool({"previsao", db, "--de", "2027-01-01", "--ate", "2027-01-31", "--hoje", hoje,
               "--grafico", dir.file("fluxo.svg"), "--parceiro", "3", "--formato", "json"});
  ASSERT_EQ(g.exitCode, 0) << g.err;
  EXPECT_NE(lerArquivo(dir.file("fluxo.svg")).find("<svg"), std::string::npos);
}

TEST(RelatoriosDoRazaoFixo, PedidosImpossiveisSaoRecusados) {
  const std::string& db = razaoFixo();
  struct Caso {
    std::vector<std::string> args;
    int codigo;
    const char* erro;
  };
  // Leaving out the date gives the usage text and exit code 2. The other cases have a complete
  // command line with a value or combination that is refused, and exit with 1.
  const Caso casos[] = {
      {{"saldos", db}, 2, "Uso: fluxora saldos"},
      {{"saldos", db, "--data", "31/02/2027"}, 1, "Data inválida em --data: '31/02/2027'."},
      {{"saldos", db, "--data", "2027-01-31", "--dimensao", "cor"}, 1, "Dimensão desconhecida"},
      {{"previsao", db, "--de", "2027-02-01", "--ate", "2027-01-01"},
       1,
       "A data inicial (01/02/2027) é posterior à final (01/01/2027)."},
      {{"previsao", db, "--de", "2027-01-01", "--ate", "2027-01-31", "--conta", "1", "--tipo", "2"},
       1,
       "Escolha uma só de --conta, --tipo, --centro e --parceiro."},
      {{"previsao", db, "--de", "2027-01-01", "--ate", "2027-01-31", "--por", "ano"},
       1,
       "Período desconhecido: 'ano'"},
  };
  for (const Caso& c : casos) {
    const ToolResult r = runTool(c.args);
    // The last argument is printed to tell which case failed.
    EXPECT_EQ(r.exitCode, c.codigo) << c.args.back();
    EXPECT_NE(r.err.find(c.erro), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace fluxora::testing
