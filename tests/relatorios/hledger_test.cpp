// A random ledger exported as a journal and read by hledger: its balances of every account and
// type, and by the centre and partner tags, at the end of every day, are the ledger's own to the
// cent; a journal of a later period, which opens with the balances in force the day before, gives
// the same from its first day on.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "relatorios/razao_aleatorio.h"
#include "relatorios/razao_fixo.h"
#include "frame/text.h"
#include "comum/json.h"
#include "relatorios/exportar.h"
#include "reports/cadastros.h"
#include "reports/saldos.h"
#include "support/ledger_fixture.h"
#include "support/tool.h"

namespace fluxora::testing {
namespace {

using namespace relatorios;
using namespace reports;
using ledger::DimensaoDoSaldo;

// hledger's historical balances by day: account -> day -> hundredths.
using Balancos = std::map<std::string, std::map<std::string, int64_t>>;

std::vector<std::string> camposCsv(const std::string& linha) {
  std::vector<std::string> v;
  for (size_t i = 0; i < linha.size();) {
    const size_t fim = linha.find('"', i + 1);
    v.push_back(linha.substr(i + 1, fim - i - 1));
    i = fim + 2;
  }
  return v;
}

int64_t centavos(const std::string& quantia) {
  if (quantia == "0") return 0;
  EXPECT_EQ(quantia.rfind("R$ ", 0), 0u) << quantia;
  const std::string n = quantia.substr(3);
  const size_t ponto = n.find('.');
  const bool negativo = n[0] == '-';
  const int64_t inteiro = std::stoll(n.substr(negativo, ponto - negativo));
  const int64_t resto = std::stoll(n.substr(ponto + 1));
  return (negativo ? -1 : 1) * (inteiro * 100 + resto);
}

// `consulta` narrows or regroups the postings ("--pivot centro conta:": the accounts' postings by
// the value of their centre tag; "-C": the cleared, realised, transactions alone).
Balancos hledgerPorDia(const std::string& journal, DateTime de, DateTime ate,
                       const std::string& consulta = "--tree --no-elide") {
  const Saida s =
      rodar("hledger -f " + citado(journal) + " balance -H -D " + consulta + " -b " + de.isoDate() +
                " -e " + DateTime::fromSeconds(ate.seconds() + 86400).isoDate() + " -O csv",
            true);
  EXPECT_EQ(s.codigo, 0) << s.texto;
  if (s.codigo != 0) return {};
  std::istringstream in(s.texto);
  std::string linha;
  std::getline(in, linha);
  const std::vector<std::string> dias = camposCsv(linha);
  Balancos b;
  while (std::getline(in, linha)) {
    const std::vector<std::string> c = camposCsv(linha);
    for (size_t i = 1; i < c.size(); ++i) b[c[0]][dias[i]] = centavos(c[i]);
  }
  return b;
}

class Hledger : public LedgerTest {
 protected:
  void SetUp() override {
    LedgerTest::SetUp();
    acrescentarCodigosEstranhos(raw());
    preencherAoAcaso(fx_, raw(), 2027, 200);
  }
  std::string exportarJournal(const std::string& nome, std::optional<DateTime> de) {
    OpcoesExportacao o;
    o.arquivo = dir_.file(nome);
    o.de = de;
    exportar(raw(), o);
    return o.arquivo;
  }
  // The account names of the journal for the codes of `dim`.
  std::map<std::string, std::string> nomes(DimensaoDoSaldo dim, const std::string& raiz) {
    std::map<std::string, std::string> m;
    const std::vector<Codigo> v = codigosDaDimensao(raw(), dim);
    for (size_t i = 0; i < v.size(); ++i) {
      const bool isolado = dim == DimensaoDoSaldo::recDesp && v[i].codigo == "001";
      m[v[i].codigo] =
          (v[i].pai < 0 || isolado ? raiz : m[v[static_cast<size_t>(v[i].pai)].codigo]) + ":" +
          v[i].codigo;
    }
    return m;
  }
  // hledger's balances `b` of every day from `de` to `ate` are the ledger's trees, counting the
  // rows `linhas` lets through.
  void conferir(const Balancos& b, DateTime de, DateTime ate,
                const reports::FiltroDeLinhas& linhas = {}) {
    const auto contas = nomes(DimensaoDoSaldo::conta, "conta");
    const auto tipos = nomes(DimensaoDoSaldo::recDesp, "tipo");
    ASSERT_FALSE(b.empty());
    auto em = [&](const std::string& conta, const std::string& dia) -> int64_t {
      auto c = b.find(conta);
      if (c == b.end()) return 0;
      auto d = c->second.find(dia);
      return d == c->second.end() ? 0 : d->second;
    };
    int conferidos = 0;
    for (int64_t n = de.dayNumber(); n <= ate.dayNumber(); ++n) {
      const DateTime dia = DateTime::fromSeconds(n * 86400);
      for (const SaldoDeCodigo& s :
           calcularSaldos(raw(), {dia, DimensaoDoSaldo::conta, 0}, linhas).codigos) {
        EXPECT_EQ(em(contas.at(s.codigo), dia.isoDate()), s.saldo.cents())
            << "conta " << s.codigo << " em " << dia.isoDate();
        ++conferidos;
      }
      for (const SaldoDeCodigo& s :
           calcularSaldos(raw(), {dia, DimensaoDoSaldo::recDesp, 0}, linhas).codigos) {
        // The transfer type counts under no other type, so it and its sub-codes stand as an
        // account of their own: a type above it leaves those sub-codes out in the journal.
        if (s.codigo != "001" && std::string("001").rfind(s.codigo, 0) == 0) continue;
        EXPECT_EQ(-em(tipos.at(s.codigo), dia.isoDate()), s.saldo.cents())
            << "tipo " << s.codigo << " em " << dia.isoDate();
        ++conferidos;
      }
    }
    EXPECT_GT(conferidos, 400);
  }
  // The balance of each centre (with the centres under it) and of each partner at the end of
  // every day is the sum of the accounts' postings tagged with it.
  void conferirEtiquetas(const std::string& journal, DateTime de, DateTime ate) {
    int conferidos = 0;
    for (DimensaoDoSaldo dim : {DimensaoDoSaldo::centro, DimensaoDoSaldo::parceiro}) {
      const bool centro = dim == DimensaoDoSaldo::centro;
      const Balancos b = hledgerPorDia(journal, de, ate,
                                       std::string("--pivot ") + nomeDaDimensao(dim) + " conta:");
      ASSERT_FALSE(b.empty());
      for (int64_t n = de.dayNumber(); n <= ate.dayNumber(); ++n) {
        const DateTime dia = DateTime::fromSeconds(n * 86400);
        for (const SaldoDeCodigo& s : calcularSaldos(raw(), {dia, dim, 0}).codigos) {
          int64_t etiquetados = 0;
          for (const auto& [valor, dias] : b) {
            const bool dele = centro ? !valor.empty() && text::startsWithNoCase(valor, s.codigo)
                                     : valor == s.codigo;
            const auto d = dias.find(dia.isoDate());
            if (dele && d != dias.end()) etiquetados += d->second;
          }
          EXPECT_EQ(etiquetados, s.saldo.cents())
              << nomeDaDimensao(dim) << " " << s.codigo << " em " << dia.isoDate();
          ++conferidos;
        }
      }
    }
    EXPECT_GT(conferidos, 200);
  }
};

TEST_F(Hledger, BalancosDoHledgerSaoOsSaldosDoRazao) {
  const DateTime de = D(2027, 2, 27), ate = D(2027, 4, 12);
  const std::string journal = exportarJournal("todo.journal", std::nullopt);
  const Balancos b = hledgerPorDia(journal, de, ate);
  conferir(b, de, ate);
  conferirEtiquetas(journal, de, ate);
  // The same, through `fluxora saldos` as a program reads it.
  const auto contas = nomes(DimensaoDoSaldo::conta, "conta");
  for (const DateTime dia : {D(2027, 3, 1), D(2027, 3, 10), D(2027, 3, 19), D(2027, 3, 28),
                             D(2027, 4, 6), D(2027, 4, 12)}) {
    const ToolResult r = runTool({"saldos", db_, "--data", dia.isoDate(), "--formato", "json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string erro;
    const auto v = json::parse(r.out, erro);
    ASSERT_TRUE(v) << erro;
    ASSERT_EQ(v->items().size(), contas.size());
    for (const json::Value& o : v->items()) {
      const std::string codigo = o.find("codigo")->text();
      const auto conta = b.find(contas.at(codigo));
      const int64_t h = conta == b.end() ? 0 : conta->second.at(dia.isoDate());
      EXPECT_EQ(Currency::parse(o.find("saldo")->text())->cents(), h)
          << codigo << " em " << dia.isoDate();
    }
  }
}

// What is in the bank: the trees counting only what was settled as realised are hledger's
// cleared-only balances (the journal marks realised transactions "*").
TEST_F(Hledger, SaldosRealizadosSaoOsBalancosConferidosDoHledger) {
  const DateTime de = D(2027, 3, 10), ate = D(2027, 3, 31);
  reports::FiltroDeLinhas realizados;
  realizados.situacao = reports::Situacao::realizado;
  conferir(hledgerPorDia(exportarJournal("realizado.journal", std::nullopt), de, ate,
                         "-C --tree --no-elide"),
           de, ate, realizados);
}

TEST_F(Hledger, JournalDeUmPeriodoParteDosSaldosDoDiaAnterior) {
  const DateTime de = D(2027, 3, 20), ate = D(2027, 4, 12);
  const std::string journal = exportarJournal("parte.journal", de);
  conferir(hledgerPorDia(journal, de, ate), de, ate);
  conferirEtiquetas(journal, de, ate);
}

}  // namespace
}  // namespace fluxora::testing
