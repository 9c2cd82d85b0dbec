// What people type reaches the ledger as UTF-8 or not at all: a text that is not UTF-8 (a
// terminal in another encoding) is refused as wrong usage naming where it was typed, in the
// options and in the arguments the tool writes itself; codes are trimmed as the library compares
// them.
#include <gtest/gtest.h>

#include "support/ledger_fixture.h"
#include "support/tool.h"

namespace fluxora::testing {
namespace {

class TextosDigitados : public LedgerTest {
 protected:
  ToolResult tool(std::vector<std::string> args) {
    args.insert(args.begin() + 1, db_);
    return runTool(args, "", {"FLUXORA_USUARIO=teste", "FLUXORA_SENHA=senha-de-teste"});
  }
};

TEST_F(TextosDigitados, TextoQueNaoEUtf8ERecusadoENadaSeGrava) {
  const std::string antes = std::to_string(scalar("SELECT count(*) FROM Contas"));
  struct Caso {
    std::vector<std::string> args;
    const char* erro;
  } casos[] = {
      {{"lancar", "--data", "05/03/2027", "--valor", "10", "--conta", "1.0201", "--tipo", "3",
        "--historico", "MAR\xC7O"},
       "fluxora lancar: texto que não é UTF-8 em --historico (byte 0xC7): o terminal deve estar "
       "em UTF-8 (veja fluxora lancar --help)\n"},
      {{"mestre", "conta", "9", "CAIXA \xFF"},
       "fluxora mestre: texto que não é UTF-8 em NOME (byte 0xFF): o terminal deve estar em UTF-8 "
       "(veja fluxora mestre --help)\n"},
      {{"mestre", "conta", "9\xE9", "CAIXA"},
       "fluxora mestre: texto que não é UTF-8 em CODIGO (byte 0xE9): o terminal deve estar em "
       "UTF-8 (veja fluxora mestre --help)\n"},
  };
  for (const Caso& c : casos) {
    const ToolResult r = tool(c.args);
    EXPECT_EQ(r.exitCode, 2) << c.args[0];
    EXPECT_EQ(r.err, c.erro);
  }
  EXPECT_EQ(scalar("SELECT count(*) FROM Lancamentos"), 0);
  EXPECT_EQ(std::to_string(scalar("SELECT count(*) FROM Contas")), antes);
}

TEST_F(TextosDigitados, CodigosComBrancosEmVoltaSaoOsCodigos) {
  const ToolResult r = tool({"lancar", "--data", "05/03/2027", "--valor", "10", "--conta",
                             " 1.0201 ", "--tipo", "3 ", "--centro", " 0201", "--historico", "x"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(scalar("SELECT count(*) FROM Lancamentos WHERE CodConta = '1.0201' AND CodRecDesp = "
                   "'3' AND CodCentroCusto = '0201'"),
            1);
}

}  // namespace
}  // namespace fluxora::testing
