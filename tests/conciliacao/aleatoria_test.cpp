// Random forecasts and a statement made from a random part of them, as a bank shows what it
// paid and received: on other days, one payment in two parts, a fee taken from the amount,
// several forecasts in one line, fees nobody forecast. The reconciliation applies what is
// certain and carries out the rest line by line; a second ledger gets the same forecasts and,
// by hand, the settlements and postings each line stands for, in the same order. Both ledgers
// end row for row the same; the reconciled one's balances recompute, no entry is settled twice,
// and the bank's balance is the account's realised balance.
#include <random>
#include <set>

#include "cli/table_digest.h"
#include "conciliacao/extratos.h"
#include "helpers/operacoes.h"
#include "settlement/baixa_support.h"
#include "support/oracle.h"

namespace fluxora::testing {
namespace {

struct Previsao {
  int dia;
  int64_t centavos;
  std::string tipo, centro;
  int32_t parceiro;
  int32_t id = 0;
};

// What a statement line stands for.
enum class Papel { exata, grupo, primeiraParte, segundaParte, comTarifa, semPrevisao };

struct Linha {
  int dia;
  int64_t centavos;
  Papel papel;
  std::vector<size_t> previsoes;  // indexes into the forecasts
  std::string fitid{}, nome{};
  int32_t id = 0;  // once imported
};

const char* const kTarifa = "TARIFA BANCARIA";
const char* const kAvulsa = "TARIFA AVULSA";

class Aleatoria : public ConciliacaoTest, public ::testing::WithParamInterface<unsigned> {
 protected:
  void gerar() {
    std::mt19937 r(GetParam());
    auto entre = [&r](int64_t a, int64_t b) {
      return std::uniform_int_distribution<int64_t>(a, b)(r);
    };
    const char* const centros[] = {"", "01", "0101", "02"};
    for (int i = 0; i < 40; ++i) {
      const bool entrada = entre(0, 1) == 1;
      const int64_t v = entre(1000, 5000000) * (entrada ? 1 : -1);
      const std::string tipo = entre(0, 2) == 0 ? "3" : entrada ? "1.01" : "2.01";
      previsoes_.push_back({static_cast<int>(entre(4, 24)), v, tipo, centros[entre(0, 3)],
                            static_cast<int32_t>(entre(0, 3))});
    }
    std::vector<size_t> sobra;
    for (size_t i = 0; i < previsoes_.size(); ++i) {
      const Previsao& p = previsoes_[i];
      const int desvio = static_cast<int>(entre(-3, 4));
      switch (entre(0, 9)) {
        case 0:
        case 1:
        case 2:
        case 3:
          linhas_.push_back({p.dia + desvio, p.centavos, Papel::exata, {i}});
          break;
        case 4: {  // in two parts, the second within a week of the forecast's day
          const int64_t parte = p.centavos * entre(10, 90) / 100;
          linhas_.push_back({p.dia + 1, parte, Papel::primeiraParte, {i}});
          linhas_.push_back({p.dia + 5, p.centavos - parte, Papel::segundaParte, {i}});
          break;
        }
        case 5: {  // the bank took a fee of 1 to 3 percent
          const int64_t tarifa = std::max<int64_t>(50, std::abs(p.centavos) * entre(1, 3) / 100);
          linhas_.push_back({p.dia + desvio, p.centavos - tarifa, Papel::comTarifa, {i}});
          break;
        }
        case 6:
        case 7:
          sobra.push_back(i);
          break;
        default:
          break;  // not in the statement
      }
    }
    // The forecasts left over for one line each with another of their sign and week.
    for (size_t a = 0; a < sobra.size(); ++a)
      for (size_t b = a + 1; b < sobra.size(); ++b) {
        Previsao &pa = previsoes_[sobra[a]], &pb = previsoes_[sobra[b]];
        if ((pa.centavos < 0) != (pb.centavos < 0) || std::abs(pa.dia - pb.dia) > 3) continue;
        linhas_.push_back({std::max(pa.dia, pb.dia) + 1,
                           pa.centavos + pb.centavos,
                           Papel::grupo,
                           {sobra[a], sobra[b]}});
        sobra.erase(sobra.begin() + static_cast<std::ptrdiff_t>(b));
        break;
      }
    for (int i = 0; i < 4; ++i)
      linhas_.push_back(
          {static_cast<int>(entre(1, 28)), -entre(100, 2500), Papel::semPrevisao, {}});
    std::stable_sort(linhas_.begin(), linhas_.end(),
                     [](const Linha& a, const Linha& b) { return a.dia < b.dia; });
    for (size_t k = 0; k < linhas_.size(); ++k) {
      linhas_[k].fitid =
          entre(0, 9) == 0 ? "" : "F" + std::to_string(GetParam()) + "-" + std::to_string(k);
      linhas_[k].nome = "LANCAMENTO DO BANCO " + std::to_string(k);
    }
  }

  static std::string dia(int d) {
    return std::string("202703") + (d < 10 ? "0" : "") + std::to_string(d);
  }
  static std::string valor(int64_t centavos) { return Currency::fromCents(centavos).toString(); }

  // The same forecasts, in the same order, on the ledger the thread is logged in to.
  void prever(Fluxora& fx) {
    for (Previsao& p : previsoes_)
      p.id = fx.FazerLancamentoFX(D(2027, 3, p.dia), D(2027, 3, p.dia),
                                  Currency::fromCents(p.centavos), "PREVISTO", "1.0201", p.tipo,
                                  p.centro, p.parceiro)
                 .Id();
    for (int i = 1; i <= 5; ++i)  // another account's, of the same amounts
      fx.FazerLancamentoFX(D(2027, 3, 10 + i), D(2027, 3, 10 + i),
                           Currency::fromCents(previsoes_[i].centavos), "OUTRA CONTA", "1.0202",
                           "3");
  }

  std::vector<int32_t> idsDe(const Linha& l) const {
    std::vector<int32_t> r;
    for (size_t i : l.previsoes) r.push_back(previsoes_[i].id);
    return r;
  }

  // A decision as the reconciliation carries it out, recorded to be done again by hand.
  void decidir(const Linha& l) {
    const int32_t v = CConciliacao::LerLinha(l.id).IdConcorrencia;
    const std::vector<int32_t> ids =
        l.papel == Papel::segundaParte ? std::vector<int32_t>{restoDa(l)} : idsDe(l);
    switch (l.papel) {
      case Papel::exata:
      case Papel::grupo:
      case Papel::segundaParte:
        c_.ConciliarLinha(l.id, v, ids);
        break;
      case Papel::primeiraParte:
        c_.ConciliarLinha(l.id, v, ids, true);
        break;
      case Papel::comTarifa:
        c_.ConciliarComTarifa(l.id, v, ids, {"3", kTarifa, "", 0});
        break;
      case Papel::semPrevisao:
        c_.CriarLancamento(l.id, v, {"3", kAvulsa, "", 0});
        break;
    }
    feitas_.emplace_back(&l, ids);
  }

  // The rest of the forecast, posted again by the reconciliation of its first part.
  int32_t restoDa(const Linha& segunda) {
    for (const Linha& l : linhas_)
      if (l.papel == Papel::primeiraParte && l.previsoes == segunda.previsoes)
        return static_cast<int32_t>(
            scalar("SELECT IdRestante FROM ConciliacoesDeExtrato WHERE IdLinha = " +
                   std::to_string(l.id)));
    throw std::logic_error("segunda parte sem a primeira");
  }

  void aplicar() {
    const ResultadoDaAplicacao r = c_.AplicarConciliacao(marco());
    EXPECT_TRUE(r.Recusadas.empty());
    for (const LinhaAplicada& a : r.Aplicadas) {
      const Linha& l = linhaDeId(a.IdLinha);
      // What is certain is what the line stands for.
      EXPECT_TRUE(l.papel == Papel::exata || l.papel == Papel::grupo ||
                  l.papel == Papel::segundaParte)
          << a.IdLinha;
      if (l.papel != Papel::segundaParte) {
        std::vector<int32_t> esperados = idsDe(l), aplicados = a.Lancamentos;
        std::sort(esperados.begin(), esperados.end());
        std::sort(aplicados.begin(), aplicados.end());
        EXPECT_EQ(aplicados, esperados) << a.IdLinha;
      }
      feitas_.emplace_back(&l, a.Lancamentos);
    }
  }

  const Linha& linhaDeId(int32_t id) const {
    for (const Linha& l : linhas_)
      if (l.id == id) return l;
    throw std::logic_error("linha desconhecida");
  }

  FiltroDoExtrato marco() const {
    FiltroDoExtrato f;
    f.CodConta = "1.0201";
    return f;
  }

  // By hand, on the ledger the thread is logged in to: the settlements and postings of each
  // line, in the order the reconciliation made them.
  void aMao(Fluxora& fx, engine::Connection& db) {
    auto baixar = [&](int32_t id, int32_t tipo, Currency valor, int d) {
      CBaixa b = pedido(linha(db, id), tipo, D(2027, 3, d), valor);
      fx.BaixarLancamentoFX(b);
    };
    auto lancarRealizado = [&](const Linha& l, Currency valor, const char* historico) {
      const int32_t id = fx.FazerLancamentoFX(D(2027, 3, l.dia), D(2027, 3, l.dia), valor,
                                              historico, "1.0201", "3")
                             .Id();
      baixar(id, BAIXA_TOTAL, valor, l.dia);
    };
    for (const auto& [l, ids] : feitas_) {
      const Currency valor = Currency::fromCents(l->centavos);
      Currency soma;
      switch (l->papel) {
        case Papel::exata:
        case Papel::grupo:
        case Papel::segundaParte:
        case Papel::comTarifa:
          for (int32_t id : ids) {
            const Currency v = linha(db, id).Valor();
            baixar(id, BAIXA_TOTAL, v, l->dia);
            soma = soma + v;
          }
          if (l->papel == Papel::comTarifa) lancarRealizado(*l, valor - soma, kTarifa);
          break;
        case Papel::primeiraParte: {
          const CLancamento antes = linha(db, ids[0]);
          baixar(ids[0], BAIXA_PARCIAL, valor, l->dia);
          fx.FazerLancamentoFX(antes.Data().toDate().value_or(DateTime()),
                               antes.DataReferencia().toDate().value_or(DateTime()),
                               antes.Valor() - valor, antes.Historico(), antes.CodConta(),
                               antes.CodRecDesp(), antes.CodCentroCusto(), antes.IdParceiroComl(),
                               antes.Documento());
          break;
        }
        case Papel::semPrevisao:
          lancarRealizado(*l, valor, kAvulsa);
          break;
      }
    }
  }

  std::vector<Previsao> previsoes_;
  std::vector<Linha> linhas_;
  // The lines in the order they were reconciled, each with its entries in the order settled.
  std::vector<std::pair<const Linha*, std::vector<int32_t>>> feitas_;
};

// Every row of `sql`, one line of text each.
std::string todasAsLinhas(engine::Connection& db, const std::string& sql) {
  std::string s;
  for (const auto& row : db.query(engine::Sql(sql)).rows) {
    for (const engine::Value& v : row) {
      if (engine::isNull(v))
        s += "NULL";
      else if (auto i = std::get_if<int64_t>(&v))
        s += std::to_string(*i);
      else if (auto b = std::get_if<bool>(&v))
        s += *b ? "1" : "0";
      else if (auto t = std::get_if<std::string>(&v))
        s += *t;
      s += "|";
    }
    s += "\n";
  }
  return s;
}

TEST_P(Aleatoria, EveryEntryEndsAsSettlingItByHandGives) {
  gerar();
  prever(fx_);
  std::vector<std::string> transacoes;
  int64_t saldo = 0;
  for (const Linha& l : linhas_) {
    transacoes.push_back(transacao(dia(l.dia), valor(l.centavos), l.fitid, l.nome));
    saldo += l.centavos;
  }
  gravar(dir_.file("aleatorio.ofx"), ofxCom("20270301", "20270331", transacoes, valor(saldo)));
  EXPECT_EQ(ofxdump(dir_.file("aleatorio.ofx")), 0);
  const ResultadoDoExtrato importado = importar(dir_.file("aleatorio.ofx"));
  ASSERT_EQ(importado.Novas, static_cast<int64_t>(linhas_.size()));
  {
    const std::vector<LinhaDoExtrato> ls = linhas();
    ASSERT_EQ(ls.size(), linhas_.size());
    // Stored in the file's order, which is by day: the same order as linhas_.
    for (size_t k = 0; k < ls.size(); ++k) linhas_[k].id = ls[k].Id;
  }

  // A simulation writes nothing and would apply what the run applies.
  const uint64_t antes = tableDigest(raw());
  const ResultadoDaAplicacao simulada = c_.AplicarConciliacao(marco(), true);
  EXPECT_EQ(tableDigest(raw()), antes);

  aplicar();
  ASSERT_EQ(simulada.Aplicadas.size(), feitas_.size());
  EXPECT_GE(feitas_.size(), 5u);  // the seeds give certain lines of both kinds
  std::set<Papel> papeis;
  for (const Linha& l : linhas_) papeis.insert(l.papel);
  EXPECT_EQ(papeis.size(), 6u);
  for (const Linha& l : linhas_)
    if (l.papel == Papel::primeiraParte) decidir(l);
  aplicar();
  for (const Linha& l : linhas_)
    if (CConciliacao::LerLinha(l.id).Situacao == "pendente") decidir(l);

  for (const LinhaDoExtrato& l : linhas()) EXPECT_EQ(l.Situacao, "conciliada") << l.Id;
  EXPECT_TRUE(recomputeFromScratch(raw()).empty());
  EXPECT_EQ(scalar("SELECT count(*) FROM LinhasDeExtrato l WHERE Valor <> (SELECT sum(c.Valor) "
                   "FROM ConciliacoesDeExtrato c WHERE c.IdLinha = l.Id)"),
            0);
  EXPECT_EQ(scalar("SELECT count(*) FROM Lancamentos WHERE Realizado = 'S'"),
            scalar("SELECT count(DISTINCT IdLancamento) FROM ConciliacoesDeExtrato"));
  const ConferenciaDoSaldo s = CConciliacao::ConferirSaldo("1.0201");
  EXPECT_EQ(s.SaldoDoBanco, Currency::fromCents(saldo));
  EXPECT_TRUE(s.Diferenca.isZero()) << s.Diferenca.toString();

  const std::string manual = dir_.ledger("manual.db");
  createLedger(manual);
  fx_.InicializarFX(manual, kLogin, kSenha);
  prever(fx_);
  auto b = openLedger(manual);
  aMao(fx_, *b);
  const char* const kLancamentos = "SELECT * FROM Lancamentos ORDER BY Id";
  const char* const kHistorico =
      "SELECT IdUsuario, DesUsuario, IdAcao, Id, CodConta, DesConta, CodRecDesp, "
      "DesMovimentacao, CodCentroCusto, DesCentroDeCusto, IdParceiroComl, NomeParceiro, Filial, "
      "Documento, Valor, ValorPago, Data, DataReferencia, DataVencimento, Historico, Estorno, "
      "DataId, SaldoConta, SaldoRecDesp, SaldoCentroCusto, SaldoParceiroComl, SaldoGlobal, "
      "Estornado, Realizado, Transferencia FROM HistoricosDeLancamentos ORDER BY IdHistorico";
  EXPECT_EQ(todasAsLinhas(raw(), kLancamentos), todasAsLinhas(*b, kLancamentos));
  EXPECT_EQ(todasAsLinhas(raw(), kHistorico), todasAsLinhas(*b, kHistorico));
}

INSTANTIATE_TEST_SUITE_P(Sementes, Aleatoria, ::testing::Values(3u, 2027u));

}  // namespace
}  // namespace fluxora::testing
