/*
 * Builds one dimension's code list from its master table and from the codes in Lancamentos, and
 * translates a dimension to its table, column and option names and back. codigosDaDimensao loads
 * the master rows into a map first; the ledger pass then adds just the keys still absent, so a
 * code with a master row keeps its name and situation. The map's key order becomes the vector's
 * order, which the nesting by prefix depends on.
 */
#include "relatorios/cadastros.h"

#include <cstdio>
#include <map>
#include <stdexcept>

#include "falhas.h"
#include "frame/text.h"

namespace fluxora::cli::relatorios {

namespace {

using engine::Sql;
using ledger::DimensaoDoSaldo;

// The key codes sort and meet by: ASCII letters folded, as the database's comparison folds them.
std::string chaveDe(const std::string& codigo) {
  std::string k = codigo;
  // Bytes outside A to Z pass unchanged: "1.A" and "1.a" share a key, while accented capitals keep
  // their own.
  for (char& c : k)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return k;
}

// The partner Ids sort as numbers: a key of fixed width keeps that order among texts.
std::string chaveDeParceiro(int64_t id) {
  char b[24];
  // With the sign bit flipped, -1 becomes 9223372036854775807 and 0 becomes 9223372036854775808,
  // so negative Ids sort first; 20 digits hold the largest 64-bit value.
  std::snprintf(b, sizeof b, "%020llu",
                static_cast<unsigned long long>(id) ^ (1ull << 63));  // sign bit flipped
  return b;
}

void lerMestres(engine::Connection& db, const TabelaDeCadastro& t, bool parceiro, bool feminino,
                std::map<std::string, Codigo>& codigos) {
  // Constants take the place of columns a table lacks, so the positions 0 to 4 read below mean the
  // same for each dimension.
  Sql sql(std::string("SELECT ") + t.codigo + ", " + t.nome + ", " + t.inativo + ", " +
          (t.excluido ? t.excluido : "0") + ", " + (parceiro ? "Filial" : "NULL") + " FROM " +
          t.mestre);
  auto cur = db.open(sql);
  while (cur->next()) {
    Codigo c;
    c.codigo = parceiro ? std::to_string(cur->integer(0)) : cur->text(0);
    c.nome = cur->isNull(1) ? "" : cur->text(1);
    if (!cur->isNull(4) && !cur->text(4).empty()) c.nome += " (" + cur->text(4) + ")";
    // Removed wins over inactive when both flags are set.
    c.situacao = cur->integer(3)   ? (feminino ? "excluída" : "excluído")
                 : cur->integer(2) ? (feminino ? "inativa" : "inativo")
                                   : "";
    // Partners are keyed by number, not by the text of `codigo`, where "10" would sort before "9".
    codigos[parceiro ? chaveDeParceiro(cur->integer(0)) : chaveDe(c.codigo)] = c;
  }
}

// The distinct codes of the ledger, one index seek each (the rows of a code are skipped over).
void lerCodigosDoRazao(engine::Connection& db, const char* coluna, bool parceiro,
                       std::map<std::string, Codigo>& codigos) {
  engine::Value anterior = parceiro ? engine::Value(int64_t{INT64_MIN}) : engine::Value("");
  for (;;) {
    // The strict > moves past all rows of the last code and also leaves out NULL codes. Rows 1, 1,
    // 2 take three queries: one finds 1, one finds 2, the last finds nothing and ends the loop.
    Sql sql(std::string("SELECT ") + coluna + " FROM Lancamentos WHERE " + coluna + " > ");
    sql.bind(anterior) << " ORDER BY " << coluna << " LIMIT 1";
    auto cur = db.open(sql);
    if (!cur->next()) break;
    Codigo c;
    c.situacao = "sem cadastro";
    if (parceiro) {
      anterior = cur->integer(0);
      c.codigo = std::to_string(cur->integer(0));
      // emplace leaves an existing entry alone, so a master row is not replaced by "sem cadastro".
      codigos.emplace(chaveDeParceiro(cur->integer(0)), c);
    } else {
      anterior = cur->text(0);
      c.codigo = cur->text(0);
      codigos.emplace(chaveDe(c.codigo), c);
    }
  }
}

// Nests the codes by prefix: in code order every code that begins with another follows it, so
// the chain of the last code read holds the parent of the next one.
void aninhar(std::vector<Codigo>& v) {
  // Indices of the last code read and of the codes it begins with, outermost first. For 1, 1.02,
  // 1.0201, 2 the third code finds the chain [0, 1] and gets parent 1 and level 3; the fourth
  // empties it and gets -1 and level 1.
  std::vector<int> cadeia;
  for (int i = 0; i < static_cast<int>(v.size()); ++i) {
    while (!cadeia.empty() && !text::startsWithNoCase(v[static_cast<size_t>(i)].codigo,
                                                      v[static_cast<size_t>(cadeia.back())].codigo))
      cadeia.pop_back();
    Codigo& c = v[static_cast<size_t>(i)];
    c.pai = cadeia.empty() ? -1 : cadeia.back();
    c.nivel = static_cast<int>(cadeia.size()) + 1;
    cadeia.push_back(i);
  }
}

}  // namespace

std::vector<Codigo> codigosDaDimensao(engine::Connection& db, DimensaoDoSaldo dim) {
  if (dim == DimensaoDoSaldo::global) return {};
  const TabelaDeCadastro& t = tabelaDeCadastro(dim);
  const bool parceiro = dim == DimensaoDoSaldo::parceiro;
  std::map<std::string, Codigo> codigos;
  lerMestres(db, t, parceiro, dim == DimensaoDoSaldo::conta, codigos);
  lerCodigosDoRazao(db, colunaNoRazao(dim), parceiro, codigos);
  std::vector<Codigo> v;
  v.reserve(codigos.size());
  for (auto& [chave, c] : codigos) v.push_back(std::move(c));
  // The digits of an Id carry no hierarchy (12 is not under 1), so partners keep the defaults:
  // level 1 and no parent.
  if (!parceiro) aninhar(v);
  return v;
}

const TabelaDeCadastro& tabelaDeCadastro(DimensaoDoSaldo dim) {
  static const TabelaDeCadastro kConta{"Contas", "Codigo", "DesConta", "Inativa", "Excluida"};
  static const TabelaDeCadastro kTipo{"TiposMovimentacoes", "Codigo", "DesMovimentacao", "Inativo",
                                      "Excluido"};
  static const TabelaDeCadastro kCentro{"CentrosDeCusto", "Codigo", "DesCentroDeCusto", "Inativo",
                                        "Excluido"};
  static const TabelaDeCadastro kParceiro{"ParceirosComerciais", "Id", "Nome", "Inativo", nullptr};
  switch (dim) {
    case DimensaoDoSaldo::conta:
      return kConta;
    case DimensaoDoSaldo::recDesp:
      return kTipo;
    case DimensaoDoSaldo::centro:
      return kCentro;
    case DimensaoDoSaldo::parceiro:
      return kParceiro;
    case DimensaoDoSaldo::global:
      break;
  }
  throw std::logic_error("a dimensão global não tem cadastro");
}

const char* colunaNoRazao(DimensaoDoSaldo dim) {
  switch (dim) {
    case DimensaoDoSaldo::conta:
      return "CodConta";
    case DimensaoDoSaldo::recDesp:
      return "CodRecDesp";
    case DimensaoDoSaldo::centro:
      return "CodCentroCusto";
    case DimensaoDoSaldo::parceiro:
      return "IdParceiroComl";
    case DimensaoDoSaldo::global:
      break;
  }
  // Callers must rule out the global dimension before joining this into SQL, as codigosDaDimensao
  // does by returning early.
  return nullptr;
}

const char* nomeDaDimensao(DimensaoDoSaldo dim) {
  switch (dim) {
    case DimensaoDoSaldo::conta:
      return "conta";
    case DimensaoDoSaldo::recDesp:
      return "tipo";
    case DimensaoDoSaldo::centro:
      return "centro";
    case DimensaoDoSaldo::parceiro:
      return "parceiro";
    case DimensaoDoSaldo::global:
      break;
  }
  return "global";
}

std::optional<DimensaoDoSaldo> procurarDimensao(const std::string& nome) {
  // Compares with nomeDaDimensao itself, case included, so a name changed there is accepted here
  // too.
  for (DimensaoDoSaldo d :
       {DimensaoDoSaldo::conta, DimensaoDoSaldo::recDesp, DimensaoDoSaldo::centro,
        DimensaoDoSaldo::parceiro, DimensaoDoSaldo::global})
    if (nome == nomeDaDimensao(d)) return d;
  return std::nullopt;
}

DimensaoDoSaldo dimensaoDeNome(const std::string& nome) {
  if (auto d = procurarDimensao(nome)) return *d;
  throw UsoIncorreto("dimensão desconhecida: '" + nome + "' (use conta, tipo, centro ou parceiro)");
}

}  // namespace fluxora::cli::relatorios
