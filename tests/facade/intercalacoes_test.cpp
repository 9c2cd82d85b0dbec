// Two workstations interleaved on purpose, in the manner of an isolation tester. The first one's
// operation is paused at a point between its reads and its transaction; there the other
// workstation runs an operation of a catalogue to its commit; then the first one goes on. Every
// pair either commits balances equal to the from-scratch recomputation, with each returned entry
// equal to its row, or refuses with its documented concurrency message and leaves nothing of
// itself. A refusal by a re-check must also be needed: run after the other operation, the first
// one would have stored other balances.
//
// The ledger is built so that coincidences happen: amounts that are the moved amount, its
// negative, one cent off, the part of a partial settlement and the rounding of 0.005 to one cent;
// rows of the same, parent and child codes on the days before, between, on and after the old and
// new places of the entries being settled.
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "frame/testhook.h"
#include "helpers/operacoes.h"
#include "ledger/reescrita.h"
#include "settlement/baixa_support.h"
#include "support/oracle.h"

namespace fluxora::testing {
namespace {

using engine::Sql;

// A workstation of its own: a thread with its own logged-in connection, running what it is given
// and waiting for more. One login for all the cases of a test.
class Estacao {
 public:
  explicit Estacao(const std::string& banco) : thread_([this, banco] { laco(banco); }) {
    executar([](Fluxora&) {});  // waits for the login
  }
  ~Estacao() {
    {
      std::lock_guard<std::mutex> l(m_);
      fim_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }

  // Runs `f` on this workstation and waits for it; its failure is raised here.
  void executar(std::function<void(Fluxora&)> f) {
    std::unique_lock<std::mutex> l(m_);
    tarefa_ = std::move(f);
    feita_ = false;
    cv_.notify_all();
    cv_.wait(l, [this] { return feita_; });
    if (falha_) std::rethrow_exception(std::exchange(falha_, nullptr));
  }

 private:
  void laco(const std::string& banco) {
    Fluxora fx;
    std::exception_ptr login;
    try {
      fx.InicializarFX(banco, kLogin, kSenha);
    } catch (...) {
      login = std::current_exception();
    }
    std::unique_lock<std::mutex> l(m_);
    for (;;) {
      cv_.wait(l, [this] { return fim_ || tarefa_; });
      if (fim_) return;
      auto f = std::move(tarefa_);
      tarefa_ = nullptr;
      l.unlock();
      std::exception_ptr falha = login;
      if (!falha) {
        try {
          f(fx);
        } catch (...) {
          falha = std::current_exception();
        }
      }
      l.lock();
      falha_ = falha;
      feita_ = true;
      cv_.notify_all();
    }
  }

  std::mutex m_;
  std::condition_variable cv_;
  std::function<void(Fluxora&)> tarefa_;
  bool feita_ = false, fim_ = false;
  std::exception_ptr falha_;
  std::thread thread_;
};

// The dimensions of a row: account, type, centre ("" none), partner (0 none).
struct Dim {
  const char *conta, *tipo, *centro;
  int32_t parceiro;
};
constexpr Dim kMesma{"1.0201", "2.02", "0101", 2};  // those of the entry E
constexpr Dim kSoConta{"1.0201", "2.02", "", 0};    // those of the entry F: no centre, partner
constexpr Dim kAjuste{"1.0201", "3", "", 0};        // the account only (type of either sign)
constexpr Dim kPai{"1.02", "2", "01", 2};           // parent codes: they hold E, E not them
constexpr Dim kFilho{"1.0201.01", "2.02.01", "010101", 2};  // child codes: E holds them
constexpr Dim kParceiro{"1.0102", "3", "", 2};    // the partner and the global balance only
constexpr Dim kCentro{"1.0102", "3", "0101", 0};  // E's centre only, with either sign
constexpr Dim kG{"1.0202", "2.03", "", 0};        // those of G, alone in its codes
constexpr Dim kContaDeG{"1.0202", "3", "", 0};    // G's account only

DateTime dia(int d, int hh = 0, int mi = 0) {
  return D(2027, 3, d, hh, mi);
}
std::string diaTexto(int d) {
  return (d < 10 ? "0" : "") + std::to_string(d) + "/03";
}
// The days of the catalogue, for the entries E and F (dated 10/03) in a busy stretch of the
// ledger and for G (25/03) in a quiet one: before everything, the earlier new place, between it
// and the old place, the old place, between it and the later new place, the later new place,
// after them.
constexpr int kDiasDeE[] = {1, 5, 7, 10, 12, 15, 20};
constexpr int kDiasDeG[] = {20, 23, 25, 26, 27, 28, 30};
constexpr int kDias[] = {1, 5, 7, 10, 12, 15, 20, 23, 25, 26, 27, 28, 30};

// The ledger the cases start from, in posting order. E, F and G are the entries the first
// workstation settles; r07 is a duplicate of E and g0 of G, posted earlier on their days; r11 is
// settled as not realised; G's codes have no other rows but g0 and r15.
struct Linha {
  const char* rotulo;
  int dia;
  Dim dim;
  const char* valor;
};
constexpr Linha kLinhas[] = {
    {"r01", 1, kAjuste, "500"},     {"r02", 1, kMesma, "-100"},  {"r03", 5, kFilho, "-100"},
    {"r04", 5, kParceiro, "100"},   {"r05", 7, kAjuste, "100"},  {"r06", 7, kPai, "-60"},
    {"r07", 10, kMesma, "-100"},    {"E", 10, kMesma, "-100"},   {"F", 10, kSoConta, "-100"},
    {"r08", 10, kAjuste, "60"},     {"r09", 12, kAjuste, "-60"}, {"r10", 12, kFilho, "-0.01"},
    {"r11", 12, kSoConta, "-40"},   {"r12", 15, kMesma, "-100"}, {"r13", 15, kAjuste, "100.01"},
    {"r14", 20, kParceiro, "1000"}, {"g0", 25, kG, "-100"},      {"G", 25, kG, "-100"},
    {"r15", 27, kContaDeG, "100"},
};
// Transfers of the ledger: day, origin, destination, amount.
struct Transf {
  const char* rotulo;
  int dia;
  const char *origem, *destino, *valor;
};
constexpr Transf kTransferencias[] = {
    {"t1", 12, "1.0201", "1.0102", "100"},
    {"t2", 7, "1.0102", "1.0201", "60"},
    {"t3", 10, "1.0201", "1.0201.01", "100"},
};

// What the ledger's rows are called by, once built: label -> Id (a transfer by its outgoing half).
using Ids = std::map<std::string, int32_t>;

const Linha& linhaDe(const std::string& rotulo) {
  for (const Linha& l : kLinhas)
    if (rotulo == l.rotulo) return l;
  throw std::logic_error("rótulo desconhecido: " + rotulo);
}

// The content of the written tables, to put back before every case.
struct Tabela {
  std::string nome;
  engine::ResultSet linhas;
};

// What the first workstation's operation did.
struct Resultado {
  std::vector<CLancamento> devolvidos;  // the entries it returned, each to equal its row
  std::vector<int32_t> liquidadas;      // entries it settled (their balances come from its reads)
};

struct OperacaoA {
  const char* nome;
  std::vector<const char*> pontos;  // where it waits for the other workstation
  std::function<Resultado(Fluxora&, const Ids&)> fazer;
};

void PrintTo(const OperacaoA& a, std::ostream* os) {
  *os << a.nome;
}

struct OperacaoB {
  std::string nome;
  std::function<void(Fluxora&, const Ids&)> fazer;
};

// The documented concurrency refusals; the first two are those of a re-check.
const char* const kModificadasInclusao =
    "Algumas informações de controle que afetam esta operação foram modificadas simultaneamente "
    "por outro usuário enquanto se dava a inclusão.\nPor favor, clique novamente em 'Confirmar'.";
const char* const kModificadas =
    "Algumas informações de controle foram modificadas simultaneamente por outro usuário enquanto "
    "se dava esta operação.\nPor favor, tente novamente.";
const std::set<std::string> kRecusasDocumentadas = {
    kModificadasInclusao,
    kModificadas,
    "Erro de bloqueio. Informações de controle do sistema estavam em uso por outro usuário. Tente "
    "novamente.",
    "Não foi possível excluir o lançamento selecionado. Uma possível causa é que ele já tenha "
    "sido modificado ou excluído por outro usuário enquanto você o visualizava. Verifique.",
    "Erro na gravação de histórico da exclusão.\nO lançamento não foi excluído.",
    "Não foi possível estornar o lançamento selecionado. Uma possível causa é que ele já tenha "
    "sido estornado por outro usuário ou baixado como não realizado. Verifique.",
    "Não foi possível baixar o lançamento.\nPossível causa: outro usuário alterou lançamento ou "
    "conta de capital, receita/despesa, centro de custo/lucro ou cliente/fornecedor foi "
    "desativado.",
    "Não foi possível baixar o lançamento.\nPossível causa: outro usuário alterou lançamento ou a "
    "conta de capital, receita/despesa, centro de custo/lucro ou cliente/fornecedor foi "
    "desativado.",
    "Não foi possível baixar o lançamento.\nPossível causa: outro usuário alterou lançamento ou a "
    "conta de capital ou de receita/despesa foi desativada.",
    "A baixa do lançamento não ocorreu. Um motivo pode ser o de outro usuário ter acabado de "
    "estorná-lo ou baixá-lo.\nAtualize sua pesquisa.",
};

CLancamento lancar(Fluxora& fx, int d, const Dim& dim, const char* valor, const char* historico) {
  return fx.FazerLancamentoFX(dia(d), dia(d), M(valor), historico, dim.conta, dim.tipo, dim.centro,
                              dim.parceiro);
}

std::vector<CLancamento> transferir(Fluxora& fx, int d, const char* origem, const char* destino,
                                    const char* valor) {
  return fx.FazerTransferenciaFX(transferencia(origem, destino, valor, dia(d)));
}

// Settles the entry labelled `rotulo` (in its version of the ledger as built).
std::shared_ptr<CLancamento> baixar(Fluxora& fx, const Ids& ids, const std::string& rotulo,
                                    int32_t tipo, const Variant& data, const char* valor,
                                    int32_t idConcorrencia = 0) {
  CBaixa b;
  b.TipoBaixa(tipo);
  b.DataRealizacao(data);
  b.ValorBaixado(M(valor));
  b.IdLancamento(ids.at(rotulo));
  b.IdConcorrencia(idConcorrencia);
  return fx.BaixarLancamentoFX(b);
}

// The first workstation's operations, each with the points between its reads and its
// transaction.
std::vector<OperacaoA> catalogoA() {
  const char* serial = "saldos.antes-do-serial";
  const char* baixa = "baixa.antes-da-transacao";
  auto baixaDe = [](const char* rotulo, int32_t tipo, DateTime data, const char* valor) {
    return [=](Fluxora& fx, const Ids& ids) {
      return Resultado{{*baixar(fx, ids, rotulo, tipo, data, valor)}, {ids.at(rotulo)}};
    };
  };
  return {
      {"lança -100 como E em 10/03",
       {serial, "lancamento.antes-da-transacao"},
       [](Fluxora& fx, const Ids&) {
         return Resultado{{lancar(fx, 10, kMesma, "-100", "estação A")}, {}};
       }},
      {"lança +100 na conta em 12/03",
       {serial, "lancamento.antes-da-transacao"},
       [](Fluxora& fx, const Ids&) {
         return Resultado{{lancar(fx, 12, kAjuste, "100", "estação A")}, {}};
       }},
      {"transfere 100 de 1.0201 em 10/03",
       {serial, "transferencia.antes-da-transacao"},
       [](Fluxora& fx, const Ids&) {
         return Resultado{transferir(fx, 10, "1.0201", "1.0102", "100"), {}};
       }},
      {"exclui E",
       {"exclusao.antes-da-transacao"},
       [](Fluxora& fx, const Ids& ids) {
         fx.ExcluirLancamentoFX(ids.at("E"), 0);
         return Resultado{};
       }},
      {"exclui a transferência t1",
       {"exclusao-de-transferencia.antes-da-transacao"},
       [](Fluxora& fx, const Ids& ids) {
         fx.ExcluirLancamentoFX(ids.at("t1"), 0);
         return Resultado{};
       }},
      {"estorna E",
       {serial, "estorno.antes-da-transacao"},
       [](Fluxora& fx, const Ids& ids) {
         fx.EstornarLancamentoFX("estorno da estação A", ids.at("E"), 0);
         return Resultado{};
       }},
      {"estorna a transferência t2",
       {"estorno-de-transferencia.antes-da-transacao"},
       [](Fluxora& fx, const Ids& ids) {
         fx.EstornarLancamentoFX("estorno da estação A", ids.at("t2"), 0);
         return Resultado{};
       }},
      {"baixa total de E no dia", {baixa}, baixaDe("E", BAIXA_TOTAL, dia(10, 14, 30), "-100")},
      {"baixa total de E para depois", {baixa}, baixaDe("E", BAIXA_TOTAL, dia(15), "-100")},
      {"baixa total de E para antes", {baixa}, baixaDe("E", BAIXA_TOTAL, dia(5), "-100")},
      {"baixa parcial de E no dia", {baixa}, baixaDe("E", BAIXA_PARCIAL, dia(10), "-60")},
      {"baixa parcial de E para depois", {baixa}, baixaDe("E", BAIXA_PARCIAL, dia(15), "-60")},
      {"baixa parcial de E para antes", {baixa}, baixaDe("E", BAIXA_PARCIAL, dia(5), "-60")},
      {"baixa de E como não realizado",
       {baixa},
       baixaDe("E", BAIXA_NAO_REALIZADO, dia(10), "-100")},
      {"baixa total de F para depois", {baixa}, baixaDe("F", BAIXA_TOTAL, dia(15), "-100")},
      {"baixa parcial de F para depois", {baixa}, baixaDe("F", BAIXA_PARCIAL, dia(15), "-60")},
      {"baixa total de F para antes", {baixa}, baixaDe("F", BAIXA_TOTAL, dia(5), "-100")},
      {"baixa de F como não realizado",
       {baixa},
       baixaDe("F", BAIXA_NAO_REALIZADO, dia(10), "-100")},
      {"baixa total de G para depois", {baixa}, baixaDe("G", BAIXA_TOTAL, dia(26), "-100")},
      {"baixa parcial de G para depois", {baixa}, baixaDe("G", BAIXA_PARCIAL, dia(28), "-60")},
      {"baixa total de G para antes", {baixa}, baixaDe("G", BAIXA_TOTAL, dia(23), "-100")},
      {"baixa parcial de G no dia", {baixa}, baixaDe("G", BAIXA_PARCIAL, dia(25), "-60")},
      {"baixa de G como não realizado",
       {baixa},
       baixaDe("G", BAIXA_NAO_REALIZADO, dia(25), "-100")},
      {"baixa total da transferência t1", {baixa}, baixaDe("t1", BAIXA_TOTAL, dia(12), "-100")},
      {"baixa da transferência t3 como não realizado",
       {baixa},
       baixaDe("t3", BAIXA_NAO_REALIZADO, dia(10), "-100")},
  };
}

// Half an amount, for a partial settlement; nullptr when there is no smaller part.
std::optional<std::string> metade(const char* valor) {
  const int64_t c = M(valor).cents();
  if (c / 2 == 0) return std::nullopt;
  return Currency::fromCents(c / 2).toString();
}

// The other workstation's operations: postings on every day of the catalogue, with amounts
// that make coincidences, and every kind of change of the ledger's rows and transfers.
std::vector<OperacaoB> catalogoB() {
  std::vector<OperacaoB> c;
  struct Lancamentos {
    const char* nome;
    Dim dim;
    std::vector<const char*> valores;
    bool perto;  // on G's days, else on E's
  };
  const Lancamentos lancamentos[] = {
      {"como E", kMesma, {"-100", "-99.99", "-60"}, false},
      {"como F", kSoConta, {"-100", "-60"}, false},
      {"na conta", kAjuste, {"100", "-100", "100.01", "60", "40", "0.005"}, false},
      {"nos códigos pais", kPai, {"-100"}, false},
      {"nos códigos filhos", kFilho, {"-100", "-0.01"}, false},
      {"no parceiro", kParceiro, {"100"}, false},
      {"no centro", kCentro, {"100"}, false},
      {"como G", kG, {"-100", "-60"}, true},
      {"na conta de G", kContaDeG, {"100", "-100", "99.99", "60", "40", "0.005"}, true},
  };
  for (const Lancamentos& l : lancamentos)
    for (int d : l.perto ? std::vector<int>(std::begin(kDiasDeG), std::end(kDiasDeG))
                         : std::vector<int>(std::begin(kDiasDeE), std::end(kDiasDeE)))
      for (const char* v : l.valores)
        c.push_back(
            {std::string("lança ") + v + " " + l.nome + " em " + diaTexto(d),
             [d, dim = l.dim, v](Fluxora& fx, const Ids&) { lancar(fx, d, dim, v, "estação B"); }});
  for (const char* conta : {"1.0201", "1.0202"})
    for (int d : conta[5] == '1' ? std::vector<int>{5, 10, 12, 15} : std::vector<int>{25, 26})
      for (const char* v : {"100", "60"}) {
        const std::string em = std::string(v) + " " + conta + " em " + diaTexto(d);
        c.push_back({"transfere " + em + " para fora", [d, v, conta](Fluxora& fx, const Ids&) {
                       transferir(fx, d, conta, "1.0102", v);
                     }});
        c.push_back({"transfere " + em + " para dentro", [d, v, conta](Fluxora& fx, const Ids&) {
                       transferir(fx, d, "1.0102", conta, v);
                     }});
      }
  for (const Linha& l : kLinhas) {
    const std::string r = l.rotulo;
    const bool sujeito = r == "E" || r == "F" || r == "G";
    const int32_t versao = r == "r11" ? 1 : 0;
    c.push_back({"exclui " + r, [r, versao](Fluxora& fx, const Ids& ids) {
                   fx.ExcluirLancamentoFX(ids.at(r), versao);
                 }});
    if (r == "r11") continue;  // settled as not realised: nothing more to do with it
    c.push_back({"estorna " + r, [r](Fluxora& fx, const Ids& ids) {
                   fx.EstornarLancamentoFX("estorno da estação B", ids.at(r), 0);
                 }});
    const char* v = l.valor;
    const int d0 = l.dia;
    c.push_back({"baixa total de " + r + " no dia", [r, d0, v](Fluxora& fx, const Ids& ids) {
                   baixar(fx, ids, r, BAIXA_TOTAL, dia(d0), v);
                 }});
    c.push_back({"baixa de " + r + " como não realizado", [r, d0, v](Fluxora& fx, const Ids& ids) {
                   baixar(fx, ids, r, BAIXA_NAO_REALIZADO, dia(d0), v);
                 }});
    if (sujeito) continue;
    for (int d : d0 < 20 ? std::vector<int>{5, 12, 15} : std::vector<int>{23, 26, 28}) {
      if (d == d0) continue;
      c.push_back(
          {"baixa total de " + r + " para " + diaTexto(d),
           [r, d, v](Fluxora& fx, const Ids& ids) { baixar(fx, ids, r, BAIXA_TOTAL, dia(d), v); }});
    }
    if (const auto parte = metade(v))
      for (int d : {d0, d0 < 20 ? 12 : 26}) {
        c.push_back({"baixa parcial de " + r + " por " + *parte + " em " + diaTexto(d),
                     [r, d, parte](Fluxora& fx, const Ids& ids) {
                       baixar(fx, ids, r, BAIXA_PARCIAL, dia(d), parte->c_str());
                     }});
      }
  }
  for (const Transf& t : kTransferencias) {
    const std::string r = t.rotulo;
    const int d0 = t.dia;
    const std::string v = std::string("-") + t.valor;
    c.push_back({"exclui a transferência " + r,
                 [r](Fluxora& fx, const Ids& ids) { fx.ExcluirLancamentoFX(ids.at(r), 0); }});
    c.push_back({"estorna a transferência " + r, [r](Fluxora& fx, const Ids& ids) {
                   fx.EstornarLancamentoFX("estorno da estação B", ids.at(r), 0);
                 }});
    c.push_back({"baixa total da transferência " + r, [r, d0, v](Fluxora& fx, const Ids& ids) {
                   baixar(fx, ids, r, BAIXA_TOTAL, dia(d0), v.c_str());
                 }});
    c.push_back({"baixa da transferência " + r + " como não realizado",
                 [r, d0, v](Fluxora& fx, const Ids& ids) {
                   baixar(fx, ids, r, BAIXA_NAO_REALIZADO, dia(d0), v.c_str());
                 }});
  }
  return c;
}

class Intercalacoes : public LedgerTest, public ::testing::WithParamInterface<OperacaoA> {
 protected:
  void SetUp() override {
    LedgerTest::SetUp();
    montarRazao();
    for (const char* t : {"Lancamentos", "HistoricosDeLancamentos", "Serial", "Transferencias"})
      modelo_.push_back({t, raw().query(Sql(std::string("SELECT * FROM ") + t))});
    outra_ = std::make_unique<Estacao>(db_);
  }
  void TearDown() override {
    outra_.reset();
    LedgerTest::TearDown();
  }

  // The masters of the child codes, then the ledger's rows in their order.
  void montarRazao() {
    raw().execute(Sql("INSERT INTO Contas (Codigo, DesConta) VALUES ('1.0201.01', 'BB CDB')"));
    raw().execute(
        Sql("INSERT INTO TiposMovimentacoes (Codigo, DesMovimentacao, Tipo) VALUES ('2.02.01', "
            "'ALUGUEL LOJA', 2)"));
    raw().execute(
        Sql("INSERT INTO CentrosDeCusto (Codigo, DesCentroDeCusto) VALUES ('010101', 'CAIXA')"));
    size_t proxima = 0;
    auto transferenciasAte = [&](int d) {
      for (const Transf& t : kTransferencias)
        if (t.dia == d)
          ids_[t.rotulo] = transferir(fx_, t.dia, t.origem, t.destino, t.valor)[0].Id();
    };
    for (int d : kDias) {
      for (; proxima < std::size(kLinhas) && kLinhas[proxima].dia == d; ++proxima) {
        const Linha& l = kLinhas[proxima];
        ids_[l.rotulo] = lancar(fx_, l.dia, l.dim, l.valor, l.rotulo).Id();
      }
      transferenciasAte(d);
    }
    baixar(fx_, ids_, "r11", BAIXA_NAO_REALIZADO, dia(12), linhaDe("r11").valor);
  }

  // Puts the written tables back as the ledger was built.
  void restaurar() {
    engine::Connection& db = raw();
    db.beginLevel();
    for (const Tabela& t : modelo_) {
      db.execute(Sql("DELETE FROM " + t.nome));
      for (const auto& linha : t.linhas.rows) {
        Sql sql("INSERT INTO " + t.nome + " (");
        for (size_t i = 0; i < t.linhas.columns.size(); ++i)
          sql << (i ? ", " : "") << t.linhas.columns[i].name;
        sql << ") VALUES (";
        for (size_t i = 0; i < linha.size(); ++i) {
          if (i) sql << ", ";
          // A flag goes back as a flag: the server's columns are boolean.
          const int64_t* flag =
              t.linhas.columns[i].declType == "BOOLEAN" ? std::get_if<int64_t>(&linha[i]) : nullptr;
          sql.bind(flag ? engine::Value(*flag != 0) : linha[i]);
        }
        db.execute(sql << ")");
      }
    }
    db.commitLevel();
  }

  int64_t serial() { return scalar("SELECT Serial FROM Serial"); }

  // The balances of the rows the first workstation built from its reads: the rows it inserted
  // and the entries it settled.
  std::vector<Saldos> saldosProprios(int64_t serialAntes, const Resultado& r) {
    std::vector<Saldos> s;
    auto cur = raw().open(Sql("SELECT Id FROM Lancamentos WHERE Id > ").bind(serialAntes)
                          << " ORDER BY Id");
    std::vector<int32_t> ids;
    while (cur->next()) ids.push_back(static_cast<int32_t>(cur->integer(0)));
    ids.insert(ids.end(), r.liquidadas.begin(), r.liquidadas.end());
    for (int32_t id : ids) s.push_back(saldosDe(raw(), id));
    return s;
  }

  // What the first workstation's operation stores when it runs alone, after `antes` if given.
  std::optional<std::vector<Saldos>> gravadoSozinho(const OperacaoA& a, const OperacaoB* antes) {
    restaurar();
    if (antes) outra_->executar([&](Fluxora& fx) { antes->fazer(fx, ids_); });
    const int64_t s = serial();
    try {
      return saldosProprios(s, a.fazer(fx_, ids_));
    } catch (const FluxoraError&) {
      return std::nullopt;
    }
  }

  // Runs one case; returns what is wrong with it, empty when nothing is.
  std::string caso(const OperacaoA& a, const char* ponto, const OperacaoB& b) {
    restaurar();
    bool chegou = false;
    std::string depoisDaOutra, falhaDaOutra;
    testhook::install([&](const char* p) {
      if (chegou || std::strcmp(p, ponto) != 0) return;
      chegou = true;
      try {
        outra_->executar([&](Fluxora& fx) { b.fazer(fx, ids_); });
      } catch (const FluxoraError& e) {
        falhaDaOutra = e.descricao();
      }
      depoisDaOutra = estado(raw());
    });
    std::optional<FluxoraError> recusa;
    Resultado r;
    try {
      r = a.fazer(fx_, ids_);
    } catch (const FluxoraError& e) {
      recusa = e;
    }
    testhook::install({});

    if (!chegou) return "a operação não chegou ao ponto";
    if (!falhaDaOutra.empty()) return "a outra estação falhou: " + falhaDaOutra;
    std::ostringstream out;
    if (!recusa) {
      const std::vector<OracleDifference> d = recomputeFromScratch(raw());
      if (!d.empty())
        out << d.size() << " saldos divergentes, o primeiro " << d[0].column << " da linha "
            << d[0].id << ": " << d[0].stored << " gravado, " << d[0].expected << " devido; ";
      for (const CLancamento& e : r.devolvidos) out << diferencaDaLinha(e);
      return out.str();
    }
    if (!kRecusasDocumentadas.count(recusa->descricao()))
      return "recusa não documentada: " + recusa->descricao();
    if (estado(raw()) != depoisDaOutra) return "a recusa deixou gravações";
    if (recusa->descricao() == kModificadas || recusa->descricao() == kModificadasInclusao) {
      const auto sozinho = gravadoSozinho(a, nullptr);
      const auto depois = gravadoSozinho(a, &b);
      if (sozinho && depois && *sozinho == *depois)
        return "recusa desnecessária: depois da outra operação gravaria o mesmo";
    }
    return "";
  }

  // How a returned entry differs from its row (empty when it does not).
  std::string diferencaDaLinha(const CLancamento& e) {
    const CLancamento l = linha(raw(), e.Id());
    std::ostringstream out;
    auto campo = [&](const char* nome, const std::string& devolvido, const std::string& gravado) {
      if (devolvido != gravado)
        out << "o lançamento " << e.Id() << " devolve " << nome << " " << devolvido
            << " e a linha tem " << gravado << "; ";
    };
    campo("Valor", e.Valor().toString(), l.Valor().toString());
    campo("DataId", e.DataId(), l.DataId());
    campo("Realizado", e.Realizado(), l.Realizado());
    campo("IdConcorrencia", std::to_string(e.IdConcorrencia()), std::to_string(l.IdConcorrencia()));
    campo("Data", std::to_string(ledger::dataDoLancamento(e.Data()).dayNumber()),
          std::to_string(ledger::dataDoLancamento(l.Data()).dayNumber()));
    campo("SaldoConta", e.SaldoConta().toString(), l.SaldoConta().toString());
    campo("SaldoRecDesp", e.SaldoRecDesp().toString(), l.SaldoRecDesp().toString());
    campo("SaldoCentroCusto", e.SaldoCentroCusto().toString(), l.SaldoCentroCusto().toString());
    campo("SaldoParceiroComl", e.SaldoParceiroComl().toString(), l.SaldoParceiroComl().toString());
    campo("SaldoGlobal", e.SaldoGlobal().toString(), l.SaldoGlobal().toString());
    return out.str();
  }

  Ids ids_;
  std::vector<Tabela> modelo_;
  std::unique_ptr<Estacao> outra_;
};

TEST_P(Intercalacoes, CadaParGravaSaldosCorretosOuRecusaSemDeixarNada) {
  const OperacaoA& a = GetParam();
  const std::vector<OperacaoB> outras = catalogoB();
  int casos = 0, falhas = 0;
  for (const char* ponto : a.pontos)
    for (const OperacaoB& b : outras) {
      ++casos;
      const std::string erro = caso(a, ponto, b);
      if (erro.empty()) continue;
      if (++falhas <= 20)
        ADD_FAILURE() << a.nome << " | " << ponto << " | " << b.nome << ": " << erro;
    }
  RecordProperty("casos", casos);
  EXPECT_EQ(falhas, 0) << "de " << casos << " casos";
}

INSTANTIATE_TEST_SUITE_P(Catalogo, Intercalacoes, ::testing::ValuesIn(catalogoA()),
                         [](const auto& p) {
                           std::string n;
                           for (const char* c = p.param.nome; *c; ++c)
                             n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return std::to_string(p.index) + "_" + n;
                         });

}  // namespace
}  // namespace fluxora::testing
