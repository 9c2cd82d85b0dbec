// `fluxora init`: a new database file (or an empty database on a server), optionally with sample
// master data and its first user.
#include <cstdio>
#include <filesystem>

#include "comum/banco.h"
#include "comum/commands.h"
#include "comum/console.h"
#include "interno/banco.h"
#include "interno/cadastro.h"

namespace fluxora::cli {

using namespace comum;
namespace {

constexpr const char* kAdmin = "admin";

class Init final : public Comando {
 public:
  void declarar(CLI::App& app) override {
    declararBanco(app, banco_);
    declararChave(app, "--exemplo", exemplo_,
                  "acrescenta contas, tipos, centros e parceiros de exemplo e o usuário admin, com "
                  "a senha de FLUXORA_SENHA ou digitada duas vezes no terminal");
  }

  int executar() override {
    exigirArquivoNovo(banco_);
    const std::string mostrado = engine::shownTarget(banco_);
    // Asked before anything is written: without a password nothing is created.
    const std::string senha = exemplo_ ? senhaNova(kAdmin) : "";
    try {
      criar(senha);
    } catch (...) {
      apagarArquivoNovo();
      throw;
    }
    if (!exemplo_) {
      std::printf(
          "Banco de dados criado: %s, sem cadastros nem usuários (fluxora mestre e fluxora "
          "usuario os gravam).\n",
          mostrado.c_str());
      return 0;
    }
    std::printf(
        "Banco de dados criado: %s, com contas, tipos, centros e parceiros de exemplo.\n"
        "Usuário %s criado (Id 1) com a senha informada: entre com FLUXORA_USUARIO=%s e essa "
        "senha.\n",
        mostrado.c_str(), kAdmin, kAdmin);
    return 0;
  }

 private:
  // In one transaction: a server's database this command could not finish stays empty.
  void criar(const std::string& senha) {
    auto db = abrirBanco(banco_, Abertura::Nova);
    criado_ = true;
    CDaoTrans trans(*db);
    trans.BegTrans();
    schema::create(*db, databaseOptions(banco_).readRole);
    if (exemplo_) {
      schema::addSampleMasterData(*db);
      schema::addUser(*db, 1, kAdmin, senha, "ADMINISTRADOR");
    }
    trans.ComTrans();
  }

  // A file this command created and could not finish is not left behind half-made.
  void apagarArquivoNovo() {
    if (!criado_ || engine::isServerUri(banco_)) return;
    std::error_code ec;
    for (const char* sufixo : {"", "-wal", "-shm", "-journal"})
      std::filesystem::remove(banco_ + sufixo, ec);
  }

  std::string banco_;
  bool exemplo_ = false;
  bool criado_ = false;
};

const RegistroDeComando<Init> kInit({"init", "cria um banco de dados novo", Grupo::Cadastros,
                                     "FLUXORA_SENHA=... fluxora init razao.db --exemplo"});

}  // namespace
}  // namespace fluxora::cli
