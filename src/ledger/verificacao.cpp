#include "ledger/verificacao.h"

#include <unordered_map>

#include "fluxora/currency.h"
#include "ledger/saldos.h"

namespace fluxora::ledger {

namespace {

using engine::Sql;

std::string fold(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Running sums of one hierarchical dimension. Every code seen gets, once, the list of the
// subtree sums it feeds: its own and those of every code present in the ledger that is a
// prefix of it. A row then costs one look-up and a few additions.
class Hierarquia {
 public:
  // Registers every distinct code before the pass, so a parent that first appears late still
  // sees the earlier rows of its children.
  void conhecer(const std::string& code) { codes_.emplace(fold(code), Code{}); }
  void preparar(bool carveOut001) {
    for (auto& [code, info] : codes_) {
      for (size_t len = 1; len <= code.size(); ++len) {
        auto it = codes_.find(code.substr(0, len));
        if (it == codes_.end()) continue;
        // A row of type exactly "001" counts only under "001" itself.
        if (carveOut001 && code == "001" && len != code.size()) continue;
        info.alimenta.push_back(&it->second.soma);
      }
    }
  }
  void contar(const std::string& code, int64_t cents) {
    for (int64_t* s : codes_.at(fold(code)).alimenta) *s = addCents(*s, cents);
  }
  int64_t saldo(const std::string& code) const { return codes_.at(fold(code)).soma; }

 private:
  struct Code {
    int64_t soma = 0;
    std::vector<int64_t*> alimenta;
  };
  std::unordered_map<std::string, Code> codes_;  // node-based: the pointers stay valid
};

void conhecerCodigos(engine::Connection& db, const char* coluna, Hierarquia& h) {
  auto cur = db.open(Sql(std::string("SELECT DISTINCT ") + coluna + " FROM Lancamentos WHERE " +
                         coluna + " IS NOT NULL"));
  while (cur->next()) h.conhecer(cur->text(0));
}

}  // namespace

ResultadoVerificacao verificarSaldos(engine::Connection& db, size_t maxListadas) {
  ResultadoVerificacao r;
  const LeituraConsistente leitura(db);  // one snapshot for the distinct codes and the pass

  Hierarquia contas, tipos, centros;
  conhecerCodigos(db, "CodConta", contas);
  conhecerCodigos(db, "CodRecDesp", tipos);
  conhecerCodigos(db, "CodCentroCusto", centros);
  contas.preparar(false);
  tipos.preparar(true);
  centros.preparar(false);
  std::unordered_map<int64_t, int64_t> parceiros;
  int64_t global = 0;

  auto cur = db.open(Sql(
      "SELECT Id, DataId, CodConta, CodRecDesp, CodCentroCusto, IdParceiroComl, Valor, Realizado, "
      "SaldoConta, SaldoRecDesp, SaldoCentroCusto, SaldoParceiroComl, SaldoGlobal "
      "FROM Lancamentos ORDER BY DataId"));
  while (cur->next()) {
    ++r.linhas;
    const std::string conta = cur->text(2), tipo = cur->text(3);
    const bool temCentro = !cur->isNull(4), temParceiro = !cur->isNull(5);
    const std::string centro = temCentro ? cur->text(4) : std::string();
    const int64_t parceiro = temParceiro ? cur->integer(5) : 0;
    const int64_t valor = cur->integer(6);
    const bool conta_ = cur->text(7) != "N" && cur->text(7) != "n";
    if (conta_) {
      contas.contar(conta, valor);
      tipos.contar(tipo, valor);
      if (temCentro) centros.contar(centro, valor);
      if (temParceiro) parceiros[parceiro] = addCents(parceiros[parceiro], valor);
      global = addCents(global, valor);
    }
    const int64_t esperado[5] = {contas.saldo(conta), tipos.saldo(tipo),
                                 temCentro ? centros.saldo(centro) : 0,
                                 temParceiro ? parceiros[parceiro] : 0, global};
    static const char* const kColunas[5] = {"SaldoConta", "SaldoRecDesp", "SaldoCentroCusto",
                                            "SaldoParceiroComl", "SaldoGlobal"};
    bool diverge = false;
    for (int k = 0; k < 5; ++k) {
      const int64_t gravado = cur->integer(8 + k);
      if (gravado == esperado[k]) continue;
      diverge = true;
      if (r.divergencias.size() < maxListadas)
        r.divergencias.push_back({static_cast<int32_t>(cur->integer(0)), cur->text(1), kColunas[k],
                                  gravado, esperado[k]});
    }
    r.linhasDivergentes += diverge;
  }
  return r;
}

}  // namespace fluxora::ledger
