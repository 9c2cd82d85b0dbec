/*
 * Reads one entry by Id and turns it into the version number, values and one-line description
 * shown before acting on it. For an entry marked as a transfer, a second query on the same
 * connection describes its other half.
 */
#include "cli/visto.h"

#include "comum/banco.h"
#include "comum/saida.h"
#include "interno/banco.h"

namespace fluxora::cli {

using namespace comum;
namespace {

// The half paired with the entry `id` by its transfer, as the tool describes it ("" for none).
std::string outraMetade(engine::Connection& db, int32_t id) {
  // One row of Transferencias holds both Ids, and `id` may be on either side, so each branch joins
  // the opposite one: with the pair 7 and 8, asking for 7 finds 8 and asking for 8 finds 7.
  engine::Sql sql(
      "SELECT L.Id, L.CodConta, L.Valor FROM Transferencias T JOIN Lancamentos L ON "
      "(T.SerialSai = ");
  sql.bind(int64_t{id}) << " AND L.Id = T.SerialEntra) OR (T.SerialEntra = ";
  sql.bind(int64_t{id}) << " AND L.Id = T.SerialSai)";
  const Recordset rs = AbrirRecordset(db, sql);
  if (rs.RecordCount() == 0) return "";
  return "lançamento " + std::to_string(toInt32(rs.Field("Id"))) + ", conta " +
         NullToStr(rs.Field("CodConta")) + ", " + valorBr(toCurrency(rs.Field("Valor")));
}

}  // namespace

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
  // When the stored value yields no date, the description simply begins at "conta".
  v.descricao = (dia ? dataBr(*dia) + ", " : std::string()) + "conta " +
                NullToStr(rs.Field("CodConta")) + ", " + valorBr(v.valor) + ", " +
                NullToStr(rs.Field("Historico"));
  if (v.transferencia) v.outraMetade = outraMetade(*db, id);
  return v;
}

}  // namespace fluxora::cli
