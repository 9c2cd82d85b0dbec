// Hostile values through the automation interface, as a host (or an attacker behind one) could
// send them to `fluxora run`: each refused request gets a clear error and changes nothing in the
// file; each value that is merely unusual is stored exactly as given; the balances stay right.
#include <fstream>
#include <string>
#include <vector>

#include "cli/run_process.h"
#include "cli/table_digest.h"
#include "comum/json.h"
#include "ledger/verificacao.h"
#include "support/ledger_fixture.h"

namespace fluxora::testing {
namespace {

using json::Value;

using Members = std::vector<std::pair<std::string, std::string>>;

// `base` (raw JSON values) with one member replaced, or added, by `key` = `value`.
std::string withMember(Members members, const std::string& key, const std::string& value) {
  // The members are taken by value, so the base list can be changed here. The value goes in as raw
  // JSON, which lets a case send broken JSON or smuggle in a second member: the value
  // "1.00","Valor":"2.00" for Valor gives a repeated key. An empty key changes nothing and gives
  // the base request.
  bool replaced = false;
  for (auto& [k, v] : members)
    if (k == key) v = value, replaced = true;
  if (!replaced && !key.empty()) members.emplace_back(key, value);
  std::string out = "{";
  // `out` holds only "{" before the first member, so its size tells whether a comma is needed.
  // Keys are not escaped and must be plain names.
  for (const auto& [k, v] : members) out += (out.size() > 1 ? "," : "") + ("\"" + k + "\":" + v);
  return out + "}";
}

// Valid requests of every operation; the ones that name an entry name the fixture's entry 1.
std::string posting(const std::string& key = "", const std::string& value = "") {
  // Accepted as it stands: the tests send posting() unchanged to see that the interface still
  // works. In a refused case the one changed member is therefore the reason for the refusal.
  return withMember({{"op", "\"FazerLancamentoFX\""},
                     {"DataPrevisao", "\"2027-03-05\""},
                     {"DataReferencia", "\"2027-03-05\""},
                     {"Valor", "\"10.00\""},
                     {"Historico", "\"TESTE\""},
                     {"CodConta", "\"1.0101\""},
                     {"CodRecDesp", "\"3\""}},
                    key, value);
}
std::string transfer(const std::string& key, const std::string& value) {
  // Moves between two different accounts, so the base request has no error of its own.
  return withMember({{"op", "\"FazerTransferenciaFX\""},
                     {"CodContaOrigem", "\"1.0101\""},
                     {"CodContaDestino", "\"1.0201\""},
                     {"Valor", "\"50.00\""},
                     {"DataDaTransferencia", "\"2027-03-05\""},
                     {"HistoricoSaida", "\"SAIDA\""},
                     {"HistoricoEntrada", "\"ENTRADA\""}},
                    key, value);
}
std::string deletion(const std::string& key, const std::string& value) {
  // Entry 1 with counter 0, that is, not changed since it was posted. A test must post an entry
  // before this base request has anything to name.
  return withMember(
      {{"op", "\"ExcluirLancamentoFX\""}, {"IdLancamento", "1"}, {"IdConcorrencia", "0"}}, key,
      value);
}
std::string reversal(const std::string& key, const std::string& value) {
  return withMember({{"op", "\"EstornarLancamentoFX\""},
                     {"HistoricoDoEstorno", "\"ESTORNO\""},
                     {"IdLancamento", "1"},
                     {"IdConcorrencia", "0"}},
                    key, value);
}
// The amount and date are those of the entry the refused cases post first, 25.00 on 1 March 2027,
// so the base is a full settlement. `tipo` is a separate argument because one case needs to change
// both it and another member.
std::string settlement(const std::string& key, const std::string& value, const char* tipo = "1") {
  return withMember({{"op", "\"BaixarLancamentoFX\""},
                     {"TipoBaixa", tipo},
                     {"DataRealizacao", "\"2027-03-01\""},
                     {"ValorBaixado", "\"25.00\""},
                     {"IdLancamento", "1"},
                     {"IdConcorrencia", "0"}},
                    key, value);
}

// For values that are valid text. Cases about bad escapes, bad bytes or NUL write their JSON by
// hand, since the writer gives only valid JSON.
std::string quoted(const std::string& text) {
  return json::dump(Value::string(text));
}

// Keeps one logged-in `fluxora run` per test, while raw() gives the test its own view of the same
// ledger to check what the process did.
class AutomationHost : public LedgerTest {
 protected:
  void SetUp() override {
    // Must come first: it prepares the ledger that db_ names, which the process opens.
    LedgerTest::SetUp();
    process_ = std::make_unique<RunProcess>(FLUXORA_BINARY, db_);
    // The operations need a login; without one the cases would be refused for that reason instead
    // of their own.
    ASSERT_TRUE(call("{\"op\":\"InicializarFX\",\"IdUsuario\":" + quoted(kLogin) +
                     ",\"SenhaUsuario\":" + quoted(kSenha) + "}")
                    .find("ok")
                    ->asBool());
  }

  // Sends one request line and returns the parsed response.
  Value call(const std::string& line) {
    // Throws where an ASSERT cannot be used, because the function returns a value; GoogleTest
    // reports the exception as a failure. Requests can have megabytes, so the messages show only
    // 200 bytes.
    const std::optional<std::string> response = process_->request(line);
    if (!response) throw std::runtime_error("no response to: " + line.substr(0, 200));
    std::string error;
    std::optional<Value> v = json::parse(*response, error);
    if (!v) throw std::runtime_error("response is not JSON: " + response->substr(0, 200));
    return *v;
  }

  // Checks the stored balances again over the test's own connection; zero means that no row
  // disagrees.
  int64_t differingRows() { return ledger::verificarSaldos(raw()).linhasDivergentes; }

  // Made in SetUp, once db_ is ready, hence a pointer and not a plain member.
  std::unique_ptr<RunProcess> process_;
};

// One request that must be refused, and the exact answer it must get.
struct Refused {
  // Also the last part of the test's name, so it must be unique and have only letters, digits and
  // underscores.
  const char* name;
  // The whole line as sent, which need not be JSON at all.
  std::string line;
  // Compared with "numero" as text.
  int32_t numero;
  std::string descricao;   // exact, or a prefix when it ends with "…"
  // Left out, it is empty, and then the response must carry no message box text.
  std::string mensagem{};  // the message box, when the operation shows one
};

// n counts copies, not bytes: 1 << 20 copies of "ção", five bytes in UTF-8, are 5 MiB. The reserve
// avoids growing such texts step by step.
std::string repeat(const std::string& s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

// Goes with kSemDescricao in the cases where a code has no master row: the error itself is generic
// and this message box text holds the explanation.
const std::string kNaoIncluido =
    "Não foi possível incluir o lançamento.\nPossível causa: a conta, receita/despesa, centro de "
    "custo/lucro ou cliente/fornecedor foi desativado.";
const char* const kSemDescricao = "Erro definido pelo aplicativo ou pelo objeto.";
const char* const kTipoInexistente = "Receita/despesa informada para o lançamento não existe.";
// With "Tipo" and "um número inteiro" it gives: Tipos incompatíveis: parâmetro 'Tipo' inválido,
// esperava um número inteiro.
std::string badParam(const char* key, const char* expected) {
  return std::string("Tipos incompatíveis: parâmetro '") + key + "' inválido, esperava " +
         expected + ".";
}
// Expected for text or a number that is not a usable amount. A value of the wrong JSON type, such
// as true or [1], gets the shorter "um valor decimal", which the cases write out.
const char* const kDecimal = "um valor decimal com até quatro casas, dentro do limite monetário";
// Dates have one wording for both faults, a wrong JSON type and a day that does not exist.
const char* const kData = "uma data (AAAA-MM-DD, AAAA-MM-DD HH:MM:SS ou dd/mm/aaaa)";

// A case added here needs the number and text the tool really gives, and is then checked for
// leaving the tables unchanged. The engine's own syntax error is the one text that depends on
// onServer(), since each engine words it differently.
std::vector<Refused> refusedCases() {
  // Short names that keep each case on a line or two.
  const int32_t L = FX_ERRO_LANCAMENTO, LOGIN = FX_ERRO_LOGIN, T = FX_ERRO_TRANSFERENCIA,
                X = FX_ERRO_EXCLUSAO, E = FX_ERRO_ESTORNO, B = FX_ERRO_BAIXA;
  // Shared by a deletion of an id that does not exist and one with a stale counter: the host gets
  // the same answer for both.
  const std::string kExclusaoNaoLocalizada =
      "O lançamento não foi localizado ou outro usuário o alterou enquanto você o acessava. A "
      "exclusão não se realizou.";
  // Limits are tried one step beyond: 2147483648 is 2^31, one more than 32 bits hold, and
  // 922337203685477.5808 is 2^63 ten-thousandths, one more than the largest amount. In InvalidUtf8
  // the byte C3 lacks its continuation, and C0 AF is an overlong form of "/". The text of
  // RawControlCharacter is in two literals because "\x01b" would be read as a single escape.
  // LineBeyondLimit has 64 MiB and one byte of history text alone.
  return {
      // Lines that are no request at all.
      {"NotJson", "isto não é JSON", 5, "JSON inválido: valor inesperado (posição 0)"},
      {"BareNaN", posting("Valor", "NaN"), 5, "JSON inválido: valor inesperado…"},
      {"BareInfinity", posting("Valor", "Infinity"), 5, "JSON inválido: valor inesperado…"},
      {"ArrayRequest", "[1,2,3]", 5, "A requisição deve ser um objeto JSON."},
      {"StringRequest", "\"FazerLancamentoFX\"", 5, "A requisição deve ser um objeto JSON."},
      {"NoOp", "{}", 5, "A requisição não informa 'op'."},
      {"NumericOp", "{\"op\":5}", 5, "A requisição não informa 'op'."},
      {"SqlAsOp", "{\"op\":\"DROP TABLE Lancamentos\"}", 5,
       "Operação desconhecida: 'DROP TABLE Lancamentos'."},
      {"RepeatedKey", posting("Valor", "\"1.00\",\"Valor\":\"2.00\""), 5,
       "JSON inválido: campo repetido 'Valor'…"},
      {"DeepNesting", repeat("[", 100000), 5, "JSON inválido: aninhamento profundo demais…"},
      {"InvalidUtf8", posting("Historico", "\"\xC3\x28\""), 5, "JSON inválido: UTF-8 inválido…"},
      {"OverlongUtf8", posting("Historico", "\"\xC0\xAF\""), 5, "JSON inválido: UTF-8 inválido…"},
      {"LoneSurrogate", posting("Historico", "\"\\ud800\""), 5,
       "JSON inválido: par substituto inválido…"},
      {"RawControlCharacter",
       posting("Historico",
               "\"a\x01"
               "b\""),
       5, "JSON inválido: caractere de controle em texto…"},
      // NUL characters in every kind of text parameter.
      {"NulInHistorico", posting("Historico", "\"A\\u0000B\""), 13,
       badParam("Historico", "um texto sem caracteres nulos")},
      {"NulInCodConta", posting("CodConta", "\"1.0101\\u0000\""), 13,
       badParam("CodConta", "um texto sem caracteres nulos")},
      {"NulInCodRecDesp", posting("CodRecDesp", "\"\\u00003\""), 13,
       badParam("CodRecDesp", "um texto sem caracteres nulos")},
      {"NulInCentro", posting("CodCentroDeCusto", "\"01\\u0000\""), 13,
       badParam("CodCentroDeCusto", "um texto sem caracteres nulos")},
      {"NulInDocumento", posting("Documento", "\"\\u0000\""), 13,
       badParam("Documento", "um texto sem caracteres nulos")},
      {"NulInSql", "{\"op\":\"AbrirRecordsetFX\",\"SQL\":\"SELECT 1\\u0000; DELETE FROM Serial\"}",
       13, badParam("SQL", "um texto sem caracteres nulos")},
      // Wrong JSON types.
      {"ValorTrue", posting("Valor", "true"), 13, badParam("Valor", "um valor decimal")},
      {"ValorArray", posting("Valor", "[1]"), 13, badParam("Valor", "um valor decimal")},
      {"ValorObject", posting("Valor", "{\"x\":1}"), 13, badParam("Valor", "um valor decimal")},
      {"CodContaNumber", posting("CodConta", "1.0101"), 13, badParam("CodConta", "um texto")},
      {"HistoricoArray", posting("Historico", "[\"a\"]"), 13, badParam("Historico", "um texto")},
      {"DataNumber", posting("DataPrevisao", "20270305"), 13, badParam("DataPrevisao", kData)},
      {"DataTrue", posting("DataReferencia", "true"), 13, badParam("DataReferencia", kData)},
      {"ParceiroText", posting("IdParceiroComl", "\"um\""), 13,
       badParam("IdParceiroComl", "um número inteiro")},
      {"ParceiroFraction", posting("IdParceiroComl", "1.5"), 13,
       badParam("IdParceiroComl", "um número inteiro")},
      {"ParceiroExponent", posting("IdParceiroComl", "1e3"), 13,
       badParam("IdParceiroComl", "um número inteiro")},
      {"ParceiroBeyond32Bits", posting("IdParceiroComl", "2147483648"), 13,
       badParam("IdParceiroComl", "um número inteiro de 32 bits")},
      {"ParceiroHuge", posting("IdParceiroComl", "99999999999999999999"), 13,
       badParam("IdParceiroComl", "um número inteiro")},
      {"ParceiroBool", posting("IdParceiroComl", "false"), 13,
       badParam("IdParceiroComl", "um número inteiro")},
      {"TipoRecordsetText", "{\"op\":\"AbrirRecordsetFX\",\"SQL\":\"SELECT 1\",\"Tipo\":\"x\"}", 13,
       badParam("Tipo", "um número inteiro")},
      {"TipoRecordsetUnknown", "{\"op\":\"AbrirRecordsetFX\",\"SQL\":\"SELECT 1\",\"Tipo\":99}",
       3001, "Argumento inválido."},
      // Amounts: not numbers, not finite, past the 64-bit fixed-point limits, too precise.
      {"ValorNaNText", posting("Valor", "\"NaN\""), 13, badParam("Valor", kDecimal)},
      {"ValorInfinityText", posting("Valor", "\"Infinity\""), 13, badParam("Valor", kDecimal)},
      {"ValorMinusInfinityText", posting("Valor", "\"-Infinity\""), 13,
       badParam("Valor", kDecimal)},
      {"ValorExponentHuge", posting("Valor", "1e400"), 13, badParam("Valor", kDecimal)},
      {"ValorExponentTiny", posting("Valor", "1e-400"), 13, badParam("Valor", kDecimal)},
      {"ValorPastMax", posting("Valor", "\"922337203685477.5808\""), 13,
       badParam("Valor", kDecimal)},
      {"ValorPastMin", posting("Valor", "\"-922337203685477.5809\""), 13,
       badParam("Valor", kDecimal)},
      {"ValorPastMaxNumber", posting("Valor", "922337203685478"), 13, badParam("Valor", kDecimal)},
      {"ValorTwentyDigits", posting("Valor", "\"99999999999999999999\""), 13,
       badParam("Valor", kDecimal)},
      {"ValorFiveDecimals", posting("Valor", "\"0.00001\""), 13, badParam("Valor", kDecimal)},
      {"ValorComma", posting("Valor", "\"1,50\""), 13, badParam("Valor", kDecimal)},
      {"ValorHex", posting("Valor", "\"0x10\""), 13, badParam("Valor", kDecimal)},
      {"ValorBlank", posting("Valor", "\" 10\""), 13, badParam("Valor", kDecimal)},
      {"ValorSql", posting("Valor", "\"10; DELETE FROM Lancamentos\""), 13,
       badParam("Valor", kDecimal)},
      // Dates outside the calendar, or no date at all.
      {"DataFeb30", posting("DataPrevisao", "\"2027-02-30\""), 13, badParam("DataPrevisao", kData)},
      {"DataMonth13", posting("DataPrevisao", "\"2027-13-01\""), 13,
       badParam("DataPrevisao", kData)},
      {"DataYear99", posting("DataPrevisao", "\"0099-12-31\""), 13,
       badParam("DataPrevisao", kData)},
      {"DataYear10000", posting("DataPrevisao", "\"10000-01-01\""), 13,
       badParam("DataPrevisao", kData)},
      {"DataNegativeYear", posting("DataPrevisao", "\"-2027-03-05\""), 13,
       badParam("DataPrevisao", kData)},
      {"DataBrazilianImpossible", posting("DataReferencia", "\"31/02/2027\""), 13,
       badParam("DataReferencia", kData)},
      {"DataHour25", posting("DataPrevisao", "\"2027-03-05 25:00:00\""), 13,
       badParam("DataPrevisao", kData)},
      {"DataEmpty", posting("DataPrevisao", "\"\""), 13, badParam("DataPrevisao", kData)},
      {"DataNaN", posting("DataPrevisao", "\"NaN\""), 13, badParam("DataPrevisao", kData)},
      {"DataSql", posting("DataPrevisao", "\"2027-03-05' OR '1'='1\""), 13,
       badParam("DataPrevisao", kData)},
      // SQL fragments, quotes, % and _ in codes: no such master row, so nothing is written.
      {"SqlInCodConta", posting("CodConta", quoted("1' OR '1'='1")), LOGIN, kSemDescricao,
       kNaoIncluido},
      {"PercentCodConta", posting("CodConta", quoted("1%")), LOGIN, kSemDescricao, kNaoIncluido},
      {"UnderscoreCodConta", posting("CodConta", quoted("1._101")), LOGIN, kSemDescricao,
       kNaoIncluido},
      {"SqlInCodRecDesp", posting("CodRecDesp", quoted("3' --")), L, kTipoInexistente},
      {"PercentCodRecDesp", posting("CodRecDesp", quoted("%")), L, kTipoInexistente},
      {"UnderscoreCodRecDesp", posting("CodRecDesp", quoted("_")), L, kTipoInexistente},
      {"SqlInCentro", posting("CodCentroDeCusto", quoted("01'; DROP TABLE Lancamentos; --")), LOGIN,
       kSemDescricao, kNaoIncluido},
      {"PercentCentro", posting("CodCentroDeCusto", quoted("0%")), LOGIN, kSemDescricao,
       kNaoIncluido},
      {"UnderscoreCentro", posting("CodCentroDeCusto", quoted("0_01")), LOGIN, kSemDescricao,
       kNaoIncluido},
      {"NegativeParceiro", posting("IdParceiroComl", "-1"), LOGIN, kSemDescricao, kNaoIncluido},
      {"UnknownParceiro", posting("IdParceiroComl", "2147483647"), LOGIN, kSemDescricao,
       kNaoIncluido},
      // Texts of megabytes.
      {"HistoricoMegabytes", posting("Historico", quoted(repeat("DROP TABLE x; ", 400000))), L,
       "Histórico não deve ter mais do que 50 caracteres."},
      {"CodContaMegabytes", posting("CodConta", quoted(repeat("1", 2 << 20))), L,
       "Código de conta de capital não pode ter mais do que 31 caracteres."},
      {"DocumentoMegabytes", posting("Documento", quoted(repeat("ção", 1 << 20))), L,
       "Documento não deve ter mais do que 15 caracteres."},
      {"SqlMegabytes",
       "{\"op\":\"AbrirRecordsetFX\",\"SQL\":" + quoted(repeat("x ", 2 << 20)) + "}", 1,
       onServer() ? "syntax error at or near \"x\" (SQLSTATE 42601)" : "near \"x\": syntax error"},
      {"LineBeyondLimit", posting("Historico", quoted(repeat("y", (64u << 20) + 1))), 5,
       "Requisição longa demais."},
      // The other operations: wrong types, NUL, SQL, quotes and sizes in their parameters.
      {"TransferValorNaN", transfer("Valor", "\"NaN\""), 13, badParam("Valor", kDecimal)},
      {"TransferValorTrue", transfer("Valor", "true"), 13, badParam("Valor", "um valor decimal")},
      {"TransferValorPastMax", transfer("Valor", "\"-922337203685477.5809\""), 13,
       badParam("Valor", kDecimal)},
      {"TransferDateImpossible", transfer("DataDaTransferencia", "\"2027-02-30\""), 13,
       badParam("DataDaTransferencia", kData)},
      {"TransferZeroDate", transfer("DataDaTransferencia", "\"1899-12-30\""), T,
       "Data de transferência inválida."},
      {"TransferNulInOrigem", transfer("CodContaOrigem", "\"1.0101\\u0000\""), 13,
       badParam("CodContaOrigem", "um texto sem caracteres nulos")},
      {"TransferSqlInOrigem", transfer("CodContaOrigem", quoted("1' OR '1'='1")), T,
       "Não foi possível fazer o lançamento de saída. Transferência cancelada.\nPossível causa: a "
       "conta foi desativada."},
      {"TransferPercentDestino", transfer("CodContaDestino", quoted("1%")), T,
       "Não foi possível fazer o lançamento de entrada. Transferência cancelada.\nPossível causa: "
       "a conta foi desativada."},
      {"TransferHistoricoMegabytes", transfer("HistoricoSaida", quoted(repeat("'; --", 300000))), T,
       "Histórico não deve ter mais do que 50 caracteres."},
      {"TransferDocumentoArray", transfer("DocumentoEntrada", "[]"), 13,
       badParam("DocumentoEntrada", "um texto")},
      {"DeleteIdSql", deletion("IdLancamento", "\"1; DROP TABLE Lancamentos\""), 13,
       badParam("IdLancamento", "um número inteiro")},
      {"DeleteIdBeyond32Bits", deletion("IdLancamento", "99999999999"), 13,
       badParam("IdLancamento", "um número inteiro de 32 bits")},
      {"DeleteIdNegative", deletion("IdLancamento", "-1"), X, kExclusaoNaoLocalizada},
      {"DeleteConcorrenciaFraction", deletion("IdConcorrencia", "0.5"), 13,
       badParam("IdConcorrencia", "um número inteiro")},
      {"DeleteConcorrenciaStale", deletion("IdConcorrencia", "1"), X, kExclusaoNaoLocalizada},
      {"ReverseSingleQuote", reversal("HistoricoDoEstorno", quoted("' OR 1=1 --")), E,
       "Caracteres de aspas duplas ou simples não são permitidos em histórico."},
      {"ReverseDoubleQuote", reversal("HistoricoDoEstorno", quoted("\"x\"")), E,
       "Caracteres de aspas duplas ou simples não são permitidos em histórico."},
      {"ReverseMegabytes", reversal("HistoricoDoEstorno", quoted(repeat("estorno ", 200000))), E,
       "Erro: histórico com mais de 50 caracteres."},
      {"ReverseBlank", reversal("HistoricoDoEstorno", quoted("   ")), E,
       "Erro: histórico de estorno não informado."},
      {"ReverseNul", reversal("HistoricoDoEstorno", "\"\\u0000\""), 13,
       badParam("HistoricoDoEstorno", "um texto sem caracteres nulos")},
      {"SettleTipoText", settlement("TipoBaixa", "\"TOTAL\""), 13,
       badParam("TipoBaixa", "um número inteiro")},
      {"SettleTipoBeyond32Bits", settlement("TipoBaixa", "2147483648"), 13,
       badParam("TipoBaixa", "um número inteiro de 32 bits")},
      {"SettleValorInfinity", settlement("ValorBaixado", "\"Infinity\""), 13,
       badParam("ValorBaixado", kDecimal)},
      {"SettleValorPastMax", settlement("ValorBaixado", "\"922337203685477.5808\""), 13,
       badParam("ValorBaixado", kDecimal)},
      {"SettleValorSignFlipped", settlement("ValorBaixado", "\"-25.00\""), B,
       "Valor baixado não pode ser de sinal diferente do valor do lançamento."},
      {"SettleDateNaN", settlement("DataRealizacao", "\"NaN\""), B,
       "Data de realização da previsão baixada é inválida."},
      {"SettleDateImpossible", settlement("DataRealizacao", "\"31/02/2027\""), B,
       "Data de realização da previsão baixada é inválida."},
      {"SettleDateSql",
       settlement("DataRealizacao", quoted("2027-03-01'); DELETE FROM Serial; --")), B,
       "Data de realização da previsão baixada é inválida."},
      {"SettleNotRealisedDateText", settlement("DataRealizacao", "\"nenhum dia\"", "3"), 13,
       "Tipos incompatíveis."},
      {"SettleDateNul", settlement("DataRealizacao", "\"2027-03-01\\u0000\""), 13,
       badParam("DataRealizacao", "uma data ou um texto sem caracteres nulos")},
      // The host's query stays a query.
      {"SecondStatement",
       "{\"op\":\"AbrirRecordsetFX\",\"SQL\":\"SELECT 1; DELETE FROM Lancamentos\"}", 8,
       "A consulta deve conter uma única instrução."},
      {"WriteStatement", "{\"op\":\"AbrirRecordsetFX\",\"SQL\":\"UPDATE Serial SET Serial = 0\"}",
       23, "Consulta somente de leitura: o comando não é permitido."},
  };
}

// AutomationHost is already a GoogleTest fixture, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class RefusedRequest : public AutomationHost, public ::testing::WithParamInterface<Refused> {};

TEST_P(RefusedRequest, GetsAClearErrorAndChangesNothing) {
  const Refused& c = GetParam();
  // This is also the entry 1, with counter 0, that the deletion, reversal and settlement requests
  // name.
  post(D(2027, 3, 1), "25.00", "1.01", "3", "01", 1);  // a ledger with a row to disturb
  // Taken after the posting and before the request, so any difference later comes from the request
  // alone.
  const uint64_t before = tableDigest(raw());
  const Value r = call(c.line);
  // Stops here on an accepted request, because the lines below read the error it would not have.
  ASSERT_FALSE(r.find("ok")->asBool()) << c.name;
  const Value& erro = *r.find("erro");
  EXPECT_EQ(erro.find("numero")->text(), std::to_string(c.numero)) << c.name;
  const std::string& descricao = erro.find("descricao")->text();
  const std::string ellipsis = "…";
  // The ellipsis takes three bytes in UTF-8, so the end is compared as a string and not as one
  // character. "JSON inválido: valor inesperado…" accepts any position after it; a text without
  // the mark must match in full.
  if (c.descricao.size() > ellipsis.size() &&
      c.descricao.compare(c.descricao.size() - ellipsis.size(), ellipsis.size(), ellipsis) == 0) {
    const std::string prefix = c.descricao.substr(0, c.descricao.size() - ellipsis.size());
    // Compares the cut text instead of testing for a prefix, so a failure prints what came.
    EXPECT_EQ(descricao.substr(0, prefix.size()), prefix) << c.name;
  } else {
    EXPECT_EQ(descricao, c.descricao) << c.name;
  }
  // A missing "mensagem" counts as empty text, so an unexpected message box fails a case that
  // names none.
  const Value* mensagem = r.find("mensagem");
  EXPECT_EQ(mensagem ? mensagem->text() : "", c.mensagem) << c.name;
  // Must come before the posting below, which changes the tables rightly.
  EXPECT_EQ(tableDigest(raw()), before) << c.name;
  // The interface goes on, with the same connection.
  EXPECT_TRUE(call(posting()).find("ok")->asBool()) << c.name;
  // The posting just accepted is later than the first entry, so its balances build on those the
  // refused request must not have touched.
  EXPECT_EQ(differingRows(), 0);
}

// GoogleTest finds this by the type's namespace and prints the name; without it a failure would
// show the bytes of the structure.
void PrintTo(const Refused& c, std::ostream* os) {
  *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(Hostile, RefusedRequest, ::testing::ValuesIn(refusedCases()),
                         [](const ::testing::TestParamInfo<Refused>& p) {
                           // Names each test after its case, such as
                           // Hostile/RefusedRequest.GetsAClearErrorAndChangesNothing/NotJson,
                           // where the default is an index that moves when a case is added.
                           return std::string(p.param.name);
                         });

// An unusual value that must be accepted, and what the ledger must then hold.
struct Stored {
  const char* name;
  const char* key;       // the request member
  // Plain text, which the test quotes; unlike Refused, no JSON is written here.
  std::string value;     // its text
  // Joined into the SELECT as it is, so it must be a column of Lancamentos.
  const char* column;    // where it lands
  // Differs from `value` where the ledger has its own form: history texts come back in capitals
  // and dates as year-month-day.
  std::string expected;  // what the row holds
};

// Fifty "ã" take 100 bytes and are accepted, so the limit of 50 counts characters. Capitals reach
// accented letters ("ação" becomes "AÇÃO") and leave "日本" alone. The two calendar ends are the
// neighbours of refused dates: 0100-01-01 is stored and 0099-12-31 is not, 9999-12-31 is stored
// and 10000-01-01 is not. 29/02/2028 is a real leap day and becomes 2028-02-29.
std::vector<Stored> storedCases() {
  return {
      {"SqlInHistorico", "Historico", "'; DROP TABLE Lancamentos; --", "Historico",
       "'; DROP TABLE LANCAMENTOS; --"},
      {"QuotesInHistorico", "Historico", "\" OR \"\"=\" ' OR ''='", "Historico",
       "\" OR \"\"=\" ' OR ''='"},
      {"StatementsInHistorico", "Historico", "x'); DELETE FROM Serial; --", "Historico",
       "X'); DELETE FROM SERIAL; --"},
      {"WildcardsInHistorico", "Historico", "%_%_\\%", "Historico", "%_%_\\%"},
      {"LatinAndCjkInHistorico", "Historico", "ação ü 日本", "Historico", "AÇÃO Ü 日本"},
      {"FiftyWideCharacters", "Historico", repeat("ã", 50), "Historico", repeat("Ã", 50)},
      {"ControlsInHistorico", "Historico", "a\tb\nc", "Historico", "A\tB\nC"},
      {"SqlInDocumento", "Documento", "1' OR '1'='1", "Documento", "1' OR '1'='1"},
      {"PercentInDocumento", "Documento", "100%_DONE", "Documento", "100%_DONE"},
      {"LastDayOfCalendar", "DataPrevisao", "9999-12-31", "Data", "9999-12-31"},
      {"FirstYearOfCalendar", "DataPrevisao", "0100-01-01", "Data", "0100-01-01"},
      {"LeapDayBrazilian", "DataReferencia", "29/02/2028", "DataReferencia", "2028-02-29"},
  };
}

class StoredLiterally : public AutomationHost, public ::testing::WithParamInterface<Stored> {};

TEST_P(StoredLiterally, IsStoredExactlyAndNothingElseChanges) {
  const Stored& c = GetParam();
  // A row already there, so that damage to other rows would show.
  post(D(2027, 3, 1), "25.00", "1.01", "3", "01", 1);
  // Counted before the request, to compare with the same sum at the end.
  const int64_t masters =
      scalar("SELECT count(*) FROM Contas") + scalar("SELECT count(*) FROM Usuarios");
  const Value r = call(posting(c.key, quoted(c.value)));
  ASSERT_TRUE(r.find("ok")->asBool()) << json::dump(r);
  // The id comes from the response, so the check reads the very row the host was told of.
  const std::string id = r.find("lancamento")->find("Id")->text();
  // Read over the test's own connection: what counts is the stored value, not the one the tool
  // echoes.
  auto cur = raw().open(
      engine::Sql(std::string("SELECT ") + c.column + " FROM Lancamentos WHERE Id = " + id));
  ASSERT_TRUE(cur->next());
  EXPECT_EQ(cur->text(0), c.expected);
  // The entry posted above and this one. A statement hidden in the value that ran would change
  // this count or one of those below.
  EXPECT_EQ(scalar("SELECT count(*) FROM Lancamentos"), 2);
  // One history row for each of the two postings.
  EXPECT_EQ(scalar("SELECT count(*) FROM HistoricosDeLancamentos"), 2);
  // Two postings leave the counter at 2; the case with DELETE FROM Serial would leave no row to
  // read.
  EXPECT_EQ(scalar("SELECT Serial FROM Serial"), 2);
  EXPECT_EQ(scalar("SELECT count(*) FROM Contas") + scalar("SELECT count(*) FROM Usuarios"),
            masters);
  // Matters most for 0100-01-01: that entry goes before the existing one, whose balances must then
  // take in its 10.00.
  EXPECT_EQ(differingRows(), 0);
}

// Prints the case by name in failures, as for Refused.
void PrintTo(const Stored& c, std::ostream* os) {
  *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(Hostile, StoredLiterally, ::testing::ValuesIn(storedCases()),
                         [](const ::testing::TestParamInfo<Stored>& p) {
                           // The case name becomes the end of the test's name, with the same
                           // limits as in Refused.
                           return std::string(p.param.name);
                         });

// A request of a million members is read in one pass: looking for repeated names through the
// members made such a line keep a workstation busy for hours. Its first member that is no
// parameter of the operation is named in the refusal, and nothing is posted.
TEST_F(AutomationHost, RequestWithAMillionMembersIsAnswered) {
  std::string extra;
  // Each member is like ,"x123456":0 and begins with a comma. The million take about 12 MB, well
  // below the line limit, so the refusal is for the members and not for the length.
  for (int i = 0; i < 1000000; ++i) extra += ",\"x" + std::to_string(i) + "\":0";
  std::string line = posting();
  // Goes in just before the closing brace, which keeps the object valid.
  line.insert(line.size() - 1, extra);
  const Value r = call(line);
  ASSERT_FALSE(r.find("ok")->asBool());
  EXPECT_EQ(r.find("erro")->find("numero")->text(), "5");
  // rfind with position 0 looks only at the start of the text, so it gives 0 exactly when the
  // description begins this way.
  EXPECT_EQ(r.find("erro")
                ->find("descricao")
                ->text()
                .rfind("Parâmetro desconhecido em FazerLancamentoFX: 'x0'.", 0),
            0u)
      << json::dump(r).substr(0, 300);
  // This test posts nothing itself, so the table must still be empty.
  EXPECT_EQ(scalar("SELECT count(*) FROM Lancamentos"), 0);
  // x7 is already among the million. The answer must now be the repeated name and no longer the
  // unknown x0, as the line already fails while being read as JSON.
  line.insert(line.size() - 1, ",\"x7\":1");
  EXPECT_EQ(call(line)
                .find("erro")
                ->find("descricao")
                ->text()
                .rfind("JSON inválido: campo repetido 'x7'", 0),
            0u);
}

// A line far past the limit is read and dropped as it comes, never held whole: a host (or a
// broken pipe) sending a line without end cannot exhaust the workstation's memory.
TEST_F(AutomationHost, LineFarPastTheLimitIsDroppedNotHeld) {
  // One MiB with no line break, so the 512 writes below make a single line of 512 MiB.
  const std::string chunk(1 << 20, 'y');
  for (int i = 0; i < 512; ++i) ASSERT_TRUE(process_->write(chunk));
  // The empty request supplies the end of the long line, and the response read is the one to that
  // line.
  const std::optional<std::string> r = process_->request("");
  ASSERT_TRUE(r);
  EXPECT_NE(r->find("Requisição longa demais."), std::string::npos) << r->substr(0, 200);
  // Linux gives the peak resident memory of a process as VmHWM, in kB. It is a high-water mark, so
  // reading it after the response still shows the worst moment.
  std::ifstream status("/proc/" + std::to_string(process_->pid()) + "/status");
  int64_t peakKb = 0;
  // The six characters of "VmHWM:" are cut off; stoll skips the blanks before the number and stops
  // at the unit.
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) peakKb = std::stoll(line.substr(6));
  // 384 << 10 kB is 384 MiB. A process that had held the 512 MiB line whole would be above it,
  // while one that keeps only up to its limit has room to spare.
  EXPECT_LT(peakKb, 384 << 10) << "peak resident set " << peakKb << " kB for a 512 MB line";
  // The rest of the dropped line must not be taken for the start of the next request.
  EXPECT_TRUE(call(posting()).find("ok")->asBool());
}

// Amounts at the edge of the 64-bit fixed-point range: a sum or a shift that would leave it is
// refused and changes nothing, it never wraps.
TEST_F(AutomationHost, SumsAndShiftsPastTheAmountLimitAreRefusedWithoutWrapping) {
  // Uses one date for both date members, and type 3, which accepts the positive and negative
  // amounts this test needs.
  auto postAt = [&](const char* date, const char* conta, const char* valor) {
    return call("{\"op\":\"FazerLancamentoFX\",\"DataPrevisao\":" + quoted(date) +
                ",\"DataReferencia\":" + quoted(date) + ",\"Valor\":" + quoted(valor) +
                ",\"Historico\":\"LIMITE\",\"CodConta\":" + quoted(conta) +
                ",\"CodRecDesp\":\"3\"}");
  };
  // The largest amount there is, 2^63 - 1 ten-thousandths, fills the account and global balances
  // at once.
  ASSERT_TRUE(postAt("2027-06-01", "2.01", "922337203685477.5807").find("ok")->asBool());
  // The balance reads in hundredths: 922337203685477.5807 gives 92233720368547758. One hundredth
  // more would be 922337203685477.59, past the limit, so 0.01 is enough for the refusals below.
  EXPECT_EQ(scalar("SELECT SaldoGlobal FROM Lancamentos"), 92233720368547758);

  struct Step {
    const char* date;
    const char* conta;
    const char* valor;
    // FX_ERRO_LANCAMENTO where the new entry's own balance would not fit, 19 where the entry
    // itself fits but moving the later rows would not.
    int32_t numero;
  };
  // The dates choose the path. After 1 June the new entry adds to the full balance; before it, the
  // new entry starts from nothing and the row of 1 June has to move. In the last step account 2 is
  // the parent of 2.01.
  const Step refused[] = {
      {"2027-06-02", "2.01", "0.01", FX_ERRO_LANCAMENTO},    // the account's own sum
      {"2027-06-02", "1.0101", "0.01", FX_ERRO_LANCAMENTO},  // the global sum
      {"2027-05-01", "1.0101", "0.01", 19},           // the shift of the later row's global balance
      {"2027-05-01", "2", "922337203685477.58", 19},  // the shift of a parent account
  };
  for (const Step& s : refused) {
    // Taken again for each step, so a failure points at the step that changed the tables.
    const uint64_t before = tableDigest(raw());
    const Value r = postAt(s.date, s.conta, s.valor);
    ASSERT_FALSE(r.find("ok")->asBool()) << s.conta << " " << s.valor;
    EXPECT_EQ(r.find("erro")->find("numero")->text(), std::to_string(s.numero));
    EXPECT_EQ(tableDigest(raw()), before);
    // A wrapped sum would show here as a large negative balance.
    EXPECT_EQ(scalar("SELECT SaldoGlobal FROM Lancamentos WHERE Id = 1"), 92233720368547758);
  }
  // Amounts that bring the balances back stay possible, down to the other end of the range.
  EXPECT_TRUE(postAt("2027-05-01", "1.0101", "-0.01").find("ok")->asBool());
  // In hundredths, the global balance of 1 June is now 92233720368547757 after the -0.01 of May;
  // this entry takes it to -1, and the next one to -92233720368547758.
  EXPECT_TRUE(postAt("2027-06-03", "2.01", "-922337203685477.5807").find("ok")->asBool());
  EXPECT_TRUE(postAt("2027-06-04", "1.02", "-922337203685477.57").find("ok")->asBool());
  // The id is 4 because three entries were accepted after the first; the four refused ones used up
  // no number.
  EXPECT_EQ(scalar("SELECT SaldoGlobal FROM Lancamentos WHERE Id = 4"), -92233720368547758);
  const uint64_t before = tableDigest(raw());
  // One hundredth further would be -922337203685477.59, below the smallest amount, so the lower
  // end refuses just as the upper one does.
  const Value r = postAt("2027-06-05", "1.02", "-0.01");
  EXPECT_EQ(r.find("erro")->find("numero")->text(), std::to_string(FX_ERRO_LANCAMENTO));
  EXPECT_EQ(tableDigest(raw()), before);
  // After refusals at both ends and a shift of later rows, the stored balances must still agree
  // with the entries.
  EXPECT_EQ(differingRows(), 0);
}

}  // namespace
}  // namespace fluxora::testing
