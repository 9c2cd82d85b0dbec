#include "ledger/saldos.h"

#include <cstdlib>
#include <deque>
#include <optional>
#include <vector>

#include "frame/raise.h"
#include "frame/testhook.h"
#include "frame/text.h"
#include "ledger/pertinencia.h"
#include "model/schema.h"

namespace fluxora::ledger {

namespace {

using engine::Sql;

// The most index look-ups one balance takes before it sums what is left row by row.
thread_local int limiteBuscas = 4096;

// Which rows qualify as lying before the place asked about.
struct Limite {
  std::string chave;          // the bound key
  bool inclusivo = false;     // DataId <= chave (true) or DataId < chave (false)
  std::string chaveExcluida;  // a key left aside ("" for none)
};

// The qualifying keys after `desde` (empty: from the first row) and before `ate` (empty: up to
// the bound of the query).
struct Intervalo {
  std::string desde, ate;
};

void restringir(Sql& sql, const Limite& lim, const Intervalo& iv = {}) {
  if (!iv.desde.empty()) {
    sql << " AND DataId > ";
    sql.bind(iv.desde);
  }
  // One upper bound only, so the index range ends there.
  if (!iv.ate.empty()) {
    sql << " AND DataId < ";
    sql.bind(iv.ate);
  } else {
    sql << (lim.inclusivo ? " AND DataId <= " : " AND DataId < ");
    sql.bind(lim.chave);
  }
  if (!lim.chaveExcluida.empty()) {
    sql << " AND DataId <> ";
    sql.bind(lim.chaveExcluida);
  }
}

struct Dimensao {
  const char* codigo;  // the code column
  const char* saldo;   // the balance column
  bool carveOut001;    // rows of type exactly "001" count only under "001"
};

constexpr Dimensao kConta{"CodConta", "SaldoConta", false};
constexpr Dimensao kRecDesp{"CodRecDesp", "SaldoRecDesp", true};
constexpr Dimensao kCentro{"CodCentroCusto", "SaldoCentroCusto", false};

// A row as the balance computation reads it.
struct Linha {
  std::string chave;
  int64_t valorCents = 0;
  bool conta = false;  // counts: not settled as not realised
  int64_t saldoCents = 0;
};

// The look-ups of one round as one statement: its parts joined by UNION ALL, each giving the same
// five columns (the part's number, a key or a code, an amount, whether the row counts, a
// balance); the part's number tells which part a row answers. The walks of the codes under a
// code are recursive queries named in the statement's WITH clause.
class Rodada {
 public:
  // A part giving the one row (or none) that `selecao` selects as DataId, Valor, Realizado and a
  // balance named `saldo`.
  int linha(const Sql& selecao) {
    const int k = parte();
    partes_ << "SELECT " << std::to_string(k)
            << " AS k, CAST(DataId AS TEXT) AS t, CAST(Valor AS BIGINT) AS v, CASE WHEN Realizado "
               "<> 'N' THEN 1 ELSE 0 END AS c, CAST(saldo AS BIGINT) AS s FROM (";
    partes_.append(selecao) << ") AS p" << std::to_string(k);
    return k;
  }

  // A part giving, in order, the codes of `coluna` present in the ledger after `codigo` and
  // before `fim`: the index walked from one code to the next, one seek per code.
  int codigos(const char* coluna, const std::string& codigo, const std::string& fim) {
    const std::string c = coluna;
    const std::string s = "s" + std::to_string(walks_++);
    with_ << (with_.text().empty() ? "WITH RECURSIVE " : ", ") << s
          << "(codigo) AS (SELECT (SELECT " << c << " FROM Lancamentos WHERE " << c << " > ";
    with_.bind(codigo) << " AND " << c << " < ";
    with_.bind(fim) << " ORDER BY " << c << " LIMIT 1) UNION ALL SELECT (SELECT " << c
                    << " FROM Lancamentos WHERE " << c << " > " << s << ".codigo AND " << c
                    << " < ";
    with_.bind(fim) << " ORDER BY " << c << " LIMIT 1) FROM " << s << " WHERE " << s
                    << ".codigo IS NOT NULL)";
    const int k = parte();
    partes_ << "SELECT " << std::to_string(k) << ", CAST(codigo AS TEXT), " << kNenhumNumero << ", "
            << kNenhumNumero << ", " << kNenhumNumero << " FROM " << s
            << " WHERE codigo IS NOT NULL";
    return k;
  }

  // A part giving the one amount that `soma` selects.
  int soma(const Sql& selecao) {
    const int k = parte();
    partes_ << "SELECT " << std::to_string(k) << ", CAST(NULL AS TEXT), CAST(v AS BIGINT), "
            << kNenhumNumero << ", " << kNenhumNumero << " FROM (";
    partes_.append(selecao) << ") AS p" << std::to_string(k);
    return k;
  }

  bool vazia() const { return n_ == 0; }

  Sql sql() const {
    Sql s = with_;
    if (!s.text().empty()) s << " ";
    s.append(partes_);
    s.planOnce();
    return s;
  }

  // Sorts the rows of `rs` (which must outlive the reading) by part.
  void ler(const engine::ResultSet& rs) {
    porParte_.assign(static_cast<size_t>(n_), {});
    for (const std::vector<engine::Value>& v : rs.rows)
      porParte_.at(static_cast<size_t>(engine::integerOf(v.at(0)))).push_back(&v);
  }
  // Part `k`'s rows, after ler.
  const std::vector<const std::vector<engine::Value>*>& linhas(int k) const {
    return porParte_.at(static_cast<size_t>(k));
  }

 private:
  int parte() {
    if (n_ > 0) partes_ << " UNION ALL ";
    return n_++;
  }

  // A part's columns have the same types in every part (a server matches them part by part).
  static constexpr const char* kNenhumNumero = "CAST(NULL AS BIGINT)";

  Sql with_, partes_;
  int n_ = 0, walks_ = 0;
  std::vector<std::vector<const std::vector<engine::Value>*>> porParte_;
};

// The selection of a row with the balance `saldo` (named "saldo").
Sql selecaoDeLinha(const char* saldo) {
  return Sql(std::string("SELECT DataId, Valor, Realizado, ") + saldo +
             " AS saldo FROM Lancamentos WHERE ");
}

// A row of a round's statement as a Linha.
Linha lerLinha(const std::vector<engine::Value>& v) {
  return Linha{engine::textOf(v.at(1)), engine::integerOf(v.at(2)), engine::integerOf(v.at(3)) != 0,
               engine::integerOf(v.at(4))};
}

std::optional<Linha> linhaDe(const Rodada& r, int k) {
  if (r.linhas(k).empty()) return std::nullopt;
  return lerLinha(*r.linhas(k).front());
}

// The last qualifying row whose `coluna` equals `valor` (no column: the last qualifying row of
// all), with its balance `saldo`.
Sql ultimaLinha(const char* coluna, const engine::Value& valor, const char* saldo,
                const Limite& lim) {
  Sql sql = selecaoDeLinha(saldo);
  if (coluna) {
    sql << coluna << " = ";
    sql.bind(valor);
  } else {
    sql << "1 = 1";
  }
  restringir(sql, lim);
  sql << " ORDER BY DataId DESC LIMIT 1";
  return sql;
}

// The row left aside, as the balances of the rows written while it stood in the ledger count it.
struct Excluida {
  bool existe = false;
  std::string codigos[3];  // its account, type and centre ("" for none)
  int64_t valorCents = 0;
  bool conta = false;
};

Sql selecaoDaExcluida(const std::string& chave) {
  Sql sql(
      "SELECT CodConta, CodRecDesp, CodCentroCusto, Valor, Realizado <> 'N' FROM Lancamentos "
      "WHERE DataId = ");
  sql.bind(chave);
  sql.planOnce();
  return sql;
}

Excluida lerExcluida(const engine::ResultSet& rs) {
  Excluida x;
  if (rs.rows.empty()) return x;
  const std::vector<engine::Value>& v = rs.rows.front();
  x.existe = true;
  for (int d = 0; d < 3; ++d) x.codigos[d] = engine::textOf(v.at(d));
  x.valorCents = engine::integerOf(v.at(3));
  x.conta = engine::integerOf(v.at(4)) != 0;
  return x;
}

// The balance of one hierarchical dimension at a place: the stored balance of r, the last row of
// the code itself, plus the counting rows after r whose code lies strictly under it.
//
// The rows under a sub-code D are not summed one by one: D's own rows carry running balances, so
// the rows of D's subtree from D's first own row f to its last own row l in an interval add up to
// Valor(f) + saldo(l) - saldo(f), and only the stretches before f and after l go down to D's
// sub-codes. The cost follows the number of codes, not the length of the history. It relies on
// the stored balances of the sub-codes' rows, which every operation keeps (the rows an operation
// has moved but not yet rewritten are of the operation's own codes, never of a sub-code).
//
// The look-ups go in rounds, each round one statement: the first asks for r and for the codes
// under the code; each later round asks for f and l of every stretch of the depth below, since a
// stretch of a sub-code is known once its parent's f and l are.
class SaldoHierarquico {
 public:
  SaldoHierarquico(engine::Connection& db, const Dimensao& dim, const std::string& codigo,
                   const Limite& lim, int indiceDaDimensao)
      : db_(db), dim_(dim), codigo_(codigo), lim_(lim), indice_(indiceDaDimensao) {}

  void primeiraRodada(Rodada& r) {
    ultima_ = r.linha(ultimaLinha(dim_.codigo, codigo_, dim_.saldo, lim_));
    subcodigos_ = r.codigos(dim_.codigo, codigo_, db_.prefixEnd(codigo_));
  }

  void lerPrimeiraRodada(const Rodada& r, const Excluida* excluida) {
    excluida_ = excluida;
    const std::optional<Linha> u = linhaDe(r, ultima_);
    chave = u ? u->chave : std::string();
    total_ = u ? u->saldoCents : 0;
    arvore_ = arvoreDe(r.linhas(subcodigos_));
    for (const No& f : arvore_)
      pendentes_.push_back(Trecho{&f, Intervalo{chave, ""}, 0, 0, Pedido::kNada});
  }

  bool temPendentes() const { return !pendentes_.empty(); }

  void rodada(Rodada& r) {
    for (Trecho& t : pendentes_) {
      if (--buscasRestantes_ < 0) {
        t.pedido = Pedido::kSoma;
        t.primeira = r.soma(somaDireta(*t.no, t.iv));
      } else if (dim_.carveOut001 && ehTipoTransferencia(t.no->codigo)) {
        // A row of type exactly "001" counts under no other code: its own rows stay out.
        t.pedido = Pedido::kNada;
      } else {
        t.pedido = Pedido::kExtremos;
        t.primeira = r.linha(extremo(t.no->codigo, t.iv, ""));
        t.ultima = r.linha(extremo(t.no->codigo, t.iv, " DESC"));
      }
    }
  }

  void lerRodada(const Rodada& r) {
    std::vector<Trecho> seguintes;
    for (const Trecho& t : pendentes_) {
      auto filhos = [&](const Intervalo& iv) {
        for (const No& f : t.no->filhos) seguintes.push_back(Trecho{&f, iv, 0, 0, Pedido::kNada});
      };
      if (t.pedido == Pedido::kSoma) {
        total_ = addCents(total_, engine::integerOf(r.linhas(t.primeira).at(0)->at(2)));
        continue;
      }
      const std::optional<Linha> f =
          t.pedido == Pedido::kExtremos ? linhaDe(r, t.primeira) : std::nullopt;
      const std::optional<Linha> l = f ? linhaDe(r, t.ultima) : std::nullopt;
      if (!f || !l) {
        filhos(t.iv);
        continue;
      }
      if (f->conta) total_ = addCents(total_, f->valorCents);
      total_ = addCents(total_, addCents(l->saldoCents, -f->saldoCents));
      total_ = addCents(total_, -excluidaEntre(*t.no, f->chave, l->chave));
      filhos(Intervalo{t.iv.desde, f->chave});
      filhos(Intervalo{l->chave, t.iv.ate});
    }
    pendentes_ = std::move(seguintes);
  }

  Currency saldo() const { return Currency::fromCents(total_); }
  std::string chave;  // the key of r, empty when the code has no row before the place

 private:
  struct No {
    std::string codigo;
    std::vector<No> filhos;
  };
  enum class Pedido { kNada, kExtremos, kSoma };
  // A stretch of the ledger in which the rows under a sub-code are still to be counted.
  struct Trecho {
    const No* no;
    Intervalo iv;
    int primeira, ultima;  // its parts in the round's statement
    Pedido pedido;
  };

  // The codes present in the ledger strictly under the code asked about, as the walk gave them
  // (in the engine's order: codes that begin with C sort between C and the end of C's prefix
  // range), nested by prefix.
  std::vector<No> arvoreDe(const std::vector<const std::vector<engine::Value>*>& linhas) const {
    std::vector<No> raiz;
    std::vector<No*> caminho;  // the chain of the last code read, outermost first
    for (const std::vector<engine::Value>* v : linhas) {
      const std::string codigo = engine::textOf(v->at(1));
      if (!text::startsWithNoCase(codigo, codigo_)) continue;
      while (!caminho.empty() && !text::startsWithNoCase(codigo, caminho.back()->codigo))
        caminho.pop_back();
      std::vector<No>& irmaos = caminho.empty() ? raiz : caminho.back()->filhos;
      irmaos.push_back(No{codigo, {}});
      caminho.push_back(&irmaos.back());
    }
    return raiz;
  }

  // The first (`ordem` "") or the last (" DESC") qualifying row of exactly `codigo` in the
  // interval.
  Sql extremo(const std::string& codigo, const Intervalo& iv, const char* ordem) const {
    Sql sql = selecaoDeLinha(dim_.saldo);
    sql << dim_.codigo << " = ";
    sql.bind(codigo);
    restringir(sql, lim_, iv);
    sql << " ORDER BY DataId" << ordem << " LIMIT 1";
    return sql;
  }

  // The amount of the row left aside when the stored balances of `no`'s rows between `de` and
  // `ate` include it (they were written while it stood in the ledger), so that it can be taken
  // out again.
  int64_t excluidaEntre(const No& no, const std::string& de, const std::string& ate) const {
    const std::string& k = lim_.chaveExcluida;
    if (!excluida_ || k.empty() || !(de < k && k < ate)) return 0;
    const Excluida& x = *excluida_;
    const std::string& codigo = x.codigos[indice_];
    if (!x.existe || codigo.empty() || !x.conta || !text::startsWithNoCase(codigo, no.codigo))
      return 0;
    if (dim_.carveOut001 && ehTipoTransferencia(codigo)) return 0;
    return x.valorCents;
  }

  // The same sum, row by row over the interval: the bound for very deep code chains.
  Sql somaDireta(const No& no, const Intervalo& iv) const {
    Sql sql("SELECT coalesce(sum(Valor), 0) AS v FROM Lancamentos WHERE Realizado <> 'N' AND ");
    sql << dim_.codigo << " >= ";
    sql.bind(no.codigo) << " AND " << dim_.codigo << " < ";
    sql.bind(db_.prefixEnd(no.codigo));
    if (dim_.carveOut001) {
      sql << " AND " << dim_.codigo << " <> ";
      sql.bind(schema::kTransferType);
    }
    restringir(sql, lim_, iv);
    return sql;
  }

  engine::Connection& db_;
  const Dimensao& dim_;
  const std::string& codigo_;
  const Limite& lim_;
  int indice_;  // the dimension's place among the left-aside row's codes
  int ultima_ = 0, subcodigos_ = 0;
  int64_t total_ = 0;
  std::vector<No> arvore_;
  std::vector<Trecho> pendentes_;
  int buscasRestantes_ = limiteBuscas;
  const Excluida* excluida_ = nullptr;
};

// The rounds after the first, each one statement, until no stretch is left to count. (A round
// may ask nothing, when its stretches are all of the type "001": the stretches of their
// sub-codes follow in the next.)
void rodadasSeguintes(engine::Connection& db, std::deque<SaldoHierarquico>& hierarquicos) {
  for (;;) {
    Rodada r;
    bool pendentes = false;
    for (SaldoHierarquico& h : hierarquicos) {
      if (!h.temPendentes()) continue;
      pendentes = true;
      h.rodada(r);
    }
    if (!pendentes) return;
    engine::Batch b(db);  // holds the rows the round reads
    if (!r.vazia()) {
      const size_t i = b.addQuery(r.sql());
      b.run();
      r.ler(b.rows(i));
    }
    for (SaldoHierarquico& h : hierarquicos)
      if (h.temPendentes()) h.lerRodada(r);
  }
}

// The balance of a flat dimension (the partner, or with no column the global one): the stored
// balance of the last qualifying row.
struct SaldoDaUltima {
  int parte = 0;
  Currency saldo(const Rodada& r, std::string& chave) const {
    const std::optional<Linha> u = linhaDe(r, parte);
    chave = u ? u->chave : std::string();
    return Currency::fromCents(u ? u->saldoCents : 0);
  }
};

// The balances in force at the place `lim`: the first round's statement goes into `primeira`
// (which may hold statements of the caller's), the later rounds follow in batches of their own.
class LeituraDosSaldos {
 public:
  LeituraDosSaldos(engine::Connection& db, const Dimensoes& d, const Limite& lim)
      : db_(db), d_(d), lim_(lim) {
    hierarquicos_.emplace_back(db, kConta, d_.conta, lim_, 0);
    hierarquicos_.emplace_back(db, kRecDesp, d_.recDesp, lim_, 1);
    // No centre is the absence of one, never a code that a centre could also have.
    if (!d_.centro.empty()) hierarquicos_.emplace_back(db, kCentro, d_.centro, lim_, 2);
  }

  void primeiraRodada(engine::Batch& b) {
    for (SaldoHierarquico& h : hierarquicos_) h.primeiraRodada(primeira_);
    if (d_.parceiro != 0)
      parceiro_.parte = primeira_.linha(
          ultimaLinha("IdParceiroComl", int64_t{d_.parceiro}, "SaldoParceiroComl", lim_));
    global_.parte = primeira_.linha(ultimaLinha(nullptr, engine::nullValue(), "SaldoGlobal", lim_));
    rodada_ = b.addQuery(primeira_.sql());
    if (!lim_.chaveExcluida.empty()) excluida_ = b.addQuery(selecaoDaExcluida(lim_.chaveExcluida));
  }

  SaldosAnteriores resultado(const engine::Batch& b) {
    primeira_.ler(b.rows(rodada_));
    if (excluida_) x_ = lerExcluida(b.rows(*excluida_));
    for (SaldoHierarquico& h : hierarquicos_)
      h.lerPrimeiraRodada(primeira_, excluida_ ? &x_ : nullptr);
    SaldosAnteriores s;
    if (d_.parceiro != 0) s.parceiro = parceiro_.saldo(primeira_, s.chaveParceiro);
    s.global = global_.saldo(primeira_, s.chaveGlobal);
    rodadasSeguintes(db_, hierarquicos_);
    s.conta = hierarquicos_[0].saldo();
    s.chaveConta = hierarquicos_[0].chave;
    s.recDesp = hierarquicos_[1].saldo();
    s.chaveRecDesp = hierarquicos_[1].chave;
    if (hierarquicos_.size() > 2) {
      s.centro = hierarquicos_[2].saldo();
      s.chaveCentro = hierarquicos_[2].chave;
    }
    return s;
  }

 private:
  engine::Connection& db_;
  const Dimensoes& d_;
  const Limite& lim_;
  std::deque<SaldoHierarquico> hierarquicos_;  // account, type, centre when there is one
  Rodada primeira_;
  size_t rodada_ = 0;
  SaldoDaUltima parceiro_, global_;
  std::optional<size_t> excluida_;
  Excluida x_;
};

// A single blank stands for "no old key".
std::string chaveOuNada(const std::string& k) {
  return text::trim(k);
}

}  // namespace

LeituraConsistente::LeituraConsistente(engine::Connection& db) : db_(&db) {
  db.beginSnapshot();
}

LeituraConsistente::~LeituraConsistente() {
  db_->endSnapshot();
}

int limitarBuscasPorSaldo(int limite) {
  const int antes = limiteBuscas;
  limiteBuscas = limite;
  return antes;
}

bool ehTipoTransferencia(const std::string& code) {
  return text::equalsNoCase(code, schema::kTransferType);
}

namespace {

Sql selecaoDoSerial() {
  return Sql("SELECT Serial FROM Serial").planOnce();
}

int32_t serialDe(const engine::ResultSet& rs) {
  if (rs.rows.empty()) throw FluxoraError(3021, "Nenhum registro atual.");
  return static_cast<int32_t>(engine::integerOf(rs.rows.front().at(0)));
}

std::string marcaDe(const engine::ResultSet& rs) {
  if (rs.rows.empty()) throw FluxoraError(3021, "Nenhum registro atual.");
  return engine::textOf(rs.rows.front().at(0));
}

}  // namespace

struct LeituraDeSaldos::Estado {
  engine::Connection& db;
  Dimensoes d;
  Limite lim;
  bool comSerial, naTransacao;
  std::optional<LeituraDosSaldos> leitura;
  std::optional<size_t> marca, serial;
};

LeituraDeSaldos::LeituraDeSaldos(std::unique_ptr<Estado> e) : estado_(std::move(e)) {}
LeituraDeSaldos::LeituraDeSaldos(LeituraDeSaldos&&) noexcept = default;
LeituraDeSaldos::~LeituraDeSaldos() = default;

LeituraDeSaldos LeituraDeSaldos::noFimDoDia(engine::Connection& db, Dimensoes d, DateTime data,
                                            bool naTransacao) {
  return LeituraDeSaldos(
      std::unique_ptr<Estado>(new Estado{db,
                                         std::move(d),
                                         Limite{data.yyyymmdd() + "999999999", true, ""},
                                         true,
                                         naTransacao,
                                         {},
                                         {},
                                         {}}));
}

LeituraDeSaldos LeituraDeSaldos::antesDaChave(engine::Connection& db, Dimensoes d,
                                              const std::string& novaChave,
                                              const std::string& chaveAntiga, bool naTransacao) {
  return LeituraDeSaldos(
      std::unique_ptr<Estado>(new Estado{db,
                                         std::move(d),
                                         Limite{novaChave, false, chaveOuNada(chaveAntiga)},
                                         false,
                                         naTransacao,
                                         {},
                                         {},
                                         {}}));
}

void LeituraDeSaldos::primeiraRodada(engine::Batch& b) {
  Estado& x = *estado_;
  if (!x.naTransacao) x.marca = b.addQuery(x.db.stateMarkQuery().planOnce());
  x.leitura.emplace(x.db, x.d, x.lim);
  x.leitura->primeiraRodada(b);
  // Inside the writer's transaction nothing is committed between the reads: the serial goes
  // with the first look-ups.
  if (x.comSerial && x.naTransacao) x.serial = b.addQuery(selecaoDoSerial());
}

SerialESaldos LeituraDeSaldos::resultado(const engine::Batch& b) {
  Estado& x = *estado_;
  SerialESaldos r;
  const std::string marca = x.marca ? marcaDe(b.rows(*x.marca)) : std::string();
  r.saldos = x.leitura->resultado(b);
  r.saldos.marca = marca;
  if (x.serial) r.serial = serialDe(b.rows(*x.serial));
  if (!x.comSerial || x.serial) return r;
  // Read outside any transaction, the serial and the balances may come from different moments;
  // the mark, taken before both, tells the operation's transaction whether they still hold.
  testhook::reach("saldos.antes-do-serial");
  r.serial = serialDe(x.db.query(selecaoDoSerial()));
  return r;
}

SerialESaldos ParQrySerialESaldos(engine::Connection& db, int32_t parceiro,
                                  const std::string& centro, const std::string& conta,
                                  const std::string& recDesp, DateTime data) {
  LeituraDeSaldos leitura = LeituraDeSaldos::noFimDoDia(
      db, Dimensoes{conta, recDesp, centro, parceiro}, data, db.depth() > 0);
  engine::Batch b(db);
  leitura.primeiraRodada(b);
  b.run();
  return leitura.resultado(b);
}

SaldosAnteriores ParQryLastSaldosByDataId(engine::Connection& db, const std::string& novaChave,
                                          const std::string& chaveAntiga, const std::string& conta,
                                          const std::string& recDesp, const std::string& centro,
                                          int32_t parceiro) {
  LeituraDeSaldos leitura = LeituraDeSaldos::antesDaChave(
      db, Dimensoes{conta, recDesp, centro, parceiro}, novaChave, chaveAntiga, db.depth() > 0);
  engine::Batch b(db);
  leitura.primeiraRodada(b);
  b.run();
  return leitura.resultado(b).saldos;
}

Releitura::Releitura(engine::Connection& db, LeituraDeSaldos leitura)
    : db_(db), leitura_(std::move(leitura)), junto_(db) {
  if (db.beginCarriesBatch()) leitura_.primeiraRodada(junto_);
}

std::optional<SerialESaldos> Releitura::seMudou(const SaldosAnteriores& lidos) {
  if (aindaValem(db_, lidos)) return std::nullopt;
  if (junto_.empty()) leitura_.primeiraRodada(junto_);
  junto_.run();  // unless it ran as the transaction began
  return leitura_.resultado(junto_);
}

bool aindaValem(engine::Connection& db, const SaldosAnteriores& lidos) {
  if (!lidos.marca.empty() && db.unchangedSince(lidos.marca)) return true;
  testhook::reach("saldos.lidos-de-novo");  // the caller reads them again
  return false;
}

Sql deslocamentoDosSaldosPosteriores(const Dimensoes& d, int64_t cents, const std::string& chave,
                                     bool incluiChave) {
  Sql valor;
  valor.bind(cents);
  Sql sql("UPDATE Lancamentos SET ");
  sql.append(acrescimosNasDimensoes(d, valor));
  sql << (incluiChave ? " WHERE DataId >= " : " WHERE DataId > ");
  sql.bind(chave);
  return sql;
}

}  // namespace fluxora::ledger

namespace fluxora::ledger {

Currency saldoAoFimDoDia(engine::Connection& db, DimensaoDoSaldo dim, const std::string& codigo,
                         DateTime data) {
  const Limite lim{data.yyyymmdd() + "999999999", true, ""};
  Rodada r;
  SaldoDaUltima ultima;
  std::deque<SaldoHierarquico> h;
  switch (dim) {
    case DimensaoDoSaldo::parceiro: {
      const std::string id = text::trim(codigo);
      char* fim = nullptr;
      const long long n = std::strtoll(id.c_str(), &fim, 10);
      if (id.empty() || *fim != '\0' || n < INT32_MIN || n > INT32_MAX)
        throw FluxoraError(13, "Tipos incompatíveis: '" + codigo + "' não é um parceiro.");
      ultima.parte = r.linha(ultimaLinha("IdParceiroComl", int64_t{n}, "SaldoParceiroComl", lim));
      break;
    }
    case DimensaoDoSaldo::global:
      ultima.parte = r.linha(ultimaLinha(nullptr, engine::nullValue(), "SaldoGlobal", lim));
      break;
    default:
      h.emplace_back(db,
                     dim == DimensaoDoSaldo::conta     ? kConta
                     : dim == DimensaoDoSaldo::recDesp ? kRecDesp
                                                       : kCentro,
                     codigo, lim, 0);
      h.front().primeiraRodada(r);
  }
  engine::Batch b(db);
  const size_t i = b.addQuery(r.sql());
  b.run();
  r.ler(b.rows(i));
  std::string chave;
  if (h.empty()) return ultima.saldo(r, chave);
  h.front().lerPrimeiraRodada(r, nullptr);
  rodadasSeguintes(db, h);
  return h.front().saldo();
}

}  // namespace fluxora::ledger
