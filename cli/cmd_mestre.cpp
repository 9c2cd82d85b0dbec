// `fluxora mestre` and `fluxora mestres`: the master rows the library reads (accounts,
// revenue/expense types, cost centres, partners) written as the library reads them, turned off
// and on, and listed with their state; `mestres` also lists the users.
#include <cstdio>

#include "comum/banco.h"
#include "comum/cadastro.h"
#include "comum/commands.h"
#include "comum/entrada.h"
#include "comum/falhas.h"
#include "interno/banco.h"
#include "interno/cadastro.h"
#include "interno/relatorios.h"
#include "interno/texto.h"

namespace fluxora::cli {

using namespace comum;
namespace {

// Writes single master rows and lists them, with one code path for all kinds: the Cadastro found
// from the typed word supplies the table, the column names and the grammar of the messages. Mestre
// checks the key and the options before opening the database, then either inserts a row or flips
// its inactive flag. Its key is a number or a text depending on the table, and the same value
// passes through the queries and the messages. Mestres builds a Tabela from the rows that the
// reports functions return and writes it in the chosen format.
constexpr size_t kLarguraDoNome = 50;

// A text of a master row as typed in `argumento`, as the library compares it: UTF-8, trimmed,
// not empty, within its width.
std::string textoDoCadastro(const std::string& texto, const char* argumento, const char* oQue,
                            size_t largura) {
  // Trimming comes first, so a text of spaces counts as empty and the length measured is that of
  // the text that will be stored.
  const std::string t = text::trim(lerTexto(texto, argumento));
  if (t.empty()) throw UsoIncorreto(std::string(oQue) + " não pode ficar vazio");
  if (text::length(t) > largura)
    throw UsoIncorreto(std::string(oQue) + " é longo demais: '" + t + "' tem " +
                       std::to_string(text::length(t)) + " caracteres, o máximo é " +
                       std::to_string(largura));
  return t;
}

class Mestre final : public Comando {
 public:
  void declarar(CLI::App& app) override {
    declararBanco(app, banco_);
    declararArgumento(app, "CADASTRO", cadastro_, "conta, tipo, centro ou parceiro")->required();
    declararArgumento(app, "CODIGO", codigo_, "o código (para um parceiro, o seu Id: um número)")
        ->required();
    declararArgumento(app, "NOME", nome_, "o nome (obrigatório para um cadastro novo)");
    declararTexto(app, "--sinal", sinal_, "1|2",
                  "só para tipo: 1 aceita só entradas, 2 só saídas; sem ele, os dois");
    declararTexto(app, "--filial", filial_, "FILIAL", "só para parceiro: a filial");
    declararChave(app, "--inativo", inativo_, "grava o cadastro novo já inativo");
    declararChave(app, "--inativar", inativar_, "inativa um cadastro existente");
    declararChave(app, "--reativar", reativar_, "reativa um cadastro inativo");
  }

  int executar() override {
    const Cadastro& c = cadastroDe(cadastro_);
    // The key is converted and the options are checked before the database is opened, so a usage
    // error found here does not touch it.
    const engine::Value chave = chaveDigitada(c);
    validarOpcoes(c);
    auto db = abrirBanco(banco_);
    if (inativar_ || reativar_) return mudarSituacao(*db, c, chave);
    return gravar(*db, c, chave);
  }

 private:
  engine::Value chaveDigitada(const Cadastro& c) const {
    // Tables keyed by Id take a whole number from 1 up, so `7` becomes the integer 7. The others
    // keep the code as text, where `1.0203` must not be read as a number. The type chosen here
    // decides how the key is bound and printed later.
    if (std::string(c.tabela().codigo) == "Id") return int64_t{lerNumero(codigo_, "CODIGO", 1)};
    return textoDoCadastro(codigo_, "CODIGO", "o código", schema::kCodeWidth);
  }

  void validarOpcoes(const Cadastro& c) const {
    if (sinal_ && std::string(c.nome) != "tipo") throw UsoIncorreto("--sinal só vale para um tipo");
    // gravar converts this text with std::stoi and relies on the check here to let only 1 or 2
    // through.
    if (sinal_) lerEscolha(*sinal_, "--sinal", {"1", "2"});
    if (filial_ && std::string(c.nome) != "parceiro")
      throw UsoIncorreto("--filial só vale para um parceiro");
    if (inativar_ && reativar_) throw UsoIncorreto("use --inativar ou --reativar, não os dois");
    // These two flags change one column of an existing row, so anything that describes a new row
    // is refused instead of being silently dropped. An empty nome_ counts as not given.
    if ((inativar_ || reativar_) && (!nome_.empty() || sinal_ || filial_ || inativo_))
      throw UsoIncorreto("--inativar e --reativar só levam o CADASTRO e o CODIGO");
  }

  std::string descrever(const Cadastro& c, const engine::Value& chave) const {
    // Only the two types that chaveDigitada produces are handled; with another one std::get would
    // throw.
    const std::string k = std::holds_alternative<int64_t>(chave)
                              ? std::to_string(std::get<int64_t>(chave))
                              : std::get<std::string>(chave);
    return std::string(c.artigo) + " " + k;
  }

  // The rows of the code (its case ignored, as the library compares codes); removed rows only
  // when `tambemExcluidos`.
  static Recordset existente(engine::Connection& db, const Cadastro& c, const engine::Value& chave,
                             bool tambemExcluidos) {
    engine::Sql sql("SELECT ");
    // recusarRepetido reads the name by position, as field 1, and the removed mark by its alias,
    // so the column order and the alias must stay in step with it.
    sql << c.tabela().codigo << ", " << c.tabela().nome << ", " << c.tabela().excluidoLido()
        << " AS Excluido FROM " << c.tabela().mestre << " WHERE " << c.tabela().codigo << " = ";
    sql.bind(chave);
    if (!tambemExcluidos) sql << " AND " << c.tabela().naoExcluido();
    return AbrirRecordset(db, sql);
  }

  [[noreturn]] void recusarRepetido(const Cadastro& c, const engine::Value& chave,
                                    const Recordset& r) const {
    const std::string nome = NullToStr(r.Field(1));
    // terminacao supplies the gender ending that agrees with the kind of row, here for both
    // participles. The existing name is shown when there is one, so the person can see what holds
    // the code.
    throw Recusa(descrever(c, chave) + " já está cadastrad" + terminacao(c) +
                 (VarToBool(r.Field("Excluido")) ? " (excluíd" + terminacao(c) + ")" : "") +
                 (nome.empty() ? "" : ": " + nome) + "; nada foi gravado");
  }

  int gravar(engine::Connection& db, const Cadastro& c, const engine::Value& chave) const {
    // NOME is not marked as required in declarar because --inativar and --reativar go without it,
    // so the insert path has to ask for it.
    if (nome_.empty())
      throw UsoIncorreto("falta o NOME d" + terminacao(c) + " " + c.nome + " nov" + terminacao(c));
    const std::string nome = textoDoCadastro(nome_, "NOME", "o nome", kLarguraDoNome);
    const std::string filial =
        filial_ ? textoDoCadastro(*filial_, "--filial", "a filial", kLarguraDoNome) : std::string();
    // This first look leaves removed rows out. Whether a removed code can be used again is left to
    // the database's own constraint at the insert.
    if (const Recordset r = existente(db, c, chave, false); r.RecordCount() > 0)
      recusarRepetido(c, chave, r);
    engine::Sql sql("INSERT INTO ");
    sql << c.tabela().mestre << " (" << c.tabela().codigo << ", " << c.tabela().nome << ", "
        << c.tabela().inativo;
    // The extra columns are added under the same conditions and in the same order as the extra
    // values below. Changing one side alone would shift values into the wrong columns or break the
    // statement.
    if (std::string(c.nome) == "tipo") sql << ", Tipo";
    if (std::string(c.nome) == "parceiro") sql << ", Filial";
    sql << ") VALUES (";
    sql.bind(chave) << ", ";
    sql.bind(nome) << ", ";
    sql.bind(inativo_);
    if (std::string(c.nome) == "tipo") {
      sql << ", ";
      // Without --sinal the column is NULL, which stands for a type that accepts both directions,
      // and not a number of its own.
      sql.bind(sinal_ ? engine::Value(int64_t{std::stoi(*sinal_)}) : engine::nullValue());
    }
    if (std::string(c.nome) == "parceiro") {
      sql << ", ";
      // An omitted branch is stored as NULL, not as the empty text that `filial` holds in that
      // case.
      sql.bind(filial_ ? engine::Value(filial) : engine::nullValue());
    }
    sql << ")";
    try {
      db.execute(sql);
    } catch (const FluxoraError& e) {
      // The code is taken by a removed row the file still keeps unique, or another
      // workstation wrote it in the meantime.
      if (!e.motorRestricao()) throw;
      // Removed rows are included this time, so the message can say that the code belongs to one.
      // If no row is found, the original error is passed on.
      if (const Recordset r = existente(db, c, chave, true); r.RecordCount() > 0)
        recusarRepetido(c, chave, r);
      throw;
    }
    const std::string estado = inativo_ ? " (inativ" + terminacao(c) + ")" : "";
    std::printf("Cadastro gravado: %s, %s%s.\n", descrever(c, chave).c_str(), nome.c_str(),
                estado.c_str());
    return 0;
  }

  int mudarSituacao(engine::Connection& db, const Cadastro& c, const engine::Value& chave) const {
    engine::Sql sql("UPDATE ");
    sql << c.tabela().mestre << " SET " << c.tabela().inativo << " = ";
    // One flag serves both directions: true for --inativar, false for --reativar. That works
    // because executar comes here only with one of them set and validarOpcoes refuses both
    // together.
    sql.bind(inativar_) << " WHERE " << c.tabela().codigo << " = ";
    sql.bind(chave);
    sql << " AND " << c.tabela().naoExcluido();
    // The row count replaces a lookup beforehand: zero means no row has this code, or only a
    // removed one. The current state is not part of the condition, so inactivating an inactive row
    // still matches it.
    if (db.execute(sql) == 0)
      throw Recusa(descrever(c, chave) + " não está cadastrad" + terminacao(c) +
                   (c.tabela().excluido ? " (ou foi excluíd" + terminacao(c) + ")" : ""));
    const std::string feito = (inativar_ ? "inativad" : "reativad") + terminacao(c);
    std::printf("%s %s.\n", capitalizado(descrever(c, chave)).c_str(), feito.c_str());
    return 0;
  }

  static std::string capitalizado(std::string s) {
    // The cast to unsigned char is needed because std::toupper is undefined for negative values.
    // Only the first byte is changed, which suits the article that descrever puts in front.
    if (!s.empty()) s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    return s;
  }

  std::string banco_, cadastro_, codigo_, nome_;
  std::optional<std::string> sinal_, filial_;
  bool inativo_ = false, inativar_ = false, reativar_ = false;
};

class Mestres final : public Comando {
 public:
  void declarar(CLI::App& app) override {
    declararBanco(app, banco_);
    declararArgumento(app, "CADASTRO", cadastro_, "conta, tipo, centro, parceiro ou usuario")
        ->required();
    declararFormato(app, formato_);
  }

  int executar() override {
    // The list has `usuario` besides the four kinds that Mestre takes. It is handled apart in the
    // conditional below, so cadastroDe is not asked for it.
    lerEscolha(cadastro_, "CADASTRO", {"conta", "tipo", "centro", "parceiro", "usuario"});
    auto db = abrirBanco(banco_);
    Tabela t = cadastro_ == "usuario" ? usuarios(*db) : mestres(*db, cadastroDe(cadastro_));
    t.escrever(stdout, formato_);
    // The table is written even with no rows, so the chosen format still gets its output, and the
    // notice comes on top of it.
    if (t.linhas() == 0) aviso("mestres", "nenhum cadastro de " + cadastro_ + " no banco");
    return 0;
  }

 private:
  static Tabela mestres(engine::Connection& db, const Cadastro& c) {
    const bool parceiro = c.dimensao == ledger::DimensaoDoSaldo::parceiro;
    const bool tipo = c.dimensao == ledger::DimensaoDoSaldo::recDesp;
    // Partners are identified by a numeric Id and the other kinds by a code, so both the key and
    // the title of the first column change.
    std::vector<Coluna> colunas = {{parceiro ? "id" : "codigo", parceiro ? "Id" : "Código"},
                                   {"nome", "Nome"}};
    if (tipo) colunas.push_back({"sinal", "Aceita"});
    if (parceiro) colunas.push_back({"filial", "Filial"});
    colunas.push_back({"situacao", "Situação"});
    Tabela t(colunas);
    // Each row must push its cells in the order and under the conditions used for the columns
    // above, or values would land under the wrong title.
    for (const reports::Mestre& m : reports::lerMestres(db, c.dimensao)) {
      std::vector<Celula> l;
      if (parceiro)
        l.push_back(int64_t{m.id});
      else
        l.push_back(m.codigo);
      l.push_back(m.nome);
      if (tipo) l.push_back(reports::sinalDoTipo(m.sinal));
      if (parceiro) l.push_back(m.filial);
      l.push_back(reports::situacaoDoMestre(c.dimensao, m));
      t.linha(std::move(l));
    }
    return t;
  }

  static Tabela usuarios(engine::Connection& db) {
    Tabela t({{"id", "Id"}, {"login", "Login"}, {"nome", "Nome"}, {"situacao", "Situação"}});
    // Users have columns of their own and no Cadastro, so they are read and laid out apart from
    // mestres.
    for (const reports::Mestre& m : reports::lerUsuarios(db))
      t.linha({int64_t{m.id}, m.login, m.nome, reports::situacaoDoUsuario(m)});
    return t;
  }

  std::string banco_, cadastro_;
  Formato formato_ = Formato::Tabela;
};

const RegistroDeComando<Mestre> kMestre(
    {"mestre", "grava, inativa ou reativa uma conta, tipo, centro ou parceiro", Grupo::Cadastros,
     "fluxora mestre razao.db conta 1.0203 \"CAIXA ECONÔMICA\""});
const RegistroDeComando<Mestres> kMestres({"mestres",
                                           "lista contas, tipos, centros, parceiros ou usuários",
                                           Grupo::Cadastros, "fluxora mestres razao.db conta"});

}  // namespace
}  // namespace fluxora::cli
