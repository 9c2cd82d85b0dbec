// `fluxora migrar ORIGEM DESTINO`: copies a whole ledger between two databases (files or
// servers), into a destination made by `init` and still empty; the copy is checked before it is
// committed (see ledger/migracao.h).
#include <unistd.h>

#include <cstdio>

#include "banco.h"
#include "commands.h"
#include "frame/session.h"
#include "ledger/migracao.h"

namespace fluxora::cli {
namespace {

// The destination's database password: FLUXORA_DB_PASSWORD_DESTINO (or the file
// FLUXORA_DB_PASSWORD_DESTINO_FILE names) when set, else the same setting as the origin's.
std::unique_ptr<engine::Connection> abrirDestino(const std::string& destino) {
  const char* const kDestino = "FLUXORA_DB_PASSWORD_DESTINO";
  if (!isSet(kDestino)) return abrirBanco(destino);
  return engine::open(databaseOptions(destino, kDestino));
}

class Migrar final : public Comando {
 public:
  void declarar(CLI::App& app) override {
    declararArgumento(app, "ORIGEM", origem_,
                      "o razão copiado: um arquivo, ou o URI postgresql:// de um servidor")
        ->required();
    declararArgumento(app, "DESTINO", destino_,
                      "um razão criado por fluxora init e ainda vazio (arquivo ou servidor); a "
                      "senha do seu banco vem de FLUXORA_DB_PASSWORD_DESTINO, se definida")
        ->required();
  }

  int executar() override {
    auto de = abrirBanco(origem_);
    auto para = abrirDestino(destino_);
    ledger::Progresso progresso;
    if (::isatty(STDERR_FILENO))
      progresso = [](const std::string& tabela, int64_t feitas, int64_t total) {
        std::fprintf(stderr, "\r  %-24s %15s de %s linhas", tabela.c_str(),
                     milharesBr(feitas).c_str(), milharesBr(total).c_str());
        if (feitas >= total) std::fputc('\n', stderr);
        std::fflush(stderr);
      };
    const ledger::ResultadoMigracao r = ledger::migrarRazao(*de, *para, progresso);
    std::printf("Razão migrado de %s para %s: %s, %s.\n", engine::shownTarget(origem_).c_str(),
                engine::shownTarget(destino_).c_str(),
                contagem(r.linhas, "linha", "linhas").c_str(),
                contagem(r.lancamentos, "lançamento", "lançamentos").c_str());
    std::printf("Saldos do destino recalculados: todos conferem.\n");
    std::printf("Digest do conteúdo (igual na origem e no destino): %s\n", r.digest.c_str());
    return 0;
  }

 private:
  std::string origem_, destino_;
};

const RegistroDeComando<Migrar> kMigrar(
    {"migrar", "copia um razão inteiro para um banco novo (arquivo ou servidor)", Grupo::Cadastros,
     "fluxora migrar razao.db postgresql://fluxora@servidor/razao"});

}  // namespace
}  // namespace fluxora::cli
