// `fluxora razao`: the register of an account (with its sub-accounts) or of every account, with
// the running balance.
#include <cstdio>

#include "cli/register.h"
#include "comum/banco.h"
#include "comum/commands.h"
#include "comum/falhas.h"

namespace fluxora::cli {

using namespace comum;
namespace {

class Razao final : public Comando {
 public:
  void declarar(CLI::App& app) override {
    declararBanco(app, banco_);
    declararCodigo(app, "--conta", conta_, "CONTA",
                   "só esta conta e as suas subcontas, com o saldo delas (sem ela, todas, com o "
                   "saldo global)");
    declararData(app, "--de", de_, "a partir deste dia (a primeira linha é o saldo anterior)");
    declararData(app, "--ate", ate_, "até este dia");
    declararFormato(app, formato_);
  }

  int executar() override {
    if (de_ && ate_ && *ate_ < *de_) throw UsoIncorreto("--ate é anterior a --de");
    auto db = abrirBanco(banco_);
    if (!conta_.empty()) exigirConta(*db);
    const Register r = lerRegister(*db, {conta_, de_, ate_});
    r.tabela.escrever(stdout, formato_);
    if (r.lancamentos == 0) aviso("razao", "nenhum lançamento" + recorte() + ".");
    return 0;
  }

 private:
  void exigirConta(engine::Connection& db) const {
    engine::Sql sql("SELECT count(*) FROM Contas WHERE Codigo = ");
    sql.bind(conta_);
    auto cur = db.open(sql);
    cur->next();
    if (cur->integer(0) == 0)
      throw Recusa("a conta " + conta_ + " não está cadastrada (as contas: fluxora mestres " +
                   banco_ + " conta)");
  }

  std::string recorte() const {
    std::string s = conta_.empty() ? "" : " na conta " + conta_;
    if (de_ && ate_) return s + " de " + dataBr(*de_) + " a " + dataBr(*ate_);
    if (de_) return s + " a partir de " + dataBr(*de_);
    if (ate_) return s + " até " + dataBr(*ate_);
    return s;
  }

  std::string banco_, conta_;
  std::optional<DateTime> de_, ate_;
  Formato formato_ = Formato::Tabela;
};

const RegistroDeComando<Razao> kRazao(
    {"razao", "mostra o razão com os saldos acumulados", Grupo::Consultas,
     "fluxora razao razao.db --conta 1.02 --de 01/03/2027 --ate 31/03/2027"});

}  // namespace
}  // namespace fluxora::cli
