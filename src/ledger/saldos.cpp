#include "ledger/saldos.h"

#include <cstdlib>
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

Sql selecaoDeLinha(const char* saldo) {
  return Sql(std::string("SELECT DataId, Valor, Realizado <> 'N', ") + saldo +
             " FROM Lancamentos WHERE ");
}

Linha lerLinha(engine::Cursor& cur) {
  return Linha{cur.text(0), cur.integer(1), cur.integer(2) != 0, cur.integer(3)};
}

// The last qualifying row whose `coluna` equals `valor` (no column: the last qualifying row of
// all), with its balance `saldo`.
std::optional<Linha> ultimaLinha(engine::Connection& db, const char* coluna,
                                 const engine::Value& valor, const char* saldo, const Limite& lim) {
  Sql sql = selecaoDeLinha(saldo);
  if (coluna) {
    sql << coluna << " = ";
    sql.bind(valor);
  } else {
    sql << "1 = 1";
  }
  restringir(sql, lim);
  sql << " ORDER BY DataId DESC LIMIT 1";
  auto cur = db.open(sql);
  if (!cur->next()) return std::nullopt;
  return lerLinha(*cur);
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
class SaldoHierarquico {
 public:
  SaldoHierarquico(engine::Connection& db, const Dimensao& dim, const std::string& codigo,
                   const Limite& lim)
      : db_(db), dim_(dim), codigo_(codigo), lim_(lim) {}

  Currency calcular(std::string& chave) {
    const std::optional<Linha> r = ultimaLinha(db_, dim_.codigo, codigo_, dim_.saldo, lim_);
    chave = r ? r->chave : std::string();
    int64_t total = r ? r->saldoCents : 0;
    total = addCents(total, somaDosFilhos(subcodigos(), Intervalo{chave, ""}));
    return Currency::fromCents(total);
  }

 private:
  struct No {
    std::string codigo;
    std::vector<No> filhos;
  };

  // The codes present in the ledger strictly under the code asked about, nested by prefix. One
  // index seek per code: codes that begin with C sort between C and the engine's end of C's
  // prefix range.
  std::vector<No> subcodigos() {
    const std::string fim = db_.prefixEnd(codigo_);
    std::vector<No> raiz;
    std::vector<No*> caminho;  // the chain of the last code read, outermost first
    std::string anterior = codigo_;
    for (;;) {
      Sql next(std::string("SELECT ") + dim_.codigo + " FROM Lancamentos WHERE " + dim_.codigo +
               " > ");
      next.bind(anterior) << " AND " << dim_.codigo << " < ";
      next.bind(fim) << " ORDER BY " << dim_.codigo << " LIMIT 1";
      auto cur = db_.open(next);
      if (!cur->next()) break;
      anterior = cur->text(0);
      if (!text::startsWithNoCase(anterior, codigo_)) continue;
      while (!caminho.empty() && !text::startsWithNoCase(anterior, caminho.back()->codigo))
        caminho.pop_back();
      std::vector<No>& irmaos = caminho.empty() ? raiz : caminho.back()->filhos;
      irmaos.push_back(No{anterior, {}});
      caminho.push_back(&irmaos.back());
    }
    return raiz;
  }

  int64_t somaDosFilhos(const std::vector<No>& filhos, const Intervalo& iv) {
    int64_t total = 0;
    for (const No& f : filhos) total = addCents(total, somaDaSubarvore(f, iv));
    return total;
  }

  // The counting rows of the interval whose code begins with `no`'s code.
  int64_t somaDaSubarvore(const No& no, const Intervalo& iv) {
    if (--buscasRestantes_ < 0) return somaDireta(no, iv);
    // A row of type exactly "001" counts under no other code: its own rows and balances stay out.
    if (dim_.carveOut001 && ehTipoTransferencia(no.codigo)) return somaDosFilhos(no.filhos, iv);
    const std::optional<std::pair<Linha, Linha>> e = extremos(no.codigo, iv);
    if (!e) return somaDosFilhos(no.filhos, iv);
    const Linha& f = e->first;
    const Linha& l = e->second;
    int64_t total = somaDosFilhos(no.filhos, Intervalo{iv.desde, f.chave});
    if (f.conta) total = addCents(total, f.valorCents);
    total = addCents(total, addCents(l.saldoCents, -f.saldoCents));
    total = addCents(total, -excluidaEntre(no, f.chave, l.chave));
    return addCents(total, somaDosFilhos(no.filhos, Intervalo{l.chave, iv.ate}));
  }

  // The first and the last qualifying row of exactly `codigo` in the interval.
  std::optional<std::pair<Linha, Linha>> extremos(const std::string& codigo, const Intervalo& iv) {
    Sql sql("SELECT * FROM (");
    for (const char* ordem : {"", " DESC"}) {
      if (*ordem) sql << ") AS primeira UNION ALL SELECT * FROM (";
      sql.append(selecaoDeLinha(dim_.saldo)) << dim_.codigo << " = ";
      sql.bind(codigo);
      restringir(sql, lim_, iv);
      sql << " ORDER BY DataId" << ordem << " LIMIT 1";
    }
    sql << ") AS ultima";
    auto cur = db_.open(sql);
    if (!cur->next()) return std::nullopt;
    Linha f = lerLinha(*cur);
    cur->next();
    return std::make_pair(std::move(f), lerLinha(*cur));
  }

  // The amount of the row left aside when the stored balances of `no`'s rows between `de` and
  // `ate` include it (they were written while it stood in the ledger), so that it can be taken
  // out again.
  int64_t excluidaEntre(const No& no, const std::string& de, const std::string& ate) {
    const std::string& k = lim_.chaveExcluida;
    if (k.empty() || !(de < k && k < ate)) return 0;
    if (!excluida_) {
      Sql sql(std::string("SELECT ") + dim_.codigo +
              ", Valor, Realizado <> 'N' FROM Lancamentos WHERE DataId = ");
      sql.bind(k);
      auto cur = db_.open(sql);
      excluida_ = cur->next() && !cur->isNull(0)
                      ? Excluida{true, cur->text(0), cur->integer(1), cur->integer(2) != 0}
                      : Excluida{};
    }
    const Excluida& x = *excluida_;
    if (!x.existe || !x.conta || !text::startsWithNoCase(x.codigo, no.codigo)) return 0;
    if (dim_.carveOut001 && ehTipoTransferencia(x.codigo)) return 0;
    return x.valorCents;
  }

  // The same sum, row by row over the interval: the bound for very deep code chains.
  int64_t somaDireta(const No& no, const Intervalo& iv) {
    Sql sql("SELECT coalesce(sum(Valor), 0) FROM Lancamentos WHERE Realizado <> 'N' AND ");
    sql << dim_.codigo << " >= ";
    sql.bind(no.codigo) << " AND " << dim_.codigo << " < ";
    sql.bind(db_.prefixEnd(no.codigo));
    if (dim_.carveOut001) {
      sql << " AND " << dim_.codigo << " <> ";
      sql.bind(schema::kTransferType);
    }
    restringir(sql, lim_, iv);
    auto cur = db_.open(sql);
    cur->next();
    return cur->integer(0);
  }

  struct Excluida {
    bool existe = false;
    std::string codigo;
    int64_t valorCents = 0;
    bool conta = false;
  };

  engine::Connection& db_;
  const Dimensao& dim_;
  const std::string& codigo_;
  const Limite& lim_;
  int buscasRestantes_ = limiteBuscas;
  std::optional<Excluida> excluida_;
};

// The balance of a flat dimension (the partner, or with no column the global one): the stored
// balance of the last qualifying row.
Currency saldoDaUltima(engine::Connection& db, const char* coluna, const engine::Value& valor,
                       const char* saldo, const Limite& lim, std::string& chave) {
  const std::optional<Linha> r = ultimaLinha(db, coluna, valor, saldo, lim);
  chave = r ? r->chave : std::string();
  return Currency::fromCents(r ? r->saldoCents : 0);
}

SaldosAnteriores saldosAntes(engine::Connection& db, const std::string& conta,
                             const std::string& recDesp, const std::string& centro,
                             int32_t parceiro, const Limite& lim) {
  const LeituraConsistente leitura(db);
  SaldosAnteriores s;
  s.conta = SaldoHierarquico(db, kConta, conta, lim).calcular(s.chaveConta);
  s.recDesp = SaldoHierarquico(db, kRecDesp, recDesp, lim).calcular(s.chaveRecDesp);
  // No centre is the absence of one, never a code that a centre could also have.
  if (!centro.empty())
    s.centro = SaldoHierarquico(db, kCentro, centro, lim).calcular(s.chaveCentro);
  s.parceiro = saldoDaUltima(db, "IdParceiroComl", int64_t{parceiro}, "SaldoParceiroComl", lim,
                             s.chaveParceiro);
  s.global = saldoDaUltima(db, nullptr, engine::nullValue(), "SaldoGlobal", lim, s.chaveGlobal);
  return s;
}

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

SerialESaldos ParQrySerialESaldos(engine::Connection& db, int32_t parceiro,
                                  const std::string& centro, const std::string& conta,
                                  const std::string& recDesp, DateTime data) {
  SerialESaldos r;
  Limite lim{data.yyyymmdd() + "999999999", true, ""};
  r.saldos = saldosAntes(db, conta, recDesp, centro, parceiro, lim);
  // Read outside any transaction, the serial and the balances may come from different moments;
  // the claim of the serial and VerificarApos inside the operation's transaction catch that.
  testhook::reach("saldos.antes-do-serial");
  auto cur = db.open(Sql("SELECT Serial FROM Serial"));
  if (!cur->next()) throw FluxoraError(3021, "Nenhum registro atual.");
  r.serial = static_cast<int32_t>(cur->integer(0));
  return r;
}

SaldosAnteriores ParQryLastSaldosByDataId(engine::Connection& db, const std::string& novaChave,
                                          const std::string& chaveAntiga, const std::string& conta,
                                          const std::string& recDesp, const std::string& centro,
                                          int32_t parceiro) {
  Limite lim{novaChave, false, chaveOuNada(chaveAntiga)};
  return saldosAntes(db, conta, recDesp, centro, parceiro, lim);
}

bool VerificarApos(engine::Connection& db, const std::string& novaChave,
                   const std::string& chaveAntiga, const std::string& conta,
                   const std::string& recDesp, const std::string& centro, int32_t parceiro,
                   Currency saldoConta, Currency saldoRecDesp, Currency saldoCentro,
                   Currency saldoParceiro, Currency saldoGlobal) {
  return withStamp("em Module1.VerificarApos", [&] {
    const SaldosAnteriores s =
        ParQryLastSaldosByDataId(db, novaChave, chaveAntiga, conta, recDesp, centro, parceiro);
    return s.conta == saldoConta && s.recDesp == saldoRecDesp && s.centro == saldoCentro &&
           s.parceiro == saldoParceiro && s.global == saldoGlobal;
  });
}

bool VerificarApos(engine::Connection& db, const std::string& novaChave,
                   const std::string& chaveAntiga, const std::string& conta,
                   const std::string& recDesp, const std::string& centro, int32_t parceiro,
                   const SaldosAnteriores& e) {
  return VerificarApos(db, novaChave, chaveAntiga, conta, recDesp, centro, parceiro, e.conta,
                       e.recDesp, e.centro, e.parceiro, e.global);
}

void deslocarSaldosPosteriores(engine::Connection& db, const Dimensoes& d, int64_t cents,
                               const std::string& chave, bool incluiChave) {
  Sql valor;
  valor.bind(cents);
  Sql sql("UPDATE Lancamentos SET ");
  sql.append(acrescimosNasDimensoes(d, valor));
  sql << (incluiChave ? " WHERE DataId >= " : " WHERE DataId > ");
  sql.bind(chave);
  db.execute(sql);
}

}  // namespace fluxora::ledger

namespace fluxora::ledger {

Currency saldoAoFimDoDia(engine::Connection& db, DimensaoDoSaldo dim, const std::string& codigo,
                         DateTime data) {
  const Limite lim{data.yyyymmdd() + "999999999", true, ""};
  std::string chave;
  switch (dim) {
    case DimensaoDoSaldo::conta:
      return SaldoHierarquico(db, kConta, codigo, lim).calcular(chave);
    case DimensaoDoSaldo::recDesp:
      return SaldoHierarquico(db, kRecDesp, codigo, lim).calcular(chave);
    case DimensaoDoSaldo::centro:
      return SaldoHierarquico(db, kCentro, codigo, lim).calcular(chave);
    case DimensaoDoSaldo::parceiro: {
      const std::string id = text::trim(codigo);
      char* fim = nullptr;
      const long long n = std::strtoll(id.c_str(), &fim, 10);
      if (id.empty() || *fim != '\0' || n < INT32_MIN || n > INT32_MAX)
        throw FluxoraError(13, "Tipos incompatíveis: '" + codigo + "' não é um parceiro.");
      return saldoDaUltima(db, "IdParceiroComl", int64_t{n}, "SaldoParceiroComl", lim, chave);
    }
    case DimensaoDoSaldo::global:
      break;
  }
  return saldoDaUltima(db, nullptr, engine::nullValue(), "SaldoGlobal", lim, chave);
}

}  // namespace fluxora::ledger
