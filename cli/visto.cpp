#include "cli/visto.h"

#include "comum/banco.h"
#include "comum/saida.h"
#include "interno/banco.h"

namespace fluxora::cli {

using namespace comum;

std::optional<LancamentoVisto> lerLancamentoVisto(const std::string& banco, int32_t id) {
  auto db = abrirBanco(banco);
  engine::Sql sql(
      "SELECT IdConcorrencia, Transferencia, Data, Valor, CodConta, Historico, Realizado FROM "
      "Lancamentos WHERE Id = ");
  sql.bind(int64_t{id});
  const Recordset rs = AbrirRecordset(*db, sql);
  if (rs.RecordCount() == 0) return std::nullopt;
  LancamentoVisto v;
  v.idConcorrencia = toInt32(rs.Field("IdConcorrencia"));
  v.transferencia = toInt32(rs.Field("Transferencia")) != 0;
  v.data = rs.Field("Data");
  v.valor = toCurrency(rs.Field("Valor"));
  v.realizado = NullToStr(rs.Field("Realizado"));
  const auto dia = v.data.toDate();
  v.descricao = (dia ? dataBr(*dia) + ", " : std::string()) + "conta " +
                NullToStr(rs.Field("CodConta")) + ", " + valorBr(v.valor) + ", " +
                NullToStr(rs.Field("Historico"));
  return v;
}

}  // namespace fluxora::cli
