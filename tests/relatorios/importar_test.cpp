// Importing a CSV: every row through the library's operation, the whole file one unit of work.
#include <gtest/gtest.h>

#include <fstream>

#include "relatorios/razao_fixo.h"
#include "helpers/operacoes.h"
#include "support/ledger_fixture.h"
#include "support/oracle.h"
#include "support/tool.h"

namespace fluxora::testing {
namespace {

// Each test gets a fresh fixture object, so arquivos_ restarts at 0 and the first CSV a test
// writes is entrada-1.csv, the name the expected messages spell out. The ledger behind db_ is
// changed by the tool running as a separate process, while the checks read it back through
// scalar() and raw().
class Importar : public LedgerTest {
 protected:
  std::string arquivo(const std::string& conteudo) {
    const std::string a = dir_.file("entrada-" + std::to_string(++arquivos_) + ".csv");
    // Binary mode keeps "\r\n" and stray bytes exactly as the test gives them. The temporary
    // stream closes at the end of the statement, so the content is on disk before the tool opens
    // the file.
    std::ofstream(a, std::ios::binary) << conteudo;
    return a;
  }
  // The options go after the file name, and the credentials travel in the environment. The exit
  // code is returned unchecked, because many tests expect a refusal.
  ToolResult importar(const std::string& conteudo, std::vector<std::string> opcoes = {}) {
    std::vector<std::string> args = {"importar", db_, arquivo(conteudo)};
    args.insert(args.end(), opcoes.begin(), opcoes.end());
    return runTool(args, "", {"FLUXORA_USUARIO=teste", "FLUXORA_SENHA=senha-de-teste"});
  }
  int arquivos_ = 0;
};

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
  // Stops here on failure, since the queries below would only add noise if the import had not
  // happened.
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "2 lançamentos e 1 transferência importados de " + dir_.file("entrada-1.csv") +
                       ", em ordem de data.\n");
  // Two postings and the two sides of one transfer make four rows; the blank line in the file
  // counts for nothing.
  EXPECT_EQ(scalar("SELECT count(*) FROM Lancamentos"), 4);
  // Amounts are stored in cents: "-1.850,00" becomes -185000, and "4200,5", with a single decimal,
  // becomes 420050.
  EXPECT_EQ(scalar("SELECT Valor FROM Lancamentos WHERE Id = 1"), -185000);
  EXPECT_EQ(scalar("SELECT Valor FROM Lancamentos WHERE Id = 2"), 420050);
  // The text is stored in upper case, accents included, with the quoted separator and line break
  // intact. Binding it avoids writing the line break into the SQL.
  engine::Sql comQuebra("SELECT count(*) FROM Lancamentos WHERE Historico = ");
  comQuebra.bind("VENDA; À VISTA\nPARCELADA");
  auto cur = raw().open(comQuebra);
  ASSERT_TRUE(cur->next());
  EXPECT_EQ(cur->integer(0), 1);
  EXPECT_EQ(scalar("SELECT count(*) FROM Lancamentos WHERE Id = 1 AND DataReferencia = "
                   "'2027-03-01' AND Documento = 'NF 9' AND IdParceiroComl = 2"),
            1);
  // The row with a Destino becomes a transfer. Coming last by date, its outgoing side takes serial
  // 3 and its incoming side 4.
  EXPECT_EQ(scalar("SELECT count(*) FROM Transferencias WHERE SerialSai = 3 AND SerialEntra = 4"),
            1);
  EXPECT_EQ(scalar("SELECT count(*) FROM HistoricosDeLancamentos"), 4);
  EXPECT_TRUE(recomputeFromScratch(raw()).empty());
}

TEST_F(Importar, PrimeiraLinhaRecusadaDesfazTudoEDizOndeEOPorque) {
  // One entry already in the ledger makes the comparison stronger: a refused import must leave
  // earlier data as it was, not just leave an empty table.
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
       "fluxora importar: linha 3: Não foi possível fazer a transferência: a conta de origem 9 "
       "não está cadastrada."},
  };
  for (const Caso& c : casos) {
    const ToolResult r = importar(c.conteudo);
    EXPECT_EQ(r.exitCode, 1) << c.conteudo;
    // rfind with position 0 is a prefix test: the refusal must be the first thing on the error
    // output, with the line saying that nothing was imported coming after it.
    EXPECT_EQ(r.err.rfind(c.erro, 0), 0u) << r.err;
    EXPECT_NE(r.err.find("\nfluxora importar: nada foi importado de "), std::string::npos) << r.err;
    // Comparing after each case also keeps the cases independent, because every one starts from
    // the same ledger.
    EXPECT_EQ(estado(raw()), antes) << c.conteudo;
  }
}

TEST_F(Importar, OCabecalhoERecusadoAntesDeQualquerLinha) {
  const std::string antes = estado(raw());
  struct Caso {
    const char* conteudo;
    const char* erro;
  };
  // A column may be named by an alias, so "Conta" and "CodConta" together count as the same column
  // twice. The last two cases concern the file as a whole: an empty one, and a quote that never
  // closes, reported at the line where it opens.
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
    // A search rather than a prefix test, because the expected text for the empty file is only the
    // end of its message.
    EXPECT_NE(r.err.find(c.erro), std::string::npos) << r.err;
    EXPECT_EQ(estado(raw()), antes);
  }
}

TEST_F(Importar, SimularConfereCadaLinhaENadaGrava) {
  const std::string antes = estado(raw());
  const std::string bom =
      "Data,Valor,Historico,CodConta,CodRecDesp\n2027-03-02,-10,a,1.0101,2\n"
      "2027-03-03,-20,b,1.0102,2.01\n";
  // The simulation reports in the same terms as a real import, counts included, so only the ending
  // of the message and the unchanged ledger tell the two apart.
  const ToolResult ok = importar(bom, {"--simular"});
  ASSERT_EQ(ok.exitCode, 0) << ok.err;
  EXPECT_EQ(ok.out, "2 lançamentos e 0 transferências conferidos em " + dir_.file("entrada-1.csv") +
                        ", em ordem de data; nada foi gravado (simulação).\n");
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
  // The good row must not be mentioned at all.
  EXPECT_EQ(ruim.err.find("linha 3"), std::string::npos) << ruim.err;
  EXPECT_EQ(estado(raw()), antes);
}

TEST_F(Importar, UmaRecusaNaUltimaLinhaDesfazAsAnteriores) {
  std::string csv = "Data,Valor,Historico,CodConta,CodRecDesp,CodCentroCusto\n";
  // The rows fall on days 10 to 24 in repeating order, and the centre is filled only when i is
  // odd, so the file is neither sorted by date nor uniform.
  for (int i = 0; i < 300; ++i)
    csv += "2027-03-" + std::to_string(10 + i % 15) + ",-" + std::to_string(1 + i) + ".25,linha " +
           std::to_string(i) + ",1.0201,2.01," + (i % 2 ? "0102" : "") + "\n";
  const ToolResult r = importar(csv + "2027-03-30,-1,ultima,1.0201,1.01,\n");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err.rfind("fluxora importar: linha 302: ", 0), 0u) << r.err;
  EXPECT_EQ(scalar("SELECT count(*) FROM Lancamentos"), 0);
  // The serial counter has to go back too; otherwise the next import would leave a gap in the
  // numbering.
  EXPECT_EQ(scalar("SELECT Serial FROM Serial"), 0);
  // The same rows without the last one are accepted, which proves that it alone caused the refusal
  // above.
  const ToolResult todas = importar(csv);
  ASSERT_EQ(todas.exitCode, 0) << todas.err;
  EXPECT_EQ(todas.err, "");  // no progress without a terminal
  EXPECT_EQ(scalar("SELECT count(*) FROM Lancamentos"), 300);
  // The amounts are 1.25, 2.25 up to 300.25, all negative. In cents the whole units give 45150 *
  // 100 and the fractions 300 * 25, so the sum is -4522500.
  EXPECT_EQ(scalar("SELECT sum(Valor) FROM Lancamentos"), -(300 * 301 / 2 * 100 + 300 * 25));
  EXPECT_TRUE(recomputeFromScratch(raw()).empty());
}

TEST_F(Importar, ValoresNaFormaDoArquivo) {
  // ";": a Brazilian spreadsheet's, "." groups thousands and "," marks the decimals.
  const std::string h = "Data;Valor;Historico;CodConta;CodRecDesp\n";
  // Type 3 takes amounts of either sign, so a refusal in this test can only come from how the
  // amount is written.
  auto linha = [](const char* valor) {
    return std::string("2027-03-02;") + valor + ";a;1.0101;3\n";
  };
  // With ";" as separator, "1.500" is fifteen hundred and not one and a half: 150000 cents. In the
  // comma file below, "1.5" gives 150.
  ToolResult r = importar(h + linha("1.500") + linha("1.234,56") + linha("-0,5") + linha("1500"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // ",": "." marks the decimals, as the export writes them; a quoted amount may be Brazilian.
  r = importar(
      "Data,Valor,Historico,CodConta,CodRecDesp\n2027-03-02,1.5,a,1.0101,3\n"
      "2027-03-02,\"1.234,56\",a,1.0101,3\n2027-03-02,-1234.56,a,1.0101,3\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Both imports went into the same ledger, so the list holds the four amounts of the first and
  // then the three of the second. All rows share one date, which leaves the file's order to decide
  // the Ids.
  std::vector<int64_t> valores;
  auto cur = raw().open(engine::Sql("SELECT Valor FROM Lancamentos ORDER BY Id"));
  while (cur->next()) valores.push_back(cur->integer(0));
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

// The rows of a ledger in ledger order as the register shows them: date, text, amount and the
// five running balances.
std::vector<std::string> linhasEmOrdem(engine::Connection& db) {
  std::vector<std::string> v;
  // DataId gives the ledger order. The Id is left out of the columns because two ledgers with the
  // same rows may have numbered them differently, as happens when one was posted out of date
  // order.
  auto cur = db.open(
      engine::Sql("SELECT Data, Historico, Valor, SaldoConta, SaldoRecDesp, SaldoCentroCusto, "
                  "SaldoParceiroComl, SaldoGlobal FROM Lancamentos ORDER BY DataId"));
  while (cur->next()) {
    std::string l;
    for (int i = 0; i < 8; ++i) l += (i ? "|" : "") + cur->text(i);
    v.push_back(l);
  }
  return v;
}

TEST_F(Importar, EmOrdemDeDataComAOrdemDoArquivoEmCadaDia) {
  // Rows out of date order, several on a day, transfers among them: the ledger is the one the
  // rows posted one by one in the file's order give, its Ids in ledger order.
  std::string csv = "Data,Valor,Historico,CodConta,CodRecDesp,Centro,Destino\n";
  uint32_t semente = 7;
  for (int i = 0; i < 40; ++i) {
    // A small generator written out by hand gives the same dates on every platform; the unsigned
    // arithmetic wraps by definition. The day comes from the high bits, since the low bits of such
    // a generator repeat quickly. For i = 0 the shifted value is 52332, a multiple of 12, so the
    // first row falls on day 1.
    semente = semente * 1103515245 + 12345;
    const int dia = 1 + static_cast<int>(semente >> 16) % 12;
    const std::string data = "2027-03-" + std::string(dia < 10 ? "0" : "") + std::to_string(dia);
    // Every third row is incoming and the others outgoing: i = 0 gives "1.50" and i = 4 gives
    // "-5.54".
    const std::string valor =
        std::to_string(i % 3 ? -(i + 1) : i + 1) + ".5" + std::to_string(i % 10);
    // True for i = 3, 10, 17, 24, 31 and 38: six transfers among 34 postings.
    const bool ehTransferencia = i % 7 == 3;
    // A transfer leaves type and centre empty and fills Destino, with a positive whole amount.
    // These fields must match the direct calls below, or the two ledgers would differ for reasons
    // unrelated to the import.
    csv += data + "," + (ehTransferencia ? std::to_string(i + 1) : valor) + ",linha " +
           std::to_string(i) + ",1.0201," + (ehTransferencia ? "" : "3") + "," +
           (ehTransferencia || i % 2 ? "" : "0102") + "," + (ehTransferencia ? "2.01" : "") + "\n";
    const DateTime d = *DateTime::parse(data);
    // The same row goes straight into the fixture's ledger through the library, in the file's
    // order. That ledger is the reference for the comparison.
    if (ehTransferencia)
      fx_.FazerTransferenciaFX(transferencia("1.0201", "2.01", std::to_string(i + 1).c_str(), d,
                                             "linha " + std::to_string(i)));
    else
      fx_.FazerLancamentoFX(d, d, M(valor.c_str()), "linha " + std::to_string(i), "1.0201", "3",
                            i % 2 ? "" : "0102");
  }
  TempDir outro;
  const std::string importado = outro.ledger("importado.db");
  createLedger(importado);
  const std::string entrada = arquivo(csv);
  // The tool is called directly because importar() targets db_, which already holds the reference
  // rows.
  const ToolResult r = runTool({"importar", importado, entrada}, "",
                               {"FLUXORA_USUARIO=teste", "FLUXORA_SENHA=senha-de-teste"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto db = openLedger(importado);
  EXPECT_EQ(linhasEmOrdem(*db), linhasEmOrdem(raw()));
  auto cur = db->open(engine::Sql("SELECT Id FROM Lancamentos ORDER BY DataId"));
  // Ids that run 1, 2, 3 in ledger order show that the importer sorts by date before it posts
  // anything.
  for (int64_t id = 1; cur->next(); ++id) EXPECT_EQ(cur->integer(0), id);
  EXPECT_TRUE(recomputeFromScratch(*db).empty());
}

// A CSV as Excel on Windows saves it: written by Python's codecs in Windows-1252.
TEST_F(Importar, TextoQueNaoEUtf8ERecusadoComALinhaEOCaminho) {
  const std::string cp1252 = dir_.file("excel.csv");
  // citado makes the whole script a single shell word, and the doubled backslashes leave the
  // "\r\n" escapes for Python to interpret. Passing true captures Python's error output, so a
  // failure shows its traceback.
  const Saida py = rodar(
      "/usr/bin/python3 -c " +
          citado("import codecs\nwith codecs.open('" + cp1252 +
                 "', 'w', encoding='cp1252') as f:\n"
                 "    f.write('Data;Valor;Histórico;Conta;Tipo\\r\\n')\n"
                 "    f.write('05/03/2027;-1.850,00;Aluguel de março – loja;1.0201;2.02\\r\\n')\n"
                 "    f.write('06/03/2027;-9,90;Tarifa € e “aspas”;1.0201;2\\r\\n')\n"),
      true);
  ASSERT_EQ(py.codigo, 0) << py.texto;
  const std::string antes = estado(raw());
  const std::vector<std::string> credenciais = {"FLUXORA_USUARIO=teste",
                                                "FLUXORA_SENHA=senha-de-teste"};
  ToolResult r = runTool({"importar", db_, cp1252}, "", credenciais);
  EXPECT_EQ(r.exitCode, 1);
  // 0xF3 is the "ó" of "Histórico" in Windows-1252, so the header itself is refused and the
  // message names no column.
  EXPECT_EQ(r.err,
            "fluxora importar: linha 1: texto que não é UTF-8 (byte 0xF3): um CSV salvo pelo "
            "Excel no Windows está em Windows-1252; importe-o com --codificacao cp1252 ou salve-o "
            "como \"CSV UTF-8\"\n");
  EXPECT_EQ(estado(raw()), antes);

  r = runTool({"importar", db_, cp1252, "--codificacao", "cp1252"}, "", credenciais);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = runTool({"razao", db_, "--formato", "csv"});
  // The dash, the euro sign and the curly quotes sit in the range where Windows-1252 differs from
  // Latin-1, so finding them intact shows that the right table was used.
  EXPECT_NE(r.out.find(",ALUGUEL DE MARÇO – LOJA,-1850.00,"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(",TARIFA € E “ASPAS”,-9.90,"), std::string::npos) << r.out;

  // A data line: its own line and column; with --simular every such line is listed.
  const std::string dados = arquivo(
      "Data,Valor,Historico,CodConta,CodRecDesp\n2027-03-02,-1,\"MAR\xC7O\",1.0201,2\n"
      "2027-03-02,-1,\"duas\nlinhas\xFF\",1.0201,2\n2027-03-02,-1,nulo" +
      std::string(1, '\0') + ",1.0201,2\n2027-03-02,-1,ok,1.0201,2\n");
  r = runTool({"importar", db_, dados, "--simular"}, "", credenciais);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("linha 2: texto que não é UTF-8 (byte 0xC7) na coluna Historico: um CSV"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("\"CSV UTF-8\"\nfluxora importar: linha 4: texto que não é UTF-8 (byte "
                       "0xFF) na coluna Historico: um CSV"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("linha 5: caractere nulo (byte 0x00) na coluna Historico: o arquivo não é "
                       "um texto\n"),
            std::string::npos)
      << r.err;
  // 0x81 has no character in Windows-1252, so even the right option cannot decode it and the row
  // must be refused.
  const std::string indefinido = arquivo(
      "Data,Valor,Historico,CodConta,CodRecDesp\n"
      "2027-03-02,-1,x\x81,1.0201,2\n");
  r = runTool({"importar", db_, indefinido, "--codificacao", "cp1252"}, "", credenciais);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("linha 2: o byte 0x81 não é um caractere da codificação cp1252 na coluna "
                       "Historico: confira em que codificação o arquivo foi salvo"),
            std::string::npos)
      << r.err;
  // Only the two rows of the accepted import remain; the refused and simulated runs added none.
  EXPECT_EQ(scalar("SELECT count(*) FROM Lancamentos"), 2);
}

TEST_F(Importar, ProgressoNumTerminal) {
  std::string csv = "Data,Valor,Historico,CodConta,CodRecDesp\n";
  for (int i = 0; i < 50; ++i) csv += "2027-03-10,-1,linha,1.0201,2.01\n";
  const std::string entrada = arquivo(csv), saida = dir_.file("saida.csv");
  // script runs the command on a pseudo-terminal, with /dev/null in place of its log, and its -e
  // option passes on the command's exit code, which pclose then checks. The command is quoted as a
  // whole, so the single quotes around the paths inside it survive the outer shell.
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
  EXPECT_NE(imp.find("\rImportando: "), std::string::npos) << imp;
  // A carriage return followed by the erase-line sequence wipes the progress text.
  EXPECT_NE(imp.find("\r\033[K"), std::string::npos) << imp;  // cleared at the end
  const std::string exp = noTerminal("exportar '" + db_ + "' '" + saida + "'");
  EXPECT_NE(exp.find("\rExportando: "), std::string::npos) << exp;
  EXPECT_NE(exp.find("de 50 linhas)"), std::string::npos) << exp;
}

}  // namespace
}  // namespace fluxora::testing
