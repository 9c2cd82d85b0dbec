// The journal export, for hledger and ledger: one transaction per entry in ledger order, dated by
// the entry's date, status "*" when realised and "!" while forecast (reversed rows and their
// counter-entries carry none), the entry's Id as its code and its description as the
// transaction's. The amount goes to the account under the chain of its code's master prefixes
// ("conta:1:1.02:1.0201") and its opposite to the type's ("tipo:2:2.02"); a transfer half's type
// account is "tipo:001" alone, since that type counts under no other. Centre, partner, document,
// reference date and transfer half are tags. Rows settled as not realised count in no balance:
// they are written as comments. A row on the zero date (no date) is dated 30/12/1899, the day the
// ledger's order puts it on, with a comment that says so. An export that starts after the first
// entry opens with the balances in force the day before, one transaction for each account, type,
// centre and partner together, tagged as the entries are: the journal's balances, by account, by
// type and by centre or partner tag, agree with the ledger's from the first day on.
#include <map>

#include "interno/relatorios.h"
#include "interno/texto.h"
#include "relatorios/exportar.h"
#include "relatorios/progresso.h"

namespace fluxora::relatorios {

namespace {

using ledger::DimensaoDoSaldo;
using namespace reports;

// A code as one component of an account name: the characters the journal syntax gives a meaning
// to (":" separates components, ";" opens a comment, brackets mark virtual postings, two blanks
// end the name) are replaced.
std::string componente(const std::string& codigo) {
  std::string out;
  for (char c : codigo) {
    if (c == ':' || c == ';' || c == '(' || c == ')' || c == '[' || c == ']') c = '_';
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out.empty() ? "_" : out;
}

// A text on one line without the characters that would end it early (";" opens a comment, so
// it becomes ",") or split a tag value (",", which becomes a blank there).
std::string textoDeLinha(const std::string& s, bool tag) {
  std::string out;
  for (char c : s) {
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
    if (c == ';') c = tag ? ' ' : ',';
    if (tag && c == ',') c = ' ';
    out += c;
  }
  return text::trim(out);
}

// The account names of a dimension's codes: "conta:1:1.02:1.0201" for the code 1.0201.
class Contas {
 public:
  Contas(engine::Connection& db, DimensaoDoSaldo dim, const char* raiz) : raiz_(raiz) {
    const std::vector<Codigo> v = codigosDaDimensao(db, dim);
    std::vector<std::string> nomes(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
      const bool isolado =
          dim == DimensaoDoSaldo::recDesp && ledger::ehTipoTransferencia(v[i].codigo);
      nomes[i] = (v[i].pai < 0 || isolado ? raiz_ : nomes[static_cast<size_t>(v[i].pai)]) + ":" +
                 componente(v[i].codigo);
      nomes_[chave(v[i].codigo)] = nomes[i];
    }
  }
  // The account of `codigo`; a code the ledger gained since (none in one read) stands alone.
  const std::string& de(const std::string& codigo) {
    auto it = nomes_.find(chave(codigo));
    if (it == nomes_.end())
      it = nomes_.emplace(chave(codigo), raiz_ + ":" + componente(codigo)).first;
    return it->second;
  }

 private:
  static std::string chave(const std::string& c) {
    std::string k = c;
    for (char& ch : k)
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return k;
  }
  std::string raiz_;
  std::map<std::string, std::string> nomes_;
};

std::string quantia(Currency c) {
  const int64_t cents = c.cents();
  const uint64_t mag = cents < 0 ? uint64_t(0) - uint64_t(cents) : uint64_t(cents);
  char b[40];
  std::snprintf(b, sizeof b, "R$ %s%llu.%02u", cents < 0 ? "-" : "",
                static_cast<unsigned long long>(mag / 100), static_cast<unsigned>(mag % 100));
  return b;
}

void postar(std::ostream& out, const char* prefixo, const std::string& conta, Currency valor) {
  out << prefixo << "    " << conta << "  " << quantia(valor) << "\n";
}

// The tags of a transaction's centre and partner ("    ; centro: 0101"), as comment lines under
// its header (`prefixo` "; " when the whole transaction is a comment).
void etiquetar(std::ostream& out, const char* prefixo, const char* nome, const std::string& v) {
  if (!v.empty()) out << prefixo << "    ; " << nome << ": " << textoDeLinha(v, true) << "\n";
}

// The balances in force at the end of `data`: for every account, type, centre and partner that
// rows before it share, their sum as one transaction, the account's against the type's, tagged
// with the centre and the partner.
void abertura(std::ostream& out, engine::Connection& db, DateTime data, Contas& contas,
              Contas& tipos) {
  engine::Sql sql(
      "SELECT CodConta, CodRecDesp, CodCentroCusto, IdParceiroComl, sum(Valor) FROM Lancamentos "
      "WHERE Realizado <> 'N' AND DataId <= ");
  sql.bind(data.yyyymmdd() + "999999999")
      << " GROUP BY CodConta, CodRecDesp, CodCentroCusto, IdParceiroComl"
         " ORDER BY CodConta, CodRecDesp, coalesce(CodCentroCusto, ''), coalesce(IdParceiroComl, "
         "0)";
  auto cur = db.open(sql);
  while (cur->next()) {
    const Currency saldo = Currency::fromCents(cur->integer(4));
    if (saldo.isZero()) continue;
    out << data.isoDate() << " * Saldos em " << data.shortBr() << "\n";
    etiquetar(out, "", "centro", cur->isNull(2) ? "" : cur->text(2));
    etiquetar(out, "", "parceiro", cur->isNull(3) ? "" : cur->text(3));
    postar(out, "", contas.de(cur->text(0)), saldo);
    postar(out, "", tipos.de(cur->text(1)), -saldo);
    out << "\n";
  }
}

}  // namespace

int64_t exportarJournal(engine::Connection& db, const OpcoesExportacao& o, std::ostream& out) {
  LeitorDeLinhas l(db, o);
  Contas contas(db, DimensaoDoSaldo::conta, "conta");
  Contas tipos(db, DimensaoDoSaldo::recDesp, "tipo");
  const TabelaExportada t = TabelaExportada::lancamentos;
  const size_t id = indiceDoCampo(t, "Id"), data = indiceDoCampo(t, "Data"),
               ref = indiceDoCampo(t, "DataReferencia"), conta = indiceDoCampo(t, "CodConta"),
               tipo = indiceDoCampo(t, "CodRecDesp"), centro = indiceDoCampo(t, "CodCentroCusto"),
               parceiro = indiceDoCampo(t, "IdParceiroComl"),
               documento = indiceDoCampo(t, "Documento"), hist = indiceDoCampo(t, "Historico"),
               valor = indiceDoCampo(t, "Valor"), estado = indiceDoCampo(t, "Realizado"),
               transf = indiceDoCampo(t, "Transferencia"), estorno = indiceDoCampo(t, "Estorno");

  out << "; Razão do Fluxora: um lançamento por transação, em reais.\n\n";
  if (o.de) abertura(out, db, diaAnterior(*o.de), contas, tipos);
  Progresso progresso("Exportando", l.total(), "lançamentos");
  int64_t n = 0;
  while (l.proxima()) {
    const std::string r = text::trim(l.texto(estado));
    const bool naoRealizado = text::equalsNoCase(r, "N");
    const char* p = naoRealizado ? "; " : "";
    if (naoRealizado) out << "; não realizado, fora dos saldos:\n";
    const char* marca = text::equalsNoCase(r, "S") ? " *" : r == "?" ? " !" : "";
    std::string dia = l.texto(data);
    if (dia.empty()) {
      dia = DateTime().isoDate();
      out << p << "; sem data no razão: a data zero, 30/12/1899, onde a ordem do razão o põe\n";
    }
    out << p << dia << marca << " (" << l.texto(id) << ") " << textoDeLinha(l.texto(hist), false)
        << "\n";
    auto tag = [&](const char* nome, const std::string& v) { etiquetar(out, p, nome, v); };
    tag("centro", l.texto(centro));
    tag("parceiro", l.texto(parceiro));
    tag("documento", l.texto(documento));
    if (l.texto(ref) != l.texto(data)) tag("referencia", l.texto(ref));
    const std::string metade = l.texto(transf);
    if (metade == "1" || metade == "2") tag("transferencia", metade == "1" ? "saida" : "entrada");
    if (text::equalsNoCase(r, "E")) tag(l.texto(estorno) == "1" ? "estorno" : "estornado", "sim");
    const Currency v = Currency::fromCents(std::get<int64_t>(l.valor(valor)));
    postar(out, p, contas.de(l.texto(conta)), v);
    postar(out, p, tipos.de(l.texto(tipo)), -v);
    out << "\n";
    ++n;
    progresso.avancar();
  }
  return n;
}

}  // namespace fluxora::relatorios
