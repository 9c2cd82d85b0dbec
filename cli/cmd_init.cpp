// `fluxora init`, `fluxora usuario`, `fluxora mestre`: creating a database and its master rows.
#include <cstdio>

#include "commands.h"
#include "console.h"
#include "frame/session.h"
#include "model/schema.h"

namespace fluxora::cli {
namespace {

int init(const std::vector<std::string>& args) {
  const Options o = parseOptions(args, {"exemplo"});
  if (o.positional.size() != 1) {
    std::fprintf(stderr, "Uso: fluxora init BANCO [--exemplo]\n");
    return 2;
  }
  auto db = openForMaintenance(o.positional[0], /*create=*/true);
  schema::create(*db, databaseOptions(o.positional[0]).readRole);
  if (o.has("exemplo")) schema::addSampleMasterData(*db);
  std::printf("Banco de dados criado: %s%s\n", engine::shownTarget(o.positional[0]).c_str(),
              o.has("exemplo") ? " (com dados de exemplo)" : "");
  return 0;
}

int usuario(const std::vector<std::string>& args) {
  const Options o = parseOptions(args, {});
  if (o.positional.size() != 3) {
    std::fprintf(stderr,
                 "Uso: fluxora usuario BANCO LOGIN NOME [--id N]\n"
                 "A senha vem de FLUXORA_SENHA ou é digitada sem eco.\n");
    return 2;
  }
  auto db = openForMaintenance(o.positional[0]);
  const std::string pw = secret("FLUXORA_SENHA", "Senha do novo usuário: ");
  if (pw.empty()) throw FluxoraError(5, "A senha do usuário não pode ser vazia.");
  int32_t id = o.has("id") ? std::stoi(o.get("id")) : 0;
  if (id == 0) {
    auto cur = db->open(engine::Sql("SELECT coalesce(max(Id), 0) + 1 FROM Usuarios"));
    cur->next();
    id = static_cast<int32_t>(cur->integer(0));
  }
  schema::addUser(*db, id, o.positional[1], pw, o.positional[2]);
  std::printf("Usuário %s gravado (Id %d).\n", o.positional[1].c_str(), id);
  return 0;
}

int mestre(const std::vector<std::string>& args) {
  const Options o = parseOptions(args, {"inativo"});
  const auto& p = o.positional;
  if (p.size() < 4) {
    std::fprintf(stderr,
                 "Uso: fluxora mestre BANCO conta CODIGO NOME\n"
                 "     fluxora mestre BANCO tipo CODIGO NOME [--sinal 1|2]\n"
                 "     fluxora mestre BANCO centro CODIGO NOME\n"
                 "     fluxora mestre BANCO parceiro ID NOME [--filial FILIAL]\n");
    return 2;
  }
  auto db = openForMaintenance(p[0]);
  const engine::Value inativo = o.has("inativo");
  engine::Sql sql;
  if (p[1] == "conta") {
    sql << "INSERT INTO Contas (Codigo, DesConta, Inativa) VALUES (";
  } else if (p[1] == "tipo") {
    sql << "INSERT INTO TiposMovimentacoes (Codigo, DesMovimentacao, Inativo, Tipo) VALUES (";
  } else if (p[1] == "centro") {
    sql << "INSERT INTO CentrosDeCusto (Codigo, DesCentroDeCusto, Inativo) VALUES (";
  } else if (p[1] == "parceiro") {
    sql << "INSERT INTO ParceirosComerciais (Id, Nome, Inativo, Filial) VALUES (";
  } else {
    throw FluxoraError(5, "Tipo de cadastro desconhecido: '" + p[1] + "'.");
  }
  if (p[1] == "parceiro") {
    sql.bind(int64_t{std::stoi(p[2])});
  } else {
    sql.bind(p[2]);
  }
  sql << ", ";
  sql.bind(p[3]) << ", ";
  sql.bind(inativo);
  if (p[1] == "tipo") {
    sql << ", ";
    sql.bind(o.has("sinal") ? engine::Value(int64_t{std::stoi(o.get("sinal"))})
                            : engine::nullValue());
  } else if (p[1] == "parceiro") {
    sql << ", ";
    sql.bind(o.get("filial"));
  }
  sql << ")";
  db->execute(sql);
  std::printf("Cadastro gravado: %s %s.\n", p[1].c_str(), p[2].c_str());
  return 0;
}

const RegisterCommand kInit({"init", "BANCO [--exemplo]", "cria um banco de dados novo", init});
const RegisterCommand kUsuario({"usuario", "BANCO LOGIN NOME", "grava um usuário (senha com hash)",
                                usuario});
const RegisterCommand kMestre({"mestre", "BANCO conta|tipo|centro|parceiro ...",
                               "grava um cadastro", mestre});

}  // namespace
}  // namespace fluxora::cli
