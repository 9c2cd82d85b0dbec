// `fluxora migrar ORIGEM DESTINO`: copies a whole ledger between two databases (files or
// servers), into a destination made by `init` and still empty; the copy is checked before it is
// committed (see ledger/migracao.h).
#include <unistd.h>

#include <cstdio>

#include "commands.h"
#include "console.h"
#include "frame/session.h"
#include "ledger/migracao.h"

namespace fluxora::cli {
namespace {

// The destination's database password: FLUXORA_DB_PASSWORD_DESTINO (or the file
// FLUXORA_DB_PASSWORD_DESTINO_FILE names) when set, else the same setting as the origin's.
std::unique_ptr<engine::Connection> openDestination(const std::string& target) {
  const char* const kDestino = "FLUXORA_DB_PASSWORD_DESTINO";
  if (!isSet(kDestino)) return openForMaintenance(target);
  return engine::open(databaseOptions(target, kDestino));
}

int migrar(const std::vector<std::string>& args) {
  const Options o = parseOptions(args, {});
  if (o.positional.size() != 2) {
    std::fprintf(stderr,
                 "Uso: fluxora migrar ORIGEM DESTINO\n"
                 "O destino é um razão criado por 'fluxora init' e ainda vazio. A senha do banco\n"
                 "de destino vem de FLUXORA_DB_PASSWORD_DESTINO (ou _DESTINO_FILE), se definida.\n");
    return 2;
  }
  const std::string origem = engine::shownTarget(o.positional[0]);
  const std::string destino = engine::shownTarget(o.positional[1]);
  auto from = openForMaintenance(o.positional[0]);
  auto to = openDestination(o.positional[1]);
  const bool terminal = ::isatty(STDERR_FILENO) != 0;
  ledger::Progresso progresso;
  if (terminal)
    progresso = [](const std::string& tabela, int64_t feitas, int64_t total) {
      std::fprintf(stderr, "\r  %-24s %12lld de %lld linhas", tabela.c_str(),
                   static_cast<long long>(feitas), static_cast<long long>(total));
      if (feitas >= total) std::fputc('\n', stderr);
      std::fflush(stderr);
    };
  const ledger::ResultadoMigracao r = ledger::migrarRazao(*from, *to, progresso);
  std::printf("Razão migrado de %s para %s: %lld linhas, %lld lançamentos.\n", origem.c_str(),
              destino.c_str(), static_cast<long long>(r.linhas),
              static_cast<long long>(r.lancamentos));
  std::printf("Saldos do destino recalculados: todos conferem.\n");
  std::printf("Digest do conteúdo (igual na origem e no destino): %s\n", r.digest.c_str());
  return 0;
}

const RegisterCommand kMigrar({"migrar", "ORIGEM DESTINO",
                               "copia um razão inteiro para um banco novo (arquivo ou servidor)",
                               migrar});

}  // namespace
}  // namespace fluxora::cli
