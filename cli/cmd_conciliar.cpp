// `fluxora conciliar`: the statement's lines of an account beside their proposals; with
// --aplicar, what is certain settled; with --linha, one person's decision on one line.
#include <cstdio>

#include "automacao/conciliacao_saida.h"
#include "comum/banco.h"
#include "comum/commands.h"
#include "comum/entrada.h"
#include "comum/falhas.h"

namespace fluxora::cli {

using namespace comum;
using namespace automacao;
namespace {

// One run does one of three things: decide a single line, apply what is certain for an account, or
// list the account's lines. executar picks the mode from the options present, and validarOpcoes
// first refuses mixtures, so the later methods can dereference conta_ or linha_ without testing
// them again.
class Conciliar final : public Comando {
 public:
  void declarar(CLI::App& app) override {
    declararBanco(app, banco_);
    declararCodigo(app, "--conta", conta_, "CONTA",
                   "a conta do razão: lista as linhas dos seus extratos, ou aplica o que é certo");
    declararPeriodo(app, periodo_, "só as linhas deste dia em diante", "só as linhas até este dia");
    // The 7 promised in this text is not set here: filtro supplies it when the option is absent,
    // so the two must change together.
    declararNumero(app, "--dias", dias_,
                   "quantos dias antes ou depois da linha um previsto pode estar (7 sem ela)", 0,
                   366);
    declararChave(app, "--aplicar", aplicar_,
                  "baixa o que é certo: um só previsto do valor da linha, ou uma só soma de até 4");
    declararChave(app, "--simular", simular_, "com --aplicar: mostra o que faria, sem gravar nada");
    declararNumero(app, "--linha", linha_, "uma linha do extrato (o seu número), para decidir", 1);
    declararTexto(app, "--lancamentos", lancamentos_, "ID,ID",
                  "com --linha: os previstos que ela baixa, por inteiro no dia da linha");
    declararChave(app, "--parcial", parcial_,
                  "com --lancamentos: o último é baixado só em parte, e o resto continua previsto");
    declararCodigo(app, "--tarifa", tarifa_, "TIPO",
                   "com --lancamentos: a diferença para o valor da linha é lançada e baixada como "
                   "tarifa deste tipo");
    declararCodigo(app, "--criar", criar_, "TIPO",
                   "com --linha: lança e baixa um realizado deste tipo pelo valor da linha");
    declararChave(app, "--ignorar", ignorar_, "com --linha: a linha não baixa nada");
    declararTexto(app, "--historico", historico_, "TEXTO",
                  "com --criar ou --tarifa: o histórico (sem ele, a descrição da linha)");
    declararCodigo(app, "--centro", centro_, "CENTRO",
                   "com --criar ou --tarifa: o centro de custo");
    declararNumero(app, "--parceiro", parceiro_, "com --criar ou --tarifa: o parceiro (o seu Id)",
                   1);
    declararNumero(app, "--concorrencia", concorrencia_,
                   "com --linha: a versão da linha que você viu; sem ela, a atual", 0);
    declararTexto(app, "--formato", formato_, "tabela|json",
                  "tabela para pessoas (o normal) ou json para programas");
  }

  int executar() override {
    json_ = lerEscolha(formato_, "--formato", {"tabela", "json"}) == "json";
    // Checked before entrar, so that a wrong mix of options is refused without logging in to the
    // ledger.
    validarOpcoes();
    // Comes after validarOpcoes, which therefore looks at formas as well as at de and ate, and
    // before filtro, which reads only de and ate.
    periodo_.resolver(DateTime::now().dateOnly());
    Fluxora fx;
    entrar(fx, banco_);
    CConciliacao c(fx);
    // The order of these two tests favours neither mode, since validarOpcoes has already refused
    // --linha together with --aplicar.
    if (linha_) return decidir(c);
    if (aplicar_) return aplicarCertos(c);
    const std::vector<LinhaDoExtrato> ls = c.LinhasDoExtrato(filtro());
    if (json_) {
      std::printf("%s\n", json::dump(linhasJson(ls)).c_str());
    } else if (ls.empty()) {
      // Only the table output gets this notice; with json an empty list still goes through
      // linhasJson, so that a program reading the output gets JSON in both cases.
      aviso("conciliar", "nenhuma linha de extrato da conta " + *conta_ + " no período");
    } else {
      escreverLinhas(stdout, ls);
    }
    return 0;
  }

 private:
  void validarOpcoes() const {
    // Counts the decisions asked for. A fee comes with --lancamentos and must count once, so the
    // entries count only without --tarifa: "--lancamentos 12,13 --tarifa 2.03" gives 0+1+0+0 = 1
    // and passes, while "--lancamentos 12 --criar 2" gives 1+0+1+0 = 2 and is refused.
    const int decisoes = (lancamentos_ && !tarifa_) + bool(tarifa_) + bool(criar_) + ignorar_;
    if (linha_) {
      if (conta_ || aplicar_ || periodo_.de || periodo_.ate || !periodo_.formas.empty() || dias_)
        throw UsoIncorreto("--linha não se usa com --conta, --aplicar, um período ou --dias");
      if (decisoes != 1)
        throw UsoIncorreto(
            "com --linha, diga o que ela faz: --lancamentos (com --parcial ou --tarifa), "
            "--criar ou --ignorar");
      // --tarifa alone also counts as one decision, so the sum above does not catch it without its
      // entries.
      if (tarifa_ && !lancamentos_) throw UsoIncorreto("--tarifa exige --lancamentos");
      // The two options treat a difference in opposite ways: one leaves the rest of the last entry
      // forecast, the other posts the difference as a fee.
      if (parcial_ && (!lancamentos_ || tarifa_))
        throw UsoIncorreto("--parcial vale só com --lancamentos, sem --tarifa");
      // These three only fill the new entry that decidir builds, and settling or ignoring a line
      // creates none.
      if ((historico_ || centro_ || parceiro_) && !tarifa_ && !criar_)
        throw UsoIncorreto("--historico, --centro e --parceiro valem só com --criar ou --tarifa");
      if (simular_) throw UsoIncorreto("--simular vale só com --aplicar");
      // The checks below belong to the modes that work on an account and would refuse a valid
      // --linha.
      return;
    }
    if (!conta_) throw UsoIncorreto("informe --conta (ou --linha, para decidir uma linha)");
    if (decisoes > 0 || parcial_ || historico_ || centro_ || parceiro_ || concorrencia_)
      throw UsoIncorreto(
          "--lancamentos, --parcial, --tarifa, --criar, --ignorar, --historico, --centro, "
          "--parceiro e --concorrencia valem só com --linha");
    if (simular_ && !aplicar_) throw UsoIncorreto("--simular vale só com --aplicar");
  }

  // Shared by listing and applying, so that the same options select by the same criteria in both.
  // An absent bound goes as a default DateTime. Only an absent --dias becomes 7: a typed 0 is
  // kept.
  FiltroDoExtrato filtro() const {
    FiltroDoExtrato f;
    f.CodConta = conta_.value_or("");
    f.De = periodo_.de.value_or(DateTime());
    f.Ate = periodo_.ate.value_or(DateTime());
    f.Dias = dias_.value_or(7);
    return f;
  }

  int aplicarCertos(CConciliacao& c) {
    // The simulation takes the same path as the real run: only this flag and the note in the
    // heading differ, so a change to the report below shows in both.
    const ResultadoDaAplicacao r = c.AplicarConciliacao(filtro(), simular_);
    if (json_) {
      std::printf("%s\n", json::dump(aplicacaoJson(r)).c_str());
      return 0;
    }
    std::printf("Conciliação da conta %s: %zu %s, %lld %s.%s\n", conta_->c_str(),
                r.Aplicadas.size(), r.Aplicadas.size() == 1 ? "linha baixada" : "linhas baixadas",
                static_cast<long long>(r.Pendentes), r.Pendentes == 1 ? "pendente" : "pendentes",
                simular_ ? " Simulação: nada foi gravado." : "");
    for (const LinhaAplicada& a : r.Aplicadas)
      std::printf("  Linha %d: %s %s baixado%s (%s)\n", a.IdLinha,
                  a.Lancamentos.size() == 1 ? "lançamento" : "lançamentos",
                  listaDeIds(a.Lancamentos).c_str(), a.Lancamentos.size() == 1 ? "" : "s",
                  a.Tipo.c_str());
    // Refused lines are reported in the text or the JSON only; the return value stays 0 with or
    // without them.
    for (const LinhaRecusada& a : r.Recusadas)
      std::printf("  Linha %d não baixada: %s\n", a.IdLinha, a.Motivo.c_str());
    escreverConferencia(stdout, *conta_, r.Saldo);
    return 0;
  }

  // Runs only after validarOpcoes has found exactly one decision for the line. Malformed Ids are
  // refused before the line is read or changed.
  int decidir(CConciliacao& c) {
    std::vector<int32_t> ids;
    if (lancamentos_) {
      const auto lidos = lerIds(*lancamentos_);
      if (!lidos)
        throw UsoIncorreto("valor inválido em --lancamentos: '" + *lancamentos_ +
                           "'. Informe os Ids separados por vírgulas (por exemplo 12,13)");
      ids = *lidos;
    }
    // value_or evaluates its argument first, so LerLinha is called even when --concorrencia gives
    // the version. Without that option the version is the one read at this moment, not one the
    // person saw earlier.
    const int32_t versao = concorrencia_.value_or(c.LerLinha(*linha_).IdConcorrencia);
    LancamentoDaLinha novo;
    // --tarifa and --criar never arrive together, so one field serves both. What was not given
    // goes as empty text or partner 0, and novo is simply not passed on when the line is ignored
    // or settled without a fee.
    novo.CodRecDesp = tarifa_ ? *tarifa_ : criar_.value_or("");
    novo.Historico = historico_.value_or("");
    novo.CodCentroDeCusto = centro_.value_or("");
    novo.IdParceiroComl = parceiro_.value_or(0);
    // tarifa_ has to be tested here because --lancamentos accompanies it; the last branch is then
    // reached only by --lancamentos without a fee, the one case in which --parcial is allowed.
    const LinhaDoExtrato l = tarifa_    ? c.ConciliarComTarifa(*linha_, versao, ids, novo)
                             : criar_   ? c.CriarLancamento(*linha_, versao, novo)
                             : ignorar_ ? c.IgnorarLinha(*linha_, versao)
                                        : c.ConciliarLinha(*linha_, versao, ids, parcial_);
    if (json_) {
      std::printf("%s\n", json::dump(linhaJson(l)).c_str());
    } else if (ignorar_) {
      std::printf("Linha %d ignorada: não baixa nenhum lançamento.\n", l.Id);
    } else {
      std::printf("Linha %d conciliada (%s, %s): %s %s.\n", l.Id, dataBr(l.Data).c_str(),
                  valorBr(l.Valor).c_str(),
                  l.Lancamentos.size() == 1 ? "lançamento" : "lançamentos",
                  listaDeIds(l.Lancamentos).c_str());
    }
    return 0;
  }

  std::string banco_, formato_ = "tabela";
  // Optional, so that validarOpcoes can tell an option that was not given from one given with an
  // empty or zero value.
  std::optional<std::string> conta_, lancamentos_, tarifa_, criar_, historico_, centro_;
  OpcoesDePeriodo periodo_;
  std::optional<int32_t> dias_, linha_, parceiro_, concorrencia_;
  bool aplicar_ = false, simular_ = false, parcial_ = false, ignorar_ = false;
  // Set once at the start of executar; aplicarCertos and decidir rely on it to choose their
  // output.
  bool json_ = false;
};

const RegistroDeComando<Conciliar> kConciliar(
    {"conciliar", "concilia as linhas dos extratos com os lançamentos previstos",
     Grupo::Lancamentos, "fluxora conciliar razao.db --conta 1.0201 --aplicar"});

}  // namespace
}  // namespace fluxora::cli
