// Total and partial settlement of an entry of -100.00 forecast for 10/03/2008, on its own day,
// five days later and five days earlier, over rows of the same, a parent and a sibling account
// (type, centre, partner) and rows without centre and partner, before, between and after.
#include <set>

#include "ledger/verificacao.h"
#include "settlement/baixa_support.h"
#include "settlement/pedido.h"
#include "support/oracle.h"

namespace fluxora::testing {
namespace {

// Checks, to the cent, what moving or reducing a settled entry does to its own balances and to
// those of the rows around it. The scene posts four groups of four rows, two groups on each side
// of the entry, and remembers the kind and group of each row by Id. After the settlement, the
// entry is compared with the literal balances of its case, and every other row must have gained
// its group's amount in the columns that hold the entry and nothing elsewhere. Each case runs with
// and without centre and partner on the entry.
enum Especie { kMesmo, kPai, kIrmao, kSemCentroNemParceiro };
enum Grupo { kAntes, kEntreAntes, kEntreDepois, kDepois };  // 01/03, 07/03, 12/03, 20/03

struct Codigos {
  const char *conta, *tipo, *centro;
  int32_t parceiro;
};
// Indexed by Especie, so the order here must follow that enum.
constexpr Codigos kCodigos[] = {{"1.0101", "2.01", "0101", 2},
                                {"1.01", "2", "01", 2},
                                {"1.0102", "2.02", "0102", 3},
                                {"1.0101", "2.01", "", 0}};

// Whether a row of this kind holds the entry in column `c` (its code a prefix of the entry's).
bool cobre(Especie k, Coluna c, bool entradaTemCentroEParceiro) {
  if (c == kGlobal) return true;
  // A parent's balance includes its children, so rows of 1.01 hold an entry of 1.0101, while the
  // sibling 1.0102 does not. Rows without centre and partner still share the account and type.
  if (c == kConta || c == kRecDesp) return k != kIrmao;
  // One test serves both columns: the parent row has the parent centre 01 and the same partner 2,
  // while the sibling differs in both.
  return entradaTemCentroEParceiro && (k == kMesmo || k == kPai);
}

struct Caso {
  const char* nome;
  int32_t tipo;
  DateTime data;
  const char* valor;
  // The entry's balances afterwards: account (= type), centre, partner, global.
  const char *conta, *centro, *parceiro, *global;
  // What each group of rows gains where it holds the entry.
  const char* ganho[4];
  // Which groups the settlement writes to: only those whose balances change.
  bool regravado[4];
};
void PrintTo(const Caso& c, std::ostream* os) {
  *os << c.nome;
}

class BaixaMovida : public LedgerTest,
                    public ::testing::WithParamInterface<std::tuple<Caso, bool>> {
 protected:
  void montarCena(bool comCentroEParceiro) {
    const DateTime datas[] = {D(2008, 3, 1), D(2008, 3, 7), D(2008, 3, 12), D(2008, 3, 20)};
    // Rows are groups and columns are kinds. Amounts double within a group, so a wrongly included
    // or omitted row shows in the sum. For TotalNoDia the account takes -10 - 80 - 0.10 - 0.80 -
    // 100 = -190.90; parent and sibling rows stay out.
    const char* valores[4][4] = {{"-10", "-20", "-40", "-80"},
                                 {"-0.10", "-0.20", "-0.40", "-0.80"},
                                 {"-1", "-2", "-4", "-8"},
                                 {"-16", "-32", "-64", "-128"}};
    auto grupo = [&](int g) {
      for (int k = 0; k < 4; ++k) {
        const Codigos& c = kCodigos[k];
        const CLancamento l = post(datas[g], valores[g][k], c.conta, c.tipo, c.centro, c.parceiro);
        especie_[l.Id()] = static_cast<Especie>(k);
        grupo_[l.Id()] = static_cast<Grupo>(g);
      }
    };
    grupo(kAntes);
    grupo(kEntreAntes);
    entrada_ = comCentroEParceiro ? post(D(2008, 3, 10), "-100", "1.0101", "2.01", "0101", 2)
                                  : post(D(2008, 3, 10), "-100", "1.0101", "2.01");
    grupo(kEntreDepois);
    grupo(kDepois);
  }

  std::map<int32_t, Especie> especie_;
  std::map<int32_t, Grupo> grupo_;
  CLancamento entrada_;
};

TEST_P(BaixaMovida, EntradaEOutrasLinhasTomamOsSaldosExatos) {
  const auto& [caso, comCentroEParceiro] = GetParam();
  montarCena(comCentroEParceiro);
  const auto antes = lerLinhas(raw());
  raw().execute(engine::Sql("CREATE TABLE Regravadas (Id INTEGER)"));
  criarGatilho(raw(), "Regravacao", "AFTER UPDATE", "Lancamentos", "",
               "INSERT INTO Regravadas VALUES (NEW.Id)");

  CBaixa b = pedido(entrada_, caso.tipo, caso.data, M(caso.valor));
  const std::shared_ptr<CLancamento> e = fx_.BaixarLancamentoFX(b);
  EXPECT_EQ(e.get(), settlement::Lancamento(b).get());

  // The entry: its new place, state, counter and balances, returned as its row holds them.
  const auto depois = lerLinhas(raw());
  ASSERT_EQ(depois.size(), antes.size());
  const Linha& linha = depois.at(entrada_.Id());
  const std::string chave = caso.data.yyyymmdd() + "000000009";
  EXPECT_EQ(e->DataId(), chave);
  EXPECT_EQ(linha.dataId, chave);
  EXPECT_EQ(linha.data, caso.data.isoDate());
  EXPECT_EQ(linha.valor, M(caso.valor).cents());
  EXPECT_EQ(linha.realizado, "S");
  EXPECT_EQ(linha.idConcorrencia, 1);
  EXPECT_EQ(e->Realizado(), "S");
  EXPECT_EQ(e->IdConcorrencia(), 1);
  EXPECT_EQ(e->Data(), Variant(caso.data.dateOnly()));  // the day its row holds, without the time
  const int64_t esperado[5] = {
      M(caso.conta).cents(), M(caso.conta).cents(), comCentroEParceiro ? M(caso.centro).cents() : 0,
      comCentroEParceiro ? M(caso.parceiro).cents() : 0, M(caso.global).cents()};
  const Currency devolvido[5] = {e->SaldoConta(), e->SaldoRecDesp(), e->SaldoCentroCusto(),
                                 e->SaldoParceiroComl(), e->SaldoGlobal()};
  for (int c = 0; c < 5; ++c) {
    EXPECT_EQ(linha.saldos[c], esperado[c]) << kColunas[c];
    EXPECT_EQ(devolvido[c].cents(), esperado[c]) << kColunas[c];
  }

  // Every other row, in every column: what it gains where it holds the entry, 0 elsewhere.
  for (const auto& [id, l] : depois) {
    if (id == entrada_.Id()) continue;
    for (int c = 0; c < 5; ++c) {
      const int64_t ganho = cobre(especie_.at(id), static_cast<Coluna>(c), comCentroEParceiro)
                                ? M(caso.ganho[grupo_.at(id)]).cents()
                                : 0;
      EXPECT_EQ(l.saldos[c] - antes.at(id).saldos[c], ganho)
          << "Id " << id << " (grupo " << grupo_.at(id) << ", espécie " << especie_.at(id) << ") "
          << kColunas[c];
    }
  }

  // The rows written: the entry and the groups whose balances the move changes, no other.
  std::set<int32_t> regravadas, devidas = {entrada_.Id()};
  auto cur = raw().open(engine::Sql("SELECT Id FROM Regravadas"));
  while (cur->next()) regravadas.insert(static_cast<int32_t>(cur->integer(0)));
  for (const auto& [id, g] : grupo_)
    if (caso.regravado[g]) devidas.insert(id);
  EXPECT_EQ(regravadas, devidas);

  EXPECT_EQ(acoesDoHistorico(raw(), entrada_.Id()),
            (std::vector<int64_t>{1, caso.tipo == BAIXA_PARCIAL ? 9 : 4}));
  EXPECT_EQ(recomputeFromScratch(raw()).size(), 0u);
  EXPECT_EQ(ledger::verificarSaldos(raw()).linhasDivergentes, 0);
}

const Caso kCasos[] = {
    {"TotalNoDia",
     BAIXA_TOTAL,
     D(2008, 3, 10, 14, 30),
     "-100",
     "-190.90",
     "-110.10",
     "-130.30",
     "-251.50",
     {"0", "0", "0", "0"},
     {false, false, false, false}},
    {"TotalCincoDiasDepois",
     BAIXA_TOTAL,
     D(2008, 3, 15),
     "-100",
     "-199.90",
     "-111.10",
     "-133.30",
     "-266.50",
     {"0", "0", "100", "0"},
     {false, false, true, false}},
    {"TotalCincoDiasAntes",
     BAIXA_TOTAL,
     D(2008, 3, 5),
     "-100",
     "-190",
     "-110",
     "-130",
     "-250",
     {"0", "-100", "0", "0"},
     {false, true, false, false}},
    {"ParcialNoDia",
     BAIXA_PARCIAL,
     D(2008, 3, 10),
     "-60",
     "-150.90",
     "-70.10",
     "-90.30",
     "-211.50",
     {"0", "0", "40", "40"},
     {false, false, true, true}},
    {"ParcialCincoDiasDepois",
     BAIXA_PARCIAL,
     D(2008, 3, 15),
     "-60",
     "-159.90",
     "-71.10",
     "-93.30",
     "-226.50",
     {"0", "0", "100", "40"},
     {false, false, true, true}},
    {"ParcialCincoDiasAntes",
     BAIXA_PARCIAL,
     D(2008, 3, 5),
     "-60",
     "-150",
     "-70",
     "-90",
     "-210",
     {"0", "-60", "40", "40"},
     {false, true, true, true}},
};

INSTANTIATE_TEST_SUITE_P(Casos, BaixaMovida,
                         ::testing::Combine(::testing::ValuesIn(kCasos), ::testing::Bool()),
                         [](const auto& p) {
                           return std::string(std::get<0>(p.param).nome) +
                                  (std::get<1>(p.param) ? "ComCentroEParceiro"
                                                        : "SemCentroNemParceiro");
                         });

}  // namespace
}  // namespace fluxora::testing
