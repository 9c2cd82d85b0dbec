// `fluxora baixar`: settling a forecast entry, for people. What the person leaves out is taken
// from the entry as it stands: its amount, its forecast date and its current version.
#include <cstdio>
#include <cstdlib>

#include "commands.h"
#include "console.h"
#include "frame/convert.h"

namespace fluxora::cli {
namespace {

int32_t requireCount(const std::string& text, const char* what) {
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || v < 0 || v > INT32_MAX)
    throw FluxoraError(5, std::string("Número inválido em ") + what + ": '" + text + "'.");
  return static_cast<int32_t>(v);
}

int32_t tipoDaBaixa(const std::string& nome) {
  if (nome == "total") return BAIXA_TOTAL;
  if (nome == "parcial") return BAIXA_PARCIAL;
  if (nome == "nao-realizado") return BAIXA_NAO_REALIZADO;
  throw FluxoraError(
      5, "Tipo de baixa desconhecido: '" + nome + "' (use total, parcial ou nao-realizado).");
}

struct Previsto {
  Currency valor;
  Variant data;
  int32_t concorrencia = 0;
};

Previsto lerPrevisto(const std::string& banco, int32_t id) {
  auto db = openForMaintenance(banco);
  engine::Sql sql("SELECT Valor, Data, IdConcorrencia FROM Lancamentos WHERE Id = ");
  sql.bind(int64_t{id});
  const Recordset rs = AbrirRecordset(*db, sql);
  if (rs.RecordCount() == 0)
    throw FluxoraError(5, "Lançamento " + std::to_string(id) + " não encontrado.");
  return {toCurrency(rs.Field("Valor")), rs.Field("Data"), toInt32(rs.Field("IdConcorrencia"))};
}

int baixar(const std::vector<std::string>& args) {
  const Options o = parseOptions(args, {});
  if (o.positional.size() != 1 || !o.has("id") || !o.has("tipo") ||
      (o.get("tipo") == "parcial" && !o.has("valor"))) {
    std::fprintf(stderr,
                 "Uso: fluxora baixar BANCO --id ID --tipo total|parcial|nao-realizado\n"
                 "       [--data DATA] [--valor VALOR] [--concorrencia N]\n"
                 "  Sem --data, a data prevista; sem --valor, o valor previsto (a baixa parcial\n"
                 "  exige --valor); sem --concorrencia, a versão atual do lançamento.\n");
    return 2;
  }
  const int32_t id = requireCount(o.get("id"), "--id");
  const int32_t tipo = tipoDaBaixa(o.get("tipo"));
  const Previsto previsto = lerPrevisto(o.positional[0], id);
  CBaixa b;
  b.TipoBaixa(tipo);
  b.IdLancamento(id);
  b.IdConcorrencia(o.has("concorrencia") ? requireCount(o.get("concorrencia"), "--concorrencia")
                                         : previsto.concorrencia);
  b.ValorBaixado(o.has("valor") ? requireAmount(o.get("valor"), "--valor") : previsto.valor);
  b.DataRealizacao(o.has("data") ? Variant(requireDate(o.get("data"), "--data")) : previsto.data);

  Fluxora fx;
  logInFromConsole(fx, o.positional[0]);
  const std::shared_ptr<CLancamento> e = fx.BaixarLancamentoFX(b);
  if (tipo == BAIXA_NAO_REALIZADO) {
    std::printf("Lançamento %d baixado como não realizado: %s deixa de contar nos saldos.\n",
                e->Id(), moneyBr(e->Valor()).c_str());
  } else {
    std::printf("Lançamento %d baixado em %s: %s realizado. Saldo da conta %s: %s.\n", e->Id(),
                e->Data().toDate().value_or(DateTime()).shortBr().c_str(),
                moneyBr(e->Valor()).c_str(), e->CodConta().c_str(),
                moneyBr(e->SaldoConta()).c_str());
  }
  return 0;
}

const RegisterCommand kBaixar({"baixar", "BANCO --id ID --tipo T [--data D] [--valor V]",
                               "baixa um lançamento: total, parcial ou não realizado", baixar});

}  // namespace
}  // namespace fluxora::cli
