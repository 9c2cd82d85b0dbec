// The same seeded random stream of requests, of every operation and of hosts' queries, sent to
// `fluxora run` on a database file and on the server at once: every response line must be the
// same, and so must the contents of every table afterwards. The automation contract does not
// depend on the engine.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "cli/run_process.h"
#include "comum/json.h"
#include "support/ledger_fixture.h"

namespace fluxora::testing {
namespace {

using json::Value;

// What the stream knows of the entries, from the responses: enough to name them again.
struct Conhecido {
  // Sent back as IdConcorrencia when a request names the entry. Each accepted response that shows
  // the entry refreshes it, so a request built from it carries the current counter.
  int64_t concorrencia = 0;
  // Kept as the text of the response, so that a settlement can send an amount or a date back digit
  // for digit.
  std::string valor, data, realizado;
  int64_t transferencia = 0;
};

// Builds the requests from random draws and from what aprender() was told, so the stream also
// depends on the responses. The seed repeats a stream only with the same compiler and standard
// library: uniform_int_distribution is not specified to the digit, and the draws inside one long +
// expression have no fixed order. The comparison does not suffer, because each request is built
// once and the same text goes to both engines.
class Gerador {
 public:
  explicit Gerador(uint64_t seed) : rng_(seed) {}

  // Of 12 equal chances, 3 are plain entries, 2 settlements, 2 queries, and 1 each a transfer, a
  // deletion, a reversal, an incomplete entry and an entry with an awkward history text. The
  // default takes the draw of 11.
  std::string proximo() {
    switch (escolher(12)) {
      case 0:
      case 1:
      case 2:
        return lancamento();
      case 3:
        return transferencia();
      case 4:
        return exclusao();
      case 5:
        return estorno();
      case 6:
      case 7:
        return baixa();
      case 8:
      case 9:
        return consulta();
      case 10:
        return R"({"op":"FazerLancamentoFX","Valor":"1.00"})";  // refused: incomplete
      default:
        return lancamento(/*recusavel=*/true);
    }
  }

  // Learns the entries a response returned.
  void aprender(const std::string& line) {
    // Refused and unreadable responses teach nothing, so what is known of an entry stays as the
    // last accepted response gave it.
    std::string error;
    const auto v = json::parse(line, error);
    if (!v || !v->find("ok") || !v->find("ok")->asBool()) return;
    // One entry comes under "lancamento", several under "lancamentos"; both forms are read.
    if (const Value* l = v->find("lancamento")) lembrar(*l);
    if (const Value* ls = v->find("lancamentos"))
      for (const Value& l : ls->items()) lembrar(l);
  }

  // To be called once a deletion is accepted, or alvo() would go on picking the deleted entry as a
  // known one.
  void esquecer(int64_t id) { entradas_.erase(id); }
  int64_t ultimaExclusao() const { return ultimaExclusao_; }

 private:
  // Gives 0 to n - 1, both ends included. n must be at least 1, as the distribution has no meaning
  // for an empty range.
  int escolher(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  template <size_t N>
  const char* umDe(const char* const (&v)[N]) {
    // N is deduced from the array, so a string added to a list is drawn without changing a count
    // anywhere.
    return v[static_cast<size_t>(escolher(static_cast<int>(N)))];
  }
  std::string data() {
    // The first digit is 1 or 2 and the second 1 to 9, which gives the 11th to 19th and the 21st
    // to 29th, valid days of March. With 18 days for hundreds of entries, many share a date and
    // many arrive out of date order.
    return "2027-03-" + std::string(escolher(2) ? "1" : "2") + std::to_string(escolher(9) + 1);
  }
  std::string valor(bool entrada) {
    // An amount in cents from 1 to 1500, so never zero. Cents below 10 need the extra "0": 105
    // becomes "1.05", where without it the text would be "1.5", another amount.
    const int c = (escolher(500) + 1) * (escolher(3) + 1);
    return std::string(entrada ? "" : "-") + std::to_string(c / 100) + "." +
           (c % 100 < 10 ? "0" : "") + std::to_string(c % 100);
  }
  // Quotes through the JSON writer, so a text with quotation marks or other special characters
  // still gives a valid request.
  static std::string q(const std::string& s) { return json::dump(Value::string(s)); }

  std::string lancamento(bool recusavel = false) {
    static const char* const kContas[] = {"1.0101", "1.0102", "1.0201", "1.0202", "2.01", "1.01"};
    static const char* const kTipos[] = {"1", "1.01", "1.02", "2", "2.01", "2.02", "3", "001"};
    static const char* const kCentros[] = {"", "01", "0101", "0102", "02", "0201"};
    const std::string tipo = umDe(kTipos);
    // The sign follows the type: codes beginning with 1 are positive, with 2 negative, and the
    // others ("3", "001") take either by a draw. That draw is made only for those others.
    const bool entrada = tipo[0] == '1' || (tipo[0] != '2' && escolher(2));
    std::string historico = "LANCAMENTO " + std::to_string(++n_);
    // The 51 characters are one more than the 50 a history text may have; the quoted text checks
    // that both engines take apostrophes as data.
    if (recusavel) historico = escolher(2) ? "com 'aspas'" : std::string(51, 'x');
    // The two dates are drawn apart and so often differ. The partner goes from 0 to 3, and about
    // one entry in three has a document, numbered like its history text.
    return std::string(R"({"op":"FazerLancamentoFX","DataPrevisao":)") + q(data()) +
           R"(,"DataReferencia":)" + q(data()) + R"(,"Valor":)" + q(valor(entrada)) +
           R"(,"Historico":)" + q(historico) + R"(,"CodConta":)" + q(umDe(kContas)) +
           R"(,"CodRecDesp":)" + q(tipo) + R"(,"CodCentroDeCusto":)" + q(umDe(kCentros)) +
           R"(,"IdParceiroComl":)" + std::to_string(escolher(4)) + R"(,"Documento":)" +
           q(escolher(3) ? "" : "DOC-" + std::to_string(n_)) + "}";
  }
  std::string transferencia() {
    static const char* const kContas[] = {"1.0101", "1.0201", "2.01", "1.02"};
    // Two independent draws, so one transfer in four names the same account on both sides; the
    // engines must agree on that answer too.
    const std::string origem = umDe(kContas), destino = umDe(kContas);
    // Incremented once and reused, so the two history texts of a transfer share their number.
    const std::string n = std::to_string(++n_);
    return std::string(R"({"op":"FazerTransferenciaFX","CodContaOrigem":)") + q(origem) +
           R"(,"CodContaDestino":)" + q(destino) + R"(,"Valor":)" + q(valor(true)) +
           R"(,"DataDaTransferencia":)" + q(data()) + R"(,"HistoricoSaida":)" + q("SAIDA " + n) +
           R"(,"HistoricoEntrada":)" + q("ENTRADA " + n) + "}";
  }
  // An entry the stream knows (now and then one it does not, or with a stale counter).
  std::pair<int64_t, int64_t> alvo() {
    // With nothing known yet, or one time in eight, an id from 1 to 40 with counter 0 or 1, which
    // may or may not exist. The first test also keeps escolher() below from being called with
    // zero.
    if (entradas_.empty() || escolher(8) == 0) return {escolher(40) + 1, escolher(2)};
    auto it = entradas_.begin();
    // The map is ordered by id, so the same draw picks the same entry on each run; a hash map
    // would leave that to the library.
    std::advance(it, escolher(static_cast<int>(entradas_.size())));
    // One time in ten the counter is one too high, as if another user had changed the entry.
    return {it->first, escolher(10) ? it->second.concorrencia : it->second.concorrencia + 1};
  }
  std::string exclusao() {
    const auto [id, c] = alvo();
    // Noted before the answer is known; the test forgets the entry only if the deletion was
    // accepted.
    ultimaExclusao_ = id;
    return R"({"op":"ExcluirLancamentoFX","IdLancamento":)" + std::to_string(id) +
           R"(,"IdConcorrencia":)" + std::to_string(c) + "}";
  }
  std::string estorno() {
    const auto [id, c] = alvo();
    return R"({"op":"EstornarLancamentoFX","HistoricoDoEstorno":)" +
           q("ESTORNO " + std::to_string(++n_)) + R"(,"IdLancamento":)" + std::to_string(id) +
           R"(,"IdConcorrencia":)" + std::to_string(c) + "}";
  }
  std::string baixa() {
    const auto [id, c] = alvo();
    const auto it = entradas_.find(id);
    // Starts from the full amount of a known entry, or a fixed one for an id the stream does not
    // know.
    std::string v = it == entradas_.end() ? "10.00" : it->second.valor;
    const int tipo = escolher(3) + 1;
    if (tipo == 2 && it != entradas_.end()) {  // part of the amount
      const std::string& full = it->second.valor;
      // The part keeps the sign of the entry. Entries start at 0.01, so 0.50 is at times more than
      // the whole amount, and that answer is compared as well.
      v = full[0] == '-' ? "-0.50" : "0.50";
    }
    // About one time in three the settlement falls on the entry's own date. The test against end()
    // comes before it->second is read, and must stay there.
    const std::string quando = escolher(3) == 0 && it != entradas_.end() ? it->second.data : data();
    return R"({"op":"BaixarLancamentoFX","TipoBaixa":)" + std::to_string(tipo) +
           R"(,"DataRealizacao":)" + q(quando) + R"(,"ValorBaixado":)" + q(v) +
           R"(,"IdLancamento":)" + std::to_string(id) + R"(,"IdConcorrencia":)" +
           std::to_string(c) + "}";
  }
  std::string consulta() {
    // Queries that can return several rows have an ORDER BY, since without one each engine may
    // return rows in its own order and the lines would differ. The list also has an empty result,
    // aggregates, a join, a comparison used as a column (a boolean on PostgreSQL) and an UPDATE,
    // which is not a query.
    static const char* const kConsultas[] = {
        "SELECT * FROM Lancamentos ORDER BY Id",
        "SELECT Id, Valor, Data, Estorno, Estornado, Realizado FROM Lancamentos WHERE CodConta = "
        "'1.0101' ORDER BY DataId",
        "SELECT count(*) AS n, sum(Valor) AS Total, max(Data) AS Ultima FROM Lancamentos",
        "SELECT CodConta, sum(Valor) AS Saldo FROM Lancamentos WHERE Realizado <> 'N' GROUP BY "
        "CodConta ORDER BY CodConta",
        "SELECT l.Id, c.DesConta, l.SaldoConta FROM Lancamentos l JOIN Contas c ON c.Codigo = "
        "l.CodConta ORDER BY l.Id",
        "SELECT IdHistorico, IdAcao, Id, Valor, Realizado FROM HistoricosDeLancamentos ORDER BY "
        "IdHistorico",
        "SELECT * FROM Transferencias ORDER BY SerialSai",
        "SELECT Id, Realizado <> 'N' AS Conta, Valor * 2 AS Dobro FROM Lancamentos ORDER BY Id",
        "SELECT * FROM Lancamentos WHERE Id = -1",
        "SELECT Serial FROM Serial",
        "UPDATE Serial SET Serial = 0",
    };
    return R"({"op":"AbrirRecordsetFX","SQL":)" + q(umDe(kConsultas)) + "}";
  }

  // Adds an entry or overwrites what was known of it. An object without Id is skipped; one with Id
  // must also have the four members read below.
  void lembrar(const Value& l) {
    const Value* id = l.find("Id");
    if (!id) return;
    Conhecido& k = entradas_[std::stoll(id->text())];
    k.concorrencia = std::stoll(l.find("IdConcorrencia")->text());
    k.valor = l.find("Valor")->text();
    // An entry without a date comes as a JSON null and is kept as empty text.
    k.data = l.find("Data")->type() == Value::Type::Null ? "" : l.find("Data")->text();
    k.realizado = l.find("Realizado")->text();
  }

  std::mt19937_64 rng_;
  // Numbers the history texts and documents, so that entries can be told apart when a comparison
  // fails.
  int n_ = 0;
  std::map<int64_t, Conhecido> entradas_;
  int64_t ultimaExclusao_ = 0;
};

// Every table the operations write, but the time stamps of the history rows (the clock moves).
std::string conteudo(engine::Connection& db) {
  // Writes the tables as one text, so that a single comparison covers them and its failure shows
  // the rows that differ.
  std::string out;
  for (const char* sql :
       {"SELECT * FROM Lancamentos ORDER BY Id", "SELECT Serial FROM Serial",
        "SELECT SerialSai, SerialEntra FROM Transferencias ORDER BY 1, 2",
        "SELECT IdHistorico, IdUsuario, DesUsuario, IdAcao, Id, CodConta, DesConta, CodRecDesp, "
        "DesMovimentacao, CodCentroCusto, DesCentroDeCusto, IdParceiroComl, NomeParceiro, Filial, "
        "Documento, Valor, ValorPago, Data, DataReferencia, DataVencimento, Historico, Estorno, "
        "DataId, SaldoConta, SaldoRecDesp, SaldoCentroCusto, SaldoParceiroComl, SaldoGlobal, "
        "Estornado, Realizado, Transferencia FROM HistoricosDeLancamentos ORDER BY IdHistorico"}) {
    auto cur = db.open(engine::Sql(sql));
    while (cur->next()) {
      for (int i = 0; i < cur->columnCount(); ++i) {
        const engine::Value v = cur->value(i);
        // The index of the value's type goes before its text, so a number and a text that print
        // alike still count as different, and NULL is told from an empty text.
        out += std::to_string(v.index()) + ":" +
               (cur->isNull(i) ? std::string("NULL") : cur->text(i)) + "|";
      }
      out += "\n";
    }
    // Closes each table, so that a row missing at the end of one cannot be made up by a row in the
    // next.
    out += "#\n";
  }
  return out;
}

// An error of the engine, not of the library: its number is the same on both engines, its text
// each engine's own.
bool erroDoMotor(const std::string& line) {
  // True for error numbers 1 to 99. An accepted response has no "erro" and gives false, so two
  // accepted answers that differ are always a failure of the test.
  std::string error;
  const auto v = json::parse(line, error);
  const Value* e = v ? v->find("erro") : nullptr;
  if (!e || !e->find("numero")) return false;
  return std::stoll(e->find("numero")->text()) > 0 && std::stoll(e->find("numero")->text()) < 100;
}

// An error response's number and source.
std::string numeroEOrigem(const std::string& line) {
  std::string error;
  const auto v = json::parse(line, error);
  // Only for a line that erroDoMotor() has recognised: "erro" and "numero" are read unchecked,
  // while a missing "origem" becomes empty text.
  const Value* e = v->find("erro");
  return e->find("numero")->text() + " " + (e->find("origem") ? e->find("origem")->text() : "");
}

class DiferencialPostgres : public LedgerTest {
 protected:
  void SetUp() override {
    // Skips before the base SetUp, so without a server no ledger is prepared; GoogleTest then
    // leaves out the test body too.
    if (!onServer()) GTEST_SKIP() << "roda no servidor PostgreSQL (FLUXORA_TEST_ENGINE=servidor)";
    LedgerTest::SetUp();
  }
};

TEST_F(DiferencialPostgres, TheSameStreamGetsTheSameAnswersAndLeavesTheSameTables) {
  // The second ledger, a file made with the same createLedger(); db_ is the one on the server.
  const std::string arquivo = dir_.file("diferencial.db");
  createLedger(arquivo);
  RunProcess noArquivo(FLUXORA_BINARY, arquivo);
  RunProcess noServidor(FLUXORA_BINARY, db_);
  const std::string login = std::string(R"({"op":"InicializarFX","IdUsuario":")") + kLogin +
                            R"(","SenhaUsuario":")" + kSenha + R"("})";
  Gerador gerador(20270305);
  int iguais = 0, doMotor = 0, aceitas = 0;
  for (int i = 0; i < 600; ++i) {
    // The login comes first and takes no draw, so 599 of the 600 requests come from the generator.
    const std::string pedido = i == 0 ? login : gerador.proximo();
    const std::optional<std::string> a = noArquivo.request(pedido);
    const std::optional<std::string> s = noServidor.request(pedido);
    // No response means that a process has ended, and nothing after it could be compared.
    ASSERT_TRUE(a && s) << pedido;
    if (*a == *s) {
      ++iguais;
    } else if (erroDoMotor(*a) && erroDoMotor(*s)) {
      // The same number and source; the description is each engine's.
      EXPECT_EQ(numeroEOrigem(*a), numeroEOrigem(*s)) << pedido;
      ++doMotor;
    } else {
      ADD_FAILURE() << "pedido " << i << ": " << pedido << "\n arquivo:  " << a->substr(0, 600)
                    << "\n servidor: " << s->substr(0, 600);
      // Stops at the first difference after the login: the ledgers may have parted there, and
      // later differences would only repeat it.
      if (HasFailure() && i > 0) break;
    }
    aceitas += a->find("\"ok\":true") != std::string::npos;
    // Learning from one side is enough, since the loop goes on only while the answers agree or are
    // both engine errors.
    gerador.aprender(*a);
    // Done after aprender(), so that an entry named in the deletion's own response is forgotten
    // too.
    if (pedido.find("ExcluirLancamentoFX") != std::string::npos &&
        a->find("\"ok\":true") != std::string::npos)
      gerador.esquecer(gerador.ultimaExclusao());
  }
  // Both tools end before the tables are read, so the comparison sees their finished work.
  noArquivo.finish();
  noServidor.finish();
  // Two engines that refused nearly everything alike would pass the comparison; this requires that
  // over a third of the requests took effect.
  EXPECT_GT(aceitas, 200);
  std::printf(
      "[ diferencial ] 600 pedidos: %d respostas iguais, %d erros do motor de mesmo número "
      "e origem, %d aceitos\n",
      iguais, doMotor, aceitas);
  auto a = openLedger(arquivo);
  EXPECT_EQ(conteudo(*a), conteudo(raw()));
}

}  // namespace
}  // namespace fluxora::testing
