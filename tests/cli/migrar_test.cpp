// `fluxora migrar`: a whole ledger moved between databases of either engine, exactly, into a
// destination made by init and still empty; checked before it commits, and nothing written when
// anything fails.
#include <gtest/gtest.h>

#include "helpers/operacoes.h"
#include "ledger/verificacao.h"
#include "migration/migracao.h"
#include "settlement/baixa_support.h"
#include "support/ledger_fixture.h"
#include "support/tool.h"

namespace fluxora::testing {
namespace {

class Migrar : public LedgerTest {
 protected:
  void SetUp() override {
    LedgerTest::SetUp();
    // A ledger with every kind of row: entries of every dimension, a transfer, a reversal, a
    // settlement that moved its entry, one settled as not realised, a deletion.
    post(D(2027, 3, 1), "1500.00", "1.0201", "1.01", "01", 1);
    const CLancamento aluguel = post(D(2027, 3, 5), "-800.00", "1.0201", "2.02", "0101", 2);
    post(D(2027, 3, 7), "-120.45", "1.0101", "2.01");
    fx_.FazerTransferenciaFX(transferencia("1.0201", "2.01", "300.00", D(2027, 3, 8)));
    const CLancamento estornado = post(D(2027, 3, 9), "42.00", "1.0102", "3");
    fx_.EstornarLancamentoFX("LANÇADO EM DUPLICIDADE", estornado.Id(), 0);
    CBaixa b = pedido(aluguel, BAIXA_TOTAL, D(2027, 3, 12), aluguel.Valor());
    fx_.BaixarLancamentoFX(b);
    const CLancamento naoRealizado = post(D(2027, 3, 15), "-60.00", "1.0101", "2.03");
    CBaixa n = pedido(naoRealizado, BAIXA_NAO_REALIZADO, D(2027, 3, 15), naoRealizado.Valor());
    fx_.BaixarLancamentoFX(n);
    fx_.ExcluirLancamentoFX(post(D(2027, 3, 16), "5.00").Id(), 0);
  }

  // A new, empty ledger made by init.
  std::string novo(const std::string& nome, bool arquivo) {
    const std::string alvo = arquivo ? dir_.file(nome + ".db") : dir_.ledger(nome);
    EXPECT_EQ(runTool({"init", alvo}).exitCode, 0);
    return alvo;
  }

  std::string digest(const std::string& alvo) {
    return migration::digestDoConteudo(*openLedger(alvo));
  }

  // Every table of the ledger holds no row but Serial's at 0.
  void esperarVazio(const std::string& alvo) {
    auto db = openLedger(alvo);
    for (const char* t :
         {"Usuarios", "Contas", "TiposMovimentacoes", "CentrosDeCusto", "ParceirosComerciais",
          "Lancamentos", "HistoricosDeLancamentos", "Transferencias"})
      EXPECT_EQ(texto(*db, std::string("SELECT count(*) FROM ") + t), "0") << t;
    EXPECT_EQ(texto(*db, "SELECT Serial FROM Serial"), "0");
  }
};

TEST_F(Migrar, MovesTheLedgerThereAndBackExactly) {
  const std::string origem = digest(db_);
  // To a file, and from it to a new ledger of the engine the tests run on (the server, in the
  // server's run): both ways between the engines.
  const std::string arquivo = novo("copia", true);
  const ToolResult ida = runTool({"migrar", db_, arquivo});
  ASSERT_EQ(ida.exitCode, 0) << ida.err;
  EXPECT_NE(ida.out.find("Digest do conteúdo (igual na origem e no destino): " + origem),
            std::string::npos)
      << ida.out;
  const std::string volta = novo("volta", false);
  const ToolResult retorno = runTool({"migrar", arquivo, volta});
  ASSERT_EQ(retorno.exitCode, 0) << retorno.err;
  EXPECT_EQ(digest(arquivo), origem);
  EXPECT_EQ(digest(volta), origem);
  EXPECT_EQ(runTool({"verificar", volta}).exitCode, 0);
  // The moved ledger works on: a login, a posting, every balance right.
  Fluxora outro;
  outro.InicializarFX(volta, kLogin, kSenha);
  outro.FazerLancamentoFX(D(2027, 3, 2), D(2027, 3, 2), M("7.00"), "DEPOIS", "1.0201", "3");
  EXPECT_EQ(ledger::verificarSaldos(*openLedger(volta)).linhasDivergentes, 0);
}

TEST_F(Migrar, RefusesADestinationThatIsNotEmptyAndLeavesItAsItWas) {
  const std::string destino = novo("ocupado", false);
  {
    auto db = openLedger(destino);
    db->execute(engine::Sql("INSERT INTO Contas (Codigo, DesConta) VALUES ('9', 'JÁ EXISTE')"));
  }
  const std::string antes = digest(destino);
  const ToolResult r = runTool({"migrar", db_, destino});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("O destino não está vazio (tabela Contas)"), std::string::npos) << r.err;
  EXPECT_EQ(digest(destino), antes);
  EXPECT_EQ(runTool({"migrar", db_, db_}).exitCode, 1);  // nor onto itself
}

TEST_F(Migrar, ACopyThatComesOutDifferentLeavesTheDestinationEmpty) {
  const std::string destino = novo("sabotado", false);
  // The destination silently drops one history row: the copy ends without an engine error, but
  // its content is not the source's.
  criarGatilho(*openLedger(destino), "perde", "BEFORE INSERT", "HistoricosDeLancamentos",
               "NEW.IdAcao = 6");
  const ToolResult r = runTool({"migrar", db_, destino});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("difere do da origem"), std::string::npos) << r.err;
  esperarVazio(destino);
}

TEST_F(Migrar, AnEngineFailureHalfwayLeavesTheDestinationEmpty) {
  const std::string destino = novo("recusa", false);
  auto db = openLedger(destino);
  // A trigger of the destination refuses the entries of negative amounts: the engine fails the
  // copy halfway through Lancamentos.
  if (db->kind() == engine::Connection::Kind::File) {
    criarGatilho(*db, "recusa", "BEFORE INSERT", "Lancamentos", "NEW.Valor < 0",
                 "SELECT RAISE(ABORT, 'recusado')");
  } else {
    criarGatilho(*db, "recusa", "BEFORE INSERT", "Lancamentos", "NEW.Valor < 0",
                 "RAISE EXCEPTION 'recusado'");
  }
  db.reset();
  const ToolResult r = runTool({"migrar", db_, destino});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("recusado"), std::string::npos) << r.err;
  esperarVazio(destino);
}

}  // namespace
}  // namespace fluxora::testing
