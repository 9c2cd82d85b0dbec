// Matching statement lines with open forecasts: for each pending line, the sets of forecasts of
// its account that may be what it paid or received, each scored with its parts in words, and
// which of them is certain enough to settle without asking. Works on values read beforehand:
// the forecasts are indexed once by amount and by day, so a line costs look-ups in them, not a
// pass over every forecast.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fluxora/conciliacao.h"

namespace fluxora::conciliacao {

// An open forecast of the account.
struct Previsto {
  int32_t id = 0;
  int64_t dia = 0;  // DateTime::dayNumber of its date
  int64_t centavos = 0;
  std::string documento, historico, parceiro;  // parceiro: the partner's name, "" for none
  bool transferencia = false;  // half of a transfer: settled only in full, on its own day
};

// A pending line.
struct Pendente {
  int32_t id = 0;
  int64_t dia = 0;
  int64_t centavos = 0;
  std::string descricao, documento, referencia;
};

struct Casamento {
  std::vector<SugestaoDeConciliacao> sugestoes;  // best first, at most kSugestoes
  // The proposal that is certain ("total" or "soma"), when there is one.
  std::optional<SugestaoDeConciliacao> certa;
};

constexpr size_t kSugestoes = 5;
// A sum is searched among at most this many forecasts of the window (the nearest by day); it is
// certain only when the window holds no more.
constexpr size_t kParcelasProcuradas = 20;
constexpr size_t kMaximoDeParcelas = 4;

// The proposals of each line of `linhas` (in their order) among `previstos`, with forecasts
// `dias` days at most from the line's day. A line's certain proposal: exactly one forecast of
// its amount in the window, which no other line of `linhas` takes for its amount or a sum;
// failing that, exactly one sum of 2 to 4 forecasts, none of which another line takes.
std::vector<Casamento> casar(const std::vector<Previsto>& previstos,
                             const std::vector<Pendente>& linhas, int32_t dias);

}  // namespace fluxora::conciliacao
