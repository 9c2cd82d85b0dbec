// `fluxora recorrente`: a series of forecast entries, all of them or none. The work is in
// relatorios/recorrente.*; this declares the options.
#include <cstdio>

#include "cli/feriados.h"
#include "comum/banco.h"
#include "comum/commands.h"
#include "comum/entrada.h"
#include "comum/falhas.h"
#include "interno/banco.h"
#include "relatorios/recorrente.h"

namespace fluxora::cli {

using namespace comum;
namespace {

using namespace relatorios;

// Options with no "not given" value of their own are held in fields here, and the rest are bound
// straight into o_. executar() completes o_ from the fields, so o_ is ready only after its
// assignments there.
class Recorrente final : public Comando {
 public:
  void declarar(CLI::App& app) override {
    declararBanco(app, banco_);
    declararPeriodo(app, periodo_, "o primeiro dia da série (exigido, ou um período)",
                    "o último dia da série (exigido, ou um período)");
    declararTexto(app, "--frequencia", frequencia_, "mensal|quinzenal|semanal",
                  "mensal, ou a cada 14 ou 7 dias a partir de --de")
        ->required();
    declararNumero(app, "--dia", dia_,
                   "mensal: o dia do mês (sem ela, o de --de); o que o mês não tem cai no último",
                   1, 31);
    // 23 is the most weekdays a month can hold: 31 days are four weeks, with 20 weekdays, plus
    // three more days.
    declararNumero(app, "--dia-util", diaUtil_,
                   "mensal: o N-ésimo dia útil do mês (o último, se o mês tiver menos)", 1, 23);
    declararChave(app, "--ultimo-dia-util", ultimoDiaUtil_, "mensal: o último dia útil do mês");
    declararCaminho(app, "--feriados", feriados_, "ARQUIVO",
                    "os feriados locais, um por linha: dd/mm/aaaa, ou dd/mm os de todo ano");
    declararValor(app, "--valor", valor_, "o valor de cada lançamento (1.234,56)")->required();
    declararCodigo(app, "--conta", o_.conta, "CONTA", "o código da conta")->required();
    declararCodigo(app, "--tipo", o_.tipo, "TIPO", "o código da receita/despesa")->required();
    declararTexto(app, "--historico", o_.historico, "TEXTO", "o histórico (até 50 caracteres)")
        ->required();
    declararCodigo(app, "--centro", o_.centro, "CENTRO", "o código do centro de custo");
    // The range starts at 0 because 0 is also what executar() passes on when the option is absent.
    declararNumero(app, "--parceiro", parceiro_, "o Id do parceiro (cliente ou fornecedor)", 0);
    declararTexto(app, "--documento", o_.documento, "DOC", "o documento (até 15 caracteres)");
    declararChave(app, "--simular", o_.simular,
                  "lança e confere cada um pela operação da biblioteca e não grava nada");
    app.footer(
        "Dias úteis: de segunda a sexta, fora os feriados bancários (1/1, segunda e terça de "
        "Carnaval, Sexta-feira Santa, 21/4, 1/5, Corpus Christi, 7/9, 12/10, 2/11, 15/11, 20/11, "
        "25/12) e os de --feriados.");
  }

  // Usage errors are raised first, then comes the login, then the whole series in a single call.
  // Refusals leave by exception, so 0 is returned only when no entry was refused.
  int executar() override {
    // Each !! turns an optional into "was given", whatever number it holds. With --dia 5 and
    // --dia-util 3 the sum is 1 + 1 + 0 = 2, which is refused; with none of the three it is 0 and
    // the series goes on.
    if (!!dia_ + !!diaUtil_ + ultimoDiaUtil_ > 1)
      throw UsoIncorreto("escolha uma só de --dia, --dia-util e --ultimo-dia-util");
    const std::string f =
        lerEscolha(frequencia_, "--frequencia", {"mensal", "quinzenal", "semanal"});
    // The last branch takes whatever is not one of the first two names, so a name added to the
    // list above needs its own branch here or it would run as semanal.
    o_.frequencia = f == "mensal"      ? Frequencia::mensal
                    : f == "quinzenal" ? Frequencia::quinzenal
                                       : Frequencia::semanal;
    if (o_.frequencia != Frequencia::mensal && (dia_ || diaUtil_ || ultimoDiaUtil_))
      throw UsoIncorreto("--dia, --dia-util e --ultimo-dia-util são da frequência mensal");
    // exigir() has to come before the two dereferences below, which do not test whether the period
    // has its ends.
    periodo_.exigir(DateTime::now().dateOnly());
    o_.de = *periodo_.de;
    o_.ate = *periodo_.ate;
    // Here 0 means "not given". It cannot be confused with a typed value, since both options are
    // declared with ranges that start at 1.
    o_.dia = dia_.value_or(0);
    o_.diaUtil = diaUtil_.value_or(0);
    o_.ultimoDiaUtil = ultimoDiaUtil_;
    // The local holidays go into o_ before datasDaSerie(o_), so the dates checked there and the
    // entries posted later use one calendar.
    if (feriados_) lerFeriados(*feriados_, o_.calendario);
    // Dereferenced without a test because --valor is declared as required.
    o_.valor = *valor_;
    o_.parceiro = parceiro_.value_or(0);
    datasDaSerie(o_);  // an impossible series is wrong usage, before the login
    Fluxora fx;
    entrar(fx, banco_);
    const ResultadoSerie s = lancarSerie(fx, requireDatabase(FX_ERRO_NAO_INICIALIZADO), o_);
    // x.item counts from 1 and s.datas from 0, so a refusal of item 1 is reported with the date in
    // s.datas[0].
    for (const ItemRecusado& x : s.recusas)
      std::fprintf(stderr, "fluxora recorrente: lançamento de %s: %s\n",
                   dataBr(s.datas[static_cast<size_t>(x.item - 1)]).c_str(), x.mensagem.c_str());
    // The total decides, not the length of the list printed above. Throwing only after the loop
    // lets the user see the listed refusals before the final message.
    if (s.totalDeRecusas > 0) throw Recusa("nada foi gravado");
    // ids and datas run in parallel: ids[i] is the entry dated datas[i]. In a simulation ids still
    // gives the number of entries checked, but its values are not printed because nothing was
    // stored.
    for (size_t i = 0; i < s.ids.size(); ++i) {
      if (s.gravado)
        std::printf("Lançamento %d gravado em %s: %s.\n", s.ids[i], dataBr(s.datas[i]).c_str(),
                    valorBr(o_.valor).c_str());
      else
        std::printf("Lançamento conferido em %s: %s.\n", dataBr(s.datas[i]).c_str(),
                    valorBr(o_.valor).c_str());
    }
    const int64_t n = static_cast<int64_t>(s.ids.size());
    // The c_str() pointers come from temporary strings, which live until the end of this whole
    // printf statement. Moving the choice into a const char* variable first would leave that
    // pointer dangling.
    std::printf("%s.\n", s.gravado
                             ? contagem(n, "lançamento gravado", "lançamentos gravados").c_str()
                             : (contagem(n, "lançamento conferido", "lançamentos conferidos") +
                                ", nada foi gravado (simulação)")
                                   .c_str());
    return 0;
  }

 private:
  std::string banco_, frequencia_;
  std::optional<std::string> feriados_;
  OpcoesDePeriodo periodo_;
  // Left empty when the option is absent, which is how executar() tells which ways of choosing the
  // day were used.
  std::optional<int32_t> dia_, diaUtil_, parceiro_;
  std::optional<Currency> valor_;
  bool ultimoDiaUtil_ = false;
  OpcoesRecorrente o_;
};

const RegistroDeComando<Recorrente> kRecorrente(
    {"recorrente", "grava uma série de lançamentos previstos, todos ou nenhum", Grupo::Lancamentos,
     "fluxora recorrente razao.db --de 01/01/2027 --ate 31/12/2027 --frequencia mensal "
     "--ultimo-dia-util --valor -6.400,00 --conta 1.0201 --tipo 2.01 --historico \"Folha\""});

}  // namespace
}  // namespace fluxora::cli
