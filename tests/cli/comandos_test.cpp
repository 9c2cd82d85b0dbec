// Every command of the tool on a ledger of the engine the suite runs on: a database file, or a
// database of its own on the PostgreSQL server. The commands the tool's help lists must all be
// here, so that a command added later runs on both engines too.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>

#include "support/ledger_fixture.h"
#include "support/tool.h"
#include "web/cliente.h"

// Takes one ledger through a table of commands whose order matters: entries are posted before they
// are settled, reversed or deleted by Id, and a target ledger is created before the migration into
// it. The web server runs until it is stopped, so a helper of its own spawns it, handing on this
// environ. The names of the commands run are gathered in a set and compared at the end with those
// read from the help text.
extern char** environ;

namespace fluxora::testing {
namespace {

// The commands `fluxora --help` lists ("  nome   resumo" under its sections), help aside.
std::set<std::string> comandosDaAjuda() {
  std::set<std::string> v;
  std::istringstream ajuda(runTool(std::vector<std::string>{"--help"}).out);
  for (std::string l; std::getline(ajuda, l);) {
    // Drops section titles, text indented by more than two spaces, and options.
    if (l.size() < 3 || l.compare(0, 2, "  ") != 0 || l[2] == ' ' || l[2] == '-') continue;
    // The name ends at the first comma or space: in "  baixar   resumo" that is position 8, and 8
    // - 2 gives the 6 letters of baixar. With neither present, substr takes the rest of the line.
    const std::string nome = l.substr(2, l.find_first_of(", ", 2) - 2);
    if (nome != "ajuda") v.insert(nome);
  }
  return v;
}

// `fluxora servir BANCO --porta 0` started, one page asked for, stopped by SIGTERM: its exit
// status (the page's status in `pagina`).
int servirUmaPagina(const std::string& banco, int& pagina) {
  int saida[2];
  // O_CLOEXEC keeps both original pipe ends out of the server; the copy made on descriptor 1
  // doesn't carry the flag and stays open as its output.
  if (pipe2(saida, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t acoes;
  posix_spawn_file_actions_init(&acoes);
  posix_spawn_file_actions_adddup2(&acoes, saida[1], 1);
  posix_spawn_file_actions_addopen(&acoes, 2, "/dev/null", O_WRONLY, 0);
  std::string bin = FLUXORA_BINARY, cmd = "servir", b = banco, op = "--porta", zero = "0";
  char* argv[] = {bin.data(), cmd.data(), b.data(), op.data(), zero.data(), nullptr};
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, bin.c_str(), &acoes, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&acoes);
  ::close(saida[1]);
  if (rc != 0) return -1;
  std::FILE* f = ::fdopen(saida[0], "r");
  char linha[512] = "";
  // Waits for the server's first line. This process has closed its own write end, so a server that
  // dies before printing gives end of file here instead of an endless wait.
  if (std::fgets(linha, sizeof linha, f)) {
    const std::string l = linha;
    // The port is the number after the last colon: a line ending in ":40123" gives 40123. Without
    // a colon, pagina keeps the caller's value.
    const size_t doisPontos = l.rfind(':');
    if (doisPontos != std::string::npos) {
      auto r = Navegador(std::atoi(l.c_str() + doisPontos + 1)).get("/entrar");
      pagina = r ? r->status : -1;
    }
  }
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  std::fclose(f);
  // A server killed outright by SIGTERM gives -1; the 0 the test expects needs it to handle the
  // signal and exit normally.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(EveryCommand, RunsOnTheEngineOfTheSuite) {
  TempDir dir;
  const std::string b = dir.ledger("razao"), destino = dir.ledger("destino"),
                    demo = dir.ledger("demo");
  const std::string csv = dir.file("lancamentos.csv"), exportado = dir.file("razao.csv"),
                    extrato = dir.file("extrato.csv");
  std::ofstream(csv) << "Data,Valor,CodConta,CodRecDesp,Historico\n"
                        "2027-03-20,-1234.56,1.0201,2.03,ISS\n"
                        "2027-03-25,2750.00,1.0202,1.02,Consultoria\n";
  // B1 repeats the date, amount and history of the ISS row in the other CSV, which is imported
  // first, so the reconciliation has a counterpart for it. The quotes keep the decimal comma
  // inside its field.
  std::ofstream(extrato) << "Data,Valor,Historico,Documento,Id\n"
                            "2027-03-20,\"-1.234,56\",ISS,,B1\n"
                            "2027-03-21,\"-12,50\",TARIFA,,B2\n";
  const std::string login = R"({"op":"InicializarFX","IdUsuario":"admin","SenhaUsuario":")";
  // Ids follow the order of posting: the two lancar steps give 1 and 2. A posting inserted before
  // baixar, estornar or excluir can change which entry they touch.
  const struct {
    std::vector<std::string> args;
    std::string entrada;
  } passos[] = {
      {{"init", b, "--exemplo"}, ""},
      {{"usuario", b, "maria", "MARIA SILVA"}, ""},
      {{"usuario", b, "maria", "--inativar"}, ""},
      {{"mestre", b, "conta", "1.0203", "CAIXA ECONÔMICA"}, ""},
      {{"mestre", b, "tipo", "4", "OUTRAS RECEITAS", "--sinal", "1"}, ""},
      {{"mestre", b, "centro", "03", "PRODUÇÃO", "--inativo"}, ""},
      {{"mestre", b, "parceiro", "4", "IMOBILIÁRIA CENTRO", "--filial", "MATRIZ"}, ""},
      {{"mestre", b, "conta", "1.0203", "--inativar"}, ""},
      {{"mestre", b, "centro", "03", "--reativar"}, ""},
      {{"mestres", b, "conta"}, ""},
      {{"mestres", b, "tipo"}, ""},
      {{"mestres", b, "centro"}, ""},
      {{"mestres", b, "parceiro", "--formato", "json"}, ""},
      {{"mestres", b, "usuario"}, ""},
      {{"lancar", b, "--data", "01/03/2027", "--valor", "15.000,00", "--conta", "1.0201", "--tipo",
        "3", "--historico", "Aporte"},
       ""},
      {{"lancar", b, "--data", "05/03/2027", "--valor", "-1.850,00", "--conta", "1.0201", "--tipo",
        "2.02", "--parceiro", "4", "--centro", "03", "--historico", "Aluguel"},
       ""},
      {{"transferir", b, "--data", "16/03/2027", "--valor", "3.000", "--origem", "1.0201",
        "--destino", "2.01", "--historico", "Aplicação"},
       ""},
      {{"baixar", b, "--id", "2", "--tipo", "parcial", "--valor", "-1.000,00", "--data",
        "12/03/2027"},
       ""},
      {{"estornar", b, "--id", "1", "--historico", "Lançado em duplicidade", "--sim"}, ""},
      {{"excluir", b, "--id", "3", "--sim"}, ""},
      {{"importar", b, csv}, ""},
      {{"recorrente", b, "--de", "2027-01-01", "--ate", "2027-03-31", "--frequencia", "mensal",
        "--dia", "5", "--valor", "-100,00", "--conta", "1.0201", "--tipo", "2.02", "--historico",
        "Condomínio"},
       ""},
      {{"extrato", b, extrato, "--conta", "1.0201"}, ""},
      {{"conciliar", b, "--conta", "1.0201", "--formato", "json"}, ""},
      {{"conciliar", b, "--conta", "1.0201", "--aplicar"}, ""},
      {{"razao", b, "--conta", "1.02"}, ""},
      {{"transferencias", b, "--mes", "2027-03"}, ""},
      {{"saldos", b, "--data", "31/03/2027"}, ""},
      {{"previsao", b, "--de", "2027-03-01", "--ate", "2027-03-31", "--hoje", "2027-03-15"}, ""},
      {{"exportar", b, exportado}, ""},
      {{"verificar", b}, ""},
      {{"run", b},
       login + "senha-do-admin\"}\n" +
           R"({"op":"AbrirRecordsetFX","SQL":"SELECT count(*) FROM Lancamentos"})" + "\n"},
      {{"init", destino}, ""},
      {{"migrar", b, destino}, ""},
      {{"verificar", destino}, ""},
      {{"demo", demo}, ""},
  };
  std::set<std::string> usados;
  for (const auto& p : passos) {
    const ToolResult r =
        runTool(p.args, p.entrada, {"FLUXORA_USUARIO=admin", "FLUXORA_SENHA=senha-do-admin"});
    EXPECT_EQ(r.exitCode, 0) << p.args[0] << " " << p.args[1] << ": " << r.err;
    // The run command reports a refused request in its output and can still exit with 0, so the
    // status alone would miss it.
    EXPECT_EQ(r.out.find("\"ok\":false"), std::string::npos) << r.out;
    usados.insert(p.args[0]);
  }
  int pagina = 0;
  ScopedEnv usuario("FLUXORA_USUARIO", "admin");
  EXPECT_EQ(servirUmaPagina(b, pagina), 0);
  EXPECT_EQ(pagina, 200);
  usados.insert("servir");
  // Equality fails both ways: for a listed command that no step runs, and for a step whose command
  // the help doesn't list.
  EXPECT_EQ(usados, comandosDaAjuda());
}

}  // namespace
}  // namespace fluxora::testing
