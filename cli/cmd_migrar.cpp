// `fluxora migrar ORIGEM DESTINO`: copies a whole ledger between two databases (files or
// servers), into a destination made by `init` and still empty; the copy is checked before it is
// committed (see migration/migracao.h).
#include <unistd.h>

#include <cstdio>

#include "comum/banco.h"
#include "comum/commands.h"
#include "comum/falhas.h"
#include "interno/banco.h"
#include "interno/manutencao.h"

namespace fluxora::cli {

using namespace comum;
namespace {

const char* const kSenhaDoDestino = "FLUXORA_DB_PASSWORD_DESTINO";

// The destination's database password: FLUXORA_DB_PASSWORD_DESTINO (or the file
// FLUXORA_DB_PASSWORD_DESTINO_FILE names) when set, else the same setting as the origin's.
std::unique_ptr<engine::Connection> abrirDestino(const std::string& destino) {
  if (!isSet(kSenhaDoDestino)) return abrirBanco(destino);
  return engine::open(databaseOptions(destino, kSenhaDoDestino));
}

// Runs `f`; an engine failure (one without a source of its own) leaves it with the side's name as
// its source.
template <class F>
auto marcado(const char* lado, F f) -> decltype(f()) {
  try {
    return f();
  } catch (const FluxoraError& e) {
    if (!e.origem().empty()) throw;
    throw FluxoraError(e.numero(), e.descricao(), lado);
  }
}

// A cursor of one side, its failures marked.
class CursorDoLado final : public engine::Cursor {
 public:
  CursorDoLado(std::unique_ptr<engine::Cursor> c, const char* lado)
      : c_(std::move(c)), lado_(lado) {}
  bool next() override {
    return marcado(lado_, [&] { return c_->next(); });
  }
  int columnCount() const override { return c_->columnCount(); }
  engine::Column column(int i) const override { return c_->column(i); }
  engine::Value value(int i) const override { return c_->value(i); }
  bool isNull(int i) const override { return c_->isNull(i); }
  int64_t integer(int i) const override { return c_->integer(i); }
  std::string text(int i) const override { return c_->text(i); }

 private:
  std::unique_ptr<engine::Cursor> c_;
  const char* lado_;
};

// One side of the migration as the copy uses it: every engine failure marked with the side it
// came from ("origem", "destino"), so that the person knows which database to look at.
class Lado final : public engine::Connection {
 public:
  Lado(std::unique_ptr<engine::Connection> c, const char* lado) : c_(std::move(c)), lado_(lado) {}

  int64_t execute(const engine::Sql& sql) override {
    return marcado(lado_, [&] { return c_->execute(sql); });
  }
  std::unique_ptr<engine::Cursor> open(const engine::Sql& sql) override {
    return std::make_unique<CursorDoLado>(marcado(lado_, [&] { return c_->open(sql); }), lado_);
  }
  engine::ResultSet queryReadOnly(const std::string& sql) override {
    return marcado(lado_, [&] { return c_->queryReadOnly(sql); });
  }
  std::unique_ptr<engine::Cursor> openReadOnly(const std::string& sql) override {
    return std::make_unique<CursorDoLado>(marcado(lado_, [&] { return c_->openReadOnly(sql); }),
                                          lado_);
  }
  void beginLevel() override {
    marcado(lado_, [&] { c_->beginLevel(); });
  }
  void commitLevel() override {
    marcado(lado_, [&] { c_->commitLevel(); });
  }
  void rollbackLevel() override {
    marcado(lado_, [&] { c_->rollbackLevel(); });
  }
  int depth() const override { return c_->depth(); }
  void beginSnapshot() override {
    marcado(lado_, [&] { c_->beginSnapshot(); });
  }
  void endSnapshot() noexcept override { c_->endSnapshot(); }
  engine::Sql stateMarkQuery() const override { return c_->stateMarkQuery(); }
  bool unchangedSince(const std::string& mark) override {
    return marcado(lado_, [&] { return c_->unchangedSince(mark); });
  }
  std::string prefixEnd(const std::string& prefix) const override { return c_->prefixEnd(prefix); }
  Kind kind() const override { return c_->kind(); }

 private:
  std::unique_ptr<engine::Connection> c_;
  const char* lado_;
};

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
    try {
      return migrar();
    } catch (const FluxoraError& e) {
      const bool destino = e.origem() == kDestino;
      if (!destino && e.origem() != kOrigem) throw;
      throw Recusa(std::string(destino ? "no destino " : "na origem ") +
                   engine::shownTarget(destino ? destino_ : origem_) + ": " +
                   linhaDeFalha(FluxoraError(e.numero(), e.descricao()),
                                destino ? kSenhaDoDestino : "FLUXORA_DB_PASSWORD") +
                   "; nada foi gravado no destino");
    }
  }

 private:
  static constexpr const char* kOrigem = "origem";
  static constexpr const char* kDestino = "destino";

  int migrar() {
    Lado de(marcado(kOrigem, [&] { return abrirBanco(origem_); }), kOrigem);
    Lado para(marcado(kDestino, [&] { return abrirDestino(destino_); }), kDestino);
    migration::Progresso progresso;
    if (::isatty(STDERR_FILENO))
      progresso = [](const std::string& tabela, int64_t feitas, int64_t total) {
        std::fprintf(stderr, "\r  %-24s %15s de %s linhas", tabela.c_str(),
                     milharesBr(feitas).c_str(), milharesBr(total).c_str());
        if (feitas >= total) std::fputc('\n', stderr);
        std::fflush(stderr);
      };
    const migration::ResultadoMigracao r = migration::migrarRazao(de, para, progresso);
    std::printf("Razão migrado de %s para %s: %s, %s.\n", engine::shownTarget(origem_).c_str(),
                engine::shownTarget(destino_).c_str(),
                contagem(r.linhas, "linha", "linhas").c_str(),
                contagem(r.lancamentos, "lançamento", "lançamentos").c_str());
    std::printf("Saldos do destino recalculados: todos conferem.\n");
    std::printf("Digest do conteúdo (igual na origem e no destino): %s\n", r.digest.c_str());
    return 0;
  }

  std::string origem_, destino_;
};

const RegistroDeComando<Migrar> kMigrar(
    {"migrar", "copia um razão inteiro para um banco novo (arquivo ou servidor)", Grupo::Cadastros,
     "fluxora migrar razao.db postgresql://fluxora@servidor/razao"});

}  // namespace
}  // namespace fluxora::cli
