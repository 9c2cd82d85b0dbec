// The reconciliation of a statement's lines: their proposals, what is certain applied, and each
// person's decision carried out. A line's decision is one transaction: the line's own gated
// change of state first (so that of two workstations deciding on one line only the first
// goes on), then each settlement and posting through the facade's own operations (nested in
// it), then the line's links to its entries.
#include "fluxora/conciliacao.h"

#include <map>
#include <set>

#include "conciliacao/comum.h"
#include "conciliacao/linhas.h"
#include "conciliacao/sugestoes.h"
#include "frame/convert.h"
#include "frame/raise.h"
#include "frame/session.h"
#include "frame/testhook.h"
#include "frame/transaction.h"
#include "ledger/saldos.h"
#include "model/schema.h"

namespace fluxora {

namespace {

using conciliacao::Linha;
using conciliacao::recusar;
using engine::Sql;

constexpr int32_t kDiasMaximos = 366;

// Both ends are accepted: 0 reads forecasts only over the lines' own span of days, 366 passes and
// 367 is refused. The bound also limits how many forecasts one call can load.
int32_t diasDoFiltro(int32_t dias) {
  if (dias < 0 || dias > kDiasMaximos)
    recusar("A janela de dias deve ir de 0 a " + std::to_string(kDiasMaximos) + ".");
  return dias;
}

// The open forecasts of the account dated from `de` to `ate` (day numbers).
std::vector<conciliacao::Previsto> lerPrevistos(engine::Connection& db, const std::string& conta,
                                                int64_t de, int64_t ate) {
  // The LEFT JOIN keeps forecasts that have no partner; their name comes back null and is turned
  // into an empty text below.
  Sql sql(
      "SELECT l.Id, l.Data, l.Valor, l.Documento, l.Historico, p.Nome, l.Transferencia FROM "
      "Lancamentos l LEFT JOIN ParceirosComerciais p ON p.Id = l.IdParceiroComl WHERE "
      "l.CodConta = ");
  sql.bind(conta) << " AND l.DataId >= ";
  // DataId starts with the day's digits and goes on with nine more, so these endings take in the
  // whole of both end days: for 5 March 2027 the keys run from 20270305000000000 to
  // 20270305999999999.
  sql.bind(DateTime::fromSeconds(de * 86400).yyyymmdd() + "000000000") << " AND l.DataId <= ";
  sql.bind(DateTime::fromSeconds(ate * 86400).yyyymmdd() + "999999999") << " AND l.Realizado = '?'";
  std::vector<conciliacao::Previsto> r;
  for (auto c = db.open(sql); c->next();) {
    conciliacao::Previsto p;
    p.id = static_cast<int32_t>(c->integer(0));
    p.dia = DateTime::parseIso(c->text(1)).value_or(DateTime()).dayNumber();
    p.centavos = c->integer(2);
    p.documento = c->isNull(3) ? "" : c->text(3);
    p.historico = c->text(4);
    p.parceiro = c->isNull(5) ? "" : c->text(5);
    p.transferencia = c->integer(6) != 0;
    r.push_back(std::move(p));
  }
  return r;
}

// Reduces a line to what the matching compares. The description and the memo become one text, so a
// name found in either of them counts.
conciliacao::Pendente pendente(const Linha& l) {
  return {l.id,        l.data.dayNumber(), l.valor.cents(), l.descricao + " " + l.memo,
          l.documento, l.referencia};
}

// The proposals of the pending lines of `linhas` (of the account `conta`), by line Id.
std::map<int32_t, conciliacao::Casamento> casar(engine::Connection& db, const std::string& conta,
                                                const std::vector<Linha>& linhas, int32_t dias) {
  std::vector<conciliacao::Pendente> pendentes;
  for (const Linha& l : linhas)
    if (l.situacao == conciliacao::kPendente) pendentes.push_back(pendente(l));
  std::map<int32_t, conciliacao::Casamento> r;
  // With no pending line there is nothing to match, and front() below needs at least one element.
  if (pendentes.empty()) return r;
  int64_t de = pendentes.front().dia, ate = de;
  // A single query serves all the lines, over their span widened by the window: lines of 5 and 20
  // March with 3 days read the forecasts from 2 to 23 March. The matching is given `dias` again
  // because that span is wider than the window of a single line.
  for (const auto& p : pendentes) de = std::min(de, p.dia), ate = std::max(ate, p.dia);
  const auto previstos = lerPrevistos(db, conta, de - dias, ate + dias);
  std::vector<conciliacao::Casamento> m = conciliacao::casar(previstos, pendentes, dias);
  // The matching answers by position, m[i] for pendentes[i]; from here on the proposals are found
  // by line Id.
  for (size_t i = 0; i < pendentes.size(); ++i) r[pendentes[i].id] = std::move(m[i]);
  return r;
}

// `m` is null for a line that had no matching, such as one already decided, and its suggestions
// then stay empty. The document number shown falls back to the bank's reference.
LinhaDoExtrato publica(const Linha& l, const std::vector<int32_t>& lancamentos,
                       const conciliacao::Casamento* m) {
  LinhaDoExtrato p;
  p.Id = l.id;
  p.IdConcorrencia = l.idConcorrencia;
  p.CodConta = l.conta;
  p.IdBanco = l.idBanco;
  p.Data = l.data;
  p.Valor = l.valor;
  p.Descricao = l.descricao;
  p.Documento = l.documento.empty() ? l.referencia : l.documento;
  p.Situacao = conciliacao::nomeDaSituacao(l.situacao);
  p.Lancamentos = lancamentos;
  if (m) p.Sugestoes = m->sugestoes;
  return p;
}

Linha linhaExistente(engine::Connection& db, int32_t id) {
  std::optional<Linha> l = conciliacao::lerLinha(db, id);
  if (!l)
    recusar("A linha " + std::to_string(id) + " do extrato não existe.",
            ClasseDeErro::NaoEncontrado);
  return *l;
}

// The entry as it stands now, which must be an open forecast of the line's account.
CLancamento previstoDaConta(engine::Connection& db, int32_t id, const Linha& linha) {
  // Read anew for each decision, not taken from the proposal: the entry may have been settled
  // since. The object returned also carries the IdConcorrencia that the settlement passes on.
  Sql sql("SELECT * FROM Lancamentos WHERE Id = ");
  sql.bind(int64_t{id});
  Recordset rs = AbrirRecordset(db, sql);
  if (rs.RecordCount() == 0) recusar("O lançamento " + std::to_string(id) + " não existe.");
  CLancamento e;
  e.CarregarDeRegistro(rs);
  if (!text::equalsNoCase(e.CodConta(), linha.conta))
    recusar("O lançamento " + std::to_string(id) + " é da conta " + e.CodConta() +
            ", não da conta " + linha.conta + " da linha " + std::to_string(linha.id) + ".");
  if (e.Realizado() != "?")
    recusar("O lançamento " + std::to_string(id) + " não é uma previsão em aberto.");
  return e;
}

// The first `n` characters of `s`.
std::string primeiros(const std::string& s, size_t n) {
  // Counts UTF-8 characters, not bytes: bytes of the form 10xxxxxx continue the character before
  // them, so a cut never splits an accented letter. The first 2 characters of "AÇÃO" are "AÇ", 3
  // bytes. The trim drops a blank left at the cut.
  size_t i = 0;
  for (size_t k = 0; i < s.size() && k < n; ++k)
    for (++i; i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80;) ++i;
  return text::trim(s.substr(0, i));
}

// The decisions on one line, in one transaction, after its gated change of state.
class Decisao {
 public:
  // Opens the transaction and claims the line before anything is settled or posted. If this or a
  // later step throws before concluir, trans_ is destroyed unconfirmed and rolls everything back,
  // the change of state included. linha_ is read before the claim, so its situacao still shows the
  // earlier state.
  Decisao(Fluxora& fx, engine::Connection& db, int32_t idLinha, int32_t idConcorrencia,
          const char* para = conciliacao::kConciliada)
      : fx_(fx), db_(db), trans_(db), linha_(linhaExistente(db, idLinha)) {
    testhook::reach("conciliacao.antes-da-decisao");
    trans_.BegTrans();
    conciliacao::mudarSituacao(db, idLinha, idConcorrencia, conciliacao::kPendente, para);
    testhook::reach("conciliacao.linha-marcada");
  }

  const Linha& linha() const { return linha_; }

  // The forecasts, each an open one of the line's account, once each.
  std::vector<CLancamento> previstos(const std::vector<int32_t>& ids) {
    if (ids.empty()) recusar("Informe os lançamentos que a linha baixa.");
    // A set drops repeats, so 7, 7 and 9 leave 2 of 3. A repeated entry would otherwise count
    // twice in the sum compared with the line.
    if (std::set<int32_t>(ids.begin(), ids.end()).size() != ids.size())
      recusar("Um lançamento foi informado mais de uma vez.");
    std::vector<CLancamento> r;
    for (int32_t id : ids) r.push_back(previstoDaConta(db_, id, linha_));
    return r;
  }

  void baixarTotal(const CLancamento& e) {
    baixar(e, BAIXA_TOTAL, e.Valor());
    conciliacao::vincular(db_, linha_.id, e.Id(), conciliacao::kBaixadoTotal, e.Valor());
  }

  // Settles `e` in part by `parte` and posts its rest again as an open forecast.
  void baixarEmParte(const CLancamento& e, Currency parte) {
    // A forecast of -1.000,00 settled by -400,00 leaves a new forecast of -600,00 with the same
    // dates, account and classification. The rest is computed from `e`, the copy read before the
    // settlement, so it still starts from the full value. The link records the new entry's Id
    // beside the part settled.
    baixar(e, BAIXA_PARCIAL, parte);
    const CLancamento resto = fx_.FazerLancamentoFX(
        e.Data().toDate().value_or(DateTime()), e.DataReferencia().toDate().value_or(DateTime()),
        e.Valor() - parte, e.Historico(), e.CodConta(), e.CodRecDesp(), e.CodCentroCusto(),
        e.IdParceiroComl(), e.Documento());
    conciliacao::vincular(db_, linha_.id, e.Id(), conciliacao::kBaixadoParcial, parte, resto.Id());
  }

  // Posts and settles an entry of `valor` on the line's day.
  void lancarRealizado(const LancamentoDaLinha& d, Currency valor, const std::string& prefixo,
                       const char* papel) {
    // A history given by the caller goes on as it is; only the one built from the bank's
    // description is cut to the column's width, prefix included.
    const std::string historico = d.Historico.empty()
                                      ? primeiros(prefixo + linha_.descricao, schema::kHistoryWidth)
                                      : d.Historico;
    // The entry is posted as a forecast and settled at once in the same transaction, both on the
    // line's day, so it takes the same path as any other settlement.
    const CLancamento e =
        fx_.FazerLancamentoFX(linha_.data, linha_.data, valor, historico, linha_.conta,
                              d.CodRecDesp, d.CodCentroDeCusto, d.IdParceiroComl, documento());
    baixar(e, BAIXA_TOTAL, e.Valor());
    conciliacao::vincular(db_, linha_.id, e.Id(), papel, e.Valor());
  }

  void concluir() { trans_.ComTrans(); }

 private:
  // Settles with the concurrency number `e` was read with, and dates the realization by the bank's
  // line, not by the day the decision is made.
  void baixar(const CLancamento& e, int32_t tipo, Currency valor) {
    CBaixa b;
    b.TipoBaixa(tipo);
    b.IdLancamento(e.Id());
    b.IdConcorrencia(e.IdConcorrencia());
    b.ValorBaixado(valor);
    b.DataRealizacao(Variant(linha_.data));
    fx_.BaixarLancamentoFX(b);
  }

  // The line's check or reference number, when it fits an entry's document.
  std::string documento() const {
    // The check number is preferred to the reference. One that is too long is passed over, not
    // shortened, since a cut number would no longer identify the document; if neither fits, the
    // entry gets none.
    for (const std::string* d : {&linha_.documento, &linha_.referencia})
      if (!d->empty() && text::length(*d) <= static_cast<size_t>(schema::kDocumentWidth)) return *d;
    return "";
  }

  Fluxora& fx_;
  engine::Connection& db_;
  CDaoTrans trans_;
  Linha linha_;
};

// An empty list gives zero, which ConciliarLinha relies on when a partial settlement names a
// single forecast.
Currency soma(const std::vector<CLancamento>& es) {
  Currency s;
  for (const CLancamento& e : es) s = s + e.Valor();
  return s;
}

// A refusal that leaves the rest of a run usable: the library's and the reconciliation's own
// checks, and a constraint of one statement.
bool recusaDaLinha(const FluxoraError& e) {
  return e.numero() < 0 || e.numero() == engine::kCodeConstraint;
}

}  // namespace

// Joins three readings by line Id: the lines, the entries linked to them and the proposals. Only
// pending lines have proposals, and a line absent from either map is published with that part
// empty.
std::vector<LinhaDoExtrato> CConciliacao::LinhasDoExtrato(const FiltroDoExtrato& Filtro) {
  return withStamp("em CConciliacao.LinhasDoExtrato", [&] {
    engine::Connection& db = requireDatabase(FX_ERRO_NAO_INICIALIZADO);
    FiltroDoExtrato f = Filtro;
    f.CodConta = conciliacao::contaDoCadastro(db, Filtro.CodConta, false);
    const int32_t dias = diasDoFiltro(Filtro.Dias);
    const ledger::LeituraConsistente leitura(db);
    const std::vector<Linha> linhas = conciliacao::lerLinhas(db, f);
    const auto lancamentos = conciliacao::lancamentosDasLinhas(db, linhas);
    const auto casamentos = casar(db, f.CodConta, linhas, dias);
    std::vector<LinhaDoExtrato> r;
    for (const Linha& l : linhas) {
      auto lc = lancamentos.find(l.id);
      auto m = casamentos.find(l.id);
      r.push_back(publica(l, lc == lancamentos.end() ? std::vector<int32_t>() : lc->second,
                          m == casamentos.end() ? nullptr : &m->second));
    }
    return r;
  });
}

// Runs the same matching as the list does, but over this line alone, so a forecast that another
// pending line could also claim does not weigh in here.
LinhaDoExtrato CConciliacao::LerLinha(int32_t IdLinha, int32_t Dias) {
  return withStamp("em CConciliacao.LerLinha", [&] {
    engine::Connection& db = requireDatabase(FX_ERRO_NAO_INICIALIZADO);
    const int32_t dias = diasDoFiltro(Dias);
    const ledger::LeituraConsistente leitura(db);
    const std::vector<Linha> linhas{linhaExistente(db, IdLinha)};
    const auto lancamentos = conciliacao::lancamentosDasLinhas(db, linhas);
    const auto casamentos = casar(db, linhas[0].conta, linhas, dias);
    auto lc = lancamentos.find(IdLinha);
    auto m = casamentos.find(IdLinha);
    return publica(linhas[0], lc == lancamentos.end() ? std::vector<int32_t>() : lc->second,
                   m == casamentos.end() ? nullptr : &m->second);
  });
}

// Applies only the proposals marked as certain, each line as its own Decisao, so a line refused
// does not undo those before it. Other proposals are left for a person to decide.
ResultadoDaAplicacao CConciliacao::AplicarConciliacao(const FiltroDoExtrato& Filtro, bool Simular) {
  return withStamp("em CConciliacao.AplicarConciliacao", [&] {
    engine::Connection& db = requireDatabase(FX_ERRO_NAO_INICIALIZADO);
    FiltroDoExtrato f = Filtro;
    f.CodConta = conciliacao::contaDoCadastro(db, Filtro.CodConta, true);
    const int32_t dias = diasDoFiltro(Filtro.Dias);
    // Begun only for a simulation and never confirmed: the decisions then nest in it, and its
    // destructor undoes them on return. In a real run it stays unopened and each decision commits
    // by itself.
    CDaoTrans simulacao(db);
    if (Simular) simulacao.BegTrans();
    std::vector<Linha> linhas;
    std::map<int32_t, conciliacao::Casamento> casamentos;
    {
      // The block ends this reading before the first decision begins to write.
      const ledger::LeituraConsistente leitura(db);
      linhas = conciliacao::lerLinhas(db, f);
      casamentos = casar(db, f.CodConta, linhas, dias);
    }
    ResultadoDaAplicacao r;
    for (const Linha& l : linhas) {
      auto m = casamentos.find(l.id);
      if (m == casamentos.end() || !m->second.certa) continue;
      const SugestaoDeConciliacao& certa = *m->second.certa;
      try {
        // The proposals date from before the loop. Both the claim on the line and the fresh
        // reading of its forecasts can therefore refuse, for instance when an earlier line has
        // settled the same entry; the refusal is listed and the loop goes on.
        Decisao d(fx_, db, l.id, l.idConcorrencia);
        for (const CLancamento& e : d.previstos(certa.Lancamentos)) d.baixarTotal(e);
        d.concluir();
        r.Aplicadas.push_back({l.id, certa.Tipo, certa.Lancamentos});
      } catch (const FluxoraError& e) {
        // Other engine failures may have ended the whole transaction, so they stop the run instead
        // of being listed as a refused line.
        if (!recusaDaLinha(e)) throw;
        r.Recusadas.push_back({l.id, e.descricao()});
      }
    }
    // Read again after the decisions, so refused lines count as still pending. In a simulation
    // this and the balance below are taken before the rollback and show the outcome as if it had
    // been applied.
    for (const Linha& l : conciliacao::lerLinhas(db, f))
      r.Pendentes += l.situacao == conciliacao::kPendente;
    r.Saldo = ConferirSaldo(f.CodConta);
    return r;
  });
}

// Without `Parcial` the forecasts must add up to the line exactly. With it, all but the last are
// settled whole and the last takes what remains, so the order of `Lancamentos` matters.
LinhaDoExtrato CConciliacao::ConciliarLinha(int32_t IdLinha, int32_t IdConcorrencia,
                                            const std::vector<int32_t>& Lancamentos, bool Parcial) {
  withStamp("em CConciliacao.ConciliarLinha", [&] {
    engine::Connection& db = requireDatabase(FX_ERRO_NAO_INICIALIZADO);
    Decisao d(fx_, db, IdLinha, IdConcorrencia);
    const std::vector<CLancamento> es = d.previstos(Lancamentos);
    const Currency valor = d.linha().valor;
    if (!Parcial && soma(es) != valor)
      recusar("Os lançamentos somam " + conciliacao::valor(soma(es)) + " e a linha " +
              conciliacao::valor(valor) +
              ": para baixar o último só em parte, peça a baixa parcial; para uma diferença "
              "que o banco cobrou, a tarifa.");
    // previstos refuses an empty list, so there is a last element to leave out. With one forecast
    // this list is empty and `parte` is the line's whole value.
    const std::vector<CLancamento> inteiros(es.begin(), es.end() - (Parcial ? 1 : 0));
    // For a line of -1.500,00 and forecasts of -1.000,00 and -800,00, the part is -500,00, and
    // -300,00 is posted again as a forecast.
    const Currency parte = valor - soma(inteiros);
    if (Parcial) {
      const Currency ultimo = es.back().Valor();
      // With the same forecasts, a line of -1.000,00 leaves 0 for the last one, -900,00 leaves
      // +100,00 and -1.800,00 leaves all of its -800,00: none of these is a partial settlement,
      // and each is refused.
      if (parte.isZero() || (parte.sign() != ultimo.sign()) || parte.abs() >= ultimo.abs())
        recusar("Na baixa parcial, o que a linha deixa para o último lançamento (" +
                conciliacao::valor(parte) + ") deve ser do seu sinal e menor que o seu valor (" +
                conciliacao::valor(ultimo) + ").");
    }
    for (const CLancamento& e : inteiros) d.baixarTotal(e);
    if (Parcial) d.baixarEmParte(es.back(), parte);
    d.concluir();
  });
  // Read after the commit, so the caller gets the line's new state, links and concurrency number.
  return LerLinha(IdLinha);
}

LinhaDoExtrato CConciliacao::ConciliarComTarifa(int32_t IdLinha, int32_t IdConcorrencia,
                                                const std::vector<int32_t>& Lancamentos,
                                                const LancamentoDaLinha& Tarifa) {
  withStamp("em CConciliacao.ConciliarComTarifa", [&] {
    engine::Connection& db = requireDatabase(FX_ERRO_NAO_INICIALIZADO);
    Decisao d(fx_, db, IdLinha, IdConcorrencia);
    const std::vector<CLancamento> es = d.previstos(Lancamentos);
    // Forecasts of 100,00 against a line of 97,50 give -2,50, which is posted as the fee. The
    // forecasts are settled at their full value, and the fee brings the total back to the line's.
    const Currency diferenca = d.linha().valor - soma(es);
    if (diferenca.isZero())
      recusar("Os lançamentos somam o valor da linha: não há diferença para a tarifa.");
    for (const CLancamento& e : es) d.baixarTotal(e);
    d.lancarRealizado(Tarifa, diferenca, "TARIFA ", conciliacao::kTarifa);
    d.concluir();
  });
  return LerLinha(IdLinha);
}

// For a line that no forecast explains: one entry of the line's full value is posted and settled,
// with the bank's description as its history unless another is given.
LinhaDoExtrato CConciliacao::CriarLancamento(int32_t IdLinha, int32_t IdConcorrencia,
                                             const LancamentoDaLinha& Lancamento) {
  withStamp("em CConciliacao.CriarLancamento", [&] {
    engine::Connection& db = requireDatabase(FX_ERRO_NAO_INICIALIZADO);
    Decisao d(fx_, db, IdLinha, IdConcorrencia);
    d.lancarRealizado(Lancamento, d.linha().valor, "", conciliacao::kCriado);
    d.concluir();
  });
  return LerLinha(IdLinha);
}

// The change of state is the whole decision: nothing is settled, posted or linked, and the line
// leaves the matching because it is no longer pending.
LinhaDoExtrato CConciliacao::IgnorarLinha(int32_t IdLinha, int32_t IdConcorrencia) {
  withStamp("em CConciliacao.IgnorarLinha", [&] {
    engine::Connection& db = requireDatabase(FX_ERRO_NAO_INICIALIZADO);
    Decisao d(fx_, db, IdLinha, IdConcorrencia, conciliacao::kIgnorada);
    d.concluir();
  });
  return LerLinha(IdLinha);
}

// Compares the bank's latest known balance with the realized entries up to the end of that
// balance's day, so later entries do not show up as a difference.
ConferenciaDoSaldo CConciliacao::ConferirSaldo(const std::string& CodConta) {
  return withStamp("em CConciliacao.ConferirSaldo", [&] {
    engine::Connection& db = requireDatabase(FX_ERRO_NAO_INICIALIZADO);
    const std::string conta = conciliacao::contaDoCadastro(db, CodConta, false);
    const ledger::LeituraConsistente leitura(db);
    ConferenciaDoSaldo r;
    Sql banco(
        "SELECT SaldoExtrato, DataSaldo FROM ExtratosImportados WHERE SaldoExtrato IS NOT NULL "
        "AND DataSaldo IS NOT NULL AND CodConta = ");
    // When two statements carry a balance for the same day, the one imported with the higher Id
    // wins.
    banco.bind(conta) << " ORDER BY DataSaldo DESC, Id DESC LIMIT 1";
    auto c = db.open(banco);
    // Without a balance from the bank there is no date to add up to, so the result goes back
    // before TemSaldo or any amount is set.
    if (!c->next()) return r;
    r.TemSaldo = true;
    r.SaldoDoBanco = Currency::fromCents(c->integer(0));
    r.Data = DateTime::parseIso(c->text(1)).value_or(DateTime());
    c.reset();
    // The sum runs over a range of codes, from the account itself up to the end of its prefix,
    // while the bank's balance is looked up by the exact code. coalesce turns a sum over no
    // entries into 0, and an aggregate without grouping returns one row even then.
    Sql realizado("SELECT coalesce(sum(Valor), 0) FROM Lancamentos WHERE CodConta >= ");
    realizado.bind(conta) << " AND CodConta < ";
    realizado.bind(db.prefixEnd(conta)) << " AND DataId <= ";
    realizado.bind(r.Data.yyyymmdd() + "999999999") << " AND Realizado = 'S'";
    auto s = db.open(realizado);
    s->next();
    r.SaldoRealizado = Currency::fromCents(s->integer(0));
    // Positive when the bank holds more than the ledger: 1.200,00 against 1.150,00 gives 50,00.
    r.Diferenca = r.SaldoDoBanco - r.SaldoRealizado;
    return r;
  });
}

}  // namespace fluxora
