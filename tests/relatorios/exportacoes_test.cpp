// The exports of the fixed ledger, read back by the tools their users have: Python's csv module,
// openpyxl for the spreadsheet, hledger and ledger for the journal.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "relatorios/razao_fixo.h"
#include "support/ledger_fixture.h"
#include "support/tool.h"

extern char** environ;

namespace fluxora::testing {
namespace {

class Exportacoes : public ::testing::Test {
 protected:
  // Runs `fluxora exportar` on the fixed ledger into the file `nome`; returns its path.
  std::string exportar(const std::string& nome, const std::vector<std::string>& opcoes = {}) {
    const std::string arquivo = dir_.file(nome);
    std::vector<std::string> args = {"exportar", razaoFixo(), arquivo};
    args.insert(args.end(), opcoes.begin(), opcoes.end());
    const ToolResult r = runTool(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return arquivo;
  }
  static std::string lido(const std::string& comoLer) {
    const Saida s = rodar(leitorDeExportacao() + " " + comoLer, true);
    EXPECT_EQ(s.codigo, 0) << s.texto;
    return s.texto;
  }
  static std::string hledger(const std::string& journal, const std::string& argumentos) {
    const Saida s = rodar("hledger -f " + citado(journal) + " " + argumentos, true);
    EXPECT_EQ(s.codigo, 0) << s.texto;
    return s.texto;
  }

  TempDir dir_;
};

TEST_F(Exportacoes, CsvLidoPeloModuloCsvDoPython) {
  const std::string csv = exportar("razao.csv");
  conferirEsperado("lancamentos.csv", lerArquivo(csv));
  const std::string registros = lido("csv " + citado(csv) + " ,");
  conferirEsperado("lancamentos-csv-lido.jsonl", registros);
  // Brazilian spreadsheets: ";" with decimal commas, dd/mm/aaaa dates, a byte order mark. The
  // same records once the amounts and dates are read back.
  const std::string br = exportar("razao-br.csv", {"--separador", ";", "--datas", "br", "--bom"});
  EXPECT_EQ(lerArquivo(br).compare(0, 3, "\xEF\xBB\xBF"), 0);
  EXPECT_NE(lerArquivo(br).find(";1234567,89;"), std::string::npos);
  EXPECT_EQ(lido("csv " + citado(br) + " ';' --normalizar"), registros);
}

TEST_F(Exportacoes, CsvDeUmPeriodo) {
  const std::string csv = exportar("jan.csv", {"--de", "10/01/2027", "--ate", "2027-01-16"});
  const std::string registros = lido("csv " + citado(csv) + " ,");
  std::vector<std::string> datas;
  for (size_t i = registros.find('\n'); i != std::string::npos && i + 1 < registros.size();
       i = registros.find('\n', i + 1))
    datas.push_back(registros.substr(registros.find(", \"", i) + 3, 10));
  EXPECT_EQ(datas, (std::vector<std::string>{"2027-01-10", "2027-01-12", "2027-01-15", "2027-01-16",
                                             "2027-01-16"}));
}

TEST_F(Exportacoes, HistoricoComAHoraDeCadaMudanca) {
  const std::string csv = exportar("historico.csv", {"--tabela", "historico"});
  const std::string registros = lido("csv " + citado(csv) + " ,");
  EXPECT_EQ(registros.substr(0, registros.find('\n')),
            R"(["IdHistorico", "DataHora", "IdAcao", "Acao", "IdUsuario", "DesUsuario", "Id", )"
            R"("CodConta", "DesConta", "CodRecDesp", "DesMovimentacao", "CodCentroCusto", )"
            R"("DesCentroDeCusto", "IdParceiroComl", "NomeParceiro", "Filial", "Documento", )"
            R"("Valor", "ValorPago", "Data", "DataReferencia", "DataVencimento", "Historico", )"
            R"("Realizado", "Transferencia", "Estorno", "Estornado", "SaldoConta", )"
            R"("SaldoRecDesp", "SaldoCentroCusto", "SaldoParceiroComl", "SaldoGlobal", "DataId"])");
  size_t linhas = 0;
  for (char c : registros) linhas += c == '\n';
  // 14 postings, 2 transfer halves, 4 settlements, a reversal's 2 rows and a deletion.
  EXPECT_EQ(linhas, 1u + 14 + 2 + 4 + 2 + 1);
  EXPECT_NE(registros.find(R"("baixa parcial")"), std::string::npos);
  EXPECT_NE(registros.find(R"("exclusão")"), std::string::npos);
  // The history's period is the day of the change: nothing changed before 2001.
  const std::string antigo =
      exportar("historico-2000.csv", {"--tabela", "historico", "--ate", "2000-12-31"});
  EXPECT_EQ(lido("csv " + citado(antigo) + " ,"), registros.substr(0, registros.find('\n') + 1));
  // In the spreadsheet the time of each change is a date with its time.
  const std::string planilha =
      lido("xlsx " + citado(exportar("historico.xlsx", {"--tabela", "historico"})));
  EXPECT_EQ(planilha.rfind(R"({"folha": "Histórico", "congelado": "A2", "filtro": "A1:AG24")", 0),
            0u)
      << planilha.substr(0, 200);
  EXPECT_NE(planilha.find(R"(["int", 1, "General"], ["datetime", ")"), std::string::npos);
  EXPECT_NE(planilha.find(R"("dd/mm/yyyy hh:mm:ss"])"), std::string::npos);
}

TEST_F(Exportacoes, PlanilhaLidaPeloOpenpyxl) {
  const std::string xlsx = exportar("razao.xlsx");
  conferirEsperado("razao-xlsx-lido.jsonl", lido("xlsx " + citado(xlsx)));
}

TEST_F(Exportacoes, JournalLidoPeloHledgerEPeloLedger) {
  const std::string j = exportar("razao.journal");
  conferirEsperado("razao.journal", lerArquivo(j));
  conferirEsperado("hledger-balance.csv",
                   hledger(j, "balance --tree --no-elide -H -e 2027-02-15 -O csv"));
  const Saida ledger = rodar("ledger -f " + citado(j) + " balance --flat", true);
  ASSERT_EQ(ledger.codigo, 0) << ledger.texto;
  EXPECT_EQ(ledger.texto.substr(ledger.texto.rfind("--------------------")),
            "--------------------\n                   0\n");
  // Realised and forecast apart, by their status marks: entries 2, 5 and 6 are realised.
  EXPECT_EQ(hledger(j, "balance conta -C -O csv"),
            "\"account\",\"balance\"\n\"conta:1:1.01:1.0101\",\"R$ 980.50\"\n"
            "\"conta:1:1.02:1.0201\",\"R$ -1850.00\"\n\"conta:1:1.02:1.0202\",\"R$ -6100.00\"\n"
            "\"total\",\"R$ -6969.50\"\n");
}

TEST_F(Exportacoes, JournalDeUmPeriodoAbreComOsSaldosDoDiaAnterior) {
  const std::string todo = exportar("todo.journal");
  const std::string parte = exportar("parte.journal", {"--de", "2027-01-11"});
  EXPECT_NE(lerArquivo(parte).find("2027-01-10 * Saldos em 10/01/2027\n"), std::string::npos);
  for (const char* fim : {"2027-01-12", "2027-01-21", "2027-02-15"}) {
    const std::string args = std::string("balance --tree --no-elide -H -e ") + fim + " -O csv";
    EXPECT_EQ(hledger(parte, args), hledger(todo, args)) << fim;
  }
}

TEST_F(Exportacoes, FormatoDesconhecidoOuHistoricoEmJournalSaoRecusados) {
  const ToolResult txt = runTool({"exportar", razaoFixo(), dir_.file("razao.txt")});
  EXPECT_EQ(txt.exitCode, 2);
  EXPECT_NE(txt.err.find("formato de exportação desconhecido"), std::string::npos) << txt.err;
  const ToolResult hist =
      runTool({"exportar", razaoFixo(), dir_.file("h.journal"), "--tabela", "historico"});
  EXPECT_EQ(hist.exitCode, 2);
  EXPECT_NE(hist.err.find("o histórico não se exporta como journal"), std::string::npos);
  // A file that cannot be written is refused and leaves no partial file behind.
  const ToolResult semPasta = runTool({"exportar", razaoFixo(), dir_.file("nao/ha.csv")});
  EXPECT_EQ(semPasta.exitCode, 1);
  EXPECT_NE(semPasta.err.find("não foi possível gravar"), std::string::npos) << semPasta.err;
  const std::string pasta = dir_.file("pasta.xlsx");
  std::filesystem::create_directory(pasta);
  EXPECT_EQ(runTool({"exportar", razaoFixo(), pasta}).exitCode, 1);
  EXPECT_TRUE(std::filesystem::is_directory(pasta));
  for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
    EXPECT_EQ(e.path().filename().string().find(".parcial-"), std::string::npos) << e.path();
}

// A ledger with an entry on the zero date (a posting whose forecast date was left out): every
// export stays readable by its reader, and the journal's balances are the ledger's.
class ExportacaoSemData : public LedgerTest {};

TEST_F(ExportacaoSemData, CadaExportacaoSeLeEOJournalDaOsSaldosDoRazao) {
  post(DateTime(), "250", "1.0201", "3");
  post(D(2027, 3, 5), "-40", "1.0201", "2", "0101");
  std::map<std::string, std::string> arquivos;
  for (const char* nome : {"r.journal", "r.csv", "r.xlsx"}) {
    arquivos[nome] = dir_.file(nome);
    const ToolResult r = runTool({"exportar", db_, arquivos[nome]});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  const std::string journal = lerArquivo(arquivos["r.journal"]);
  EXPECT_NE(journal.find("; sem data no razão: a data zero, 30/12/1899, onde a ordem do razão o "
                         "põe\n1899-12-30 ! (1) "),
            std::string::npos)
      << journal;
  const Saida h = rodar(
      "hledger -f " + citado(arquivos["r.journal"]) + " balance conta -e 2027-03-06 -O csv", true);
  ASSERT_EQ(h.codigo, 0) << h.texto;
  EXPECT_EQ(h.texto,
            "\"account\",\"balance\"\n\"conta:1:1.02:1.0201\",\"R$ 210.00\"\n"
            "\"total\",\"R$ 210.00\"\n");
  const Saida l = rodar("ledger -f " + citado(arquivos["r.journal"]) + " balance conta", true);
  EXPECT_EQ(l.codigo, 0) << l.texto;
  EXPECT_NE(l.texto.find("R$ 210.00"), std::string::npos) << l.texto;
  const Saida csv = rodar(leitorDeExportacao() + " csv " + citado(arquivos["r.csv"]) + " ,", true);
  EXPECT_EQ(csv.codigo, 0) << csv.texto;
  const Saida xlsx = rodar(leitorDeExportacao() + " xlsx " + citado(arquivos["r.xlsx"]), true);
  EXPECT_EQ(xlsx.codigo, 0) << xlsx.texto;
}

// A ledger file written before texts that are not UTF-8 were refused may hold some (a server
// never kept them): the exports write U+FFFD in their place, and every reader takes them.
TEST_F(ExportacaoSemData, SqliteTextoQueNaoEUtf8SaiComoCaractereDeSubstituicao) {
  post(D(2027, 3, 5), "-40", "1.0201", "2");
  engine::Sql antigo("UPDATE Lancamentos SET Historico = ");
  antigo.bind(std::string("MAR\xC7O ") + '\0' + " FIM");
  raw().execute(antigo);
  for (const char* nome : {"a.journal", "a.csv", "a.xlsx"}) {
    const std::string arquivo = dir_.file(nome);
    ASSERT_EQ(runTool({"exportar", db_, arquivo}).exitCode, 0);
    const std::string tipo = std::string(nome).substr(2);
    const Saida s = tipo == "journal" ? rodar("hledger -f " + citado(arquivo) + " print", true)
                                      : rodar(leitorDeExportacao() + " " + tipo + " " +
                                                  citado(arquivo) + (tipo == "csv" ? " ," : ""),
                                              true);
    EXPECT_EQ(s.codigo, 0) << nome << ": " << s.texto;
    EXPECT_NE(s.texto.find("MAR\xEF\xBF\xBDO \xEF\xBF\xBD FIM"), std::string::npos)
        << nome << ": " << s.texto;
  }
}

// An export interrupted while it writes (Ctrl-C, a termination) leaves no partial file behind:
// the tool is stopped once its partial file exists, given the signal, and let go on.
TEST(SqliteExportacaoInterrompida, NaoDeixaArquivoParcial) {
  TempDir dir;
  const std::string db = dir.file("grande.db");
  createLedger(db);
  openLedger(db)->execute(engine::Sql(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) "
      "INSERT INTO Lancamentos (Id, CodConta, CodRecDesp, Valor, Data, DataId, Historico, "
      "SaldoConta, SaldoRecDesp, SaldoGlobal, IdUsuario) SELECT i, '1.0201', '3', 100, "
      "'2027-03-05', '20270305' || substr('000000000' || i, -9), 'LINHA ' || i, 100 * i, 100 * i, "
      "100 * i, 1 FROM n"));
  for (const int sinal : {SIGINT, SIGTERM}) {
    const std::string destino = dir.file("saida-" + std::to_string(sinal) + ".csv");
    const std::string bin = FLUXORA_BINARY;
    std::vector<std::string> args = {bin, "exportar", db, destino};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, bin.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    const std::string parcial = destino + ".parcial-" + std::to_string(pid);
    while (!std::filesystem::exists(parcial) && waitpid(pid, nullptr, WNOHANG) == 0) usleep(200);
    kill(pid, SIGSTOP);
    ASSERT_TRUE(std::filesystem::exists(parcial)) << "a exportação terminou antes do sinal";
    kill(pid, sinal);
    kill(pid, SIGCONT);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sinal) << status;
    EXPECT_FALSE(std::filesystem::exists(parcial));
    EXPECT_FALSE(std::filesystem::exists(destino));
  }
}

}  // namespace
}  // namespace fluxora::testing
