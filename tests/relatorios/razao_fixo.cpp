/*
 * Builds a small ledger with known content, once per process, and offers the helpers that tests
 * use to compare reports with golden files and to run shell commands. razaoFixo writes the file on
 * first use and then returns the same path, so tests must treat it as read-only. Its content comes
 * from the table of entries followed by a fixed series of operations, and changing either one
 * alters the reports made from it.
 */
#include "relatorios/razao_fixo.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "fluxora/baixa.h"
#include "fluxora/fluxora.h"
#include "fluxora/transferencia.h"
#include "support/ledger_fixture.h"

namespace fluxora::testing {

namespace {

struct Previsto {
  int mes, dia;
  const char* valor;
  const char* historico;
  const char* conta;
  const char* tipo;
  const char* centro;
  int parceiro;
  const char* documento;
};

// Position matters: entries get their Ids in this order, and the operations in escrever refer to
// them by number. Id 5 is "Vendas à vista" and Id 14 "Lançado por engano", so a new entry belongs
// at the end, where it shifts only the transfer's Ids. The texts carry quotes, commas and
// semicolons to exercise CSV quoting.
const Previsto kPrevistos[] = {
    {1, 2, "15000.00", "Saldo inicial, aporte dos sócios", "1.0201", "3", "", 0, ""},
    {1, 3, "-1850.00", "Aluguel da \"loja\" do centro", "1.0201", "2.02", "01", 2, "NF 77"},
    {1, 5, "1234567.89", "Venda do imóvel", "1.0202", "1.01", "0201", 1, "ESCR 1"},
    {1, 6, "-320.75", "Material; escritório", "1.0102", "2", "0101", 2, ""},
    {1, 8, "980.50", "Vendas à vista", "1.0101", "1.01", "0201", 0, ""},
    {1, 10, "-6400.00", "Folha de pagamento", "1.0202", "2.01", "0102", 0, ""},
    {1, 12, "-150.00", "Tarifas do banco antigo", "1.0203", "2", "", 0, ""},
    {1, 15, "2750.00", "Consultoria de dezembro", "1.0202", "1.02", "02", 3, ""},
    {1, 20, "-99.90", "Despesa da conta encerrada", "3", "3", "", 0, ""},
    {1, 25, "-2100.00", "Pró-labore", "1.0201", "2.01", "0102", 0, ""},
    {1, 28, "1825.25", "Implantação", "1.0202", "1.02", "02", 3, ""},
    {1, 30, "-410.10", "Telefone e internet", "1.0102", "2", "01", 2, ""},
    {2, 14, "-500.00", "Aluguel do depósito", "1.0201", "2.02", "01", 2, ""},
    {1, 9, "-77.00", "Lançado por engano", "1.0101", "2", "", 0, ""},
};

// Settles an entry that no operation has changed yet (its concurrency counter still 0).
void baixar(Fluxora& fx, int32_t id, int32_t tipo, DateTime data, const char* valor) {
  CBaixa b;
  b.IdLancamento(id);
  b.TipoBaixa(tipo);
  b.DataRealizacao(data);
  b.ValorBaixado(M(valor));
  fx.BaixarLancamentoFX(b);
}

void escrever(const std::string& caminho) {
  createLedger(caminho);
  {
    auto db = openLedger(caminho);
    // Entries 7 and 9 use these accounts, so they must exist before the loop runs.
    db->execute(engine::Sql(
        "INSERT INTO Contas (Codigo, DesConta) VALUES ('1.0203', 'BANCO ANTIGO; AGÊNCIA 12'), "
        "('3', 'CONTA ENCERRADA')"));
  }
  Fluxora fx;
  fx.InicializarFX(caminho, kLogin, kSenha);
  for (const Previsto& p : kPrevistos) {
    const DateTime d = D(2027, p.mes, p.dia);
    // Only the entry of 15 January matches; its reference date falls in the previous year.
    const DateTime ref = p.dia == 15 ? D(2026, 12, 31) : d;
    fx.FazerLancamentoFX(d, ref, M(p.valor), p.historico, p.conta, p.tipo, p.centro, p.parceiro,
                         p.documento);
  }
  CTransferencia t;
  t.CodContaOrigem("1.0201");
  t.CodContaDestino("2.01");
  t.Valor(M("3000"));
  t.DataDaTransferencia(D(2027, 1, 16));
  t.HistoricoSaida("Aplicação em CDB");
  t.HistoricoEntrada("Aplicação vinda do Banco do Brasil");
  t.DocumentoSaida("TED 1");
  fx.FazerTransferenciaFX(t);
  baixar(fx, 5, BAIXA_TOTAL, D(2027, 1, 8), "980.50");
  baixar(fx, 2, BAIXA_TOTAL, D(2027, 1, 4), "-1850.00");
  // Settles 6100.00 of the 6400.00 planned, a difference of 300.00.
  baixar(fx, 6, BAIXA_PARCIAL, D(2027, 1, 10), "-6100.00");
  baixar(fx, 12, BAIXA_NAO_REALIZADO, D(2027, 1, 30), "-410.10");
  fx.EstornarLancamentoFX("Estorno: material lançado em dobro", 4, 0);
  fx.ExcluirLancamentoFX(14, 0);
  auto db = openLedger(caminho);
  // Done last and directly in SQL: the accounts had to be usable while their entries were posted.
  // Entry 9 is left pointing at an account that no longer exists, a case the reports have to cope
  // with.
  db->execute(engine::Sql("UPDATE Contas SET Inativa = 1 WHERE Codigo = '1.0203'"));
  db->execute(engine::Sql("DELETE FROM Contas WHERE Codigo = '3'"));
}

}  // namespace

const std::string& razaoFixo() {
  // Static, so the directory lasts as long as the path handed out.
  static TempDir dir;
  static const std::string caminho = [] {
    const std::string c = dir.file("razao-fixo.db");
    // On a thread of its own: the thread's connection state stays the caller's.
    std::thread t([&] { escrever(c); });
    // The thread uses c by reference, so it must finish before c is returned.
    t.join();
    return c;
  }();
  return caminho;
}

// Falls between the transfer of 16 January and the entry planned for the 20th, so the ledger has
// dates on both sides of it.
DateTime hojeDoRazaoFixo() {
  return D(2027, 1, 18);
}

// A file that cannot be opened reads as an empty string, so a missing golden file shows up as a
// difference.
std::string lerArquivo(const std::string& caminho) {
  std::ifstream in(caminho, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void conferirEsperado(const std::string& nome, const std::string& atual) {
  const std::string caminho =
      std::string(FLUXORA_SOURCE_DIR) + "/tests/relatorios/esperado/" + nome;
  const char* atualizar = std::getenv("FLUXORA_ATUALIZAR_ESPERADOS");
  // With the variable set to 1 the golden file is rewritten and nothing is compared, so such a run
  // passes whatever the output.
  if (atualizar && std::string(atualizar) == "1") {
    std::ofstream(caminho, std::ios::binary) << atual;
    return;
  }
  EXPECT_EQ(atual, lerArquivo(caminho)) << "golden file " << caminho;
}

Saida rodar(const std::string& comando, bool comErros) {
  Saida s;
  // The redirection is appended to the text, so in a pipeline it covers only the last command.
  std::FILE* p = popen((comando + (comErros ? " 2>&1" : "")).c_str(), "r");
  if (!p) return s;
  char buf[4096];
  // Reads to the end before pclose; a command with much output would otherwise block on a full
  // pipe.
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) s.texto.append(buf, n);
  const int status = pclose(p);
  // A command ended by a signal has no exit code and gives -1.
  s.codigo = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return s;
}

std::string citado(const std::string& s) {
  std::string q = "'";
  // A quote cannot be escaped inside single quotes, so each one closes the string, adds an escaped
  // quote and opens it again: a'b becomes 'a'\''b'.
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Returns only the start of a command; the caller adds a space and its quoted arguments.
std::string leitorDeExportacao() {
  return "/usr/bin/python3 " +
         citado(std::string(FLUXORA_SOURCE_DIR) + "/tests/relatorios/ler_exportacao.py");
}

}  // namespace fluxora::testing
