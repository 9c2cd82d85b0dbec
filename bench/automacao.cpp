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

#include "automacao/automation.h"
#include "comum/json.h"
#include "estacao.h"
#include "frame/convert.h"
#include "frame/session.h"
#include "ledger/chave.h"
#include "ledger/lancamento_ops.h"
#include "ledger/saldos.h"
#include "model/historico.h"
#include "razao.h"

namespace fluxora::bench {
namespace {

// Sorts its own copy, so the caller's samples keep their order. For an even count it takes the
// upper middle value: of 4 samples, index 2, the third smallest.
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

// The posting's own writes, as bare as the engine takes them: on a connection of their own to the
// same file, with the same journal and synchronous settings, the very statements the posting
// sends in its transaction (the claim of the serial, the entry row drawn from its usable master
// rows, its history row, the shift of the later rows) with the values of the posting `modelo`,
// each prepared once, in one transaction begun as the writer. Nothing is read first. Each run is
// undone afterwards, untimed.
class TransacaoNua {
 public:
  TransacaoNua(const std::string& path, CLancamento modelo) : modelo_(std::move(modelo)) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
      throw std::runtime_error("transação nua: " + path);
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=FULL");
    sqlite3_busy_timeout(db_, 5000);
  }
  ~TransacaoNua() {
    for (auto& [texto, s] : stmts_) sqlite3_finalize(s);
    sqlite3_close_v2(db_);
  }

  double medir() {
    const int32_t serial = static_cast<int32_t>(inteiro("SELECT Serial FROM Serial"));
    CLancamento e = modelo_;
    e.Id(serial + 1);
    e.DataId(e.DataId().substr(0, 8) + std::string(9 - std::to_string(e.Id()).size(), '0') +
             std::to_string(e.Id()));
    const engine::Sql escritas[] = {
        ledger::reivindicacaoDoSerial(serial), ledger::insercaoDoLancamento(e),
        historico::formaLancamento(e),
        ledger::deslocamentoDosSaldosPosteriores(
            ledger::Dimensoes{e.CodConta(), e.CodRecDesp(), e.CodCentroCusto(), e.IdParceiroComl()},
            e.Valor().cents(), e.DataId())};
    const double t0 = agora();
    rodar(engine::Sql("BEGIN IMMEDIATE"));
    for (const engine::Sql& sql : escritas) rodar(sql);
    rodar(engine::Sql("COMMIT"));
    const double t = agora() - t0;
    desfazer(e);
    return t;
  }

 private:
  sqlite3_stmt* preparar(const std::string& sql) {
    auto it = stmts_.find(sql);
    if (it != stmts_.end()) return it->second;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
      throw std::runtime_error(std::string("transação nua: ") + sqlite3_errmsg(db_));
    return stmts_[sql] = s;
  }
  void rodar(const engine::Sql& sql) {
    sqlite3_stmt* s = preparar(sql.text());
    const engine::Params& ps = sql.params();
    for (size_t i = 0; i < ps.size(); ++i) {
      const int k = static_cast<int>(i + 1);
      if (auto n = std::get_if<int64_t>(&ps[i]))
        sqlite3_bind_int64(s, k, *n);
      else if (auto b = std::get_if<bool>(&ps[i]))
        sqlite3_bind_int64(s, k, *b ? 1 : 0);
      else if (auto t = std::get_if<std::string>(&ps[i]))
        sqlite3_bind_text(s, k, t->c_str(), static_cast<int>(t->size()), SQLITE_STATIC);
      else
        sqlite3_bind_null(s, k);
    }
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
      throw std::runtime_error(std::string("transação nua: ") + sqlite3_errmsg(db_));
  }
  int64_t inteiro(const char* sql) {
    sqlite3_stmt* s = preparar(sql);
    sqlite3_step(s);
    const int64_t v = sqlite3_column_int64(s, 0);
    sqlite3_reset(s);
    return v;
  }
  void desfazer(const CLancamento& e) {
    const std::string id = std::to_string(e.Id());
    exec(("BEGIN IMMEDIATE; DELETE FROM Lancamentos WHERE Id = " + id +
          "; DELETE FROM HistoricosDeLancamentos WHERE Id = " + id +
          "; UPDATE Serial SET Serial = Serial - 1; COMMIT")
             .c_str());
    rodar(ledger::deslocamentoDosSaldosPosteriores(
        ledger::Dimensoes{e.CodConta(), e.CodRecDesp(), e.CodCentroCusto(), e.IdParceiroComl()},
        -e.Valor().cents(), e.DataId()));
  }
  void exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
      throw std::runtime_error(std::string("transação nua: ") + sqlite3_errmsg(db_));
  }

  CLancamento modelo_;
  sqlite3* db_ = nullptr;
  std::map<std::string, sqlite3_stmt*> stmts_;
};

}  // namespace

double automacao(const std::string& dir, bool quick) {
  std::printf("\n## The automation round trip (one request line in, one response line out)\n\n");
  const Forma forma{2000, 100, 100};
  const std::string path = dir + "/automacao-2000.db";
  if (!std::filesystem::exists(path)) criarRazao(path, forma);
  Fluxora fx;
  automacao::AutomationContext ctx{fx, path};
  const std::string login = std::string(R"({"op":"InicializarFX","IdUsuario":")") + kLogin +
                            R"(","SenhaUsuario":")" + kSenha + R"("})";
  if (automacao::answer(ctx, login) != R"({"ok":true})") {
    std::fprintf(stderr, "automacao: login refused\n");
    std::exit(2);
  }
  const int amostras = quick ? 21 : 201;
  std::string erro;
  // The bare transaction writes the posting's row as the posting stores it.
  CLancamento modelo;
  {
    const std::string r = automacao::answer(ctx, kLancamento);
    const int32_t id = std::stoi(json::parse(r, erro)->find("lancamento")->find("Id")->text());
    engine::Connection& db = requireDatabase(FX_ERRO_NAO_INICIALIZADO);
    engine::Sql sql("SELECT * FROM Lancamentos WHERE Id = ");
    sql.bind(int64_t{id});
    Recordset linha = toRecordset(db.query(sql));
    modelo.CarregarDeRegistro(linha);
    desfazerLancamento(db, id);
  }
  // On a copy of its own: writing to the same file would empty the other connection's page cache
  // before every sample, which no single workstation meets.
  const std::string copia = dir + "/automacao-2000-nua.db";
  for (const char* ext : {"", "-wal", "-shm"}) std::filesystem::remove(copia + ext);
  std::filesystem::copy_file(path, copia);
  TransacaoNua nua(copia, modelo);
  const std::string consulta = automacao::answer(ctx, kConsulta);
  const json::Value resposta = *json::parse(consulta, erro);

  struct Medida {
    const char* nome;
    std::function<double()> medir;
  };
  std::vector<Medida> medidas = {
      {"FazerLancamentoFX request (posting, history row, balances)",
       [&] {
         std::string r;
         const double t = cronometrar([&] { r = automacao::answer(ctx, kLancamento); });
         const json::Value v = *json::parse(r, erro);
         desfazerLancamento(requireDatabase(FX_ERRO_NAO_INICIALIZADO),
                            std::stoi(v.find("lancamento")->find("Id")->text()));
         return t;
       }},
      {"the same writes as one bare transaction (serial, entry, history, shift)",
       [&] { return nua.medir(); }},
      {"AbrirRecordsetFX request, 1,000 rows of every column",
       [&] { return cronometrar([&] { automacao::answer(ctx, kConsulta); }); }},
      {"refused request (an amount with five decimals)",
       [&] { return cronometrar([&] { automacao::answer(ctx, kRecusa); }); }},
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
  // The posting and its bare transaction in turns by themselves: a host query in between would
  // make the posting's connection compile its kept statements again (the read-only guard of a
  // host's query switches `PRAGMA query_only`, which expires every prepared statement of the
  // connection), which is no cost of the posting.
  for (size_t grupo : {size_t{0}, size_t{2}})
    for (int s = 0; s < amostras; ++s)
      for (size_t i = grupo; i < (grupo == 0 ? 2 : medidas.size()); ++i)
        tempos[i].push_back(medidas[i].medir());
  std::printf("| request | median | samples |\n|---|---|---|\n");
  for (size_t i = 0; i < medidas.size(); ++i)
    std::printf("| %s | %.1f µs | %d |\n", medidas[i].nome, mediana(tempos[i]) * 1e6, amostras);
  std::printf("\nThe 1,000-row response is %zu bytes.\n", consulta.size());
  return mediana(tempos[0]) / mediana(tempos[1]);
}

}  // namespace fluxora::bench
