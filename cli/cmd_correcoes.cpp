// `fluxora transferir`, `fluxora excluir` and `fluxora estornar`: transfers, deletion and
// reversal, for people.
#include <cstdio>

#include "cli/visto.h"
#include "comum/banco.h"
#include "comum/cadastro.h"
#include "comum/commands.h"
#include "comum/falhas.h"

namespace fluxora::cli {

using namespace comum;
namespace {

class Transferir final : public Comando {
 public:
  void declarar(CLI::App& app) override {
    declararBanco(app, banco_);
    declararData(app, "--data", data_, "a data da transferência")->required();
    declararValor(app, "--valor", valor_, "o valor transferido (1.234,56)")->required();
    declararCodigo(app, "--origem", origem_, "CONTA", "a conta de onde o valor sai")->required();
    declararCodigo(app, "--destino", destino_, "CONTA", "a conta aonde o valor chega")->required();
    declararTexto(app, "--historico", historico_, "TEXTO", "o histórico das duas metades");
    declararTexto(app, "--historico-saida", historicoSaida_, "TEXTO",
                  "o histórico da saída (sem ele, --historico)");
    declararTexto(app, "--historico-entrada", historicoEntrada_, "TEXTO",
                  "o histórico da entrada (sem ele, --historico)");
    declararTexto(app, "--documento-saida", documentoSaida_, "DOC", "o documento da saída");
    declararTexto(app, "--documento-entrada", documentoEntrada_, "DOC", "o documento da entrada");
  }

  int executar() override {
    if (!historico_ && !(historicoSaida_ && historicoEntrada_))
      throw UsoIncorreto("falta a opção --historico (ou --historico-saida e --historico-entrada)");
    Fluxora fx;
    entrar(fx, banco_);
    CTransferencia t;
    t.CodContaOrigem(origem_);
    t.CodContaDestino(destino_);
    t.Valor(*valor_);
    t.DataDaTransferencia(*data_);
    t.HistoricoSaida(historicoSaida_.value_or(historico_.value_or("")));
    t.HistoricoEntrada(historicoEntrada_.value_or(historico_.value_or("")));
    t.DocumentoSaida(documentoSaida_);
    t.DocumentoEntrada(documentoEntrada_);
    std::vector<CLancamento> metades;
    try {
      metades = fx.FazerTransferenciaFX(t);
    } catch (const FluxoraError& e) {
      nomearCadastroDaTransferencia(e, t);
    }
    std::printf("Transferência gravada em %s:\n", dataBr(*data_).c_str());
    for (const CLancamento& e : metades) {
      std::printf("  lançamento %d (%s) na conta %s: %s; saldo da conta: %s\n", e.Id(),
                  e.Transferencia() == 1 ? "saída" : "entrada", e.CodConta().c_str(),
                  valorBr(e.Valor()).c_str(), valorBr(e.SaldoConta()).c_str());
    }
    return 0;
  }

 private:
  std::string banco_, origem_, destino_, documentoSaida_, documentoEntrada_;
  std::optional<std::string> historico_, historicoSaida_, historicoEntrada_;
  std::optional<DateTime> data_;
  std::optional<Currency> valor_;
};

// What deletion and reversal share: the entry named by --id, in the version the person sees
// (or the one given with --concorrencia).
class CorrecaoDeLancamento : public Comando {
 protected:
  void declararLancamento(CLI::App& app) {
    declararBanco(app, banco_);
    declararNumero(app, "--id", id_, "o Id do lançamento", 1)->required();
    declararNumero(app, "--concorrencia", concorrencia_,
                   "a versão do lançamento (IdConcorrencia) que você viu; sem ela, a atual", 0);
  }

  LancamentoVisto visto() const {
    LancamentoVisto v = lerLancamentoVisto(banco_, *id_).value_or(LancamentoVisto{});
    if (concorrencia_) v.idConcorrencia = *concorrencia_;
    return v;
  }

  static std::string metade(const LancamentoVisto& v) {
    return v.transferencia ? ", com a outra metade da transferência" : "";
  }

  std::string banco_;
  std::optional<int32_t> id_, concorrencia_;
};

class Excluir final : public CorrecaoDeLancamento {
 public:
  void declarar(CLI::App& app) override { declararLancamento(app); }

  int executar() override {
    Fluxora fx;
    entrar(fx, banco_);
    const LancamentoVisto v = visto();
    fx.ExcluirLancamentoFX(*id_, v.idConcorrencia);
    std::printf("Lançamento %d excluído (%s)%s.\n", *id_, v.descricao.c_str(), metade(v).c_str());
    return 0;
  }
};

class Estornar final : public CorrecaoDeLancamento {
 public:
  void declarar(CLI::App& app) override {
    declararLancamento(app);
    declararTexto(app, "--historico", historico_, "TEXTO", "o histórico do estorno")->required();
  }

  int executar() override {
    Fluxora fx;
    entrar(fx, banco_);
    const LancamentoVisto v = visto();
    try {
      fx.EstornarLancamentoFX(historico_, *id_, v.idConcorrencia);
    } catch (const FluxoraError& e) {
      // The library asks for the settlement to be removed first, which no operation does.
      if (e.numero() != FX_ERRO_ESTORNO || v.realizado != "N") throw;
      throw FluxoraError(e.numero(),
                         e.descricao() +
                             " Nenhuma operação desfaz uma baixa; baixado como não realizado, ele "
                             "já não conta nos saldos. Para tirá-lo do razão: fluxora excluir " +
                             banco_ + " --id " + std::to_string(*id_),
                         e.origem());
    }
    std::printf("Lançamento %d estornado (%s)%s.\n", *id_, v.descricao.c_str(), metade(v).c_str());
    return 0;
  }

 private:
  std::string historico_;
};

const RegistroDeComando<Transferir> kTransferir(
    {"transferir", "transfere um valor entre duas contas", Grupo::Lancamentos,
     "fluxora transferir razao.db --data 16/03/2027 --valor 3.000 --origem 1.0201 --destino 2.01 "
     "--historico \"Aplicação\""});
const RegistroDeComando<Excluir> kExcluir({"excluir",
                                           "exclui um lançamento (ou a transferência inteira)",
                                           Grupo::Lancamentos, "fluxora excluir razao.db --id 7"});
const RegistroDeComando<Estornar> kEstornar(
    {"estornar", "estorna um lançamento (ou a transferência inteira)", Grupo::Lancamentos,
     "fluxora estornar razao.db --id 7 --historico \"Lançado em duplicidade\""});

}  // namespace
}  // namespace fluxora::cli
