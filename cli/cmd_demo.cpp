// `fluxora demo`: a sample ledger, a month of forecast entries, the register and the check.
#include <sodium.h>

#include <cstdio>
#include <filesystem>

#include "cli/register.h"
#include "comum/banco.h"
#include "comum/commands.h"
#include "interno/cadastro.h"
#include "interno/manutencao.h"

namespace fluxora::cli {

using namespace comum;
namespace {

// A password that exists only for this run: the demo logs in with it and forgets it.
std::string oneTimePassword() {
  // sodium_init returns a negative number only on failure, and 1 when it had already run, so a
  // repeated call is no error. It must succeed before randombytes_buf is used.
  if (sodium_init() < 0) throw FluxoraError(51, "Falha ao iniciar a biblioteca criptográfica.");
  unsigned char raw[18];
  randombytes_buf(raw, sizeof raw);
  // Two hexadecimal digits for each byte and one place for the terminator: 18 bytes need 37
  // characters.
  char hex[sizeof raw * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, raw, sizeof raw);
  return hex;
}

// Amounts are text with a decimal point, read by Currency::parse, not in the 1.234,56 form the
// command line shows. An empty centre or partner 0 means the row names none.
struct Previsto {
  int dia;
  const char* valor;
  const char* historico;
  const char* conta;
  const char* tipo;
  const char* centro;
  int parceiro;
};

// The order of the rows matters: demonstrarCorrecoes names entries by Id, and in a new ledger
// these follow the position here, from 1. The payroll is row 7 and the bank fees row 18, so a row
// inserted or moved shifts those numbers. The last row is dated the 10th but posted after the one
// of the 30th, so it lands before rows already written.
const Previsto kMes[] = {
    {2, "15000.00", "Saldo inicial - aporte dos sócios", "1.0201", "3", "", 0},
    {2, "500.00", "Fundo de troco", "1.0101", "3", "01", 0},
    {5, "4200.00", "Venda de mercadorias - NF 1001", "1.0201", "1.01", "0201", 1},
    {5, "-1850.00", "Aluguel da loja", "1.0201", "2.02", "01", 2},
    {7, "980.50", "Vendas à vista", "1.0101", "1.01", "0201", 0},
    {8, "-320.75", "Material de escritório", "1.0102", "2", "0101", 2},
    {10, "-6400.00", "Folha de pagamento", "1.0202", "2.01", "0102", 0},
    {10, "2750.00", "Serviço de consultoria", "1.0202", "1.02", "02", 3},
    {12, "-1234.56", "Impostos municipais", "1.0201", "2.03", "0101", 0},
    {15, "3100.00", "Venda de mercadorias - NF 1002", "1.0201", "1.01", "0201", 1},
    {15, "-275.40", "Energia elétrica", "1.0101", "2", "01", 2},
    {18, "640.00", "Vendas à vista", "1.0102", "1.01", "0201", 0},
    {20, "-990.00", "Manutenção de equipamentos", "1.0202", "2", "0101", 2},
    {22, "5000.00", "Resgate de aplicação", "2.01", "3", "", 0},
    {25, "-2100.00", "Pró-labore", "1.0201", "2.01", "0102", 0},
    {28, "1825.25", "Serviço de implantação", "1.0202", "1.02", "02", 3},
    {30, "-410.10", "Telefone e internet", "1.0102", "2", "01", 2},
    {10, "-150.00", "Tarifas bancárias (lançada depois)", "1.0201", "2", "0101", 0},
};

// The rest of the month's life: a transfer, settlements of every kind, a reversal, a deletion.
void demonstrarCorrecoes(Fluxora& fx) {
  // The transfer is posted after the whole table, so its two halves take later Ids and leave those
  // used below unchanged.
  CTransferencia t;
  t.CodContaOrigem("1.0201");
  t.CodContaDestino("2.01");
  t.Valor(*Currency::parse("3000.00"));
  t.DataDaTransferencia(*DateTime::fromCivil(2027, 1, 16));
  t.HistoricoSaida("Aplicação em CDB");
  t.HistoricoEntrada("Aplicação vinda do Banco do Brasil");
  const std::vector<CLancamento> par = fx.FazerTransferenciaFX(t);
  std::printf("Transferência de 3.000,00 de 1.0201 para 2.01: lançamentos %d e %d.\n", par[0].Id(),
              par[1].Id());

  // Reads the version and the amount just before settling, so that the settlement carries the
  // entry's current version. A null valor settles the entry at its own amount: for entry 3 that is
  // 4200.00.
  auto baixar = [&](int32_t id, int32_t tipo, const DateTime& data, const char* valor) {
    Recordset rs = fx.AbrirRecordsetFX("SELECT Valor, IdConcorrencia FROM Lancamentos WHERE Id = " +
                                       std::to_string(id));
    CBaixa b;
    b.IdLancamento(id);
    b.IdConcorrencia(static_cast<int32_t>(rs.Field("IdConcorrencia").asInteger()));
    b.TipoBaixa(tipo);
    b.DataRealizacao(data);
    b.ValorBaixado(valor ? *Currency::parse(valor) : rs.Field("Valor").asCurrency());
    return fx.BaixarLancamentoFX(b);
  };
  baixar(3, BAIXA_TOTAL, *DateTime::fromCivil(2027, 1, 8), nullptr);
  std::printf("Venda NF 1001 (lançamento 3) recebida em 08/01 em vez de 05/01.\n");
  // The amount keeps the sign of the forecast: -6100.00 against -6400.00 leaves 300.00 unpaid.
  baixar(7, BAIXA_PARCIAL, *DateTime::fromCivil(2027, 1, 10), "-6100.00");
  std::printf(
      "Folha de pagamento (lançamento 7) paga em parte: 6.100,00 dos 6.400,00 previstos.\n");
  baixar(13, BAIXA_NAO_REALIZADO, *DateTime::fromCivil(2027, 1, 20), nullptr);
  std::printf("Manutenção (lançamento 13) não realizada.\n");
  // This call and the deletion below pass version 0 as a constant instead of reading it; nothing
  // above settles, reverses or deletes entry 11 or 18. An operation on either one added earlier
  // could make that 0 out of date.
  fx.EstornarLancamentoFX("Estorno: energia lançada em duplicidade", 11, 0);
  std::printf("Energia elétrica (lançamento 11) estornada.\n");
  fx.ExcluirLancamentoFX(18, 0);
  std::printf("Tarifas bancárias (lançamento 18) excluídas.\n\n");
}

// Builds the ledger over a direct connection, then works as a user would, through a login and the
// library's operations, and finally reads the result back over a second connection to print and
// check it.
class Demo final : public Comando {
 public:
  void declarar(CLI::App& app) override {
    declararArgumento(app, "BANCO", banco_,
                      "o arquivo novo do razão de demonstração (fluxora-demo.db sem ele); um "
                      "arquivo que já existe é recusado");
  }

  int executar() override {
    const std::string senha = oneTimePassword();
    {
      // The inner block ends this connection before Fluxora opens the same file. The schema has to
      // exist before the sample data and the user are added, and the user before the login below.
      auto db = abrirBanco(banco_, Abertura::Nova);
      schema::create(*db);
      schema::addSampleMasterData(*db);
      schema::addUser(*db, 1, "demo", senha, "USUÁRIO DE DEMONSTRAÇÃO");
    }
    std::printf("Banco de demonstração: %s\n\n", banco_.c_str());

    Fluxora fx;
    fx.InicializarFX(banco_, "demo", senha);
    for (const Previsto& p : kMes) {
      // The result is dereferenced untested, so each day in kMes must exist in January.
      const DateTime d = *DateTime::fromCivil(2027, 1, p.dia);
      fx.FazerLancamentoFX(d, d, *Currency::parse(p.valor), p.historico, p.conta, p.tipo, p.centro,
                           p.parceiro, "");
    }
    std::printf("%s previstos para janeiro de 2027.\n",
                contagem(std::size(kMes), "lançamento", "lançamentos").c_str());
    // Has to follow the loop, since it refers to entries by the Ids the loop produced.
    demonstrarCorrecoes(fx);

    auto db = abrirBanco(banco_);
    std::printf("Razão geral:\n");
    lerRegister(*db, RegisterFilter{}).tabela.escrever(stdout, Formato::Tabela);
    std::printf("\nRazão da conta 1.02 (bancos, com as subcontas):\n");
    // The default filter above takes the whole ledger; this one narrows it to 1.02, which brings
    // in the rows posted to 1.0201 and 1.0202.
    RegisterFilter bancos;
    bancos.conta = "1.02";
    lerRegister(*db, bancos).tabela.escrever(stdout, Formato::Tabela);

    // Runs after the corrections, so the recalculation also covers the balances they changed.
    const ledger::ResultadoVerificacao r = ledger::verificarSaldos(*db);
    std::printf("\nVerificação: %s do zero, %s.\n",
                contagem(r.linhas, "lançamento recalculado", "lançamentos recalculados").c_str(),
                contagem(r.linhasDivergentes, "divergente", "divergentes").c_str());
    // The demo's user logged in with a password of this run alone, which nobody knows.
    std::printf(
        "\nO usuário do razão é demo, com uma senha que valeu só para esta demonstração. Para "
        "entrar com ele, dê-lhe uma senha (pedida duas vezes):\n  FLUXORA_SENHA= fluxora usuario "
        "%s demo\ne depois, por exemplo: FLUXORA_USUARIO=demo fluxora lancar %s ...\n",
        banco_.c_str(), banco_.c_str());
    // A divergent balance makes the command return 1, so a script can use the demo as a check.
    return r.linhasDivergentes == 0 ? 0 : 1;
  }

 private:
  // The help text in declarar repeats this name; change both together.
  std::string banco_ = "fluxora-demo.db";
};

const RegistroDeComando<Demo> kDemo({"demo", "cria um razão de exemplo, lança um mês e verifica",
                                     Grupo::Automacao, "fluxora demo demo.db"});

}  // namespace
}  // namespace fluxora::cli
