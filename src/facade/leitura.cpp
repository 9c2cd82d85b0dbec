// The facade's reads: the reports' rows (reports/) on the thread's connection, as result sets
// whose columns carry the names of the tool's JSON output.
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "fluxora/fluxora.h"
#include "frame/raise.h"
#include "frame/session.h"
#include "frame/text.h"
#include "reports/cadastros.h"
#include "reports/previsao.h"
#include "reports/razao.h"
#include "reports/saldos.h"
#include "reports/transferencias.h"

namespace fluxora {

namespace {

using ledger::DimensaoDoSaldo;

// Used for the arguments refused in this code: a day not given, a negative level, the global
// dimension for a balance tree, or an unknown table name.
constexpr int32_t kArgumentoInvalido = 5;

// The rows of a read, column by column in the order of `campos`.
class Linhas {
 public:
  // Values are matched to `campos` by position only, and `linha` does not compare the two counts,
  // so a column added to a header needs its value at the same place in each row.
  explicit Linhas(std::vector<std::string> campos) : campos_(std::move(campos)) {}
  void linha(std::vector<Variant> valores) { linhas_.push_back(std::move(valores)); }
  // Moves both vectors out, so it is callable only on an rvalue and must be the last use of the
  // object.
  Recordset recordset() && { return Recordset(std::move(campos_), std::move(linhas_)); }

 private:
  std::vector<std::string> campos_;
  std::vector<std::vector<Variant>> linhas_;
};

// Each amount is rounded by itself as it leaves: 10.004 goes out as 10.00.
Variant valor(Currency c) {
  return c.roundedToCents();
}
Variant textoOuNulo(const std::string& t) {
  return t.empty() ? Variant::null() : Variant(t);
}
// The time of day is dropped, so the host gets a plain day, or null for the zero date.
Variant dataOuNula(DateTime d) {
  return d.isZero() ? Variant::null() : Variant(d.dateOnly());
}
// Id 0 stands for no record and leaves as null; other ids are widened to 64 bits, as in the other
// id columns.
Variant idOuNulo(int32_t id) {
  return id == 0 ? Variant::null() : Variant(int64_t{id});
}

// `oQue` completes the message with its article: "o dia dos saldos" gives "Informe o dia dos
// saldos."
DateTime diaExigido(DateTime d, const char* oQue) {
  if (d.isZero()) throw FluxoraError(kArgumentoInvalido, std::string("Informe ") + oQue + ".");
  return d.dateOnly();
}

template <class F>
Recordset lido(const char* metodo, F&& leitura) {
  // Built once for both the guard and withStamp. It is declared before `operacao`, which receives
  // its c_str(), so the text outlives the guard.
  const std::string carimbo = std::string("em Fluxora.") + metodo;
  // Refused from inside a host callback of another operation, as a query is.
  const OperacaoDaFachada operacao(engine::kCodeMisuse, carimbo.c_str());
  // The connection is obtained inside the stamped call and before `leitura` runs, so a missing
  // database is reported ahead of a bad argument, and both failures pass through the same stamp.
  return withStamp(carimbo, [&] {
    engine::Connection& db = requireDatabase(FX_ERRO_NAO_INICIALIZADO);
    return leitura(db);
  });
}

// The default `linhas` is the empty filter, which lets the shorter Saldos share this code. The
// filter is handed to calcularSaldos; no row is dropped here.
Recordset saldos(engine::Connection& db, const reports::OpcoesSaldos& o,
                 const reports::FiltroDeLinhas& linhas = {}) {
  Linhas r({"codigo", "nome", "nivel", "situacao", "saldo_proprio", "saldo"});
  for (const reports::SaldoDeCodigo& s : reports::calcularSaldos(db, o, linhas).codigos)
    r.linha({s.codigo, s.nome, int64_t{s.nivel}, s.situacao, valor(s.proprio), valor(s.saldo)});
  return std::move(r).recordset();
}

// One row per period. The header puts realized and forecast side by side for each direction, while
// the period groups both directions under `realizado` and `previsto`, so the values below
// interleave the two structures.
Recordset previsao(engine::Connection& db, const reports::OpcoesPrevisao& o) {
  Linhas r({"inicio", "fim", "saldo_inicial", "entradas", "saidas", "saldo_final",
            "entradas_realizadas", "entradas_previstas", "saidas_realizadas", "saidas_previstas",
            "entradas_vencidas", "saidas_vencidas", "lancamentos_vencidos", "estornos",
            "transferencias"});
  for (const reports::PeriodoDoFluxo& p : reports::preverFluxo(db, o))
    r.linha({p.inicio, p.fim, valor(p.saldoInicial), valor(p.entradas()), valor(p.saidas()),
             valor(p.saldoFinal), valor(p.realizado.entradas), valor(p.previsto.entradas),
             valor(p.realizado.saidas), valor(p.previsto.saidas), valor(p.vencido.entradas),
             valor(p.vencido.saidas), p.lancamentosVencidos, valor(p.estornos),
             valor(p.transferencias)});
  return std::move(r).recordset();
}

Recordset razao(engine::Connection& db, const reports::OpcoesRazao& o) {
  Linhas r({"data", "id", "conta", "tipo", "historico", "valor", "saldo", "situacao", "centro",
            "parceiro", "documento", "realizado", "transferencia", "estorno", "id_concorrencia"});
  const reports::RazaoLido lido = reports::lerRazao(db, o);
  const reports::FiltroDeCodigo& f = o.codigo;
  // An opening row is written only when the period has a start. With an open start the result
  // begins directly with the entries.
  if (o.de) {
    // The balance before the period, with the code in its dimension's column.
    auto codigoEm = [&](DimensaoDoSaldo dim) {
      // With a filter on conta "1.2", only the conta column shows "1.2" and the other code columns
      // are null. An empty code gives null even in its own column.
      return f.dim == dim ? textoOuNulo(f.codigo) : Variant::null();
    };
    const Variant nulo = Variant::null();
    // The null id tells this row from the entries, whose id is always a number. The partner is
    // handled apart from `codigoEm` because its column carries a numeric id, not the code text.
    r.linha({*o.de, nulo, codigoEm(DimensaoDoSaldo::conta), codigoEm(DimensaoDoSaldo::recDesp),
             "SALDO ANTERIOR", nulo, valor(lido.saldoAnterior), nulo,
             codigoEm(DimensaoDoSaldo::centro),
             f.dim == DimensaoDoSaldo::parceiro ? idOuNulo(f.parceiro) : nulo, nulo, nulo, nulo,
             nulo, nulo});
  }
  // Centre, partner and document become null when absent, but `transferencia` keeps its number
  // even when it is 0, so a host must test that column for 0 and not for null.
  for (const reports::LinhaDoRazao& l : lido.linhas)
    r.linha({dataOuNula(l.data), int64_t{l.id}, l.conta, l.tipo, l.historico, valor(l.valor),
             valor(l.saldo), reports::situacaoDoLancamento(l.realizado), textoOuNulo(l.centro),
             idOuNulo(l.parceiro), textoOuNulo(l.documento), l.realizado, int64_t{l.transferencia},
             l.estorno, int64_t{l.idConcorrencia}});
  return std::move(r).recordset();
}

// Each row joins the two entries of one transfer: the date is taken from the outgoing entry and
// the amount from the incoming one, while id, account, history, document and situation are given
// for both.
Recordset transferencias(engine::Connection& db, std::optional<DateTime> de,
                         std::optional<DateTime> ate) {
  Linhas r({"data", "id_saida", "conta_origem", "id_entrada", "conta_destino", "valor",
            "historico_saida", "historico_entrada", "documento_saida", "documento_entrada",
            "situacao_saida", "situacao_entrada"});
  for (const reports::TransferenciaLida& t : reports::lerTransferencias(db, de, ate))
    r.linha({dataOuNula(t.saida.data), int64_t{t.saida.id}, t.saida.conta, int64_t{t.entrada.id},
             t.entrada.conta, valor(t.entrada.valor), t.saida.historico, t.entrada.historico,
             textoOuNulo(t.saida.documento), textoOuNulo(t.entrada.documento),
             reports::situacaoDoLancamento(t.saida.realizado),
             reports::situacaoDoLancamento(t.entrada.realizado)});
  return std::move(r).recordset();
}

// The ends of a period a host gives, the zero date leaving an end open.
std::pair<std::optional<DateTime>, std::optional<DateTime>> periodo(DateTime de, DateTime ate) {
  std::optional<DateTime> desde, depois;
  // The times are cut before the ends are compared, so 18:00 to 08:00 of the same day counts as
  // one day. With either end open there is nothing to compare and exigirPeriodo is not called.
  if (!de.isZero()) desde = de.dateOnly();
  if (!ate.isZero()) depois = ate.dateOnly();
  if (desde && depois) reports::exigirPeriodo(*desde, *depois);
  return {desde, depois};
}

reports::OpcoesSaldos opcoesSaldos(DateTime data, const std::string& dimensao, int32_t nivel) {
  reports::OpcoesSaldos o;
  o.data = diaExigido(data, "o dia dos saldos");
  o.dimensao = reports::dimensaoDeNome(dimensao);
  // A known name is not enough here: the global dimension has no tree of codes to list, so it is
  // refused after the name has been recognized.
  if (o.dimensao == DimensaoDoSaldo::global)
    throw FluxoraError(kArgumentoInvalido,
                       "A árvore de saldos é de uma dimensão: use conta, tipo, centro ou "
                       "parceiro.");
  // Zero is accepted and passed on as it is; only negative levels are refused.
  if (nivel < 0) throw FluxoraError(kArgumentoInvalido, "O nível não pode ser negativo.");
  o.nivel = nivel;
  return o;
}

reports::OpcoesPrevisao opcoesPrevisao(DateTime de, DateTime ate, const std::string& por,
                                       const std::string& dimensao, const std::string& codigo,
                                       DateTime hoje) {
  reports::OpcoesPrevisao o;
  o.de = diaExigido(de, "o primeiro dia da previsão");
  o.ate = diaExigido(ate, "o último dia da previsão");
  // Without a given day, the machine's current date is used. A host that needs the same answer on
  // another day must pass `hoje` itself.
  o.hoje = hoje.isZero() ? DateTime::now().dateOnly() : hoje.dateOnly();
  o.por = reports::periodicidadeDeNome(por);
  o.dimensao = reports::dimensaoDeNome(dimensao);
  // The dimension must be set first, since it tells `informado` how to take the trimmed code. Only
  // the resulting code is kept, as the dimension already has its own field.
  o.codigo = reports::FiltroDeCodigo::informado(o.dimensao, text::trim(codigo)).codigo;
  return o;
}

// Keeps the whole filter, unlike opcoesPrevisao, because razao reads its dimension, code and
// partner id to fill the opening row.
reports::OpcoesRazao opcoesRazao(const std::string& dimensao, const std::string& codigo,
                                 DateTime de, DateTime ate) {
  reports::OpcoesRazao o;
  o.codigo =
      reports::FiltroDeCodigo::informado(reports::dimensaoDeNome(dimensao), text::trim(codigo));
  std::tie(o.de, o.ate) = periodo(de, ate);
  return o;
}

Recordset usuarios(engine::Connection& db) {
  Linhas r({"id", "login", "nome", "situacao"});
  for (const reports::Mestre& m : reports::lerUsuarios(db))
    r.linha({int64_t{m.id}, m.login, m.nome, reports::situacaoDoUsuario(m)});
  return std::move(r).recordset();
}

// The columns depend on the dimension: a type gives codigo, nome, sinal, situacao; a partner gives
// id, nome, filial, situacao; an account or centre gives codigo, nome, situacao.
Recordset mestres(engine::Connection& db, DimensaoDoSaldo dim) {
  const bool parceiro = dim == DimensaoDoSaldo::parceiro, tipo = dim == DimensaoDoSaldo::recDesp;
  std::vector<std::string> campos = {parceiro ? "id" : "codigo", "nome"};
  if (tipo) campos.push_back("sinal");
  if (parceiro) campos.push_back("filial");
  campos.push_back("situacao");
  Linhas r(std::move(campos));
  for (const reports::Mestre& m : reports::lerMestres(db, dim)) {
    std::vector<Variant> l = {parceiro ? Variant(int64_t{m.id}) : Variant(m.codigo), m.nome};
    // These conditions must follow the same order as the ones that built `campos`, or values would
    // land under the wrong names.
    if (tipo) l.push_back(reports::sinalDoTipo(m.sinal));
    if (parceiro) l.push_back(m.filial);
    l.push_back(reports::situacaoDoMestre(dim, m));
    r.linha(std::move(l));
  }
  return std::move(r).recordset();
}

}  // namespace

Recordset Fluxora::Saldos(DateTime data, const std::string& dimensao, int32_t nivel) {
  return lido("Saldos", [&](engine::Connection& db) {
    // Options are built inside the lambda, so a refused argument is also raised within the stamp
    // "em Fluxora.Saldos". The other reads do the same.
    return saldos(db, opcoesSaldos(data, dimensao, nivel));
  });
}

Recordset Fluxora::Saldos(DateTime data, const std::string& dimensao, int32_t nivel,
                          const FiltroDeLeitura& filtro) {
  return lido("Saldos", [&](engine::Connection& db) {
    return saldos(db, opcoesSaldos(data, dimensao, nivel), reports::FiltroDeLinhas::de(filtro));
  });
}

Recordset Fluxora::Previsao(DateTime de, DateTime ate, const std::string& por,
                            const std::string& dimensao, const std::string& codigo, DateTime hoje) {
  return lido("Previsao", [&](engine::Connection& db) {
    return previsao(db, opcoesPrevisao(de, ate, por, dimensao, codigo, hoje));
  });
}

Recordset Fluxora::Previsao(DateTime de, DateTime ate, const std::string& por,
                            const std::string& dimensao, const std::string& codigo, DateTime hoje,
                            bool realizado) {
  return lido("Previsao", [&](engine::Connection& db) {
    reports::OpcoesPrevisao o = opcoesPrevisao(de, ate, por, dimensao, codigo, hoje);
    // Set after the shared options are built; the shorter overload leaves this field at its
    // default.
    o.realizado = realizado;
    return previsao(db, o);
  });
}

Recordset Fluxora::Razao(const std::string& dimensao, const std::string& codigo, DateTime de,
                         DateTime ate) {
  return lido("Razao", [&](engine::Connection& db) {
    return razao(db, opcoesRazao(dimensao, codigo, de, ate));
  });
}

Recordset Fluxora::Razao(const std::string& dimensao, const std::string& codigo, DateTime de,
                         DateTime ate, const FiltroDeLeitura& filtro, const std::string& ordem,
                         int32_t nivel) {
  return lido("Razao", [&](engine::Connection& db) {
    reports::OpcoesRazao o = opcoesRazao(dimensao, codigo, de, ate);
    o.linhas = reports::FiltroDeLinhas::de(filtro);
    o.ordem = reports::ordemDeNome(ordem);
    // Checked after the dimension, code, period, filter and order, so a failure in one of those is
    // reported first.
    if (nivel < 0) throw FluxoraError(kArgumentoInvalido, "O nível não pode ser negativo.");
    o.nivel = nivel;
    return razao(db, o);
  });
}

Recordset Fluxora::Transferencias(DateTime de, DateTime ate) {
  return lido("Transferencias", [&](engine::Connection& db) {
    // Two zero dates leave both ends open, and the transfers are then read without limits.
    const auto [desde, depois] = periodo(de, ate);
    return transferencias(db, desde, depois);
  });
}

Recordset Fluxora::Mestres(const std::string& tabela) {
  return lido("Mestres", [&](engine::Connection& db) {
    // Users are not a dimension and have their own reader, so the name is tested before the
    // lookup. The comparison is exact: "Usuario" does not match here and goes on to
    // procurarDimensao.
    if (tabela == "usuario") return usuarios(db);
    const std::optional<DimensaoDoSaldo> dim = reports::procurarDimensao(tabela);
    // The lookup returns no value for an unknown name, which lets this message list the accepted
    // tables.
    if (!dim || *dim == DimensaoDoSaldo::global)
      throw FluxoraError(
          kArgumentoInvalido,
          "Cadastro inválido: '" + tabela + "'; use conta, tipo, centro, parceiro ou usuario.");
    return mestres(db, *dim);
  });
}

}  // namespace fluxora
