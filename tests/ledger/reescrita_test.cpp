// The rewrite of the other rows' balances when an entry moves or changes its amount, applied
// directly to a ledger with the row selection the settlements use.
#include "ledger/reescrita.h"

#include "ledger/chave.h"
#include "settlement/baixa_support.h"

namespace fluxora::testing {
namespace {

class Reescrita : public LedgerTest {
 protected:
  // `o` as now stored, and the same entry with a new date (its key following) and amount.
  static CLancamento movido(const CLancamento& o, DateTime data, const char* valor) {
    CLancamento n = o;
    n.Data(data);
    n.DataId(ledger::montarDataId(data, o.Id()));
    n.Valor(M(valor));
    return n;
  }
  void aplicar(const CLancamento& n, const CLancamento& o) {
    engine::Sql sql("UPDATE Lancamentos SET ");
    sql.append(ledger::MontaCriteriosParaAtualizarSaldos(n, o)) << " WHERE DataId > ";
    if (ledger::diasEntre(o.Data(), n.Data()) > 0) {
      sql.bind(o.DataId()) << " AND DataId <> ";
      sql.bind(n.DataId());
    } else {
      sql.bind(n.DataId());
    }
    raw().execute(sql);
  }
  int64_t ganho(const std::map<int32_t, Linha>& antes, const CLancamento& l, Coluna c) {
    return lerLinhas(raw()).at(l.Id()).saldos[c] - antes.at(l.Id()).saldos[c];
  }
};

// Moved from 10/03 to 15/03: a row of account 1 between the two places held the entry of
// account 1.01 and gains it back; rows of 1.02 and 1.011 never held it and gain only globally;
// rows after the new place keep everything.
TEST_F(Reescrita, MovidoParaDepoisDevolveOValorAQuemOContava) {
  raw().execute(engine::Sql("INSERT INTO Contas (Codigo, DesConta) VALUES ('1.011', 'OUTRA')"));
  const CLancamento o = post(D(2008, 3, 10), "-100", "1.01", "3");
  const CLancamento pai = post(D(2008, 3, 12), "-1", "1", "3");
  const CLancamento irmao = post(D(2008, 3, 12), "-2", "1.02", "3");
  const CLancamento parecido = post(D(2008, 3, 12), "-4", "1.011", "3");
  const CLancamento depois = post(D(2008, 3, 20), "-8", "1", "3");
  const auto antes = lerLinhas(raw());

  aplicar(movido(o, D(2008, 3, 15), "-100"), o);

  EXPECT_EQ(ganho(antes, pai, kConta), 10000);
  EXPECT_EQ(ganho(antes, pai, kRecDesp), 10000);
  EXPECT_EQ(ganho(antes, pai, kGlobal), 10000);
  for (const CLancamento& l : {irmao, parecido}) {
    EXPECT_EQ(ganho(antes, l, kConta), 0);
    EXPECT_EQ(ganho(antes, l, kRecDesp), 10000);
    EXPECT_EQ(ganho(antes, l, kGlobal), 10000);
  }
  for (Coluna c : {kConta, kRecDesp, kCentro, kParceiro, kGlobal}) {
    EXPECT_EQ(ganho(antes, depois, c), 0);
    EXPECT_EQ(ganho(antes, o, c), 0);  // the entry's own row is the caller's to write
  }
}

// On the same calendar day (a later time of day included) the rows after the entry gain the
// change of amount, and nothing when the amount stays.
TEST_F(Reescrita, MesmoDiaAplicaSoADiferencaDoValor) {
  const CLancamento o = post(D(2008, 3, 10), "-100", "1.0101", "2.01", "0101", 2);
  const CLancamento antes = post(D(2008, 3, 10), "-1", "1.0101", "2.01", "0101", 2);
  const CLancamento outro = post(D(2008, 3, 11), "-2", "1.0101", "2.01", "0101", 2);
  raw().execute(
      engine::Sql("UPDATE Lancamentos SET DataId = '20080309' || substr(DataId, 9) "
                  "WHERE Id = 2"));  // put one row before the entry
  const auto inicio = lerLinhas(raw());

  aplicar(movido(o, D(2008, 3, 10, 16, 45), "-100"), o);
  EXPECT_TRUE(lerLinhas(raw()) == inicio);

  aplicar(movido(o, D(2008, 3, 10, 16, 45), "-60"), o);
  for (Coluna c : {kConta, kRecDesp, kCentro, kParceiro, kGlobal}) {
    EXPECT_EQ(ganho(inicio, outro, c), 4000) << kColunas[c];
    EXPECT_EQ(ganho(inicio, antes, c), 0) << kColunas[c];
  }
}

TEST_F(Reescrita, SemCentroNemParceiroNaoReescreveEssasColunas) {
  const CLancamento semNada = post(D(2008, 3, 10), "-100", "1.0101", "2.01");
  const engine::Sql s =
      ledger::MontaCriteriosParaAtualizarSaldos(movido(semNada, D(2008, 3, 15), "-60"), semNada);
  EXPECT_EQ(s.text().find("SaldoCentroCusto"), std::string::npos);
  EXPECT_EQ(s.text().find("SaldoParceiroComl"), std::string::npos);
  const std::string colunas[] = {"SaldoConta =", "SaldoRecDesp =", "SaldoGlobal ="};
  size_t anterior = 0;
  for (const std::string& c : colunas) {
    const size_t pos = s.text().find(c);
    ASSERT_NE(pos, std::string::npos) << c;
    EXPECT_GE(pos, anterior) << c;  // the fixed column order
    anterior = pos;
  }
}

TEST_F(Reescrita, DataQueNaoEDataFalhaComOCarimboDaReescrita) {
  const CLancamento o = post(D(2008, 3, 10), "-100");
  // A row whose date column holds a number in text, as an old file may: it loads, but it is no
  // date.
  std::vector<std::string> campos;
  std::vector<Variant> valores;
  Recordset linha = fx_.AbrirRecordsetFX("SELECT * FROM Lancamentos WHERE Id = 1");
  for (int i = 0; i < linha.FieldCount(); ++i) {
    campos.push_back(linha.FieldName(i));
    valores.push_back(linha.FieldName(i) == "Data" ? Variant("12") : linha.Field(i));
  }
  Recordset estranha(campos, {valores});
  CLancamento n;
  n.CarregarDeRegistro(estranha);
  const FluxoraError f = refusalOf([&] { ledger::MontaCriteriosParaAtualizarSaldos(n, o); });
  EXPECT_EQ(f.numero(), 13);
  EXPECT_EQ(f.origem(), "em Fluxora.MontaCriteriosParaAtualizarSaldos");
}

}  // namespace
}  // namespace fluxora::testing
