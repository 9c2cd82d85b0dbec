// `fluxora transferir`, `fluxora excluir` and `fluxora estornar`: transfers, deletion and
// reversal, for people.
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "cli/visto.h"
#include "comum/banco.h"
#include "comum/cadastro.h"
#include "comum/commands.h"
#include "comum/console.h"
#include "comum/falhas.h"
#include "interno/banco.h"
#include "interno/texto.h"
#include "relatorios/lote.h"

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
  // Kept optional because the check in `executar` must tell a missing history from one given as
  // empty text.
  std::optional<std::string> historico_, historicoSaida_, historicoEntrada_;
  std::optional<DateTime> data_;
  std::optional<Currency> valor_;
};

// A correction's words: "excluir", "excluído", "nada foi excluído".
struct Acao {
  const char* verbo;
  const char* feito;
  const char* nadaFeito;
};

// What deletion and reversal share: the entry named by --id, in the version the person sees
// (or the one given with --concorrencia); what will be done, shown and asked at a terminal
// (--sim does it without asking), or shown and checked without writing anything (--simular).
// Without a terminal nobody can be asked: the command refuses unless --sim or --simular says
// what to do, so that a script never waits and never deletes by default.
class CorrecaoDeLancamento : public Comando {
 protected:
  using Operacao = std::function<void(Fluxora&, const LancamentoVisto&)>;

  void declararLancamento(CLI::App& app, const Acao& acao) {
    declararBanco(app, banco_);
    declararNumero(app, "--id", id_, "o Id do lançamento", 1)->required();
    declararNumero(app, "--concorrencia", concorrencia_,
                   "a versão do lançamento (IdConcorrencia) que você viu; sem ela, a atual", 0);
    declararChave(app, "--sim", sim_,
                  std::string(acao.verbo) +
                      " sem perguntar (exigida sem terminal, num script: sem ela nada é feito)");
    declararChave(app, "--simular", simular_,
                  "mostra o que seria feito, confere pela operação da biblioteca e não grava nada");
    app.footer(
        std::string("Num terminal, mostra o que vai ") + acao.verbo +
        " e pergunta antes. Sem terminal (num script) nada é feito\nsem --sim ou --simular.");
  }

  static std::string metade(const LancamentoVisto& v) {
    // The text starts with its own comma because it is appended directly after the closing
    // parenthesis of the message.
    return v.transferencia ? ", com a outra metade da transferência" : "";
  }

  // Logs in and runs `operacao` on the entry as the person sees it, once confirmed; returns the
  // entry as it was seen.
  LancamentoVisto corrigir(const Acao& acao, const Operacao& operacao) {
    if (!sim_ && !simular_ && !::isatty(STDIN_FILENO))
      throw Recusa(std::string("sem terminal para confirmar: acrescente --sim para ") + acao.verbo +
                   " sem perguntar, ou --simular para ver o que seria feito; " + acao.nadaFeito);
    Fluxora fx;
    entrar(fx, banco_);
    LancamentoVisto v = lerLancamentoVisto(banco_, *id_).value_or(LancamentoVisto{});
    if (concorrencia_) v.idConcorrencia = *concorrencia_;
    // An entry that is not there is left to the library's own message.
    const bool existe = !v.descricao.empty();
    if (simular_) {
      simular(fx, v, operacao);
      if (existe) std::printf("Seria %s %s.\n", acao.feito, objeto(v).c_str());
      std::printf("Nada foi gravado (simulação).\n");
      return v;
    }
    if (!sim_ && existe) {
      std::string pergunta = std::string(acao.verbo) + " " + objeto(v) + "?";
      pergunta[0] = static_cast<char>(pergunta[0] - 'a' + 'A');
      if (confirmar(pergunta) != true) throw Recusa(acao.nadaFeito);
    }
    operacao(fx, v);
    return v;
  }

  bool simulando() const { return simular_; }

  // The entry and what goes with it, as the question and the simulation name it.
  virtual std::string objeto(const LancamentoVisto& v) const = 0;

  std::string lancamento(const LancamentoVisto& v) const {
    std::string s = "o lançamento " + std::to_string(*id_) + " (" + v.descricao + ")";
    if (v.transferencia) s += ", com a outra metade da transferência (" + v.outraMetade + ")";
    return s;
  }

  std::string banco_;
  std::optional<int32_t> id_, concorrencia_;

 private:
  // The operation in a unit of work that is rolled back: the library's own checks say whether it
  // would be done.
  void simular(Fluxora& fx, const LancamentoVisto& v, const Operacao& operacao) const {
    relatorios::Lote lote(requireDatabase(FX_ERRO_NAO_INICIALIZADO), true);
    const bool feito = lote.executar(*id_, [&] { operacao(fx, v); });
    lote.concluir();
    if (!feito) throw Recusa(lote.recusas().front().mensagem + " (simulação: nada foi gravado)");
  }

  bool sim_ = false, simular_ = false;
};

constexpr Acao kExclusao{"excluir", "excluído", "nada foi excluído"};
constexpr Acao kEstorno{"estornar", "estornado", "nada foi estornado"};

class Excluir final : public CorrecaoDeLancamento {
 public:
  void declarar(CLI::App& app) override { declararLancamento(app, kExclusao); }

  int executar() override {
    const LancamentoVisto v = corrigir(kExclusao, [&](Fluxora& fx, const LancamentoVisto& visto) {
      fx.ExcluirLancamentoFX(*id_, visto.idConcorrencia);
    });
    if (!simulando())
      std::printf("Lançamento %d excluído (%s)%s.\n", *id_, v.descricao.c_str(), metade(v).c_str());
    return 0;
  }

 private:
  std::string objeto(const LancamentoVisto& v) const override { return lancamento(v); }
};

class Estornar final : public CorrecaoDeLancamento {
 public:
  void declarar(CLI::App& app) override {
    declararLancamento(app, kEstorno);
    declararTexto(app, "--historico", historico_, "TEXTO", "o histórico do estorno")->required();
  }

  int executar() override {
    const LancamentoVisto v = corrigir(kEstorno, [&](Fluxora& fx, const LancamentoVisto& visto) {
      try {
        fx.EstornarLancamentoFX(historico_, *id_, visto.idConcorrencia);
      } catch (const FluxoraError& e) {
        // The library asks for the settlement to be removed first, which no operation does.
        if (e.numero() != FX_ERRO_ESTORNO || visto.realizado != "N") throw;
        throw FluxoraError(e.numero(),
                           e.descricao() +
                               " Nenhuma operação desfaz uma baixa; baixado como não realizado, "
                               "ele já não conta nos saldos. Para tirá-lo do razão: fluxora "
                               "excluir " +
                               banco_ + " --id " + std::to_string(*id_),
                           e.origem());
      }
    });
    if (!simulando())
      std::printf("Lançamento %d estornado (%s)%s.\n", *id_, v.descricao.c_str(),
                  metade(v).c_str());
    return 0;
  }

 private:
  // The counter-entry carries the opposite amount on the entry's own day, and the history as
  // the library stores it.
  std::string objeto(const LancamentoVisto& v) const override {
    const auto dia = v.data.toDate();
    const std::string quando = dia ? " em " + dataBr(*dia) : std::string();
    const std::string como = ", histórico \"" + text::upper(text::trim(historico_)) + "\"";
    if (v.transferencia)
      return lancamento(v) + ", cada metade com um contralançamento do valor oposto" + quando +
             como;
    return lancamento(v) + " com um contralançamento de " + valorBr(Currency() - v.valor) + quando +
           como;
  }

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
