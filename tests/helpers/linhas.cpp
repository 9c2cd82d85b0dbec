#include "helpers/linhas.h"

#include <algorithm>
#include <tuple>

namespace fluxora::testing {

bool operator==(const Linha& a, const Linha& b) {
  auto campos = [](const Linha& l) {
    return std::tie(l.id, l.dataId, l.conta, l.tipo, l.centro, l.realizado, l.temCentro,
                    l.temParceiro, l.parceiro, l.valor, l.idConcorrencia, l.transferencia,
                    l.estornado, l.estorno, l.data);
  };
  return campos(a) == campos(b) && std::equal(a.saldos, a.saldos + 5, b.saldos);
}

std::map<int32_t, Linha> lerLinhas(engine::Connection& db) {
  std::map<int32_t, Linha> r;
  auto cur = db.open(engine::Sql(
      "SELECT Id, DataId, CodConta, CodRecDesp, CodCentroCusto, IdParceiroComl, Valor, Realizado, "
      "SaldoConta, SaldoRecDesp, SaldoCentroCusto, SaldoParceiroComl, SaldoGlobal, "
      "IdConcorrencia, Data, Transferencia, Estornado, Estorno FROM Lancamentos"));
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
    for (int k = 0; k < 5; ++k) l.saldos[k] = cur->integer(8 + k);
    l.idConcorrencia = cur->integer(13);
    if (!cur->isNull(14)) l.data = cur->text(14);
    l.transferencia = cur->integer(15);
    l.estornado = cur->integer(16) != 0;
    l.estorno = cur->integer(17) != 0;
    r[l.id] = l;
  }
  return r;
}

}  // namespace fluxora::testing
