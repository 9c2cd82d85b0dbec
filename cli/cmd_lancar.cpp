// `fluxora lancar`: posting a forecast entry, for people.
#include <cstdio>

#include "comum/banco.h"
#include "comum/cadastro.h"
#include "comum/commands.h"

namespace fluxora::cli {

using namespace comum;
namespace {

// Posts one entry through FazerLancamentoFX and prints the stored result. declarar fills the
// members, executar logs in, and lancar makes the call and turns a library error over to
// nomearCadastroDoLancamento with the codes that were typed. The login must come first, since the
// posting is made on the same Fluxora object.
class Lancar final : public Comando {
 public:
  void declarar(CLI::App& app) override {
    declararBanco(app, banco_);
    declararData(app, "--data", data_, "a data prevista")->required();
    declararValor(app, "--valor", valor_, "o valor: positivo entra, negativo sai (1.234,56)")
        ->required();
    declararCodigo(app, "--conta", conta_, "CONTA", "o código da conta")->required();
    declararCodigo(app, "--tipo", tipo_, "TIPO", "o código da receita/despesa")->required();
    declararTexto(app, "--historico", historico_, "TEXTO", "o histórico (até 50 caracteres)")
        ->required();
    declararData(app, "--referencia", referencia_, "a data de referência (sem ela, a prevista)");
    declararCodigo(app, "--centro", centro_, "CENTRO", "o código do centro de custo");
    // Zero is accepted and is also what lancar passes when the option is absent, so `--parceiro 0`
    // equals leaving it out.
    declararNumero(app, "--parceiro", parceiro_, "o Id do parceiro (cliente ou fornecedor)", 0);
    declararTexto(app, "--documento", documento_, "DOC", "o documento (até 15 caracteres)");
  }

  int executar() override {
    Fluxora fx;
    entrar(fx, banco_);
    const CLancamento e = lancar(fx);
    // The figures come from the returned entry, not from the options; the typed date serves only
    // when the entry's date does not convert.
    std::printf("Lançamento %d gravado em %s: %s. Saldo da conta %s: %s.\n", e.Id(),
                dataBr(e.Data().toDate().value_or(*data_)).c_str(), valorBr(e.Valor()).c_str(),
                e.CodConta().c_str(), valorBr(e.SaldoConta()).c_str());
    return 0;
  }

 private:
  CLancamento lancar(Fluxora& fx) const {
    try {
      // data_ and valor_ are dereferenced unchecked because declarar marks both as required.
      // Without --referencia, an entry for 05/03/2027 gets that same day as its reference.
      return fx.FazerLancamentoFX(*data_, referencia_.value_or(*data_), *valor_, historico_, conta_,
                                  tipo_, centro_, parceiro_.value_or(0), documento_);
    } catch (const FluxoraError& e) {
      // This call must end in an exception, as the handler has no value to return after it.
      nomearCadastroDoLancamento(e, {conta_, tipo_, centro_, parceiro_.value_or(0)});
    }
  }

  std::string banco_, conta_, tipo_, historico_, centro_, documento_;
  std::optional<DateTime> data_, referencia_;
  std::optional<Currency> valor_;
  std::optional<int32_t> parceiro_;
};

const RegistroDeComando<Lancar> kLancar(
    {"lancar", "grava um lançamento previsto", Grupo::Lancamentos,
     "fluxora lancar razao.db --data 05/03/2027 --valor -1.850,00 --conta 1.0201 --tipo 2.02 "
     "--historico \"Aluguel da loja\""});

}  // namespace
}  // namespace fluxora::cli
