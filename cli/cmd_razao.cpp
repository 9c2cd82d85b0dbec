// `fluxora razao`: the register of an account (with its sub-accounts) or of every account, with
// the running balance, narrowed by type, centre, partner, state and text.
#include <cstdio>

#include "cli/register.h"
#include "comum/banco.h"
#include "comum/commands.h"
#include "comum/entrada.h"
#include "comum/falhas.h"

namespace fluxora::cli {

using namespace comum;
namespace {

// Gathers the options into a RegisterFilter, has lerRegister build the register, and prints it
// through a pager. Part of the command line is bound directly into filtro_; executar completes it
// with the day taken as today and the partner before the line filter is made from it. An account
// given by --conta is looked up first, so that an unknown code is refused instead of giving an
// empty register. When no entry is found the table is still written, followed by a notice that
// names the narrowing in force.
class Razao final : public Comando {
 public:
  void declarar(CLI::App& app) override {
    declararBanco(app, banco_);
    declararCodigo(app, "--conta", conta_, "CONTA",
                   "só esta conta e as suas subcontas, com o saldo delas (sem ela, todas, com o "
                   "saldo global)");
    declararPeriodo(app, periodo_, "a partir deste dia (a primeira linha é o saldo anterior)",
                    "até este dia");
    declararCodigo(app, "--tipo", filtro_.tipo, "TIPO",
                   "só esta receita/despesa, com as de baixo dela");
    declararCodigo(app, "--centro", filtro_.centro, "CENTRO",
                   "só este centro, com os de baixo dele");
    declararNumero(app, "--parceiro", parceiro_, "só este parceiro (o seu Id)", 1);
    declararTexto(app, "--situacao", filtro_.situacao,
                  "previsto|realizado|nao-realizado|vencido|estornado",
                  "só os lançamentos nesta situação (vencido: previsto com data anterior a hoje)");
    declararTexto(app, "--texto", filtro_.texto, "TEXTO",
                  "só os que têm este texto no histórico ou no documento (maiúsculas e acentos à "
                  "parte)");
    declararTexto(app, "--ordem", ordem_, "data|valor",
                  "a ordem das linhas: a do razão (sem ela) ou por valor, do mais negativo ao "
                  "maior; cada linha guarda o saldo de depois dela na ordem do razão");
    declararNumero(app, "--nivel", nivel_,
                   "as contas e os tipos mais fundos que este nível pelo seu código neste nível "
                   "(1: os de topo)",
                   1, 31);
    declararData(app, "--hoje", hoje_,
                 "o dia tomado por hoje: os previstos de antes dele estão vencidos; os períodos "
                 "em palavras partem dele (sem ela, hoje)");
    declararCor(app, cores_);
    declararFormato(app, formato_);
    app.footer(
        "Com --tipo, --centro, --parceiro, --situacao ou --texto, o saldo é o das linhas listadas\n"
        "(\"Saldo ... filtrado\"): a soma das que passam pelos filtros antes de --de, depois cada\n"
        "uma delas.");
  }

  int executar() override {
    RegisterFilter f;
    // The day is settled first because both the period and the line filter depend on it. With
    // `--hoje 31/03/2027`, a forecast dated 30/03/2027 counts as overdue whatever the real date
    // is.
    filtro_.hoje = hoje_.value_or(DateTime::now().dateOnly());
    periodo_.resolver(filtro_.hoje);
    // An empty state means no filter, so only a typed one is checked against the list.
    if (!filtro_.situacao.empty())
      lerEscolha(filtro_.situacao, "--situacao",
                 {"previsto", "realizado", "nao-realizado", "vencido", "estornado"});
    // Zero stands for no partner. It cannot clash with a typed Id, as the option starts at 1.
    filtro_.parceiro = parceiro_.value_or(0);
    f.conta = conta_;
    f.de = periodo_.de;
    f.ate = periodo_.ate;
    // Built from filtro_ as it stands at this point, so its fields must all be set above this
    // line.
    f.linhas = reports::FiltroDeLinhas::de(filtro_);
    f.ordem = reports::ordemDeNome(lerEscolha(ordem_, "--ordem", {"data", "valor"}));
    // Zero stands for no level limit, outside the 1 to 31 that the option accepts.
    f.nivel = nivel_.value_or(0);
    auto db = abrirBanco(banco_);
    if (!conta_.empty()) exigirConta(*db);
    const Register r = lerRegister(*db, f);
    {
      // The block ends the pager's life before the notice below is given. Without it the pager
      // would still be active at that moment.
      const Paginador paginador;
      r.tabela.escrever(stdout, formato_, usarCores(cores_, formato_));
    }
    if (r.lancamentos == 0) aviso("razao", "nenhum lançamento" + recorte() + ".");
    return 0;
  }

 private:
  void exigirConta(engine::Connection& db) const {
    engine::Sql sql("SELECT count(*) FROM Contas WHERE Codigo = ");
    sql.bind(conta_);
    auto cur = db.open(sql);
    // A count without grouping yields exactly one row, even for an unknown code, so the cursor is
    // advanced without testing the result.
    cur->next();
    if (cur->integer(0) == 0)
      throw Recusa("a conta " + conta_ + " não está cadastrada (as contas: fluxora mestres " +
                   banco_ + " conta)");
  }

  // Builds the end of the notice from the filters in use. With account 1.02 and a type it gives "
  // na conta 1.02 com esses filtros", followed by whatever the period adds.
  std::string recorte() const {
    std::string s = conta_.empty() ? "" : " na conta " + conta_;
    if (!filtro_.tipo.empty() || !filtro_.centro.empty() || parceiro_ ||
        !filtro_.situacao.empty() || !filtro_.texto.empty())
      s += " com esses filtros";
    return s + periodo_.recorte();
  }

  std::string banco_, conta_, ordem_ = "data";
  OpcoesDePeriodo periodo_;
  FiltroDeLeitura filtro_;
  // Kept optional so that recorte can tell whether a partner was typed at all.
  std::optional<int32_t> parceiro_, nivel_;
  std::optional<DateTime> hoje_;
  Cores cores_ = Cores::automatico;
  Formato formato_ = Formato::Tabela;
};

const RegistroDeComando<Razao> kRazao(
    {"razao", "mostra o razão com os saldos acumulados", Grupo::Consultas,
     "fluxora razao razao.db --conta 1.02 --mes 2027-03 --situacao realizado"});

}  // namespace
}  // namespace fluxora::cli
