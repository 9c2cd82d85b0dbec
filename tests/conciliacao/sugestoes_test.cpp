// The matching of statement lines with open forecasts, on values alone: what each line is
// proposed, in which order, with which words, and which proposal is certain.
#include "conciliacao/sugestoes.h"

#include <gtest/gtest.h>

namespace fluxora::conciliacao {
namespace {

constexpr int64_t kDia = 45000;  // a day number; the cases count days from it

// `dia` is an offset from kDia and `centavos` carries the sign, so previsto(1, -3, -10000) is a
// forecast of -100.00 three days before the day a case counts from.
Previsto previsto(int32_t id, int64_t dia, int64_t centavos, std::string historico = "",
                  std::string documento = "", bool transferencia = false) {
  Previsto p;
  p.id = id;
  p.dia = kDia + dia;
  p.centavos = centavos;
  p.historico = std::move(historico);
  p.documento = std::move(documento);
  p.transferencia = transferencia;
  return p;
}

// Takes the same day offset and signed cents as `previsto`. The reference is left unset, and a
// case that needs one fills it in afterwards.
Pendente linha(int32_t id, int64_t dia, int64_t centavos, std::string descricao = "") {
  Pendente l;
  l.id = id;
  l.dia = kDia + dia;
  l.centavos = centavos;
  l.descricao = std::move(descricao);
  return l;
}

// "total 1", "soma 2,3", or "" for a line with nothing certain.
std::string certa(const Casamento& m) {
  if (!m.certa) return "";
  std::string s = m.certa->Tipo + " ";
  for (size_t i = 0; i < m.certa->Lancamentos.size(); ++i)
    s += (i ? "," : "") + std::to_string(m.certa->Lancamentos[i]);
  return s;
}

struct Caso {
  const char* nome;
  std::vector<Previsto> previstos;
  std::vector<Pendente> linhas;
  std::vector<std::string> certas;  // per line
};

TEST(Sugestoes, WhatIsCertain) {
  // A proposal is certain only while nothing competes with it. Forecasts of 100, 200, 150 and 150
  // reach 300 both as 100+200 and as 150+150, so neither sum is certain. Where 350000 is
  // 100000+250000 but another line is worth exactly 250000, both lines claim that forecast and
  // both lose their certainty. A single forecast of the full value wins over a sum. A transfer's
  // half is certain on the line's own day, but not one day off.
  const std::vector<Caso> casos = {
      {"um previsto do valor na janela",
       {previsto(1, -3, -10000)},
       {linha(10, 0, -10000)},
       {"total 1"}},
      {"o previsto do valor fora da janela",
       {previsto(1, -8, -10000)},
       {linha(10, 0, -10000)},
       {""}},
      {"dois previstos do valor",
       {previsto(1, -1, -10000), previsto(2, 1, -10000)},
       {linha(10, 0, -10000)},
       {""}},
      {"duas linhas iguais e um previsto",
       {previsto(1, 0, -3500)},
       {linha(10, 0, -3500), linha(11, 0, -3500)},
       {"", ""}},
      {"uma soma só",
       {previsto(1, -2, 100000), previsto(2, -2, 250000), previsto(3, 0, 90000)},
       {linha(10, 0, 350000)},
       {"soma 1,2"}},
      {"um previsto do valor vence a soma",
       {previsto(1, 0, 100000), previsto(2, 0, 250000), previsto(3, 5, 350000)},
       {linha(10, 0, 350000)},
       {"total 3"}},
      {"duas somas",
       {previsto(1, 0, 100), previsto(2, 0, 200), previsto(3, 0, 150), previsto(4, 0, 150)},
       {linha(10, 0, 300)},
       {""}},
      {"parte da soma é do valor de outra linha",
       {previsto(1, 0, 100000), previsto(2, 0, 250000)},
       {linha(10, 0, 350000), linha(11, 1, 250000)},
       {"", ""}},
      {"uma soma de quatro",
       {previsto(1, 0, -100), previsto(2, 0, -200), previsto(3, 0, -400), previsto(4, 0, -800),
        previsto(5, 0, -1600)},
       {linha(10, 0, -1500)},
       {"soma 1,2,3,4"}},
      {"o sinal conta",
       {previsto(1, 0, 100), previsto(2, 0, 200), previsto(3, 0, -300)},
       {linha(10, 0, -300)},
       {"total 3"}},
      {"metade de uma transferência em outro dia",
       {previsto(1, 1, -5000, "", "", true)},
       {linha(10, 0, -5000)},
       {""}},
      {"metade de uma transferência no dia",
       {previsto(1, 0, -5000, "", "", true)},
       {linha(10, 0, -5000)},
       {"total 1"}},
  };
  for (const Caso& c : casos) {
    // The window is 7 days, so the forecast at -3 is reached and the one at -8 is not.
    const std::vector<Casamento> m = casar(c.previstos, c.linhas, 7);
    // Stops here on a size mismatch, because the loop below indexes `m` and `certas` together.
    ASSERT_EQ(m.size(), c.linhas.size()) << c.nome;
    for (size_t i = 0; i < m.size(); ++i) EXPECT_EQ(certa(m[i]), c.certas[i]) << c.nome;
  }
}

// Among more forecasts that could be parts than are searched, a sum found is not certain.
TEST(Sugestoes, ASumAmongTooManyPartsIsNotCertain) {
  std::vector<Previsto> ps{previsto(1, 0, 100000), previsto(2, 0, 250000)};
  // With the two real parts there are two more candidates than kParcelasProcuradas. Day 6 keeps
  // the extra ones inside the 7-day window, so they count as possible parts.
  for (int32_t i = 0; i < int32_t(kParcelasProcuradas); ++i)
    ps.push_back(previsto(100 + i, 6, 7 + i));  // small amounts that add up to nothing near
  const Casamento m = casar(ps, {linha(10, 0, 350000)}, 7)[0];
  EXPECT_FALSE(m.certa);
  ASSERT_FALSE(m.sugestoes.empty());
  EXPECT_EQ(m.sugestoes[0].Tipo, "soma");
  EXPECT_EQ(m.sugestoes[0].Lancamentos, (std::vector<int32_t>{1, 2}));
}

TEST(Sugestoes, TheScoreIsExplainedInWords) {
  // Against a line of -185000, forecast 3 is off by -750 cents, which is the -7,50 explained as a
  // fee. Forecast 1 lies at day -3, so the line comes 3 days after it; forecast 3 lies at day 2,
  // so the line comes 2 days before.
  const std::vector<Previsto> ps = {
      previsto(1, -3, -185000, "ALUGUEL DE MARÇO", "ALUG03"),
      previsto(2, 0, -500000, "FOLHA"),
      previsto(3, 2, -184250, "CONDOMÍNIO"),
  };
  Pendente l = linha(10, 0, -185000, "PAGTO ALUGUEL MARCO");
  // Lower case on purpose: it must still count as the same document as "ALUG03".
  l.referencia = "alug03";
  const std::vector<SugestaoDeConciliacao> s = casar(ps, {l}, 7)[0].sugestoes;
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].Tipo, "total");
  EXPECT_EQ(s[0].Motivo,
            "mesmo valor; 3 dias depois; documento igual; histórico parecido (ALUGUEL)");
  EXPECT_EQ(s[1].Tipo, "tarifa");
  EXPECT_EQ(s[1].Lancamentos, std::vector<int32_t>{3});
  EXPECT_EQ(s[1].Motivo, "diferença de -7,50 tomada como tarifa; 2 dias antes");
  EXPECT_EQ(s[2].Tipo, "parcial");
  EXPECT_EQ(s[2].Motivo, "paga parte do valor (-1.850,00 de -5.000,00); mesmo dia");
  // The order of the list has to follow the points strictly, without ties between the three kinds.
  EXPECT_GT(s[0].Pontos, s[1].Pontos);
  EXPECT_GT(s[1].Pontos, s[2].Pontos);
}

}  // namespace
}  // namespace fluxora::conciliacao
