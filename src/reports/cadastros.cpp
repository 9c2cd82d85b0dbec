/*
 * Reads the master rows and the distinct codes the ledger uses, and turns them into the sorted,
 * prefix-nested list that reports show. A fixed description per dimension gives the SQL names, and
 * the query on its master rows is built from that. codigosDaDimensao joins the two sources: master
 * rows enter a map under a sort key, the ledger's codes then fill only the gaps, and the map's
 * order is what the nesting pass depends on. The remaining functions turn flags, signs and
 * dimensions into the Portuguese words of lists and messages, and look a dimension up by its word.
 */
#include "reports/cadastros.h"

#include <cstdio>
#include <map>
#include <stdexcept>

#include "fluxora/errors.h"
#include "frame/convert.h"
#include "frame/text.h"

namespace fluxora::reports {

namespace {

using engine::Sql;
using ledger::DimensaoDoSaldo;

// The key codes sort and meet by: ASCII letters folded, as the database's comparison folds them.
std::string chaveDe(const std::string& codigo) {
  std::string k = codigo;
  // Bytes outside A to Z stay as they are, so two codes that differ in the case of an accented
  // letter keep separate keys.
  for (char& c : k)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return k;
}

// The partner Ids sort as numbers: a key of fixed width keeps that order among texts.
std::string chaveDeParceiro(int64_t id) {
  char b[24];
  // With the sign bit flipped, signed order becomes unsigned order: -1 turns into 2^63 - 1 and 0
  // into 2^63, so negative Ids come first. Twenty digits hold the largest 64-bit value, and the
  // zero padding makes text order equal to number order.
  std::snprintf(b, sizeof b, "%020llu",
                static_cast<unsigned long long>(id) ^ (1ull << 63));  // sign bit flipped
  return b;
}

// The accepted sign as the posting reads the type's Tipo.
int32_t sinalDe(const Variant& tipo) {
  // Any other text gives 0, which means both directions are accepted.
  const std::string t = NullToStr(tipo);
  return t == "1" ? 1 : t == "2" ? 2 : 0;
}

// The distinct codes of the ledger, one index seek each (the rows of a code are skipped over).
void lerCodigosDoRazao(engine::Connection& db, const char* coluna, bool parceiro,
                       std::map<std::string, Codigo>& codigos) {
  engine::Value anterior = parceiro ? engine::Value(int64_t{INT64_MIN}) : engine::Value("");
  for (;;) {
    // Asks for the smallest code above the last one found. A ledger with codes 1, 1, 1, 2 takes
    // three queries: one finds 1, one finds 2, and the last finds nothing and ends the loop. Rows
    // whose column is null fail the comparison in SQL, so they give no code.
    Sql sql(std::string("SELECT ") + coluna + " FROM Lancamentos WHERE " + coluna + " > ");
    sql.bind(anterior) << " ORDER BY " << coluna << " LIMIT 1";
    auto cur = db.open(sql);
    if (!cur->next()) break;
    Codigo c;
    c.situacao = "sem cadastro";
    if (parceiro) {
      // The lower bound has to move to the code just read, or the next turn would find the same
      // one again.
      anterior = cur->integer(0);
      c.codigo = std::to_string(cur->integer(0));
      codigos.emplace(chaveDeParceiro(cur->integer(0)), c);
    } else {
      anterior = cur->text(0);
      c.codigo = cur->text(0);
      // emplace leaves an existing key alone, so a code with a master row keeps its name and
      // state, and ledger codes that differ only in ASCII case become one entry.
      codigos.emplace(chaveDe(c.codigo), c);
    }
  }
}

// Nests the codes by prefix: in code order every code that begins with another follows it, so
// the chain of the last code read holds the parent of the next one.
void aninhar(std::vector<Codigo>& v) {
  // Indexes into v, from the outermost ancestor down to the last code read. For 1, 1.01, 1.01.1,
  // 1.02 the chain is 0, 1, 2 before the last code; 1.02 drops 2 and 1, so its parent is index 0
  // and its level is 2.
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

std::string TabelaDeCadastro::excluidoLido() const {
  return excluido ? excluido : "0";
}

// The parentheses keep the OR together when the condition is joined to others by AND, and the
// constant condition lets callers join it even where the table has no such flag.
std::string TabelaDeCadastro::naoExcluido() const {
  // The server keeps flags as booleans: it compares them with the integers the file stores.
  return excluido ? std::string("(") + excluido + " IS NULL OR " + excluido + " = 0)" : "1 = 1";
}

std::vector<Mestre> lerMestres(engine::Connection& db, DimensaoDoSaldo dim) {
  // Has to come before the table lookup, which throws for the global dimension.
  if (dim == DimensaoDoSaldo::global) return {};
  const TabelaDeCadastro& t = tabelaDeCadastro(dim);
  const bool parceiro = dim == DimensaoDoSaldo::parceiro;
  // Gives five columns in the same positions for every dimension, so one loop reads them all. The
  // aliases matter because accounts name their flags Inativa and Excluida, while the loop looks
  // them up as Inativo and Excluido.
  Sql sql(std::string("SELECT ") + t.codigo + ", " + t.nome + ", " + t.inativo + " AS Inativo, " +
          t.excluidoLido() + " AS Excluido, " +
          (parceiro                          ? "Filial"
           : dim == DimensaoDoSaldo::recDesp ? "Tipo"
                                             : "NULL") +
          " AS Extra FROM " + t.mestre + " ORDER BY " + t.codigo);
  std::vector<Mestre> v;
  for (Recordset r = AbrirRecordset(db, sql); !r.EOF_(); r.MoveNext()) {
    Mestre m;
    if (parceiro) {
      m.id = toInt32(r.Field(0));
      m.codigo = std::to_string(m.id);
      m.filial = NullToStr(r.Field("Extra"));
    } else {
      m.codigo = NullToStr(r.Field(0));
    }
    if (dim == DimensaoDoSaldo::recDesp) m.sinal = sinalDe(r.Field("Extra"));
    m.nome = NullToStr(r.Field(1));
    m.inativo = VarToBool(r.Field("Inativo"));
    m.excluido = VarToBool(r.Field("Excluido"));
    v.push_back(std::move(m));
  }
  return v;
}

std::vector<Mestre> lerUsuarios(engine::Connection& db) {
  std::vector<Mestre> v;
  Recordset r =
      AbrirRecordset(db, Sql("SELECT Id, IdLogin, DesUsuario, Inativo FROM Usuarios ORDER BY Id"));
  for (; !r.EOF_(); r.MoveNext()) {
    Mestre m;
    m.id = toInt32(r.Field(0));
    m.codigo = std::to_string(m.id);
    m.login = NullToStr(r.Field(1));
    m.nome = NullToStr(r.Field(2));
    m.inativo = VarToBool(r.Field(3));
    v.push_back(std::move(m));
  }
  return v;
}

std::string situacaoDoMestre(DimensaoDoSaldo dim, const Mestre& m) {
  const char* fim = dim == DimensaoDoSaldo::conta ? "a" : "o";
  // Removal wins: a row that is both inactive and removed is shown as removed.
  if (m.excluido) return std::string("excluíd") + fim;
  return (m.inativo ? "inativ" : "ativ") + std::string(fim);
}

std::string situacaoDoUsuario(const Mestre& m) {
  return m.inativo ? "desativado" : "ativo";
}

std::string sinalDoTipo(int32_t sinal) {
  if (sinal == 1) return "só entradas";
  if (sinal == 2) return "só saídas";
  return "entradas e saídas";
}

std::string nomeComFilial(const Mestre& m) {
  return m.filial.empty() ? m.nome : m.nome + " (" + m.filial + ")";
}

std::vector<Codigo> codigosDaDimensao(engine::Connection& db, DimensaoDoSaldo dim) {
  if (dim == DimensaoDoSaldo::global) return {};
  const bool parceiro = dim == DimensaoDoSaldo::parceiro;
  std::map<std::string, Codigo> codigos;
  for (const Mestre& m : lerMestres(db, dim)) {
    Codigo c;
    c.codigo = m.codigo;
    c.nome = nomeComFilial(m);
    c.situacao = m.excluido || m.inativo ? situacaoDoMestre(dim, m) : "";
    // std::move alone empties nothing, so c.codigo is still whole when the key is made from it;
    // the contents leave only in the assignment.
    codigos[parceiro ? chaveDeParceiro(m.id) : chaveDe(c.codigo)] = std::move(c);
  }
  // Runs after the master rows are in the map, because only then can it tell which codes lack one.
  lerCodigosDoRazao(db, colunaNoRazao(dim), parceiro, codigos);
  std::vector<Codigo> v;
  v.reserve(codigos.size());
  for (auto& [chave, c] : codigos) v.push_back(std::move(c));
  // Partners are left flat, since their codes are numbers: partner 12 does not belong under
  // partner 1.
  if (!parceiro) aninhar(v);
  return v;
}

const TabelaDeCadastro& tabelaDeCadastro(DimensaoDoSaldo dim) {
  // The statics live until the program ends, so the returned reference stays valid.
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
  // Goes through nomeDaDimensao so that both directions share one spelling. The match is exact, so
  // "Conta" finds nothing, and a new dimension has to be added to this list by hand.
  for (DimensaoDoSaldo d :
       {DimensaoDoSaldo::conta, DimensaoDoSaldo::recDesp, DimensaoDoSaldo::centro,
        DimensaoDoSaldo::parceiro, DimensaoDoSaldo::global})
    if (nome == nomeDaDimensao(d)) return d;
  return std::nullopt;
}

DimensaoDoSaldo dimensaoDeNome(const std::string& nome) {
  if (auto d = procurarDimensao(nome)) return *d;
  throw FluxoraError(
      5, "Dimensão inválida: '" + nome + "'; use conta, tipo, centro, parceiro ou global.");
}

}  // namespace fluxora::reports
