// `fluxora baixar`: settling a forecast entry, for people. What the person leaves out is taken
// from the entry as it stands: its amount, its forecast date and its current version.
#include <cstdio>

#include "cli/visto.h"
#include "comum/banco.h"
#include "comum/commands.h"
#include "comum/entrada.h"
#include "comum/falhas.h"

namespace fluxora::cli {

using namespace comum;
namespace {

// A partial settlement makes the entry the part realised, and what was forecast beyond it stops
// being forecast (no entry is left for it): said, so that no one counts on it still.
std::string restante(Currency previsto, Currency realizado) {
  const Currency r = (previsto - realizado).abs();
  if (r.isZero()) return "";
  return "; o restante de R$ " + valorBr(r) + " deixa de ser previsto";
}

class Baixar final : public Comando {
 public:
  void declarar(CLI::App& app) override {
    declararBanco(app, banco_);
    declararNumero(app, "--id", id_, "o Id do lançamento", 1)->required();
    declararTexto(app, "--tipo", tipo_, "total|parcial|nao-realizado", "o tipo da baixa")
        ->required();
    declararData(app, "--data", data_, "o dia da realização (sem ela, a data prevista)");
    declararValor(app, "--valor", valor_,
                  "o valor realizado (sem ele, o previsto; a baixa parcial o exige)");
    declararNumero(app, "--concorrencia", concorrencia_,
                   "a versão do lançamento (IdConcorrencia) que você viu; sem ela, a atual", 0);
  }

  int executar() override {
    const std::string tipo = lerEscolha(tipo_, "--tipo", {"total", "parcial", "nao-realizado"});
    if (tipo == "parcial" && !valor_) throw UsoIncorreto("a baixa parcial exige --valor");
    const LancamentoVisto visto = lerLancamentoVisto(banco_, *id_).value_or(LancamentoVisto{});
    CBaixa b;
    b.TipoBaixa(tipo == "total"     ? BAIXA_TOTAL
                : tipo == "parcial" ? BAIXA_PARCIAL
                                    : BAIXA_NAO_REALIZADO);
    b.IdLancamento(*id_);
    b.IdConcorrencia(concorrencia_.value_or(visto.idConcorrencia));
    b.ValorBaixado(valor_.value_or(visto.valor));
    b.DataRealizacao(data_ ? Variant(*data_) : visto.data);

    Fluxora fx;
    entrar(fx, banco_);
    const std::shared_ptr<CLancamento> e = fx.BaixarLancamentoFX(b);
    if (tipo == "nao-realizado") {
      std::printf("Lançamento %d baixado como não realizado: %s deixa de contar nos saldos.\n",
                  e->Id(), valorBr(e->Valor()).c_str());
    } else {
      std::printf("Lançamento %d baixado em %s: %s realizado%s. Saldo da conta %s: %s.\n", e->Id(),
                  dataBr(e->Data().toDate().value_or(DateTime())).c_str(),
                  valorBr(e->Valor()).c_str(), restante(visto.valor, e->Valor()).c_str(),
                  e->CodConta().c_str(), valorBr(e->SaldoConta()).c_str());
    }
    return 0;
  }

 private:
  std::string banco_, tipo_;
  // Optional, so that a typed zero differs from an option left out: `--concorrencia 0` is passed
  // on as 0 and not replaced by the current version.
  std::optional<int32_t> id_, concorrencia_;
  std::optional<DateTime> data_;
  std::optional<Currency> valor_;
};

const RegistroDeComando<Baixar> kBaixar(
    {"baixar", "baixa um lançamento: total, parcial ou não realizado", Grupo::Lancamentos,
     "fluxora baixar razao.db --id 3 --tipo parcial --valor -1.800,00 --data 10/03/2027"});

}  // namespace
}  // namespace fluxora::cli
