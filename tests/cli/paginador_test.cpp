// The pager of the listings, as git's: on a terminal, $PAGER when set, otherwise less with LESS=FRX
// (unless the person has their own LESS), or none when there is no less; never when the listing
// goes to a file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "support/ledger_fixture.h"
#include "support/tool.h"

namespace fluxora::testing {
namespace {

class Paginador : public LedgerTest {
 protected:
  // A `less` of the test's own in a folder of its own: it marks what it shows with its LESS.
  std::string pastaComLess() {
    const std::string pasta = dir_.file("bin");
    ::mkdir(pasta.c_str(), 0700);
    const std::string less = pasta + "/less";
    std::ofstream(less) << "#!/bin/sh\nsed \"s/^/[less $LESS] /\"\n";
    ::chmod(less.c_str(), 0700);
    return pasta;
  }
  ToolResult razao(const std::vector<std::string>& env, bool noTerminal = true) {
    post(D(2027, 3, 5), "-10.00");
    ToolRun run;
    run.args = {"razao", db_};
    run.env = env;
    run.outputAtTerminal = noTerminal;
    return runTool(run);
  }
};

TEST_F(Paginador, LessDoCaminhoComLessFrxOuOLessDaPessoa) {
  const std::string path = "PATH=" + pastaComLess() + ":/usr/bin:/bin";
  ToolResult r = razao({path, "PAGER", "LESS"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.terminal.find("[less FRX] Data"), std::string::npos) << r.terminal;
  EXPECT_NE(r.terminal.find("[less FRX] 05/03/2027"), std::string::npos) << r.terminal;
  r = razao({path, "PAGER", "LESS=-R"});
  EXPECT_NE(r.terminal.find("[less -R] Data"), std::string::npos) << r.terminal;
}

TEST_F(Paginador, SemLessVazioOuCatNaoHaPaginadorENemNumArquivo) {
  const std::string semLess = "PATH=" + dir_.file("vazio");
  for (const std::vector<std::string>& env :
       {std::vector<std::string>{semLess, "PAGER"}, {"PAGER="}, {"PAGER=cat"}}) {
    const ToolResult r = razao(env);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.terminal.rfind("Data ", 0), 0u) << env[0] << ": " << r.terminal;
  }
  const ToolResult arquivo = razao({"PATH=" + pastaComLess() + ":/usr/bin:/bin", "PAGER"}, false);
  EXPECT_EQ(arquivo.out.rfind("Data ", 0), 0u) << arquivo.out;
}

}  // namespace
}  // namespace fluxora::testing
