// `fluxora transferencias`: the transfers between the company's own accounts, both halves of
// each with their state.
#include <cstdio>

#include "comum/banco.h"
#include "comum/commands.h"
#include "comum/falhas.h"
#include "interno/relatorios.h"

namespace fluxora::cli {

using namespace comum;
namespace {

using reports::situacaoDoLancamento;
using reports::TransferenciaLida;

// The state of a transfer for people: its halves' one, or each half's when they differ.
std::string situacaoDe(const TransferenciaLida& t) {
  // Each half is translated separately, since the two can be in different states.
  const std::string saida = situacaoDoLancamento(t.saida.realizado),
                    entrada = situacaoDoLancamento(t.entrada.realizado);
  // Equal halves give the word once. If the outgoing half reads A and the incoming one B, the
  // result is "saída A, entrada B".
  return saida == entrada ? saida : "saída " + saida + ", entrada " + entrada;
}

// Judges the transfer by its outgoing half alone; the state and date of the incoming one play no
// part. Times of day are dropped on both sides and the comparison is strict, so a transfer dated
// today is not overdue.
bool vencida(const TransferenciaLida& t, DateTime hoje) {
  return t.saida.realizado == "?" && t.saida.data.dateOnly() < hoje.dateOnly();
}

// executar() settles the day and the period, reads the transfers and prints one row for each pair
// of halves. The overdue test affects only the highlight, not which rows appear.
class Transferencias final : public Comando {
 public:
  void declarar(CLI::App& app) override {
    declararBanco(app, banco_);
    declararPeriodo(app, periodo_, "só as transferências a partir deste dia",
                    "só as transferências até este dia");
    declararData(app, "--hoje", hoje_,
                 "o dia tomado por hoje: as previstas de antes dele estão vencidas; os períodos "
                 "em palavras partem dele (sem ela, hoje)");
    declararCor(app, cores_);
    declararFormato(app, formato_);
  }

  int executar() override {
    const DateTime hoje = hoje_.value_or(DateTime::now().dateOnly());
    // Uses resolver() where the forecast uses exigir(): the period is optional here, and its ends
    // go to the query without being dereferenced. It needs hoje first, as periods given in words
    // start from that day.
    periodo_.resolver(hoje);
    auto db = abrirBanco(banco_);
    const std::vector<TransferenciaLida> v =
        reports::lerTransferencias(*db, periodo_.de, periodo_.ate);
    // Thirteen columns, matched by position with the thirteen cells below. People get one combined
    // state, while programs get the state of each half in its own column.
    Tabela t({{"data", "Data"},
              {"id_saida", "Saída"},
              {"conta_origem", "Origem"},
              {"id_entrada", "Entrada"},
              {"conta_destino", "Destino"},
              {"valor", "Valor"},
              {"historico_saida", "Histórico"},
              {"historico_entrada", "Histórico da entrada", Para::Programas},
              {"documento_saida", "Documento da saída", Para::Programas},
              {"documento_entrada", "Documento da entrada", Para::Programas},
              {"", "Situação", Para::Pessoas},
              {"situacao_saida", "Situação da saída", Para::Programas},
              {"situacao_entrada", "Situação da entrada", Para::Programas}});
    // Turns an empty document into an empty cell instead of a cell holding empty text.
    auto textoOuVazio = [](const std::string& s) { return s.empty() ? Celula() : Celula(s); };
    // The date comes from the outgoing half and the amount from the incoming one, so each row
    // shows one date and one amount for the pair.
    for (const TransferenciaLida& x : v)
      t.linha({x.saida.data, int64_t{x.saida.id}, x.saida.conta, int64_t{x.entrada.id},
               x.entrada.conta, x.entrada.valor, x.saida.historico, x.entrada.historico,
               textoOuVazio(x.saida.documento), textoOuVazio(x.entrada.documento), situacaoDe(x),
               std::string(situacaoDoLancamento(x.saida.realizado)),
               std::string(situacaoDoLancamento(x.entrada.realizado))},
              vencida(x, hoje) ? Destaque::vencido : Destaque::nenhum);
    {
      // The inner block ends the Paginador's life before the notice below is issued.
      const Paginador paginador;
      t.escrever(stdout, formato_, usarCores(cores_, formato_));
    }
    // An empty result still prints the table, without rows, and returns 0; finding nothing is not
    // a failure.
    if (v.empty()) aviso("transferencias", "nenhuma transferência" + periodo_.recorte() + ".");
    return 0;
  }

 private:
  std::string banco_;
  OpcoesDePeriodo periodo_;
  std::optional<DateTime> hoje_;
  Cores cores_ = Cores::automatico;
  Formato formato_ = Formato::Tabela;
};

const RegistroDeComando<Transferencias> kTransferencias(
    {"transferencias", "lista as transferências entre contas, as duas metades de cada uma",
     Grupo::Consultas, "fluxora transferencias razao.db --mes 2027-03"});

}  // namespace
}  // namespace fluxora::cli
