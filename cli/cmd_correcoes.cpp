// `fluxora transferir`, `fluxora excluir` and `fluxora estornar`: transfers, deletion and
// reversal, for people.
#include <cstdio>
#include <optional>

#include "commands.h"
#include "console.h"

namespace fluxora::cli {
namespace {

int32_t requireId(const std::string& text, const char* what) {
  size_t used = 0;
  long long n = 0;
  try {
    n = std::stoll(text, &used);
  } catch (...) {
    used = 0;
  }
  if (used == 0 || used != text.size() || n < INT32_MIN || n > INT32_MAX)
    throw FluxoraError(5, std::string("Número inválido em ") + what + ": '" + text + "'.");
  return static_cast<int32_t>(n);
}

// The entry as the user is looking at it: the version to act on and a line describing it.
struct Visto {
  int32_t idConcorrencia = 0;
  bool transferencia = false;
  std::string descricao;
};

std::optional<Visto> lerLancamento(const std::string& banco, int32_t id) {
  auto db = openForMaintenance(banco);
  engine::Sql sql(
      "SELECT IdConcorrencia, Transferencia, DataId, CodConta, Valor, Historico FROM Lancamentos "
      "WHERE Id = ");
  sql.bind(int64_t{id});
  auto cur = db->open(sql);
  if (!cur->next()) return std::nullopt;
  Visto v;
  v.idConcorrencia = static_cast<int32_t>(cur->integer(0));
  v.transferencia = cur->integer(1) != 0;
  const std::string dataId = cur->text(2);
  v.descricao = dataId.substr(6, 2) + "/" + dataId.substr(4, 2) + "/" + dataId.substr(0, 4) +
                ", conta " + cur->text(3) + ", " + moneyBr(Currency::fromCents(cur->integer(4))) +
                ", " + cur->text(5);
  return v;
}

// The version to act on: --concorrencia when given, else the one stored now (what the user
// sees); an entry that does not exist gets the library's own message.
Visto versaoVista(const Options& o, const std::string& banco, int32_t id) {
  Visto v = lerLancamento(banco, id).value_or(Visto{});
  if (o.has("concorrencia")) v.idConcorrencia = requireId(o.get("concorrencia"), "--concorrencia");
  return v;
}

int transferir(const std::vector<std::string>& args) {
  const Options o = parseOptions(args, {});
  const bool historicos =
      o.has("historico") || (o.has("historico-saida") && o.has("historico-entrada"));
  if (o.positional.size() != 1 || !o.has("data") || !o.has("valor") || !o.has("origem") ||
      !o.has("destino") || !historicos) {
    std::fprintf(stderr,
                 "Uso: fluxora transferir BANCO --data DATA --valor VALOR --origem CONTA\n"
                 "       --destino CONTA --historico TEXTO [--historico-saida TEXTO]\n"
                 "       [--historico-entrada TEXTO] [--documento-saida DOC]\n"
                 "       [--documento-entrada DOC]\n");
    return 2;
  }
  Fluxora fx;
  logInFromConsole(fx, o.positional[0]);
  CTransferencia t;
  t.CodContaOrigem(o.get("origem"));
  t.CodContaDestino(o.get("destino"));
  t.Valor(requireAmount(o.get("valor"), "--valor"));
  t.DataDaTransferencia(requireDate(o.get("data"), "--data"));
  t.HistoricoSaida(o.get("historico-saida", o.get("historico")));
  t.HistoricoEntrada(o.get("historico-entrada", o.get("historico")));
  t.DocumentoSaida(o.get("documento-saida"));
  t.DocumentoEntrada(o.get("documento-entrada"));
  const std::vector<CLancamento> metades = fx.FazerTransferenciaFX(t);
  std::printf("Transferência gravada em %s:\n", t.DataDaTransferencia().shortBr().c_str());
  for (const CLancamento& e : metades) {
    std::printf("  lançamento %d (%s) na conta %s: %s; saldo da conta: %s\n", e.Id(),
                e.Transferencia() == 1 ? "saída" : "entrada", e.CodConta().c_str(),
                moneyBr(e.Valor()).c_str(), moneyBr(e.SaldoConta()).c_str());
  }
  return 0;
}

int excluir(const std::vector<std::string>& args) {
  const Options o = parseOptions(args, {});
  if (o.positional.size() != 1 || !o.has("id")) {
    std::fprintf(stderr, "Uso: fluxora excluir BANCO --id ID [--concorrencia N]\n");
    return 2;
  }
  const int32_t id = requireId(o.get("id"), "--id");
  Fluxora fx;
  logInFromConsole(fx, o.positional[0]);
  const Visto v = versaoVista(o, o.positional[0], id);
  fx.ExcluirLancamentoFX(id, v.idConcorrencia);
  std::printf("Lançamento %d excluído (%s)%s.\n", id, v.descricao.c_str(),
              v.transferencia ? ", com a outra metade da transferência" : "");
  return 0;
}

int estornar(const std::vector<std::string>& args) {
  const Options o = parseOptions(args, {});
  if (o.positional.size() != 1 || !o.has("id") || !o.has("historico")) {
    std::fprintf(stderr,
                 "Uso: fluxora estornar BANCO --id ID --historico TEXTO [--concorrencia N]\n");
    return 2;
  }
  const int32_t id = requireId(o.get("id"), "--id");
  Fluxora fx;
  logInFromConsole(fx, o.positional[0]);
  const Visto v = versaoVista(o, o.positional[0], id);
  fx.EstornarLancamentoFX(o.get("historico"), id, v.idConcorrencia);
  std::printf("Lançamento %d estornado (%s)%s.\n", id, v.descricao.c_str(),
              v.transferencia ? ", com a outra metade da transferência" : "");
  return 0;
}

const RegisterCommand kTransferir({"transferir",
                                   "BANCO --data --valor --origem --destino --historico",
                                   "transfere um valor entre duas contas", transferir});
const RegisterCommand kExcluir({"excluir", "BANCO --id ID [--concorrencia N]",
                                "exclui um lançamento (ou a transferência inteira)", excluir});
const RegisterCommand kEstornar({"estornar", "BANCO --id ID --historico TEXTO",
                                 "estorna um lançamento (ou a transferência inteira)", estornar});

}  // namespace
}  // namespace fluxora::cli
