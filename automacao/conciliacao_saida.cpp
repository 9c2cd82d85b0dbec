/*
 * Writes the results of the bank reconciliation in two forms: JSON for programs and text tables
 * for people. The JSON functions build on one another: a list of lines uses the single-line form,
 * and an applied run embeds the balance check. Absent values become JSON null instead of an empty
 * text or a zero. A small pair of functions converts lists of entry Ids from and to
 * comma-separated text. Nothing here keeps state between calls.
 */
#include "automacao/conciliacao_saida.h"

#include <charconv>

#include "automacao/automation.h"
#include "comum/saida.h"
#include "interno/texto.h"

namespace fluxora::automacao {

using namespace comum;

namespace {

json::Value idsJson(const std::vector<int32_t>& ids) {
  json::Value a = json::Value::array();
  for (int32_t id : ids) a.push(json::Value::number(id));
  return a;
}

json::Value textos(const std::vector<std::string>& ts) {
  json::Value a = json::Value::array();
  for (const std::string& t : ts) a.push(json::Value::string(t));
  return a;
}

}  // namespace

json::Value extratoJson(const ResultadoDoExtrato& r) {
  json::Value o = json::Value::object();
  o.set("novas", json::Value::number(r.Novas));
  o.set("repetidas", json::Value::number(r.Repetidas));
  o.set("avisos", textos(r.Avisos));
  o.set("saldo_extrato", r.SaldoExtrato ? amountJson(*r.SaldoExtrato) : json::Value::null());
  // The date appears only along with a balance, and only if it is set. A statement with a balance
  // but a zero date gives the amount in "saldo_extrato" and null here.
  o.set("data_saldo", r.SaldoExtrato && !r.DataSaldo.isZero()
                          ? json::Value::string(r.DataSaldo.isoDate())
                          : json::Value::null());
  return o;
}

json::Value linhaJson(const LinhaDoExtrato& l) {
  json::Value o = json::Value::object();
  o.set("linha", json::Value::number(l.Id));
  o.set("data", json::Value::string(l.Data.isoDate()));
  o.set("valor", amountJson(l.Valor));
  o.set("descricao", json::Value::string(l.Descricao));
  // An empty document becomes null, whereas an empty description stays an empty string.
  o.set("documento", l.Documento.empty() ? json::Value::null() : json::Value::string(l.Documento));
  o.set("situacao", json::Value::string(l.Situacao));
  // The line's IdConcorrencia goes out under the name "versao"; the operations on one line take it
  // as the parameter IdConcorrencia.
  o.set("versao", json::Value::number(l.IdConcorrencia));
  o.set("lancamentos", idsJson(l.Lancamentos));
  // The array is always present, so a line without proposals gives [] rather than null or a
  // missing key.
  json::Value& sugestoes = o.set("sugestoes", json::Value::array());
  for (const SugestaoDeConciliacao& s : l.Sugestoes) {
    json::Value& x = sugestoes.push(json::Value::object());
    x.set("lancamentos", idsJson(s.Lancamentos));
    x.set("tipo", json::Value::string(s.Tipo));
    x.set("pontos", json::Value::number(s.Pontos));
    x.set("motivo", json::Value::string(s.Motivo));
  }
  return o;
}

json::Value linhasJson(const std::vector<LinhaDoExtrato>& ls) {
  json::Value a = json::Value::array();
  for (const LinhaDoExtrato& l : ls) a.push(linhaJson(l));
  return a;
}

json::Value saldoJson(const ConferenciaDoSaldo& c) {
  // Null tells "no balance known" apart from a balance of zero, and the other fields are not read
  // in that case.
  if (!c.TemSaldo) return json::Value::null();
  json::Value o = json::Value::object();
  o.set("data_saldo", json::Value::string(c.Data.isoDate()));
  o.set("saldo_banco", amountJson(c.SaldoDoBanco));
  o.set("saldo_realizado", amountJson(c.SaldoRealizado));
  o.set("diferenca", amountJson(c.Diferenca));
  return o;
}

json::Value aplicacaoJson(const ResultadoDaAplicacao& r) {
  json::Value o = json::Value::object();
  // Each array is filled through its reference before the next key is added to `o`; keep that
  // order when adding keys.
  json::Value& aplicadas = o.set("aplicadas", json::Value::array());
  for (const LinhaAplicada& a : r.Aplicadas) {
    json::Value& x = aplicadas.push(json::Value::object());
    x.set("linha", json::Value::number(a.IdLinha));
    x.set("tipo", json::Value::string(a.Tipo));
    x.set("lancamentos", idsJson(a.Lancamentos));
  }
  json::Value& recusadas = o.set("recusadas", json::Value::array());
  for (const LinhaRecusada& a : r.Recusadas) {
    json::Value& x = recusadas.push(json::Value::object());
    x.set("linha", json::Value::number(a.IdLinha));
    x.set("motivo", json::Value::string(a.Motivo));
  }
  o.set("pendentes", json::Value::number(r.Pendentes));
  // Null when the check has no balance, as saldoJson decides.
  o.set("saldo", saldoJson(r.Saldo));
  return o;
}

std::optional<std::vector<int32_t>> lerIds(const std::string& texto) {
  std::vector<int32_t> ids;
  size_t i = 0;
  // The `<=` lets the loop see the empty part after a final comma. For "12, 13": i = 0 and fim = 2
  // give 12, then i = 3 and fim = 6 give 13, and i = 7 ends the loop. For "12," the pass at i = 3
  // finds an empty part and the whole text is refused. An empty text is refused on the first pass,
  // so callers that accept one must handle it beforehand.
  while (i <= texto.size()) {
    const size_t fim = std::min(texto.find(',', i), texto.size());
    const std::string parte = text::trim(texto.substr(i, fim - i));
    int32_t id = 0;
    const auto [p, erro] = std::from_chars(parte.data(), parte.data() + parte.size(), id);
    // The pointer test refuses trailing characters such as "12a", and `erro` covers both
    // non-numbers and values beyond int32_t. One bad part discards the whole list. Repeated Ids
    // are kept, in the order written.
    if (parte.empty() || erro != std::errc() || p != parte.data() + parte.size() || id <= 0)
      return std::nullopt;
    ids.push_back(id);
    i = fim + 1;
  }
  return ids;
}

std::string listaDeIds(const std::vector<int32_t>& ids) {
  std::string s;
  // The result can be read back by lerIds, which trims each part, except for an empty list: that
  // gives "", which lerIds refuses.
  for (int32_t id : ids) s += (s.empty() ? "" : ", ") + std::to_string(id);
  return s;
}

void escreverLinhas(std::FILE* out, const std::vector<LinhaDoExtrato>& ls) {
  Tabela t({{"linha", "Linha"},
            {"data", "Data"},
            {"valor", "Valor"},
            {"descricao", "Descrição"},
            {"situacao", "Situação"},
            {"lancamentos", "Lançamentos"},
            {"tipo", "Sugestão"},
            {"sugeridos", "Sugeridos"},
            {"pontos", "Pontos"},
            {"motivo", "Motivo"}});
  for (const LinhaDoExtrato& l : ls) {
    // The six cells of the line itself; the other four of the ten columns describe a proposal.
    // Adding a column means changing the header above and the counts 10 and 6 below.
    const std::vector<Celula> linha{int64_t{l.Id}, l.Data,     l.Valor,
                                    l.Descricao,   l.Situacao, listaDeIds(l.Lancamentos)};
    if (l.Sugestoes.empty()) {
      std::vector<Celula> c = linha;
      // A line without proposals still gets one row, with its last four cells left at their
      // default.
      c.resize(10);
      t.linha(c);
    }
    for (size_t i = 0; i < l.Sugestoes.size(); ++i) {
      const SugestaoDeConciliacao& s = l.Sugestoes[i];
      // Only the first proposal shares the row with the line's own cells. A line with three
      // proposals takes three rows, the second and third starting with six default cells, so its
      // data is not repeated.
      std::vector<Celula> c = i == 0 ? linha : std::vector<Celula>(6);
      c.insert(c.end(), {s.Tipo, listaDeIds(s.Lancamentos), int64_t{s.Pontos}, s.Motivo});
      t.linha(c);
    }
  }
  t.escrever(out, Formato::Tabela);
}

void escreverConferencia(std::FILE* out, const std::string& conta, const ConferenciaDoSaldo& c) {
  if (!c.TemSaldo) {
    std::fprintf(out, "Nenhum extrato da conta %s trouxe o saldo do banco.\n", conta.c_str());
    return;
  }
  const std::string dia = dataBr(c.Data);
  std::fprintf(out, "Saldo do banco em %s (extrato): %s\n", dia.c_str(),
               valorBr(c.SaldoDoBanco).c_str());
  std::fprintf(out, "Saldo realizado da conta %s em %s: %s\n", conta.c_str(), dia.c_str(),
               valorBr(c.SaldoRealizado).c_str());
  // " (confere)" is added only when the difference is exactly zero; there is no tolerance.
  std::fprintf(out, "Diferença: %s%s\n", valorBr(c.Diferenca).c_str(),
               c.Diferenca.isZero() ? " (confere)" : "");
}

}  // namespace fluxora::automacao
