// Statements in: the banks' files read as they are (also where libofx alone would misread
// them), stored once, and refused with a Portuguese message and nothing stored when they are not
// what they claim.
#include <filesystem>

#include "conciliacao/extratos.h"
#include "relatorios/extrato_csv.h"
#include "comum/falhas.h"
#include "helpers/operacoes.h"
#include "migration/migracao.h"
#include "model/schema.h"
#include "support/oracle.h"
#include "cli/table_digest.h"

namespace fluxora::testing {
namespace {

bool temAviso(const std::vector<std::string>& avisos, const std::string& trecho) {
  for (const std::string& a : avisos)
    if (a.find(trecho) != std::string::npos) return true;
  return false;
}

TEST(Extrato, TheStatementsWrittenForTheTestsAreOfxToDebiansOfxdump) {
  for (const char* nome : {"marco-1252.ofx", "marco-utf8-sob-1252.ofx", "abril.ofx"})
    EXPECT_EQ(ofxdump(extrato(nome)), 0) << nome;
  TempDir dir;
  const std::string bytes = bytesDe(extrato("marco-1252.ofx"));
  gravar(dir.file("cortado.ofx"), bytes.substr(0, bytes.size() * 2 / 3));
  EXPECT_NE(ofxdump(dir.file("cortado.ofx")), 0);
}

TEST(Extrato, EveryFieldOfTheLinesAsTheBankWroteIt) {
  const ExtratoLido e = LerExtratoOfx(extrato("marco-1252.ofx"));
  EXPECT_EQ(e.Formato, "OFX");
  EXPECT_EQ(e.ContaBancaria, "001/98765-4");
  EXPECT_EQ(e.Inicio, D(2027, 3, 1));
  EXPECT_EQ(e.Fim, D(2027, 3, 31));
  ASSERT_TRUE(e.Saldo);
  EXPECT_EQ(*e.Saldo, M("9919.70"));
  EXPECT_EQ(e.DataDoSaldo, D(2027, 3, 31));
  ASSERT_EQ(e.Linhas.size(), 11u);
  const LinhaLida& aluguel = e.Linhas[0];
  EXPECT_EQ(aluguel.IdBanco, "2027030501");
  EXPECT_EQ(aluguel.Data, D(2027, 3, 5));
  EXPECT_EQ(aluguel.Valor, M("-1850"));            // written "-1850,00"
  EXPECT_EQ(aluguel.Nome, "PAGTO ALUGUEL MARÇO");  // Windows-1252 in the file
  EXPECT_EQ(aluguel.Referencia, "ALUG03");
  EXPECT_EQ(e.Linhas[1].Data, D(2027, 3, 13));  // a time of day and a zone in the file
  EXPECT_EQ(e.Linhas[3].Memo, "NF 1001 PARCELA 1");
  EXPECT_EQ(e.Linhas[8].IdBanco, "");
  EXPECT_EQ(e.Linhas[10].Valor, M("-12.90"));

  // The same text in UTF-8 under a header that says Windows-1252 reads the same, and says so.
  const ExtratoLido u = LerExtratoOfx(extrato("marco-utf8-sob-1252.ofx"));
  ASSERT_EQ(u.Linhas.size(), e.Linhas.size());
  for (size_t i = 0; i < u.Linhas.size(); ++i) EXPECT_EQ(u.Linhas[i].Nome, e.Linhas[i].Nome);
  EXPECT_TRUE(temAviso(u.Avisos, "mas o texto está em UTF-8: lido como UTF-8"));

  const ExtratoLido x = LerExtratoOfx(extrato("abril.ofx"));  // 2.x, XML
  ASSERT_EQ(x.Linhas.size(), 5u);
  EXPECT_EQ(x.Linhas[4].Nome, "PIX RECEBIDO JOÃO");
  EXPECT_EQ(x.Linhas[3].Referencia, "ALUG04");
  EXPECT_EQ(*x.Saldo, M("8369.70"));
}

class ExtratoTest : public ConciliacaoTest {};

TEST_F(ExtratoTest, NothingIsImportedTwice) {
  const ResultadoDoExtrato primeiro = importar(extrato("marco-1252.ofx"));
  EXPECT_EQ(primeiro.Novas, 11);
  EXPECT_EQ(primeiro.Repetidas, 0);
  EXPECT_TRUE(temAviso(primeiro.Avisos, "2 linhas sem identificador do banco (FITID)"));
  EXPECT_TRUE(temAviso(primeiro.Avisos, "O identificador DUP1 aparece 2 vezes no arquivo"));
  EXPECT_TRUE(temAviso(primeiro.Avisos, "passa a ser a da conta bancária 001/98765-4"));

  const ResultadoDoExtrato denovo = importar(extrato("marco-1252.ofx"));
  EXPECT_EQ(denovo.Novas, 0);
  EXPECT_EQ(denovo.Repetidas, 11);
  EXPECT_TRUE(temAviso(denovo.Avisos, "Este arquivo já foi importado nesta conta"));
  // Read as UTF-8, the same lines are the same content.
  EXPECT_EQ(importar(extrato("marco-utf8-sob-1252.ofx")).Novas, 0);
  // April overlaps March's last week: the two equal lines without id and the fee are there.
  const ResultadoDoExtrato abril = importar(extrato("abril.ofx"));
  EXPECT_EQ(abril.Novas, 2);
  EXPECT_EQ(abril.Repetidas, 3);
  EXPECT_EQ(scalar("SELECT count(*) FROM LinhasDeExtrato"), 13);
  EXPECT_EQ(scalar("SELECT count(*) FROM LinhasDeExtrato WHERE Descricao = 'PIX ENVIADO FULANO'"),
            2);
  EXPECT_EQ(scalar("SELECT count(*) FROM ExtratosImportados"), 4);
}

// Lines without a usable id counted as a multiset: a statement with three equal lines where two
// are stored adds one; lines stored without ids take the ids of a statement that has them.
TEST_F(ExtratoTest, EqualLinesWithoutIdsAreCountedEachOnce) {
  auto tres = [](const std::string& id1, const std::string& id2, const std::string& id3) {
    return std::vector<std::string>{transacao("20270310", "-8.50", id1, "TARIFA DOC"),
                                    transacao("20270310", "-8.50", id2, "TARIFA DOC"),
                                    transacao("20270310", "-8.50", id3, "TARIFA DOC")};
  };
  const std::string dois = dir_.file("dois.ofx"), tresSemId = dir_.file("tres.ofx"),
                    comIds = dir_.file("ids.ofx");
  std::vector<std::string> t = tres("", "", "");
  gravar(dois, ofxCom("20270301", "20270331", {t[0], t[1]}));
  gravar(tresSemId, ofxCom("20270301", "20270331", t));
  gravar(comIds, ofxCom("20270301", "20270331", tres("T1", "T2", "T3")));
  EXPECT_EQ(importar(dois).Novas, 2);
  EXPECT_EQ(importar(tresSemId).Novas, 1);
  const ResultadoDoExtrato r = importar(comIds);
  EXPECT_EQ(r.Novas, 0);
  EXPECT_TRUE(temAviso(r.Avisos, "3 linhas já gravadas sem identificador receberam o do banco"));
  EXPECT_EQ(scalar("SELECT count(*) FROM LinhasDeExtrato WHERE IdBanco IS NOT NULL"), 3);
  EXPECT_EQ(importar(comIds).Novas, 0);
}

// A bank's correction (CORRECTACTION) is reported: the corrected line, still pending, is marked
// ignored; a deletion is no line of its own.
TEST_F(ExtratoTest, CorrectionsAreReportedNotDroppedInSilence) {
  const std::string antes = dir_.file("antes.ofx"), depois = dir_.file("depois.ofx");
  gravar(antes, ofxCom("20270301", "20270331",
                       {transacao("20270305", "-100.00", "A1", "BOLETO"),
                        transacao("20270306", "-40.00", "A2", "TARIFA")}));
  importar(antes);
  gravar(depois, ofxCom("20270301", "20270331",
                        {transacao("20270305", "-110.00", "A3", "BOLETO",
                                   "<CORRECTFITID>A1\r\n<CORRECTACTION>REPLACE\r\n"),
                         transacao("20270306", "-40.00", "A4", "TARIFA",
                                   "<CORRECTFITID>A2\r\n<CORRECTACTION>DELETE\r\n")}));
  const ResultadoDoExtrato r = importar(depois);
  EXPECT_EQ(r.Novas, 1);
  EXPECT_TRUE(temAviso(r.Avisos,
                       "substitui a linha de identificador A1 (linha 1), marcada como "
                       "ignorada; a nova linha entra como as outras."));
  EXPECT_TRUE(
      temAviso(r.Avisos, "exclui a linha de identificador A2 (linha 2), marcada como ignorada."));
  std::vector<std::string> situacoes;
  for (const LinhaDoExtrato& l : linhas())
    situacoes.push_back(l.IdBanco + " " + std::to_string(l.Valor.cents()) + " " + l.Situacao);
  EXPECT_EQ(situacoes, (std::vector<std::string>{"A1 -10000 ignorada", "A3 -11000 pendente",
                                                 "A2 -4000 ignorada"}));
}

struct EntradaRuim {
  const char* caso;
  std::function<std::string(const std::string& marco)> arquivo;  // from March's bytes
  const char* mensagem;
};

// A file that is not what it claims: a clear Portuguese message, and nothing stored.
TEST_F(ExtratoTest, BadInputIsRefusedAndNothingIsStored) {
  importar(extrato("abril.ofx"));
  const std::string marco = bytesDe(extrato("marco-1252.ofx"));
  const std::vector<EntradaRuim> casos = {
      {"cortado", [](const std::string& m) { return m.substr(0, m.size() / 2); },
       "está incompleto: o texto acaba antes do fim do extrato (</OFX>)."},
      {"não é OFX", [](const std::string&) { return std::string("Data;Valor\r\n05/03;10\r\n"); },
       "não é um extrato OFX"},
      {"de outra conta", [](const std::string& m) { return trocado(m, "98765-4", "11111-1"); },
       "O extrato é da conta bancária 001/11111-1, mas a conta 1.0201 é a da conta bancária "
       "001/98765-4: confira o arquivo e a conta informada."},
      {"valor que não é número",
       [](const std::string& m) { return trocado(m, "-89.90", "-89,9x"); },
       "O valor '-89,9x' da transação 6 (FITID DUP1) do arquivo 'ruim.ofx' não é um número de "
       "reais e centavos"},
      {"milhar que o libofx lê errado",
       [](const std::string& m) { return trocado(m, "3500.00", "3.500,00"); },
       "O valor '3.500,00' da transação 3 (FITID 2027031401)"},
      {"terceira casa decimal",
       [](const std::string& m) { return trocado(m, "-150.00", "-150.005"); },
       "O valor '-150.005' da transação 5"},
      {"fora do período",
       [](const std::string& m) { return trocado(m, "<DTPOSTED>20270331", "<DTPOSTED>20270402"); },
       "A transação 11 (FITID 2027033101) do arquivo 'ruim.ofx' é de 02/04/2027, fora do período "
       "do extrato (01/03/2027 a 31/03/2027)."},
      {"saldo que não é número", [](const std::string& m) { return trocado(m, "9919.70", "n/d"); },
       "O valor 'n/d' do saldo do extrato (LEDGERBAL)"},
  };
  const std::string ruim = dir_.file("ruim.ofx");
  const uint64_t antes = tableDigest(raw());
  for (const EntradaRuim& c : casos) {
    gravar(ruim, c.arquivo(marco));
    const FluxoraError e = refusalOf([&] { importar(ruim); });
    EXPECT_EQ(e.numero(), FX_ERRO_CONCILIACAO) << c.caso;
    EXPECT_NE(e.descricao().find(c.mensagem), std::string::npos) << c.caso << ": " << e.descricao();
  }
  // A simulation checks and counts, and writes nothing either.
  const ResultadoDoExtrato s =
      CConciliacao::ImportarExtrato(LerExtratoOfx(extrato("marco-1252.ofx")), "1.0201", true);
  EXPECT_EQ(s.Novas, 8);
  EXPECT_EQ(s.IdExtrato, 0);
  EXPECT_EQ(tableDigest(raw()), antes);
}

TEST_F(ExtratoTest, ABankAccountIsAnAccountsAloneUnlessChanged) {
  importar(extrato("marco-1252.ofx"));
  const FluxoraError e = refusalOf([&] { importar(extrato("abril.ofx"), "1.0202"); });
  EXPECT_EQ(e.descricao(),
            "A conta bancária 001/98765-4 do extrato já é a da conta 1.0201, não a da conta "
            "1.0202: confira o arquivo e a conta informada.");
  const std::string outra = dir_.file("outra.ofx");
  gravar(outra, trocado(bytesDe(extrato("abril.ofx")), "98765-4", "55555-5"));
  const ResultadoDoExtrato r =
      CConciliacao::ImportarExtrato(LerExtratoOfx(outra), "1.0201", false, true);
  EXPECT_TRUE(temAviso(r.Avisos, "passa da conta bancária 001/98765-4 para a 001/55555-5"));
  EXPECT_EQ(refusalOf([&] { importar(extrato("marco-1252.ofx"), "9.99"); }).descricao(),
            "A conta 9.99 não está cadastrada.");
}

// A bank's CSV as a spreadsheet on Windows saves it: read in Windows-1252, its Brazilian amounts
// as `importar` reads them, the two equal fees two lines; read as UTF-8 it is refused with the
// way out.
TEST_F(ExtratoTest, ACsvStatementIsReadAsImportarReadsAmounts) {
  const std::string csv = extrato("itau-marco.csv");
  auto recusa = [](const std::string& arquivo, const std::string& codificacao) {
    try {
      relatorios::lerExtratoCsv(arquivo, codificacao);
    } catch (const comum::Recusa& r) {
      return std::string(r.what());
    }
    return std::string("aceito");
  };
  EXPECT_EQ(recusa(csv, "utf-8").rfind("linha 1 de 'itau-marco.csv': o texto não é UTF-8", 0), 0u)
      << recusa(csv, "utf-8");
  const ExtratoLido e = relatorios::lerExtratoCsv(csv, "cp1252");
  ASSERT_EQ(e.Linhas.size(), 4u);
  EXPECT_EQ(e.Linhas[0].Valor, M("1234.56"));
  EXPECT_EQ(e.Linhas[0].Nome, "SALDO RECEBIDO DE APLICAÇÃO");
  EXPECT_EQ(e.Linhas[1].Documento, "000456");
  EXPECT_TRUE(temAviso(e.Avisos, "A coluna 'Saldo' do arquivo não é do extrato"));
  EXPECT_EQ(CConciliacao::ImportarExtrato(e, "1.0202").Novas, 4);
  EXPECT_EQ(CConciliacao::ImportarExtrato(e, "1.0202").Novas, 0);

  const std::string ruim = dir_.file("ruim.csv");
  gravar(ruim, "Data;Valor;Historico\r\n05/03/2027;-10,00;A\r\n06/03/2027;dez reais;B\r\n");
  EXPECT_EQ(recusa(ruim, "utf-8").rfind("linha 3 de 'ruim.csv': valor inválido em Valor", 0), 0u)
      << recusa(ruim, "utf-8");
}

// A ledger made before the reconciliation gets its tables at the first login, every row kept;
// such a ledger migrates to a new one as one that never used it.
TEST_F(ExtratoTest, AnOlderLedgerGetsTheTablesAtLoginWithEveryRowKept) {
  post(D(2027, 3, 2), "100");
  post(D(2027, 3, 3), "-40");
  for (const char* t :
       {"ExtratosImportados", "LinhasDeExtrato", "ConciliacoesDeExtrato", "ContasDoExtrato"}) {
    raw().execute(engine::Sql(std::string("DROP TABLE ") + t));
    if (onServer()) raw().execute(engine::Sql(std::string("DROP FUNCTION IF EXISTS numerar_") + t));
  }
  EXPECT_FALSE(schema::existeTabela(raw(), "LinhasDeExtrato"));
  const std::string antes = migration::digestDoConteudo(raw());

  const std::string novo = dir_.ledger("novo.db");
  {
    engine::OpenOptions o;
    o.path = novo;
    o.create = true;
    auto destino = engine::open(o);
    schema::create(*destino);
    migration::migrarRazao(raw(), *destino);  // from before the tables to a ledger with them
    EXPECT_EQ(migration::digestDoConteudo(*destino), antes);
  }

  fx_.InicializarFX(db_, kLogin, kSenha);
  EXPECT_TRUE(schema::existeTabela(raw(), "LinhasDeExtrato"));
  EXPECT_EQ(migration::digestDoConteudo(raw()), antes);
  EXPECT_EQ(importar(extrato("marco-1252.ofx")).Novas, 11);
  EXPECT_TRUE(recomputeFromScratch(raw()).empty());
}

}  // namespace
}  // namespace fluxora::testing
