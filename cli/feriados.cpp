/*
 * Reads a holiday file line by line into a copy of the calendar and hands the copy over at the
 * end, so a refused line leaves the caller's calendar as it was. The first word of each line
 * decides its kind: a day and month repeats every year, and anything else must be a full date.
 */
#include "cli/feriados.h"

#include <fstream>

#include "comum/entrada.h"
#include "comum/falhas.h"
#include "interno/texto.h"

namespace fluxora::cli {

using namespace comum;

namespace {

// "25/01" (or "5/1"): the day and month of a holiday of every year, when the text is one.
bool diaDoAno(const std::string& t, int& dia, int& mes) {
  const size_t barra = t.find('/');
  // Exactly one slash is wanted; "25/01/2027" has two and is left to lerData.
  if (barra == std::string::npos || t.find('/', barra + 1) != std::string::npos) return false;
  const std::string d = t.substr(0, barra), m = t.substr(barra + 1);
  auto algarismos = [](const std::string& s) {
    return !s.empty() && s.size() <= 2 && s.find_first_not_of("0123456789") == std::string::npos;
  };
  if (!algarismos(d) || !algarismos(m)) return false;
  dia = std::stoi(d);
  mes = std::stoi(m);
  return DateTime::fromCivil(2000, mes, dia).has_value();  // a leap year: 29/02 is a day
}

}  // namespace

void lerFeriados(const std::string& arquivo, calendario::CalendarioBancario& c) {
  std::ifstream in(arquivo);
  if (!in) throw Recusa("não foi possível ler o arquivo de feriados '" + arquivo + "'");
  calendario::CalendarioBancario lido = c;
  int n = 0;
  for (std::string linha; std::getline(in, linha);) {
    // Skipped lines count too, so the number in a message matches the one an editor shows.
    ++n;
    if (!linha.empty() && linha.back() == '\r') linha.pop_back();
    const std::string t = text::trim(linha);
    if (t.empty() || t[0] == '#') continue;
    const std::string data = t.substr(0, t.find_first_of(" \t"));
    int dia = 0, mes = 0;
    if (diaDoAno(data, dia, mes)) {
      lido.acrescentarFeriadoAnual(dia, mes);
      continue;
    }
    try {
      lido.acrescentarFeriado(lerData(data, arquivo + ", linha " + std::to_string(n)));
    } catch (const UsoIncorreto& e) {
      // "30/02" also ends here: it is a day in no year, so diaDoAno turns it down and lerData is
      // tried.
      throw Recusa(std::string(e.what()) + "; um feriado de todo ano se escreve dd/mm (25/01)");
    }
  }
  c = lido;
}

}  // namespace fluxora::cli
