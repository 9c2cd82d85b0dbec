// The entry object: property checks, validation, loading from a row, copying.
#include "fluxora/lancamento.h"

#include <gtest/gtest.h>

#include "frame/convert.h"
#include "support/ledger_fixture.h"

namespace fluxora::testing {
namespace {

// Checks the entry object in memory first, then against stored rows. The in-memory tests drive the
// property writes and Validar, comparing the text and origin of each refusal. The CLancamentoRow
// tests post a row, sometimes alter it by SQL, fetch it with row() and pass it to
// CarregarDeRegistro. Loading takes values as stored, while Copiar sends them through the property
// checks again, so a copy can differ from its source.
TEST(CLancamento, TextWritesTrimCheckWidthAndKeepTheOldValueWhenRefused) {
  struct Case {
    // Reader and writer share one name; the member pointer's type picks the overload.
    void (CLancamento::*write)(const std::string&);
    const std::string& (CLancamento::*read)() const;
    size_t width;
    const char* message;
    const char* stamp;
  } cases[] = {
      {&CLancamento::CodConta, &CLancamento::CodConta, 31,
       "Código de conta de capital não pode ter mais do que 31 caracteres.",
       "em CLancamento.CodConta"},
      {&CLancamento::CodRecDesp, &CLancamento::CodRecDesp, 31,
       "Código de receita/despesa não pode ter mais do que 31 caracteres.",
       "em CLancamento.CodRecDesp"},
      {&CLancamento::CodCentroCusto, &CLancamento::CodCentroCusto, 31,
       "Código de centro de custo/lucro não pode ter mais do que 31 caracteres.",
       "em CLancamento.CodCentroCusto"},
      {&CLancamento::Documento, &CLancamento::Documento, 15,
       "Documento não deve ter mais do que 15 caracteres.", "em CLancamento.Documento"},
      {&CLancamento::Historico, &CLancamento::Historico, 50,
       "Histórico não deve ter mais do que 50 caracteres.", "em CLancamento.Historico"},
  };
  for (const auto& c : cases) {
    CLancamento e;
    (e.*c.write)("  AB  ");
    EXPECT_EQ((e.*c.read)(), "AB") << c.stamp;
    (e.*c.write)("  " + std::string(c.width, 'X') + "  ");  // exactly the width after trimming
    EXPECT_EQ((e.*c.read)().size(), c.width) << c.stamp;
    (e.*c.write)("AB");
    // One character over the width is refused, and the "AB" written just before must survive.
    const FluxoraError err = refusalOf([&] { (e.*c.write)(std::string(c.width + 1, 'X')); });
    EXPECT_EQ(err.numero(), FX_ERRO_LANCAMENTO);
    EXPECT_EQ(err.descricao(), c.message);
    EXPECT_EQ(err.origem(), c.stamp);
    EXPECT_EQ((e.*c.read)(), "AB") << c.stamp;
  }
}

TEST(CLancamento, WidthsCountCharactersNotBytes) {
  CLancamento e;
  // 25 + 13 + 12 = 50 characters, but 63 bytes in UTF-8, where each accented letter takes two. A
  // width check on bytes would refuse this text. The accented letters must also come out in upper
  // case.
  e.Historico(std::string(25, 'a') + "ãçéíõúàâêôáóü" + std::string(12, 'b'));  // 50 characters
  EXPECT_EQ(e.Historico(), std::string(25, 'A') + "ÃÇÉÍÕÚÀÂÊÔÁÓÜ" + std::string(12, 'B'));
}

TEST(CLancamento, RealizadoAcceptsOnlyTheStateCodes) {
  CLancamento e;
  for (const char* ok : {"", "?", "S", " S ", "N", "E"}) EXPECT_NO_THROW(e.Realizado(ok)) << ok;
  e.Realizado(" S ");
  EXPECT_EQ(e.Realizado(), "S");
  // The state code is trimmed but its case is not changed, so "s" is refused where "S" passes, and
  // the earlier "S" stays.
  const FluxoraError err = refusalOf([&] { e.Realizado("s"); });
  EXPECT_EQ(err.descricao(), "Informação inválida para o campo 'Realizado'.");
  EXPECT_EQ(err.origem(), "em CLancamento.Realizado");
  EXPECT_EQ(e.Realizado(), "S");
}

TEST(CLancamento, DateWritesAcceptEmptyDatesAndDateTextsOnly) {
  CLancamento e;
  // An empty Variant means no date given yet and is accepted here; Validar is what later refuses
  // it.
  e.Data(Variant());
  e.Data(D(2008, 3, 5));
  e.Data(Variant("05/03/2008"));
  EXPECT_EQ(e.Data(), Variant("05/03/2008"));  // stored unchanged
  struct Case {
    void (CLancamento::*write)(const Variant&);
    const char* message;
    const char* stamp;
  } cases[] = {
      {&CLancamento::Data, "Data de realização inválida.", "em CLancamento.Data"},
      {&CLancamento::DataReferencia, "Data de referência inválida.",
       "em CLancamento.DataReferencia, linha: 10010"},
      {&CLancamento::DataVencimento, "Data de vencimento inválida.",
       "em CLancamento.DataVencimento, linha: 10010"},
  };
  for (const auto& c : cases) {
    // Null is refused although empty is accepted, so the two are not interchangeable. 31/02 has
    // the form of a date but is no calendar day, and a plain number is not taken as a date.
    for (const Variant& bad :
         {Variant::null(), Variant("31/02/2008"), Variant(5), Variant("abc")}) {
      const FluxoraError err = refusalOf([&] { (e.*c.write)(bad); });
      EXPECT_EQ(err.descricao(), c.message);
      EXPECT_EQ(err.origem(), c.stamp);
    }
  }
}

// An entry that passes Validar, so each case below can spoil one value and know the refusal comes
// from it. Centre, partner and document are left unset because Validar does not require them.
CLancamento complete() {
  CLancamento e;
  e.CodConta("1.01");
  e.CodRecDesp("3");
  e.Data(D(2008, 3, 5));
  e.DataReferencia(D(2008, 3, 5));
  e.DataVencimento(D(2008, 3, 5));
  e.Historico("h");
  e.Valor(M("1"));
  e.IdUsuario(1);
  return e;
}

TEST(CLancamento, ValidarReportsTheFirstMissingValueInOrder) {
  struct Case {
    std::function<void(CLancamento&)> spoil;
    const char* message;
  } cases[] = {
      {[](CLancamento& e) { e = CLancamento(); },
       "Faltando informar o código da conta de capital."},
      {[](CLancamento& e) { e.CodRecDesp(""); }, "Faltando informar o código da receita/despesa."},
      {[](CLancamento& e) { e.Data(Variant()); },
       "Faltando informar a data da previsão do lançamento."},
      {[](CLancamento& e) { e.DataReferencia(Variant()); },
       "Faltando informar a data de referência do lançamento."},
      {[](CLancamento& e) { e.DataVencimento(Variant()); },
       "Faltando informar a data de vencimento do lançamento."},
      {[](CLancamento& e) { e.Historico(" "); }, "Faltando informar o histórico do lançamento."},
      {[](CLancamento& e) { e.Valor(Currency()); }, "Faltando informar o valor do lançamento."},
      {[](CLancamento& e) { e.IdUsuario(0); },
       "Faltando informar o valor para 'IdUsuario' do lançamento."},
  };
  // The first case replaces the whole entry with an empty one: everything is missing, yet the
  // account is what gets reported. The blank history counts as missing because the write trims it.
  for (const auto& c : cases) {
    CLancamento e = complete();
    c.spoil(e);
    const FluxoraError err = refusalOf([&] { e.Validar(); });
    EXPECT_EQ(err.descricao(), c.message);
    EXPECT_EQ(err.origem(), "em CLancamento.Validar");
    EXPECT_EQ(err.numero(), FX_ERRO_LANCAMENTO);
  }
  EXPECT_TRUE(complete().Validar());
}

class CLancamentoRow : public LedgerTest {
 protected:
  Recordset row(int32_t id) {
    engine::Sql sql("SELECT * FROM Lancamentos WHERE Id = ");
    sql.bind(int64_t{id});
    return AbrirRecordset(raw(), sql);
  }
};

TEST_F(CLancamentoRow, LoadsEveryColumnAsStored) {
  // The amount has three decimals on purpose: -12.345 is stored as -12.35, and the balances of
  // this first row equal that rounded amount.
  const CLancamento posted = fx_.FazerLancamentoFX(D(2008, 3, 5), D(2008, 2, 1), M("-12.345"),
                                                   "aluguel", "1.0101", "2", "0101", 2, "NF 7");
  Recordset rs = row(posted.Id());
  CLancamento e;
  e.CarregarDeRegistro(rs);
  EXPECT_EQ(e.Id(), posted.Id());
  EXPECT_EQ(e.CodConta(), "1.0101");
  EXPECT_EQ(e.CodCentroCusto(), "0101");
  EXPECT_EQ(e.IdParceiroComl(), 2);
  EXPECT_EQ(e.Valor(), M("-12.35"));  // the stored, rounded amount
  EXPECT_EQ(e.Data(), Variant(D(2008, 3, 5)));
  EXPECT_EQ(e.DataReferencia(), Variant(D(2008, 2, 1)));
  EXPECT_EQ(e.Documento(), "NF 7");
  EXPECT_EQ(e.Historico(), "ALUGUEL");
  EXPECT_EQ(e.Realizado(), "?");
  EXPECT_EQ(e.SaldoConta(), M("-12.35"));
  EXPECT_EQ(e.SaldoParceiroComl(), M("-12.35"));
  EXPECT_EQ(e.IdConcorrencia(), 0);
  EXPECT_FALSE(e.Estorno());
}

// The library stores the zero date (no date) as null: a row it wrote loads with the zero date,
// copies, validates and is written back as it was.
TEST_F(CLancamentoRow, NullDatesLoadAsTheZeroDateAndCopyBack) {
  // The updates add up: the second pass has two null dates and the third has three.
  post(D(2008, 3, 5), "10");
  for (const char* coluna : {"Data", "DataReferencia", "DataVencimento"}) {
    SCOPED_TRACE(coluna);
    raw().execute(engine::Sql(std::string("UPDATE Lancamentos SET ") + coluna + " = NULL"));
    Recordset rs = row(1);
    CLancamento e;
    e.CarregarDeRegistro(rs);
    const CLancamento c = e.Copiar();
    // The zero date satisfies Validar, unlike the empty Variant refused in the test above.
    EXPECT_TRUE(c.Validar());
    for (const Variant* d : {&c.Data(), &c.DataReferencia(), &c.DataVencimento()})
      if (d->asDate() == DateTime()) {
        // Writing the zero date back must give null again, or a load and save would change the
        // row.
        EXPECT_EQ(dateValue(*d), engine::nullValue());
      }
  }
}

TEST_F(CLancamentoRow, AFailedConversionCarriesTheCapitalEStampAndKeepsWhatWasCopied) {
  post(D(2008, 3, 5), "10");
  // A null user cannot become a number, so the load stops at this column.
  raw().execute(engine::Sql("UPDATE Lancamentos SET IdUsuario = NULL"));
  Recordset rs = row(1);
  CLancamento e;
  try {
    e.CarregarDeRegistro(rs);
    FAIL();
  } catch (const FluxoraError& err) {
    EXPECT_EQ(err.origem(), "Em CLancamento.CarregarDeRegistro");
    EXPECT_EQ(err.numero(), 13);
  }
  // Loading fills the object column by column and undoes nothing on failure, so after an error the
  // entry is partly loaded, not untouched.
  EXPECT_EQ(e.CodConta(), "1.0101");  // read before the failing column
}

TEST_F(CLancamentoRow, CopyRunsTheChecksSoTheHistoryComesOutUpperCase) {
  post(D(2008, 3, 5), "10");
  // Plain SQL goes around the property writes, which would have put the history in upper case.
  raw().execute(engine::Sql("UPDATE Lancamentos SET Historico = 'minúsculas', IdConcorrencia = 4"));
  Recordset rs = row(1);
  CLancamento e;
  e.CarregarDeRegistro(rs);
  EXPECT_EQ(e.Historico(), "minúsculas");  // loading makes no check
  const CLancamento c = e.Copiar();
  EXPECT_EQ(c.Historico(), "MINÚSCULAS");
  EXPECT_EQ(c.IdConcorrencia(), 4);
  // The key and the balances must pass through the copy unchanged; only the history is altered
  // here.
  EXPECT_EQ(c.DataId(), e.DataId());
  EXPECT_EQ(c.SaldoGlobal(), e.SaldoGlobal());
}

}  // namespace
}  // namespace fluxora::testing
