// Recurring series: their dates, and their posting as one unit of work.
#include "relatorios/recorrente.h"

#include <gtest/gtest.h>

#include "relatorios/razao_fixo.h"
#include "comum/falhas.h"
#include "helpers/operacoes.h"
#include "support/ledger_fixture.h"
#include "support/oracle.h"
#include "support/tool.h"

namespace fluxora::testing {
namespace {

using relatorios::datasDaSerie;
using relatorios::Frequencia;
using relatorios::OpcoesRecorrente;

// Joins the dates of a series with spaces as day and month, so D(2027, 1, 31) gives "31/01". The
// year is cut off, so a case's expected text can't tell one year from another.
std::string datas(const OpcoesRecorrente& o) {
  std::string s;
  for (DateTime d : datasDaSerie(o)) s += (s.empty() ? "" : " ") + d.shortBr().substr(0, 5);
  return s;
}

// A zero `dia` or `diaUtil` stands for an option not given, as the cases without a day rely on.
// The calendar is left as constructed; a test that needs local holidays adds them to the returned
// value.
OpcoesRecorrente serie(DateTime de, DateTime ate, Frequencia f, int dia = 0, int diaUtil = 0,
                       bool ultimo = false) {
  OpcoesRecorrente o;
  o.de = de;
  o.ate = ate;
  o.frequencia = f;
  o.dia = dia;
  o.diaUtil = diaUtil;
  o.ultimoDiaUtil = ultimo;
  return o;
}

TEST(SerieRecorrente, Datas) {
  struct Caso {
    OpcoesRecorrente o;
    const char* esperado;
  };
  const Caso casos[] = {
      // Days a month lacks fall on its last day.
      {serie(D(2027, 1, 15), D(2027, 5, 31), Frequencia::mensal, 31),
       "31/01 28/02 31/03 30/04 31/05"},
      {serie(D(2028, 1, 1), D(2028, 3, 31), Frequencia::mensal, 30), "30/01 29/02 30/03"},
      // Without a day, the day of the first date; dates before it are not in the series.
      {serie(D(2027, 1, 5), D(2027, 3, 4), Frequencia::mensal), "05/01 05/02"},
      {serie(D(2027, 1, 20), D(2027, 3, 31), Frequencia::mensal, 10), "10/02 10/03"},
      // The last working day: weekends and Good Friday (26 March 2027, 30 March 2018) skipped.
      {serie(D(2027, 1, 1), D(2027, 4, 30), Frequencia::mensal, 0, 0, true),
       "29/01 26/02 31/03 30/04"},
      {serie(D(2018, 3, 1), D(2018, 3, 31), Frequencia::mensal, 0, 0, true), "29/03"},
      // The fifth working day: 1 January is a holiday; Carnival Monday and Tuesday are not
      // working days (8 and 9 February 2027).
      {serie(D(2027, 1, 1), D(2027, 2, 28), Frequencia::mensal, 0, 5), "08/01 05/02"},
      {serie(D(2027, 2, 1), D(2027, 2, 28), Frequencia::mensal, 0, 6), "10/02"},
      // A working day the month does not have is its last working day, never a weekend.
      {serie(D(2027, 1, 1), D(2027, 2, 28), Frequencia::mensal, 0, 23), "29/01 26/02"},
      {serie(D(2027, 5, 1), D(2027, 5, 31), Frequencia::mensal, 0, 20), "31/05"},
      {serie(D(2027, 5, 1), D(2027, 5, 31), Frequencia::mensal, 0, 19), "28/05"},
      {serie(D(2027, 3, 3), D(2027, 3, 24), Frequencia::semanal), "03/03 10/03 17/03 24/03"},
      {serie(D(2027, 3, 1), D(2027, 4, 15), Frequencia::quinzenal), "01/03 15/03 29/03 12/04"},
      {serie(D(2027, 3, 1), D(2027, 3, 1), Frequencia::semanal), "01/03"},
  };
  // The texts don't say which case failed, so the start date is added to the message.
  for (const Caso& c : casos) EXPECT_EQ(datas(c.o), c.esperado) << c.o.de.isoDate();
}

TEST(SerieRecorrente, FeriadosLocaisDoCalendario) {
  // 29 January 2027 is a Friday and would be the last working day. Made a yearly holiday, it
  // pushes the date back to the 28th; the single holiday on 31 March does the same, to the 30th.
  // February has none added and keeps the 26th.
  OpcoesRecorrente o = serie(D(2027, 1, 1), D(2027, 3, 31), Frequencia::mensal, 0, 0, true);
  o.calendario.acrescentarFeriadoAnual(29, 1);
  o.calendario.acrescentarFeriado(D(2027, 3, 31));
  EXPECT_EQ(datas(o), "28/01 26/02 30/03");
}

TEST(SerieRecorrente, OpcoesImpossiveisSaoRecusadas) {
  EXPECT_EQ(mensagemDe<comum::UsoIncorreto>(
                [] { datasDaSerie(serie(D(2027, 3, 2), D(2027, 3, 1), Frequencia::mensal)); }),
            "a data final (01/03/2027) é anterior à inicial (02/03/2027)");
  EXPECT_EQ(mensagemDe<comum::UsoIncorreto>(
                [] { datasDaSerie(serie(D(2027, 3, 1), D(2027, 9, 1), Frequencia::mensal, 32)); }),
            "o dia do mês deve estar entre 1 e 31");
  // Three hundred years of weeks are about 15,650 dates, well over the limit the message states.
  EXPECT_EQ(mensagemDe<comum::UsoIncorreto>(
                [] { datasDaSerie(serie(D(2000, 1, 1), D(2300, 1, 1), Frequencia::semanal)); }),
            "a série passaria de 10.000 lançamentos");
}

class Recorrente : public LedgerTest {
 protected:
  // Runs the tool's `recorrente` command on the test's ledger. The user and password go in through
  // the environment, and the standard input is empty.
  ToolResult recorrente(std::vector<std::string> opcoes) {
    std::vector<std::string> args = {"recorrente", db_};
    args.insert(args.end(), opcoes.begin(), opcoes.end());
    return runTool(args, "", {"FLUXORA_USUARIO=teste", "FLUXORA_SENHA=senha-de-teste"});
  }
};

TEST_F(Recorrente, CadaLancamentoPelaOperacaoDeLancar) {
  post(D(2027, 6, 1), "10", "1.0201", "3");  // later rows get their balances shifted
  // The two dates are given in different forms, ISO and Brazilian, and both must be read. With day
  // 31 the first entry falls on 31/01, not on the start date of 15/01.
  const ToolResult r = recorrente({"--de",    "2027-01-15", "--ate",  "31/05/2027", "--frequencia",
                                   "mensal",  "--dia",      "31",     "--valor",    "-1.850,00",
                                   "--conta", "1.0201",     "--tipo", "2.02",       "--historico",
                                   "Aluguel", "--centro",   "01",     "--parceiro", "2"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "Lançamento 2 gravado em 31/01/2027: -1.850,00.\n"
            "Lançamento 3 gravado em 28/02/2027: -1.850,00.\n"
            "Lançamento 4 gravado em 31/03/2027: -1.850,00.\n"
            "Lançamento 5 gravado em 30/04/2027: -1.850,00.\n"
            "Lançamento 6 gravado em 31/05/2027: -1.850,00.\n"
            "5 lançamentos gravados.\n");
  // The text given as "Aluguel" is looked up in upper case, as it is stored. The '?' state shows
  // that the entries are posted as forecasts.
  EXPECT_EQ(scalar("SELECT count(*) FROM Lancamentos WHERE Historico = 'ALUGUEL' AND "
                   "CodCentroCusto = '01' AND IdParceiroComl = 2 AND Realizado = '?'"),
            5);
  // One history row for the entry posted first and one for each of the five in the series.
  EXPECT_EQ(scalar("SELECT count(*) FROM HistoricosDeLancamentos"), 6);
  // Entry 1 is dated in June, after the whole series, so each posting of 185000 cents lowers its
  // stored balance: 1000 - 925000 = -924000 cents.
  EXPECT_EQ(scalar("SELECT SaldoConta FROM Lancamentos WHERE Id = 1"), 1000 - 5 * 185000);
  EXPECT_TRUE(recomputeFromScratch(raw()).empty());
}

TEST_F(Recorrente, UmaRecusaNoMeioNaoDeixaNada) {
  // The state is taken before the first run and compared after each, so a posting kept by either
  // run would show.
  const std::string antes = estado(raw());
  // The second entry would take the balance out of the amounts' range.
  const ToolResult r =
      recorrente({"--de", "2027-01-01", "--ate", "2027-06-30", "--frequencia", "mensal", "--valor",
                  "500000000000000", "--conta", "1.0201", "--tipo", "3", "--historico", "Excesso"});
  EXPECT_EQ(r.exitCode, 1);
  // A match at position 0 makes this a test of how the message begins; what follows the
  // operation's name is left free. The date in it is that of the second entry, so the January one
  // had already been accepted when the series was refused.
  EXPECT_EQ(r.err.rfind("fluxora recorrente: lançamento de 01/02/2027: Valor monetário fora do "
                        "limite permitido. (erro -2147211504, em Fluxora.FazerLancamentoFX",
                        0),
            0u)
      << r.err;
  EXPECT_NE(r.err.find("\nfluxora recorrente: nada foi gravado\n"), std::string::npos) << r.err;
  EXPECT_EQ(estado(raw()), antes);
  // A simulation posts and checks them all and keeps none.
  const ToolResult s =
      recorrente({"--de", "2027-01-01", "--ate", "2027-02-28", "--frequencia", "semanal", "--valor",
                  "10", "--conta", "1.0201", "--tipo", "3", "--historico", "Teste", "--simular"});
  ASSERT_EQ(s.exitCode, 0) << s.err;
  // Weekly from 1 January to 28 February gives five Fridays in January and four in February, hence
  // nine.
  EXPECT_NE(s.out.find("9 lançamentos conferidos, nada foi gravado (simulação).\n"),
            std::string::npos)
      << s.out;
  EXPECT_EQ(estado(raw()), antes);
}

}  // namespace
}  // namespace fluxora::testing
