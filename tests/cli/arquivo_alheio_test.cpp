// A file that holds no ledger (another program's SQLite database, an empty file) named where the
// tool expects a ledger: every command refuses it before writing anything, and the file stays
// byte for byte as it was, without a write-ahead log beside it. A ledger whose journal mode was
// changed by another program keeps that mode through the tool's reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "relatorios/razao_fixo.h"
#include "support/ledger_fixture.h"
#include "support/tool.h"

namespace fluxora::testing {
namespace {

namespace fs = std::filesystem;

// Runs a Python program with Debian's interpreter and its sqlite3 module: another program.
std::string python(const std::string& programa) {
  const Saida s = rodar("/usr/bin/python3 -c " + citado(programa), true);
  EXPECT_EQ(s.codigo, 0) << s.texto;
  return s.texto;
}

class SqliteArquivoAlheio : public ::testing::Test {
 protected:
  // Runs the tool's commands that take a database on `arquivo`, expecting each to refuse it.
  void recusamSemTocar(const std::string& arquivo) {
    const std::string antes = lerArquivo(arquivo);
    const std::string csv = dir_.file("saida.csv");
    fs::create_directories(dir_.file("vazio"));
    const std::vector<std::vector<std::string>> comandos = {
        {"razao", arquivo},
        {"saldos", arquivo, "--data", "31/03/2027"},
        {"previsao", arquivo, "--de", "01/03/2027", "--ate", "31/03/2027"},
        {"mestres", arquivo, "conta"},
        {"verificar", arquivo},
        {"exportar", arquivo, csv},
        {"lancar", arquivo, "--data", "05/03/2027", "--valor", "10", "--conta", "1.0201", "--tipo",
         "3", "--historico", "x"},
        {"mestre", arquivo, "conta", "9", "NOVA"},
        {"migrar", arquivo, dir_.file("vazio/destino.db")},
    };
    for (const auto& c : comandos) {
      const ToolResult r = runTool(c, "", {"FLUXORA_USUARIO=teste", "FLUXORA_SENHA=x"});
      EXPECT_EQ(r.exitCode, 1) << c[0] << ": " << r.err;
      EXPECT_NE(r.err.find("O arquivo não é um banco do Fluxora"), std::string::npos)
          << c[0] << ": " << r.err;
      EXPECT_EQ(lerArquivo(arquivo), antes) << c[0] << " mudou o arquivo";
      EXPECT_FALSE(fs::exists(arquivo + "-wal")) << c[0];
      EXPECT_FALSE(fs::exists(arquivo + "-shm")) << c[0];
    }
    EXPECT_FALSE(fs::exists(csv));
    const ToolResult run =
        runTool({"run", arquivo}, R"({"op":"InicializarFX","IdUsuario":"teste","SenhaUsuario":"x"})"
                                  "\n");
    EXPECT_NE(run.out.find(R"({"ok":false,"erro":{"numero":26,"descricao":"O arquivo não é)"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(lerArquivo(arquivo), antes);
  }

  TempDir dir_;
};

TEST_F(SqliteArquivoAlheio, OutroProgramaEArquivoVazioFicamComoEstavam) {
  const std::string alheio = dir_.file("agenda.db");
  python("import sqlite3\nc = sqlite3.connect('" + alheio +
         "')\nc.execute('CREATE TABLE contatos (nome TEXT, fone TEXT)')\n"
         "c.execute(\"INSERT INTO contatos VALUES ('Ana', '1234')\")\nc.commit()");
  recusamSemTocar(alheio);
  EXPECT_EQ(python("import sqlite3\nprint(sqlite3.connect('" + alheio +
                   "').execute('PRAGMA journal_mode').fetchone()[0])"),
            "delete\n");

  const std::string vazio = dir_.file("vazio.db");
  std::ofstream(vazio).close();
  recusamSemTocar(vazio);
  EXPECT_EQ(fs::file_size(vazio), 0u);
}

TEST_F(SqliteArquivoAlheio, RazaoComOutroModoDeDiarioOMantemNasLeituras) {
  const std::string razao = dir_.file("razao.db");
  createLedger(razao);
  const std::string modo = "import sqlite3\nc = sqlite3.connect('" + razao + "')\n";
  EXPECT_EQ(python(modo + "print(c.execute('PRAGMA journal_mode = DELETE').fetchone()[0])"),
            "delete\n");
  for (const std::vector<std::string>& c : {std::vector<std::string>{"razao", razao},
                                            {"saldos", razao, "--data", "31/03/2027"},
                                            {"verificar", razao}}) {
    const ToolResult r = runTool(c);
    EXPECT_EQ(r.exitCode, 0) << c[0] << ": " << r.err;
  }
  EXPECT_EQ(python(modo + "print(c.execute('PRAGMA journal_mode').fetchone()[0])"), "delete\n");
  EXPECT_FALSE(fs::exists(razao + "-wal"));
}

}  // namespace
}  // namespace fluxora::testing
