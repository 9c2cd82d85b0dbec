// The host's cursor (AbrirCursorFX): the rows of its query one at a time, typed as a Recordset's,
// refused as a Recordset's query is, the rows of the moment it was opened whatever runs between
// them, and tied to its thread and its connection.
#include <thread>

#include "helpers/operacoes.h"
#include "support/ledger_fixture.h"

namespace fluxora::testing {
namespace {

// Rows enough to cross the engines' batches (a few hundred on the file, a thousand on the
// server), each with a running sum to check.
const char* const kSequencia =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2600) "
    "SELECT i, i * 2 AS dobro FROM n";

class CursorDoHospedeiro : public LedgerTest {
 protected:
  void lancar(int dia, const char* valor) {
    fx_.FazerLancamentoFX(D(2027, 3, dia), D(2027, 3, dia), M(valor), "aluguel de março", "1.0201",
                          "2.02", dia % 2 ? "0101" : "", dia % 3 ? 0 : 1, "NF 7");
  }
};

TEST_F(CursorDoHospedeiro, GivesTheRowsOfTheRecordsetTypedTheSameWay) {
  for (int dia = 1; dia <= 5; ++dia) lancar(dia, "-123.45");
  fx_.EstornarLancamentoFX("estorno", 2, 0);
  const std::string sql = "SELECT * FROM Lancamentos ORDER BY Id";
  const Recordset rs = fx_.AbrirRecordsetFX(sql);
  Cursor c = fx_.AbrirCursorFX(sql);
  EXPECT_EQ(c.FieldNames(), rs.FieldNames());
  EXPECT_EQ(refusalOf([&] { c.Field(0); }).numero(), 3021);
  size_t n = 0;
  while (c.Proximo()) {
    ASSERT_LT(n, rs.Rows().size());
    for (int i = 0; i < c.FieldCount(); ++i)
      EXPECT_EQ(c.Field(i), rs.Rows()[n][static_cast<size_t>(i)]) << c.FieldName(i) << " " << n;
    EXPECT_EQ(c.Field("valor"), c.Field("Valor"));
    ++n;
  }
  EXPECT_EQ(n, rs.Rows().size());
  EXPECT_FALSE(c.Proximo());
  EXPECT_EQ(refusalOf([&] { c.Field(0); }).numero(), 3021);
  const FluxoraError semColuna = refusalOf([&] { c.FieldName(c.FieldCount()); });
  EXPECT_EQ(semColuna.numero(), 3265);
  EXPECT_EQ(semColuna.classe(), ClasseDeErro::NaoEncontrado);
  EXPECT_EQ(refusalOf([&] { c.Field("Saldo"); }).numero(), 3265);
}

// An operation run between two rows, and another cursor opened meanwhile, change nothing of what
// the cursor gives: the rows of the moment it was opened, all of them.
TEST_F(CursorDoHospedeiro, OperationsBetweenItsRowsChangeNothingOfThem) {
  lancar(1, "-10");
  Cursor c = fx_.AbrirCursorFX(kSequencia);
  Cursor lancamentos = fx_.AbrirCursorFX("SELECT Id FROM Lancamentos");
  int64_t linhas = 0, soma = 0;
  while (c.Proximo()) {
    ++linhas;
    soma += c.Field("dobro").asInteger();
    if (linhas == 300) {
      lancar(2, "-20");
      const Recordset agora = fx_.AbrirRecordsetFX("SELECT count(*) AS n FROM Lancamentos");
      EXPECT_EQ(agora.Field("n").asInteger(), 2);
    }
  }
  EXPECT_EQ(linhas, 2600);
  EXPECT_EQ(soma, 2600 * 2601);
  int ids = 0;
  while (lancamentos.Proximo()) ++ids;
  EXPECT_EQ(ids, 1);
  EXPECT_EQ(divergencias(raw()), 0);
}

// What a Recordset's query refuses, a cursor's refuses with the same error, running nothing.
TEST_F(CursorDoHospedeiro, RefusesWhatTheRecordsetRefuses) {
  lancar(1, "-10");
  const std::string antes = estado(raw());
  for (const char* sql : {"DELETE FROM Lancamentos", "UPDATE Serial SET Serial = 9",
                          "SELECT 1; DELETE FROM Lancamentos", "", "   ", "PRAGMA user_version",
                          "SELECT * FROM NenhumaTabela"}) {
    const FluxoraError r = refusalOf([&] { fx_.AbrirRecordsetFX(sql); });
    const FluxoraError c = refusalOf([&] { fx_.AbrirCursorFX(sql); });
    EXPECT_EQ(c.numero(), r.numero()) << sql;
    EXPECT_EQ(c.descricao(), r.descricao()) << sql;
    EXPECT_EQ(c.classe(), r.classe()) << sql;
    EXPECT_EQ(c.origem(), "em Fluxora.AbrirCursorFX") << sql;
  }
  EXPECT_EQ(estado(raw()), antes);
  const FluxoraError antesDoLogin =
      falhaSemConexao([](Fluxora& fx) { fx.AbrirCursorFX("SELECT 1"); });
  EXPECT_EQ(antesDoLogin.numero(), FX_ERRO_NAO_INICIALIZADO);
}

// A cursor reads under the same guard as a Recordset's query, at every batch it reads, not only
// when it is opened: the users' password hashes read as NULL on the file (the server refuses
// them), and a query that never ends is stopped at the time limit.
TEST_F(CursorDoHospedeiro, ReadsUnderTheGuardOfTheRecordsetsQueries) {
  {
    ScopedEnv limite("FLUXORA_DB_QUERY_TIMEOUT_MS", "300");
    fx_.InicializarFX(db_, kLogin, kSenha);
  }
  const std::string senhas = "SELECT IdLogin, Senha FROM Usuarios";
  if (onServer()) {
    EXPECT_EQ(refusalOf([&] { fx_.AbrirCursorFX(senhas); }).numero(),
              refusalOf([&] { fx_.AbrirRecordsetFX(senhas); }).numero());
  } else {
    Cursor c = fx_.AbrirCursorFX(senhas);
    ASSERT_TRUE(c.Proximo());
    EXPECT_TRUE(c.Field("Senha").isNull());
  }
  const std::string semFim =
      "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c";
  const FluxoraError e = refusalOf([&] {
    Cursor c = fx_.AbrirCursorFX(semFim);
    c.Proximo();
  });
  EXPECT_EQ(e.numero(), engine::kCodeInterrupted) << e.descricao();
  EXPECT_EQ(fx_.AbrirRecordsetFX("SELECT 1").RecordCount(), 1);
}

// The cursor lives on the connection it was opened on: closing it ends the cursor, whose next
// row is refused as any operation without a database is.
TEST_F(CursorDoHospedeiro, EndsWithItsConnection) {
  Cursor c = fx_.AbrirCursorFX(kSequencia);
  ASSERT_TRUE(c.Proximo());
  fx_.InicializarFX(db_, kLogin, kSenha);  // a new connection
  const FluxoraError e = refusalOf([&] { c.Proximo(); });
  EXPECT_EQ(e.numero(), FX_ERRO_NAO_INICIALIZADO);
  EXPECT_EQ(e.classe(), ClasseDeErro::Conexao);
  EXPECT_EQ(e.origem(), "em Cursor.Proximo");
  Cursor d = fx_.AbrirCursorFX(kSequencia);
  ASSERT_TRUE(d.Proximo());
  { Fluxora outro; }  // releasing any facade of the thread closes its connection
  EXPECT_EQ(refusalOf([&] { d.Proximo(); }).numero(), FX_ERRO_NAO_INICIALIZADO);
  d.Close();
  EXPECT_FALSE(d.Proximo());
}

// A cursor is read on its own thread, and not from inside a callback; let go on another thread
// (a garbage collector's), its reader is released at its thread's next call.
TEST_F(CursorDoHospedeiro, BelongsToItsThread) {
  const auto mantidosNoServidor = [&] {
    return fx_.AbrirRecordsetFX("SELECT count(*) AS n FROM pg_cursors WHERE is_holdable")
        .Field("n")
        .asInteger();
  };
  auto c = std::make_unique<Cursor>(fx_.AbrirCursorFX(kSequencia));
  ASSERT_TRUE(c->Proximo());
  if (onServer()) {
    EXPECT_EQ(mantidosNoServidor(), 1);
  }
  FluxoraError outra(0, "");
  std::thread([&] {
    outra = refusalOf([&] { c->Proximo(); });
    c.reset();
  }).join();
  EXPECT_EQ(outra.numero(), engine::kCodeMisuse);
  EXPECT_EQ(outra.classe(), ClasseDeErro::Validacao);
  if (onServer()) {
    EXPECT_EQ(mantidosNoServidor(), 0);
  }
  Cursor d = fx_.AbrirCursorFX(kSequencia);
  FluxoraError dentro(0, "");
  HostCallbacks cb;
  cb.setPointer = [&](int) {
    if (dentro.numero() == 0) dentro = refusalOf([&] { d.Proximo(); });
  };
  SetHostCallbacks(cb);
  const CLancamento e =
      fx_.FazerLancamentoFX(D(2027, 3, 1), D(2027, 3, 1), M("1"), "h", "1.0101", "3");
  fx_.ExcluirLancamentoFX(e.Id(), e.IdConcorrencia());  // shows the busy pointer
  SetHostCallbacks({});
  EXPECT_EQ(dentro.numero(), engine::kCodeMisuse);
  int64_t linhas = 0;
  while (d.Proximo()) ++linhas;
  EXPECT_EQ(linhas, 2600);
}

}  // namespace
}  // namespace fluxora::testing
