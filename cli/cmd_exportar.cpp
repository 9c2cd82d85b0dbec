// `fluxora exportar` and `fluxora importar`: the ledger to CSV, a spreadsheet or a journal, and
// forecast entries and transfers from CSV. The work is in relatorios/; this reads the options.
#include <cstdio>

#include "commands.h"
#include "console.h"
#include "frame/session.h"
#include "relatorios/exportar.h"
#include "relatorios/importar.h"
#include "relatorios/progresso.h"

namespace fluxora::cli {
namespace {

using namespace relatorios;

std::string contagem(int64_t n, const char* um, const char* varios) {
  return milharesBr(n) + " " + (n == 1 ? um : varios);
}

char separadorDe(const Options& o) {
  const std::string s = o.get("separador", ",");
  if (s == "," || s == ";") return s[0];
  throw FluxoraError(5, "Separador inválido: '" + s + "' (use \",\" ou \";\").");
}

int exportarCmd(const std::vector<std::string>& args) {
  const Options o = parseOptions(args, {"bom"});
  if (o.positional.size() != 2) {
    std::fprintf(stderr,
                 "Uso: fluxora exportar BANCO ARQUIVO.csv|.xlsx|.journal [--de DATA] [--ate DATA]\n"
                 "       [--tabela lancamentos|historico] [--separador ,|;] [--bom]\n"
                 "       [--datas iso|br]\n");
    return 2;
  }
  OpcoesExportacao e;
  e.arquivo = o.positional[1];
  const std::string tabela = o.get("tabela", "lancamentos");
  if (tabela != "lancamentos" && tabela != "historico")
    throw FluxoraError(5, "Tabela desconhecida: '" + tabela + "' (use lancamentos ou historico).");
  e.tabela = tabela == "historico" ? TabelaExportada::historico : TabelaExportada::lancamentos;
  if (o.has("de")) e.de = requireDate(o.get("de"), "--de");
  if (o.has("ate")) e.ate = requireDate(o.get("ate"), "--ate");
  e.separador = separadorDe(o);
  e.bom = o.has("bom");
  const std::string datas = o.get("datas", "iso");
  if (datas != "iso" && datas != "br")
    throw FluxoraError(5, "Formato de datas desconhecido: '" + datas + "' (use iso ou br).");
  e.datasBr = datas == "br";
  auto db = openForMaintenance(o.positional[0]);
  const int64_t n = exportar(*db, e);
  std::fprintf(stderr, "%s linhas exportadas para %s.\n", milharesBr(n).c_str(), e.arquivo.c_str());
  return 0;
}

int importarCmd(const std::vector<std::string>& args) {
  const Options o = parseOptions(args, {"simular"});
  if (o.positional.size() != 2) {
    std::fprintf(stderr, "Uso: fluxora importar BANCO ARQUIVO.csv [--simular] [--separador ,|;]\n");
    return 2;
  }
  OpcoesImportacao i;
  i.arquivo = o.positional[1];
  i.simular = o.has("simular");
  if (o.has("separador")) i.separador = separadorDe(o);
  Fluxora fx;
  logInFromConsole(fx, o.positional[0]);
  const ResultadoImportacao r = importarCsv(fx, requireDatabase(FX_ERRO_NAO_INICIALIZADO), i);
  for (const Recusa& x : r.recusas)
    std::fprintf(stderr, "fluxora: linha %lld: %s (erro %d)\n", static_cast<long long>(x.item),
                 x.mensagem.c_str(), x.numero);
  if (r.totalDeRecusas > static_cast<int64_t>(r.recusas.size()))
    std::fprintf(stderr, "fluxora: e mais %lld linhas recusadas.\n",
                 static_cast<long long>(r.totalDeRecusas - static_cast<int64_t>(r.recusas.size())));
  if (r.totalDeRecusas > 0) {
    std::fprintf(stderr, "Nada foi importado de %s.\n", i.arquivo.c_str());
    return 1;
  }
  std::printf("%s e %s %s %s%s.\n", contagem(r.lancamentos, "lançamento", "lançamentos").c_str(),
              contagem(r.transferencias, "transferência", "transferências").c_str(),
              r.gravado ? "importados de" : "conferidos em", i.arquivo.c_str(),
              r.gravado ? "" : "; nada foi gravado (simulação)");
  return 0;
}

const RegisterCommand kExportar({"exportar", "BANCO ARQUIVO.csv|.xlsx|.journal",
                                 "exporta o razão (ou o histórico)", exportarCmd});
const RegisterCommand kImportar({"importar", "BANCO ARQUIVO.csv [--simular]",
                                 "importa lançamentos e transferências de um CSV", importarCmd});

}  // namespace
}  // namespace fluxora::cli
