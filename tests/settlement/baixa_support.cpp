#include "settlement/baixa_support.h"

#include <algorithm>
#include <tuple>

namespace fluxora::testing {

CBaixa pedido(const CLancamento& e, int32_t tipo, const Variant& data, Currency valor) {
  CBaixa b;
  b.TipoBaixa(tipo);
  b.DataRealizacao(data);
  b.ValorBaixado(valor);
  b.IdLancamento(e.Id());
  b.IdConcorrencia(e.IdConcorrencia());
  return b;
}

FluxoraError falhaDe(const std::function<void()>& body) {
  try {
    body();
  } catch (const FluxoraError& e) {
    return e;
  }
  ADD_FAILURE() << "esperava uma falha";
  return FluxoraError(0, "");
}

bool operator==(const Linha& a, const Linha& b) {
  auto campos = [](const Linha& l) {
    return std::tie(l.id, l.dataId, l.conta, l.tipo, l.centro, l.realizado, l.temCentro,
                    l.temParceiro, l.parceiro, l.valor, l.concorrencia, l.data);
  };
  return campos(a) == campos(b) && std::equal(a.saldo, a.saldo + 5, b.saldo);
}

int64_t linhasDeHistorico(engine::Connection& db) {
  auto cur = db.open(engine::Sql("SELECT count(*) FROM HistoricosDeLancamentos"));
  cur->next();
  return cur->integer(0);
}

std::map<int32_t, Linha> lerLinhas(engine::Connection& db) {
  std::map<int32_t, Linha> r;
  auto cur = db.open(engine::Sql(
      "SELECT Id, DataId, CodConta, CodRecDesp, CodCentroCusto, IdParceiroComl, Valor, Realizado, "
      "SaldoConta, SaldoRecDesp, SaldoCentroCusto, SaldoParceiroComl, SaldoGlobal, "
      "IdConcorrencia, Data FROM Lancamentos"));
  while (cur->next()) {
    Linha l;
    l.id = static_cast<int32_t>(cur->integer(0));
    l.dataId = cur->text(1);
    l.conta = cur->text(2);
    l.tipo = cur->text(3);
    l.temCentro = !cur->isNull(4);
    if (l.temCentro) l.centro = cur->text(4);
    l.temParceiro = !cur->isNull(5);
    if (l.temParceiro) l.parceiro = cur->integer(5);
    l.valor = cur->integer(6);
    l.realizado = cur->text(7);
    for (int k = 0; k < 5; ++k) l.saldo[k] = cur->integer(8 + k);
    l.concorrencia = cur->integer(13);
    if (!cur->isNull(14)) l.data = cur->text(14);
    r[l.id] = l;
  }
  return r;
}

namespace {
bool comeca(const std::string& s, const std::string& p) {
  return s.compare(0, p.size(), p) == 0;
}
}  // namespace

std::vector<std::string> divergenciasIngenuas(const std::map<int32_t, Linha>& linhas) {
  std::vector<std::string> out;
  for (const auto& [id, r] : linhas) {
    int64_t esperado[5] = {};
    for (const auto& [xid, x] : linhas) {
      if (x.dataId > r.dataId || x.realizado == "N") continue;
      if (comeca(x.conta, r.conta)) esperado[kConta] += x.valor;
      if (x.tipo == "001" ? r.tipo == "001" : comeca(x.tipo, r.tipo)) esperado[kRecDesp] += x.valor;
      if (r.temCentro && x.temCentro && comeca(x.centro, r.centro)) esperado[kCentro] += x.valor;
      if (r.temParceiro && x.temParceiro && x.parceiro == r.parceiro)
        esperado[kParceiro] += x.valor;
      esperado[kGlobal] += x.valor;
    }
    for (int k = 0; k < 5; ++k) {
      if (esperado[k] != r.saldo[k])
        out.push_back("Id " + std::to_string(id) + " " + kColunas[k] + ": gravado " +
                      std::to_string(r.saldo[k]) + ", esperado " + std::to_string(esperado[k]));
    }
  }
  return out;
}

std::vector<int64_t> acoesDoHistorico(engine::Connection& db, int32_t id) {
  engine::Sql sql("SELECT IdAcao FROM HistoricosDeLancamentos WHERE Id = ");
  sql.bind(int64_t{id}) << " ORDER BY IdHistorico";
  std::vector<int64_t> r;
  auto cur = db.open(sql);
  while (cur->next()) r.push_back(cur->integer(0));
  return r;
}

}  // namespace fluxora::testing
