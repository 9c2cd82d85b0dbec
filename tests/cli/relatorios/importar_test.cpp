// Importing a CSV: every row through the library's operation, the whole file one unit of work.
#include <gtest/gtest.h>

#include <fstream>

#include "cli/relatorios/razao_fixo.h"
#include "helpers/operacoes.h"
#include "support/ledger_fixture.h"
#include "support/oracle.h"
#include "support/tool.h"

namespace fluxora::testing {
namespace {

// Drives the `importar` command from outside and judges it by its exit code, its messages and what
// the database holds afterwards. Each test builds a CSV in memory; the fixture saves it to a
// numbered file and runs the tool on it with the test user's login, and queries through the
// fixture's own connection check the result. Tests of refusals take the database state as text
// beforehand and compare it afterwards, so a partly undone import shows up as a difference. The
// progress test bypasses the import helper, because it needs the tool to write to a terminal.
class Importar : public LedgerTest {
 protected:
  // The counter gives each call a new name, so a test that imports twice keeps both inputs, and
  // its first file is entrada-1.csv, the name the success messages are checked against. Binary
  // mode keeps the byte order mark and the line endings as given. The temporary stream closes at
  // the end of its statement, so the file is complete before its path is returned.
  std::string arquivo(const std::string& conteudo) {
    const std::string a = dir_.file("entrada-" + std::to_string(++arquivos_) + ".csv");
    std::ofstream(a, std::ios::binary) << conteudo;
    return a;
  }
  // The options go after the file name. The login travels in the environment, so no password has
  // to be typed.
  ToolResult importar(const std::string& conteudo, std::vector<std::string> opcoes = {}) {
    std::vector<std::string> args = {"importar", db_, arquivo(conteudo)};
    args.insert(args.end(), opcoes.begin(), opcoes.end());
    return runTool(args, "", {"FLUXORA_USUARIO=teste", "FLUXORA_SENHA=senha-de-teste"});
  }
  int arquivos_ = 0;
};

// Headings are accepted under short names too: CONTA stands for CodConta and Tipo for CodRecDesp.
// The row with a Destino and no Tipo becomes a transfer.
TEST_F(Importar, LancamentosETransferenciasPelasOperacoesDaBiblioteca) {
  // Brazilian spreadsheet form: ";", decimal commas, dd/mm/aaaa, a byte order mark, names with
  // accents and in any case, a quoted text with the separator and a line break.
  const ToolResult r = importar(
      "\xEF\xBB\xBF"
      "Data;Valor;Histórico;CONTA;Tipo;Centro;Parceiro;Documento;Destino;Referencia\r\n"
      "05/03/2027;-1.850,00;Aluguel;1.0201;2.02;01;2;NF 9;;01/03/2027\r\n"
      "06/03/2027;4200,5;\"Venda; à vista\nparcelada\";1.0101;1.01;0201;1;;;\r\n"
      "\r\n"
      "16/03/2027;3.000,00;Aplicação;1.0201;;;;TED 4;2.01;\r\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "2 lançamentos e 1 transferência importados de " + dir_.file("entrada-1.csv") + ".\n");
  // Two postings and one transfer make four entries, since the transfer writes one going out
  // (serial 3) and one coming in (serial 4). The blank line in the file adds none.
  EXPECT_EQ(scalar("SELECT count(*) FROM Lancamentos"), 4);
  // Amounts are stored in cents: -1.850,00 becomes -185000, and 4200,5, with its single decimal,
  // becomes 420050.
  EXPECT_EQ(scalar("SELECT Valor FROM Lancamentos WHERE Id = 1"), -185000);
  EXPECT_EQ(scalar("SELECT Valor FROM Lancamentos WHERE Id = 2"), 420050);
  engine::Sql comQuebra("SELECT count(*) FROM Lancamentos WHERE Historico = ");
  // The text is stored in upper case, accents included, with its semicolon and line break intact.
  comQuebra.bind("VENDA; À VISTA\nPARCELADA");
  auto cur = raw().open(comQuebra);
  ASSERT_TRUE(cur->next());
  EXPECT_EQ(cur->integer(0), 1);
  EXPECT_EQ(scalar("SELECT count(*) FROM Lancamentos WHERE Id = 1 AND DataReferencia = "
                   "'2027-03-01' AND Documento = 'NF 9' AND IdParceiroComl = 2"),
            1);
  EXPECT_EQ(scalar("SELECT count(*) FROM Transferencias WHERE SerialSai = 3 AND SerialEntra = 4"),
            1);
  EXPECT_EQ(scalar("SELECT count(*) FROM HistoricosDeLancamentos"), 4);
  EXPECT_TRUE(recomputeFromScratch(raw()).empty());
}

TEST_F(Importar, PrimeiraLinhaRecusadaDesfazTudoEDizOndeEOPorque) {
  // With an entry already in the ledger, the comparison also shows that a refused import leaves
  // earlier data alone.
  post(D(2027, 3, 1), "100");
  const std::string antes = estado(raw());
  struct Caso {
    const char* conteudo;
    const char* erro;
  };
  const Caso casos[] = {
      // The library's own refusal: an outgoing type with an amount coming in.
      {"Data,Valor,Historico,CodConta,CodRecDesp\n2027-03-02,-10,a,1.0101,2\n"
       "2027-03-03,10,b,1.0101,2\n2027-03-04,-10,c,1.0101,2\n",
       "fluxora importar: linha 3: A receita/despesa informada está especificada para aceitar "
       "apenas lançamentos de saída"},
      // A value that is no date, no amount, no partner.
      {"Data,Valor,Historico,CodConta,CodRecDesp\n2027-03-02,-10,a,1.0101,2\n31/02/"
       "2027,-1,b,1.0101,"
       "2\n",
       "fluxora importar: linha 3: data inválida em Data: '31/02/2027'."},
      {"Data,Valor,Historico,CodConta,CodRecDesp\n2027-03-02,1.234.5,a,1.0101,2\n",
       "fluxora importar: linha 2: valor inválido em Valor: '1.234.5'."},
      {"Data,Valor,Historico,CodConta,CodRecDesp,Parceiro\n2027-03-02,-1,a,1.0101,2,x\n",
       "fluxora importar: linha 2: número inválido em IdParceiroComl: 'x'"},
      // A row with fields missing, and a transfer between unknown accounts.
      {"Data,Valor,Historico,CodConta,CodRecDesp\n2027-03-02,-1,a,1.0101\n",
       "fluxora importar: linha 2: a linha tem 4 campos e o cabeçalho 5\n"},
      {"Data,Valor,Historico,CodConta,Destino\n2027-03-02,10,a,1.0101,2.01\n2027-03-02,10,b,9,2."
       "01\n",
       "fluxora importar: linha 3: Não foi possível fazer o lançamento de saída. Transferência "
       "cancelada. Possível causa: a conta foi desativada."},
  };
  for (const Caso& c : casos) {
    const ToolResult r = importar(c.conteudo);
    EXPECT_EQ(r.exitCode, 1) << c.conteudo;
    // The reason must open the error output; the notice that nothing was imported comes on a line
    // after it.
    EXPECT_EQ(r.err.rfind(c.erro, 0), 0u) << r.err;
    EXPECT_NE(r.err.find("\nfluxora importar: nada foi importado de "), std::string::npos) << r.err;
    EXPECT_EQ(estado(raw()), antes) << c.conteudo;
  }
}

TEST_F(Importar, OCabecalhoERecusadoAntesDeQualquerLinha) {
  const std::string antes = estado(raw());
  struct Caso {
    const char* conteudo;
    const char* erro;
  };
  // Conta and CodConta name the same column, hence the duplicate. The unclosed quote lies in a
  // data row and is reported with that row's line.
  const Caso casos[] = {
      {"Data,Valor,Historico,CodConta,Cor\n2027-03-02,-1,a,1.0101,azul\n",
       "fluxora importar: coluna desconhecida no cabeçalho: 'Cor' (colunas aceitas: Data, "
       "DataReferencia, Valor, Historico, CodConta, CodRecDesp, CodCentroCusto, IdParceiroComl, "
       "Documento, CodContaDestino, HistoricoEntrada, DocumentoEntrada, Id, Realizado, "
       "Transferencia, Estorno, Estornado e as demais que o exportar grava)\n"},
      {"Data,Valor,Historico,Tipo\n2027-03-02,-1,a,2\n",
       "fluxora importar: falta a coluna CodConta no cabeçalho\n"},
      {"Data,Valor,Conta,CodConta\n",
       "fluxora importar: a coluna CodConta aparece duas vezes no cabeçalho\n"},
      {"", "' está vazio\n"},
      {"Data,Valor,Historico,CodConta,CodRecDesp\n2027-03-02,-1,\"aberto,1.0101,2\n",
       "fluxora importar: linha 2: aspas abertas e não fechadas\n"},
  };
  for (const Caso& c : casos) {
    const ToolResult r = importar(c.conteudo);
    EXPECT_EQ(r.exitCode, 1) << c.conteudo;
    // Searched for anywhere in the output, because the message for an empty file has its path
    // before the part given here.
    EXPECT_NE(r.err.find(c.erro), std::string::npos) << r.err;
    EXPECT_EQ(estado(raw()), antes);
  }
}

TEST_F(Importar, SimularConfereCadaLinhaENadaGrava) {
  const std::string antes = estado(raw());
  const std::string bom =
      "Data,Valor,Historico,CodConta,CodRecDesp\n2027-03-02,-10,a,1.0101,2\n"
      "2027-03-03,-20,b,1.0102,2.01\n";
  const ToolResult ok = importar(bom, {"--simular"});
  ASSERT_EQ(ok.exitCode, 0) << ok.err;
  EXPECT_EQ(ok.out, "2 lançamentos e 0 transferências conferidos em " + dir_.file("entrada-1.csv") +
                        "; nada foi gravado (simulação).\n");
  EXPECT_EQ(estado(raw()), antes);
  // Every refused row is listed, not only the first.
  const ToolResult ruim = importar(
      "Data,Valor,Historico,CodConta,CodRecDesp\n2027-03-02,10,a,1.0101,2\n"
      "2027-03-03,-20,b,1.0102,2.01\n2027-03-04,x,c,1.0101,2\n",
      {"--simular"});
  EXPECT_EQ(ruim.exitCode, 1);
  EXPECT_EQ(ruim.err.rfind("fluxora importar: linha 2: ", 0), 0u) << ruim.err;
  EXPECT_NE(ruim.err.find("\nfluxora importar: linha 4: valor inválido em Valor: 'x'."),
            std::string::npos)
      << ruim.err;
  EXPECT_EQ(ruim.err.find("linha 3"), std::string::npos) << ruim.err;
  EXPECT_EQ(estado(raw()), antes);
}

TEST_F(Importar, UmaRecusaNaUltimaLinhaDesfazAsAnteriores) {
  std::string csv = "Data,Valor,Historico,CodConta,CodRecDesp,CodCentroCusto\n";
  for (int i = 0; i < 300; ++i)
    csv += "2027-03-" + std::to_string(10 + i % 15) + ",-" + std::to_string(1 + i) + ".25,linha " +
           std::to_string(i) + ",1.0201,2.01," + (i % 2 ? "0102" : "") + "\n";
  const ToolResult r = importar(csv + "2027-03-30,-1,ultima,1.0201,1.01,\n");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err.rfind("fluxora importar: linha 302: ", 0), 0u) << r.err;
  EXPECT_EQ(scalar("SELECT count(*) FROM Lancamentos"), 0);
  // The serial counter must go back as well, or the next posting would skip 300 numbers.
  EXPECT_EQ(scalar("SELECT Serial FROM Serial"), 0);
  // The same rows without the last one go in whole, so that row alone caused the refusal.
  const ToolResult todas = importar(csv);
  ASSERT_EQ(todas.exitCode, 0) << todas.err;
  EXPECT_EQ(todas.err, "");  // no progress without a terminal
  EXPECT_EQ(scalar("SELECT count(*) FROM Lancamentos"), 300);
  // In cents: the whole parts add up to 45150 units, or 4515000, and the 300 quarters to 7500,
  // giving -4522500.
  EXPECT_EQ(scalar("SELECT sum(Valor) FROM Lancamentos"), -(300 * 301 / 2 * 100 + 300 * 25));
  EXPECT_TRUE(recomputeFromScratch(raw()).empty());
}

TEST_F(Importar, ValoresNaFormaDoArquivo) {
  // ";": a Brazilian spreadsheet's, "." groups thousands and "," marks the decimals.
  const std::string h = "Data;Valor;Historico;CodConta;CodRecDesp\n";
  // Type 3 takes amounts of either sign, so only the way the number is written decides the
  // outcome.
  auto linha = [](const char* valor) {
    return std::string("2027-03-02;") + valor + ";a;1.0101;3\n";
  };
  ToolResult r = importar(h + linha("1.500") + linha("1.234,56") + linha("-0,5") + linha("1500"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // ",": "." marks the decimals, as the export writes them; a quoted amount may be Brazilian.
  r = importar(
      "Data,Valor,Historico,CodConta,CodRecDesp\n2027-03-02,1.5,a,1.0101,3\n"
      "2027-03-02,\"1.234,56\",a,1.0101,3\n2027-03-02,-1234.56,a,1.0101,3\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<int64_t> valores;
  auto cur = raw().open(engine::Sql("SELECT Valor FROM Lancamentos ORDER BY Id"));
  while (cur->next()) valores.push_back(cur->integer(0));
  // In import order: 1.500 is fifteen hundred in the first file, while 1.5 is one and a half (150
  // cents) in the second.
  EXPECT_EQ(valores, (std::vector<int64_t>{150000, 123456, -50, 150000, 150, 123456, -123456}));
  // What fits neither form is refused, each on its line.
  r = importar(h + linha("12.34") + linha("1.23,4") + linha("1,2,3") + linha("abc") + linha(""),
               {"--simular"});
  EXPECT_EQ(r.exitCode, 1);
  for (int l = 2; l <= 6; ++l)
    EXPECT_NE(r.err.find("linha " + std::to_string(l) + ": valor inválido em Valor"),
              std::string::npos)
        << r.err;
  r = importar("Data,Valor,Historico,CodConta,CodRecDesp\n2027-03-02,1.2.3,a,1.0101,3\n",
               {"--simular"});
  EXPECT_NE(r.err.find("linha 2: valor inválido em Valor: '1.2.3'."), std::string::npos) << r.err;
}

TEST_F(Importar, ProgressoNumTerminal) {
  std::string csv = "Data,Valor,Historico,CodConta,CodRecDesp\n";
  for (int i = 0; i < 50; ++i) csv += "2027-03-10,-1,linha,1.0201,2.01\n";
  const std::string entrada = arquivo(csv), saida = dir_.file("saida.csv");
  // `script` runs the command on a pseudo-terminal, which is what makes the tool show progress.
  // Its -e option passes on the command's exit status, so the pclose check sees a failure of the
  // tool itself.
  auto noTerminal = [&](const std::string& comando) {
    const std::string s = "FLUXORA_USUARIO=teste FLUXORA_SENHA=senha-de-teste script -qec " +
                          citado(std::string("'") + FLUXORA_BINARY + "' " + comando) +
                          " /dev/null 2>&1";
    std::string out;
    std::FILE* p = popen(s.c_str(), "r");
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    EXPECT_EQ(pclose(p), 0) << out;
    return out;
  };
  const std::string imp = noTerminal("importar '" + db_ + "' '" + entrada + "'");
  // The carriage return takes the cursor back to the start of the line, so each progress text
  // overwrites the one before.
  EXPECT_NE(imp.find("\rImportando: "), std::string::npos) << imp;
  EXPECT_NE(imp.find("\r\033[K"), std::string::npos) << imp;  // cleared at the end
  // The export reads back the 50 rows just imported, which is where its total comes from.
  const std::string exp = noTerminal("exportar '" + db_ + "' '" + saida + "'");
  EXPECT_NE(exp.find("\rExportando: "), std::string::npos) << exp;
  EXPECT_NE(exp.find("de 50 linhas)"), std::string::npos) << exp;
}

}  // namespace
}  // namespace fluxora::testing
