#include "helpers/operacoes.h"

#include <gtest/gtest.h>

#include <thread>

#include "frame/convert.h"
#include "ledger/saldos.h"
#include "ledger/verificacao.h"
#include "support/ledger_fixture.h"

namespace fluxora::testing {

FluxoraError falha(const std::function<void()>& body) {
  try {
    body();
  } catch (const FluxoraError& e) {
    return e;
  }
  ADD_FAILURE() << "esperava uma falha";
  return FluxoraError(0, "");
}

FluxoraError falhaSemConexao(const std::function<void(Fluxora&)>& body) {
  FluxoraError e(0, "");
  std::thread t([&] {
    Fluxora semConexao;
    e = falha([&] { body(semConexao); });
  });
  t.join();
  return e;
}

void esperarFalha(const FluxoraError& e, int32_t numero, const std::string& descricao,
                  const std::string& origem) {
  EXPECT_EQ(e.numero(), numero) << e.descricao();
  EXPECT_EQ(e.descricao(), descricao);
  EXPECT_EQ(e.origem(), origem);
}

namespace {
std::string tabela(engine::Connection& db, const char* sql) {
  std::string out;
  auto cur = db.open(engine::Sql(sql));
  while (cur->next()) {
    for (int i = 0; i < cur->columnCount(); ++i)
      out += (cur->isNull(i) ? std::string("NULL") : cur->text(i)) + ",";
    out += "\n";
  }
  return out;
}
}  // namespace

std::string estado(engine::Connection& db) {
  return tabela(db, "SELECT * FROM Lancamentos ORDER BY Id") + "#" +
         tabela(db, "SELECT * FROM HistoricosDeLancamentos ORDER BY IdHistorico") + "#" +
         tabela(db, "SELECT * FROM Serial") + "#" +
         tabela(db, "SELECT * FROM Transferencias ORDER BY SerialSai");
}

std::ostream& operator<<(std::ostream& os, const Saldos& s) {
  return os << "{conta " << s.conta << ", recDesp " << s.recDesp << ", centro " << s.centro
            << ", parceiro " << s.parceiro << ", global " << s.global << "}";
}

Saldos saldosDe(engine::Connection& db, int32_t id) {
  const CLancamento e = linha(db, id);
  return {e.SaldoConta().cents(), e.SaldoRecDesp().cents(), e.SaldoCentroCusto().cents(),
          e.SaldoParceiroComl().cents(), e.SaldoGlobal().cents()};
}

int64_t divergencias(engine::Connection& db) {
  return ledger::verificarSaldos(db).linhasDivergentes;
}

CLancamento linha(engine::Connection& db, int32_t id) {
  engine::Sql sql("SELECT * FROM Lancamentos WHERE Id = ");
  sql.bind(int64_t{id});
  Recordset rs = AbrirRecordset(db, sql);
  if (rs.RecordCount() != 1) throw std::runtime_error("sem a linha " + std::to_string(id));
  CLancamento e;
  e.CarregarDeRegistro(rs);
  return e;
}

bool existe(engine::Connection& db, int32_t id) {
  engine::Sql sql("SELECT count(*) FROM Lancamentos WHERE Id = ");
  sql.bind(int64_t{id});
  auto cur = db.open(sql);
  cur->next();
  return cur->integer(0) == 1;
}

std::string texto(engine::Connection& db, const std::string& sql) {
  auto cur = db.open(engine::Sql(sql));
  if (!cur->next()) throw std::runtime_error("consulta sem linha: " + sql);
  return cur->isNull(0) ? "NULL" : cur->text(0);
}

std::string campos(engine::Connection& db, const std::string& sql, const std::string& sep) {
  auto cur = db.open(engine::Sql(sql));
  if (!cur->next()) throw std::runtime_error("consulta sem linha: " + sql);
  std::string out;
  for (int i = 0; i < cur->columnCount(); ++i)
    out += (i ? sep : "") + (cur->isNull(i) ? std::string("NULL") : cur->text(i));
  return out;
}

CTransferencia transferencia(const std::string& origem, const std::string& destino,
                             const char* valor, DateTime data, const std::string& historico,
                             const std::string& documentoSaida,
                             const std::string& documentoEntrada) {
  CTransferencia t;
  t.CodContaOrigem(origem);
  t.CodContaDestino(destino);
  t.Valor(M(valor));
  t.DataDaTransferencia(data);
  t.HistoricoSaida(historico.empty() ? "Transferência de " + origem : historico);
  t.HistoricoEntrada(historico.empty() ? "Transferência para " + destino : historico);
  t.DocumentoSaida(documentoSaida);
  t.DocumentoEntrada(documentoEntrada);
  return t;
}

void naoRealizadoDireto(engine::Connection& db, int32_t id) {
  const CLancamento e = linha(db, id);
  db.beginLevel();
  try {
    db.execute(ledger::deslocamentoDosSaldosPosteriores(
        ledger::Dimensoes{e.CodConta(), e.CodRecDesp(), e.CodCentroCusto(), e.IdParceiroComl()},
        -e.Valor().cents(), e.DataId(), /*incluiChave=*/true));
    engine::Sql sql(
        "UPDATE Lancamentos SET Realizado = 'N', IdConcorrencia = IdConcorrencia + 1 WHERE Id = ");
    sql.bind(int64_t{id});
    db.execute(sql);
    db.commitLevel();
  } catch (...) {
    db.rollbackLevel();
    throw;
  }
}

}  // namespace fluxora::testing
