#include "automacao.h"

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <vector>

#include "automation.h"
#include "estacao.h"
#include "frame/session.h"
#include "json.h"
#include "ledger/saldos.h"
#include "razao.h"

namespace fluxora::bench {
namespace {

double mediana(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

double cronometrar(const std::function<void()>& f) {
  const double t0 = agora();
  f();
  return agora() - t0;
}

const char* const kLancamento =
    R"({"op":"FazerLancamentoFX","DataPrevisao":"2027-03-05","DataReferencia":"05/03/2027",)"
    R"("Valor":"-1234.5678","Historico":"Aluguel da sala \u00e9 \"centro\"","CodConta":"1.01.01",)"
    R"("CodRecDesp":"2.01","CodCentroDeCusto":"0101","IdParceiroComl":7,"Documento":"NF 123"})";
const char* const kConsulta =
    R"({"op":"AbrirRecordsetFX","SQL":"SELECT * FROM Lancamentos ORDER BY DataId LIMIT 1000"})";
const char* const kRecusa = R"({"op":"FazerLancamentoFX","Valor":"12.34567"})";

// The posting's writes as bare as the engine takes them, on a connection of their own to the
// same file with the same journal and synchronous settings: the claim of the serial, the entry
// row, its history row and the shift of the later rows, each statement prepared once, in one
// transaction begun as the writer. Nothing is read first. Each run is undone afterwards,
// untimed.
class TransacaoNua {
 public:
  explicit TransacaoNua(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
      throw std::runtime_error("transação nua: " + path);
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=FULL");
    sqlite3_busy_timeout(db_, 5000);
    for (const char* sql : {"BEGIN IMMEDIATE", "COMMIT", "UPDATE Serial SET Serial = Serial + 1",
                            "SELECT Serial FROM Serial"})
      preparar(sql);
    const char* insercao =
        "INSERT INTO Lancamentos (Id, CodConta, CodRecDesp, CodCentroCusto, IdParceiroComl, "
        "Documento, Valor, Data, DataVencimento, DataReferencia, Historico, DataId, SaldoGlobal, "
        "SaldoConta, SaldoRecDesp, SaldoCentroCusto, SaldoParceiroComl, IdUsuario, Realizado, "
        "IdConcorrencia) VALUES (?, '1.01.01', '2.01', '0101', 7, 'NF 123', -123457, "
        "'2027-03-05', '2027-03-05', '2027-03-05', 'ALUGUEL DA SALA', ?, -123457, -123457, "
        "-123457, -123457, -123457, 1, '?', 0)";
    const char* historico =
        "INSERT INTO HistoricosDeLancamentos (IdUsuario, DesUsuario, DataHora, IdAcao, Id, "
        "CodConta, DesConta, CodRecDesp, DesMovimentacao, CodCentroCusto, DesCentroDeCusto, "
        "IdParceiroComl, NomeParceiro, Filial, Documento, Valor, Data, DataReferencia, "
        "DataVencimento, Historico, DataId, SaldoConta, SaldoRecDesp, SaldoCentroCusto, "
        "SaldoParceiroComl, SaldoGlobal, Realizado) VALUES (1, 'USUÁRIO DO BENCH', "
        "'2027-03-05 10:00:00', 1, ?, '1.01.01', 'CONTA', '2.01', 'TIPO', '0101', 'CENTRO', 7, "
        "'PARCEIRO', 'MATRIZ', 'NF 123', -123457, '2027-03-05', '2027-03-05', '2027-03-05', "
        "'ALUGUEL DA SALA', ?, -123457, -123457, -123457, -123457, -123457, '?')";
    for (const char* sql : {insercao, historico}) preparar(sql);
  }
  ~TransacaoNua() {
    for (auto& [texto, s] : stmts_) sqlite3_finalize(s);
    sqlite3_close_v2(db_);
  }

  double medir() {
    const int64_t id = serial() + 1;
    const std::string chave =
        "20270305" + std::string(9 - std::to_string(id).size(), '0') + std::to_string(id);
    const engine::Sql deslocamento = ledger::deslocamentoDosSaldosPosteriores(
        ledger::Dimensoes{"1.01.01", "2.01", "0101", 7}, -123457, chave);
    sqlite3_stmt* desloca = preparar(deslocamento.text());
    const double t0 = agora();
    passo("BEGIN IMMEDIATE");
    passo("UPDATE Serial SET Serial = Serial + 1");
    for (const std::string* texto : {&insercao_, &historico_}) {
      sqlite3_stmt* s = stmts_.at(*texto);
      sqlite3_bind_int64(s, 1, id);
      sqlite3_bind_text(s, 2, chave.c_str(), -1, SQLITE_TRANSIENT);
      rodar(s);
    }
    vincular(desloca, deslocamento.params());
    rodar(desloca);
    passo("COMMIT");
    const double t = agora() - t0;
    exec(("BEGIN IMMEDIATE; DELETE FROM Lancamentos WHERE Id = " + std::to_string(id) +
          "; DELETE FROM HistoricosDeLancamentos WHERE IdHistorico = " +
          std::to_string(sqlite3_last_insert_rowid(db_)) +
          "; UPDATE Serial SET Serial = Serial - 1; COMMIT")
             .c_str());
    return t;
  }

 private:
  sqlite3_stmt* preparar(const std::string& sql) {
    auto it = stmts_.find(sql);
    if (it != stmts_.end()) return it->second;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
      throw std::runtime_error(std::string("transação nua: ") + sqlite3_errmsg(db_));
    if (sql.rfind("INSERT INTO Lancamentos", 0) == 0) insercao_ = sql;
    if (sql.rfind("INSERT INTO HistoricosDeLancamentos", 0) == 0) historico_ = sql;
    return stmts_[sql] = s;
  }
  void rodar(sqlite3_stmt* s) {
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
      throw std::runtime_error(std::string("transação nua: ") + sqlite3_errmsg(db_));
  }
  void passo(const std::string& sql) { rodar(preparar(sql)); }
  void vincular(sqlite3_stmt* s, const engine::Params& ps) {
    for (size_t i = 0; i < ps.size(); ++i) {
      const int k = static_cast<int>(i + 1);
      if (auto n = std::get_if<int64_t>(&ps[i]))
        sqlite3_bind_int64(s, k, *n);
      else if (auto t = std::get_if<std::string>(&ps[i]))
        sqlite3_bind_text(s, k, t->c_str(), -1, SQLITE_TRANSIENT);
      else
        sqlite3_bind_null(s, k);
    }
  }
  int64_t serial() {
    sqlite3_stmt* s = preparar("SELECT Serial FROM Serial");
    sqlite3_step(s);
    const int64_t v = sqlite3_column_int64(s, 0);
    sqlite3_reset(s);
    return v;
  }
  void exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
      throw std::runtime_error(std::string("transação nua: ") + sqlite3_errmsg(db_));
  }

  sqlite3* db_ = nullptr;
  std::map<std::string, sqlite3_stmt*> stmts_;
  std::string insercao_, historico_;
};

}  // namespace

double automacao(const std::string& dir, bool quick) {
  std::printf("\n## The automation round trip (one request line in, one response line out)\n\n");
  const Forma forma{2000, 100, 100};
  const std::string path = dir + "/automacao-2000.db";
  if (!std::filesystem::exists(path)) criarRazao(path, forma);
  Fluxora fx;
  cli::AutomationContext ctx{fx, path};
  const std::string login = std::string(R"({"op":"InicializarFX","IdUsuario":")") + kLogin +
                            R"(","SenhaUsuario":")" + kSenha + R"("})";
  if (cli::answer(ctx, login) != R"({"ok":true})") {
    std::fprintf(stderr, "automacao: login refused\n");
    std::exit(2);
  }
  const int amostras = quick ? 21 : 201;
  TransacaoNua nua(path);
  std::string erro;
  const std::string consulta = cli::answer(ctx, kConsulta);
  const json::Value resposta = *json::parse(consulta, erro);

  struct Medida {
    const char* nome;
    std::function<double()> medir;
  };
  std::vector<Medida> medidas = {
      {"FazerLancamentoFX request (posting, history row, balances)",
       [&] {
         std::string r;
         const double t = cronometrar([&] { r = cli::answer(ctx, kLancamento); });
         const json::Value v = *json::parse(r, erro);
         desfazerLancamento(requireDatabase(FX_ERRO_NAO_INICIALIZADO),
                            std::stoi(v.find("lancamento")->find("Id")->text()));
         return t;
       }},
      {"the same writes as one bare transaction (serial, entry, history, shift)",
       [&] { return nua.medir(); }},
      {"AbrirRecordsetFX request, 1,000 rows of every column",
       [&] { return cronometrar([&] { cli::answer(ctx, kConsulta); }); }},
      {"refused request (an amount with five decimals)",
       [&] { return cronometrar([&] { cli::answer(ctx, kRecusa); }); }},
      {"JSON alone: read and write the posting request",
       [&] {
         return cronometrar([&] {
                  for (int i = 0; i < 100; ++i) json::dump(*json::parse(kLancamento, erro));
                }) /
                100;
       }},
      {"JSON alone: write the 1,000-row response",
       [&] { return cronometrar([&] { json::dump(resposta); }); }},
      {"JSON alone: read the 1,000-row response",
       [&] { return cronometrar([&] { json::parse(consulta, erro); }); }},
  };
  std::vector<std::vector<double>> tempos(medidas.size());
  for (Medida& m : medidas) m.medir();  // warm-up
  for (int s = 0; s < amostras; ++s)
    for (size_t i = 0; i < medidas.size(); ++i) tempos[i].push_back(medidas[i].medir());
  std::printf("| request | median | samples |\n|---|---|---|\n");
  for (size_t i = 0; i < medidas.size(); ++i)
    std::printf("| %s | %.1f µs | %d |\n", medidas[i].nome, mediana(tempos[i]) * 1e6, amostras);
  std::printf("\nThe 1,000-row response is %zu bytes.\n", consulta.size());
  return mediana(tempos[0]) / mediana(tempos[1]);
}

}  // namespace fluxora::bench
