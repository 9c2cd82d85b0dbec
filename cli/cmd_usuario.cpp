// `fluxora usuario`: creates a user, changes a user's password (and name) in place, or turns a
// user off and on. A login names one user, whatever its case.
#include <cstdio>

#include "comum/banco.h"
#include "comum/commands.h"
#include "comum/console.h"
#include "comum/entrada.h"
#include "comum/falhas.h"
#include "interno/cadastro.h"
#include "interno/texto.h"

namespace fluxora::cli {

using namespace comum;
namespace {

// Both limits are compared with text::length(), and the error messages quote the same constants,
// so changing one here changes check and message together.
constexpr size_t kLarguraDoLogin = 50;
constexpr size_t kLarguraDoNome = 50;

// Keeps the login as it is stored, which may differ in case from what was typed. Messages about an
// existing user show this spelling.
struct Cadastrado {
  int32_t id;
  std::string login;
};

// The number of rows that match the login decides the path: several are refused, one is changed
// and none means a new user. The two switches that turn a user off or on take precedence over
// creating and changing the password.
class Usuario final : public Comando {
 public:
  void declarar(CLI::App& app) override {
    declararBanco(app, banco_);
    declararArgumento(app, "LOGIN", login_, "o login do usuário")->required();
    declararArgumento(app, "NOME", nome_, "o nome do usuário (obrigatório para um usuário novo)");
    declararNumero(app, "--id", id_, "o Id de um usuário novo (o seguinte ao maior, sem ele)", 1);
    declararChave(app, "--inativar", inativar_,
                  "desativa o usuário: ele não entra mais (a senha fica como estava)");
    declararChave(app, "--reativar", reativar_, "reativa um usuário desativado");
  }

  int executar() override {
    // Runs before the database is opened, so a badly formed command never reaches it.
    validarArgumentos();
    auto db = abrirBanco(banco_);
    const std::vector<Cadastrado> achados = cadastrados(*db);
    // Must precede the branches below, which work on the first match alone and would change one of
    // several users with the same login.
    if (achados.size() > 1) recusarRepetido(achados);
    // Tested before the empty case, so that turning off an unknown login is refused by
    // mudarSituacao() instead of creating a user.
    if (inativar_ || reativar_) return mudarSituacao(*db, achados);
    return achados.empty() ? criar(*db) : trocarSenha(*db, achados.front());
  }

 private:
  void validarArgumentos() const {
    lerTexto(login_, "LOGIN");
    lerTexto(nome_, "NOME");
    // A login with outer blanks is refused, not trimmed: " maria" differs from its trimmed form,
    // so the user has to type it again.
    if (login_.empty() || text::trim(login_) != login_)
      throw UsoIncorreto("login inválido: '" + login_ +
                         "' (não pode ser vazio nem ter brancos no começo ou no fim)");
    if (text::length(login_) > kLarguraDoLogin)
      throw UsoIncorreto("login longo demais: até " + std::to_string(kLarguraDoLogin) +
                         " caracteres");
    if (text::length(nome_) > kLarguraDoNome)
      throw UsoIncorreto("nome longo demais: até " + std::to_string(kLarguraDoNome) +
                         " caracteres");
    if (inativar_ && reativar_) throw UsoIncorreto("use --inativar ou --reativar, não os dois");
    // Neither value would have an effect when only the state changes, so giving one is an error
    // instead of being ignored.
    if ((inativar_ || reativar_) && (!nome_.empty() || id_))
      throw UsoIncorreto("--inativar e --reativar não levam NOME nem --id");
  }

  // The rows of the login, compared without regard to case as the login compares it.
  std::vector<Cadastrado> cadastrados(engine::Connection& db) const {
    engine::Sql sql("SELECT Id, IdLogin FROM Usuarios WHERE IdLogin = ");
    // The ordering makes the Ids in the message for repeated logins come out in ascending order.
    sql.bind(login_) << " ORDER BY Id";
    std::vector<Cadastrado> r;
    auto cur = db.open(sql);
    while (cur->next()) r.push_back({static_cast<int32_t>(cur->integer(0)), cur->text(1)});
    return r;
  }

  [[noreturn]] void recusarRepetido(const std::vector<Cadastrado>& achados) const {
    std::string ids;
    // The separator goes before every Id but the first: Ids 3 and 7 give "3, 7".
    for (const auto& c : achados) ids += (ids.empty() ? "" : ", ") + std::to_string(c.id);
    throw Recusa("o login " + login_ + " está em " + std::to_string(achados.size()) +
                 " cadastros de usuário (Id " + ids +
                 ") e não entra enquanto não ficar um só: nada foi alterado");
  }

  int mudarSituacao(engine::Connection& db, const std::vector<Cadastrado>& achados) const {
    if (achados.empty()) throw Recusa("o usuário " + login_ + " não está cadastrado");
    // validarArgumentos() has ruled out both switches together, so inativar_ alone carries the new
    // state: true turns the user off and false turns it back on. Repeating the command writes the
    // same value again and reports success.
    engine::Sql sql("UPDATE Usuarios SET Inativo = ");
    sql.bind(inativar_) << " WHERE Id = ";
    sql.bind(int64_t{achados.front().id});
    db.execute(sql);
    // Both formats take the same arguments in the same order, login and then Id; a change to one
    // must be made to the other.
    std::printf(inativar_ ? "Usuário %s desativado (Id %d): não entra mais.\n"
                          : "Usuário %s reativado (Id %d).\n",
                achados.front().login.c_str(), achados.front().id);
    return 0;
  }

  int trocarSenha(engine::Connection& db, const Cadastrado& c) const {
    // An --id equal to the stored one is accepted and changes nothing. A different one is refused,
    // since this path never alters an Id.
    if (id_ && *id_ != c.id)
      throw Recusa("o usuário " + c.login + " já existe com o Id " + std::to_string(c.id) +
                   ": nada foi alterado");
    // Obtained only after the refusal above, so no password is requested for a change that cannot
    // happen.
    const std::string senha = senhaNova(c.login);
    // The statement grows in pieces. Only the hash of the password is stored, and the name is
    // added only when one was typed, so leaving out NOME keeps the current one.
    engine::Sql sql("UPDATE Usuarios SET Senha = ");
    sql.bind(password::hash(senha));
    if (!nome_.empty()) {
      sql << ", DesUsuario = ";
      sql.bind(nome_);
    }
    sql << " WHERE Id = ";
    sql.bind(int64_t{c.id});
    db.execute(sql);
    std::printf("Senha do usuário %s trocada (Id %d)%s; a anterior deixou de valer.\n",
                c.login.c_str(), c.id, nome_.empty() ? "" : ", com o nome novo");
    return 0;
  }

  // Everything that can be refused here is checked before the password is obtained, and the row is
  // written last.
  int criar(engine::Connection& db) const {
    if (nome_.empty()) throw UsoIncorreto("falta o NOME do usuário novo " + login_);
    // Without --id the new user gets the number after the highest: with Ids 1, 2 and 7 it is 8,
    // and the gaps are not filled.
    const int32_t id = id_ ? *id_ : proximoId(db);
    if (idEmUso(db, id))
      throw Recusa("o Id " + std::to_string(id) + " já é de outro usuário: nada foi gravado");
    const std::string senha = senhaNova(login_);
    // Receives the password itself, unlike the update in trocarSenha(), which binds a hash made
    // there.
    schema::addUser(db, id, login_, senha, nome_);
    std::printf("Usuário %s criado (Id %d).\n", login_.c_str(), id);
    return 0;
  }

  static int32_t proximoId(engine::Connection& db) {
    // On an empty table max() is null, coalesce makes it 0 and the first Id is 1. An aggregate
    // without grouping returns exactly one row, so the result of next() needs no test.
    auto cur = db.open(engine::Sql("SELECT coalesce(max(Id), 0) + 1 FROM Usuarios"));
    cur->next();
    return static_cast<int32_t>(cur->integer(0));
  }

  static bool idEmUso(engine::Connection& db, int32_t id) {
    engine::Sql sql("SELECT count(*) FROM Usuarios WHERE Id = ");
    sql.bind(int64_t{id});
    auto cur = db.open(sql);
    cur->next();
    return cur->integer(0) != 0;
  }

  std::string banco_, login_, nome_;
  // Empty unless --id was given: creating then picks a number, and changing a password skips the
  // comparison.
  std::optional<int32_t> id_;
  bool inativar_ = false, reativar_ = false;
};

const RegistroDeComando<Usuario> kUsuario(
    {"usuario", "cria um usuário, troca a sua senha ou o desativa", Grupo::Cadastros,
     "FLUXORA_SENHA=... fluxora usuario razao.db maria \"MARIA SILVA\""});

}  // namespace
}  // namespace fluxora::cli
