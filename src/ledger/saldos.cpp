#include "ledger/saldos.h"

#include "frame/raise.h"
#include "frame/testhook.h"
#include "frame/text.h"
#include "ledger/pertinencia.h"
#include "model/schema.h"

namespace fluxora::ledger {

namespace {

using engine::Sql;

// Which rows qualify as lying before the place asked about.
struct Limite {
  std::string chave;        // the bound key
  bool inclusivo = false;   // DataId <= chave (true) or DataId < chave (false)
  std::string chaveExcluida;  // a key left aside ("" for none)

  void append(Sql& sql) const {
    sql << (inclusivo ? " AND DataId <= " : " AND DataId < ");
    sql.bind(chave);
    if (!chaveExcluida.empty()) {
      sql << " AND DataId <> ";
      sql.bind(chaveExcluida);
    }
  }
};

struct Dimensao {
  const char* codigo;  // the code column
  const char* saldo;   // the balance column
  bool hierarquica;    // codes nest by prefix
  bool carveOut001;    // rows of type exactly "001" count only under "001"
};

constexpr Dimensao kConta{"CodConta", "SaldoConta", true, false};
constexpr Dimensao kRecDesp{"CodRecDesp", "SaldoRecDesp", true, true};
constexpr Dimensao kCentro{"CodCentroCusto", "SaldoCentroCusto", true, false};
constexpr Dimensao kParceiro{"IdParceiroComl", "SaldoParceiroComl", false, false};

struct Ultimo {
  std::string chave;
  int64_t saldoCents = 0;
};

// The last qualifying row whose code is exactly `valor` (or, with an empty column, the last
// qualifying row of all) and its stored balance.
Ultimo ultimaLinha(engine::Connection& db, const char* coluna, const engine::Value& valor,
                   const char* saldo, const Limite& lim) {
  Sql sql(std::string("SELECT DataId, ") + saldo + " FROM Lancamentos WHERE 1 = 1");
  if (coluna) {
    sql << " AND " << coluna << " = ";
    sql.bind(valor);
  }
  lim.append(sql);
  sql << " ORDER BY DataId DESC LIMIT 1";
  auto cur = db.open(sql);
  Ultimo u;
  if (cur->next()) {
    u.chave = cur->text(0);
    u.saldoCents = cur->integer(1);
  }
  return u;
}

// The amounts of the counting rows after `depoisDe` that qualify and whose code lies strictly
// under `codigo`. Visits each distinct code below `codigo` with one index seek, then sums that
// code's rows after the last row of `codigo` itself.
int64_t somaAbaixo(engine::Connection& db, const Dimensao& dim, const std::string& codigo,
                   const std::string& depoisDe, const Limite& lim) {
  // Codes that begin with `codigo` sort between it and it followed by a byte no text holds.
  const std::string fim = codigo + '\xFF';
  int64_t total = 0;
  std::string anterior = codigo;
  for (;;) {
    Sql next(std::string("SELECT ") + dim.codigo + " FROM Lancamentos WHERE " + dim.codigo + " > ");
    next.bind(anterior) << " AND " << dim.codigo << " < ";
    next.bind(fim) << " ORDER BY " << dim.codigo << " LIMIT 1";
    auto cur = db.open(next);
    if (!cur->next()) break;
    anterior = cur->text(0);
    if (!text::startsWithNoCase(anterior, codigo)) continue;
    if (dim.carveOut001 && ehTipoTransferencia(anterior)) continue;
    Sql sum(std::string("SELECT coalesce(sum(Valor), 0) FROM Lancamentos WHERE ") + dim.codigo + " = ");
    sum.bind(anterior) << " AND Realizado <> 'N'";
    if (!depoisDe.empty()) {
      sum << " AND DataId > ";
      sum.bind(depoisDe);
    }
    lim.append(sum);
    auto s = db.open(sum);
    s->next();
    total = addCents(total, s->integer(0));
  }
  return total;
}

// The balance of one hierarchical dimension at the place, and the key it was taken from.
Currency saldoHierarquico(engine::Connection& db, const Dimensao& dim, const std::string& codigo,
                          const Limite& lim, std::string& chave) {
  const Ultimo r = ultimaLinha(db, dim.codigo, codigo, dim.saldo, lim);
  chave = r.chave;
  return Currency::fromCents(addCents(r.saldoCents, somaAbaixo(db, dim, codigo, r.chave, lim)));
}

SaldosAnteriores saldosAntes(engine::Connection& db, const std::string& conta,
                             const std::string& recDesp, const std::string& centro,
                             int32_t parceiro, const Limite& lim) {
  SaldosAnteriores s;
  s.conta = saldoHierarquico(db, kConta, conta, lim, s.chaveConta);
  s.recDesp = saldoHierarquico(db, kRecDesp, recDesp, lim, s.chaveRecDesp);
  s.centro = saldoHierarquico(db, kCentro, centro, lim, s.chaveCentro);
  const Ultimo p = ultimaLinha(db, kParceiro.codigo, int64_t{parceiro}, kParceiro.saldo, lim);
  s.parceiro = Currency::fromCents(p.saldoCents);
  s.chaveParceiro = p.chave;
  const Ultimo g = ultimaLinha(db, nullptr, engine::nullValue(), "SaldoGlobal", lim);
  s.global = Currency::fromCents(g.saldoCents);
  s.chaveGlobal = g.chave;
  return s;
}

// A single blank stands for "no old key".
std::string chaveOuNada(const std::string& k) { return text::trim(k); }

}  // namespace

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
