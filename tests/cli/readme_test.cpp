// The README as a newcomer meets it: its sessions, pasted into bash in an empty folder with
// `fluxora` on the PATH, run to the end with every command succeeding; its table of the
// automation operations is the operations' own declarations.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "automacao/automation.h"
#include "support/ledger_fixture.h"
#include "support/tool.h"

namespace fluxora::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kMarca = "<!-- sessão: os testes a executam numa pasta vazia -->";

std::vector<std::string> linhasDoReadme() {
  std::ifstream in(fs::path(__FILE__).parent_path().parent_path().parent_path() / "README.md");
  std::vector<std::string> v;
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

// The shell blocks that follow the marker, in order.
std::vector<std::string> sessoes() {
  const std::vector<std::string> l = linhasDoReadme();
  std::vector<std::string> v;
  for (size_t i = 0; i + 1 < l.size(); ++i) {
    if (l[i] != kMarca || l[i + 1] != "```sh") continue;
    std::string bloco;
    for (size_t j = i + 2; j < l.size() && l[j] != "```"; ++j) bloco += l[j] + "\n";
    v.push_back(bloco);
  }
  return v;
}

class SessaoDoReadme : public ::testing::TestWithParam<size_t> {};

TEST_P(SessaoDoReadme, RunsToTheEndInAnEmptyFolder) {
  const std::vector<std::string> todas = sessoes();
  ASSERT_LT(GetParam(), todas.size());
  TempDir dir;
  const std::string pasta = dir.file("pasta"), bin = dir.file("bin");
  fs::create_directories(pasta);
  fs::create_directories(bin);
  fs::create_symlink(FLUXORA_BINARY, bin + "/fluxora");
  const std::string script = dir.file("sessao.sh");
  std::ofstream(script) << todas[GetParam()];

  ToolRun run;
  run.program = "/bin/bash";
  run.args = {"-e", "-o", "pipefail", script};
  run.cwd = pasta;
  run.input = "senha-do-admin\n";                    // what `read` takes
  run.typed = {"senha-da-maria", "senha-da-maria"};  // what the tool asks at the terminal
  run.env = {"FLUXORA_USUARIO", "FLUXORA_SENHA", "PATH=" + bin + ":" + std::getenv("PATH")};
  const ToolResult r = runTool(run);
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("todos os saldos conferem"), std::string::npos) << r.out;
  std::istringstream erros(r.err);
  for (std::string l; std::getline(erros, l);)  // notices only: no command failed
    EXPECT_TRUE(l.find(": aviso: ") != std::string::npos ||
                l.find(": gráfico gravado em ") != std::string::npos)
        << l;
}

INSTANTIATE_TEST_SUITE_P(Readme, SessaoDoReadme, ::testing::Range(size_t{0}, sessoes().size()));

TEST(Readme, HasTheSessionsItPromises) {
  EXPECT_EQ(sessoes().size(), 2u);
}

TEST(Readme, TableOfOperationsIsTheirDeclarations) {
  // The rows "| `Operation` | `Parameter` | type | missing key |".
  std::map<std::string, std::vector<std::string>> noReadme, declaradas;
  for (const std::string& l : linhasDoReadme()) {
    if (l.rfind("| `", 0) != 0 || l.size() < 4 || l.compare(l.size() - 2, 2, " |") != 0) continue;
    std::vector<std::string> celulas;
    std::istringstream campos(l.substr(2, l.size() - 4));
    for (std::string c; std::getline(campos, c, '|');) {
      c = c.substr(c.find_first_not_of(' '));
      c = c.substr(0, c.find_last_not_of(' ') + 1);
      celulas.push_back(c);
    }
    if (celulas.size() != 4 || celulas[1].front() != '`') continue;
    for (std::string& c : celulas) c.erase(std::remove(c.begin(), c.end(), '`'), c.end());
    noReadme[celulas[0]].push_back(celulas[1] + " | " + celulas[2] + " | " + celulas[3]);
  }
  for (const automacao::OpDeclaration& op : automacao::declaredOps())
    for (const automacao::OpParam& p : op.params)
      declaradas[op.name].push_back(std::string(p.name) + " | " + p.type + " | " + p.defaultValue);
  EXPECT_EQ(noReadme, declaradas);
}

}  // namespace
}  // namespace fluxora::testing
