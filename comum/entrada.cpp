#include "comum/entrada.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "comum/falhas.h"
#include "interno/texto.h"

namespace fluxora::comum {

namespace {

// The first year a typed day may have: the zero date, 30/12/1899, means "no date" to the ledger.
constexpr int kPrimeiroAno = 1900;

std::string citado(const std::string& texto) {
  return "'" + texto + "'";
}

bool algarismos(std::string_view s, size_t minimo, size_t maximo) {
  return s.size() >= minimo && s.size() <= maximo &&
         std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "1500" or "1.500.000": digits, or groups of three after a first group of one to three.
bool inteirosBr(std::string_view s) {
  const size_t ponto = s.find('.');
  if (ponto == std::string_view::npos) return algarismos(s, 1, 19);
  if (!algarismos(s.substr(0, ponto), 1, 3)) return false;
  for (size_t i = ponto; i < s.size(); i += 4)
    if (s[i] != '.' || !algarismos(s.substr(i + 1, 3), 3, 3)) return false;
  return true;
}

// The shape of a day: "5/3/2027", "05/03/2027" or "2027-03-05".
bool formaDeDia(std::string_view s) {
  if (s.size() == 10 && s[4] == '-' && s[7] == '-')
    return algarismos(s.substr(0, 4), 4, 4) && algarismos(s.substr(5, 2), 2, 2) &&
           algarismos(s.substr(8, 2), 2, 2);
  const size_t a = s.find('/'), b = a == std::string_view::npos ? a : s.find('/', a + 1);
  return b != std::string_view::npos && algarismos(s.substr(0, a), 1, 2) &&
         algarismos(s.substr(a + 1, b - a - 1), 1, 2) && algarismos(s.substr(b + 1), 4, 4);
}

}  // namespace

Currency lerValor(const std::string& texto, const std::string& onde) {
  const std::string limpo = text::trim(texto);
  std::string_view t = limpo;
  const bool negativo = !t.empty() && t[0] == '-';
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) t.remove_prefix(1);
  const size_t virgula = t.find(',');
  const std::string_view inteiros = t.substr(0, virgula);
  const std::string_view decimais =
      virgula == std::string_view::npos ? std::string_view() : t.substr(virgula + 1);
  if (!inteirosBr(inteiros) || (virgula != std::string_view::npos && !algarismos(decimais, 1, 2)))
    throw UsoIncorreto(
        "valor inválido em " + onde + ": " + citado(texto) +
        ". Formas aceitas: 1500, 1500,50, 1.500 (mil e quinhentos), 1.234,56 e -100,00: o ponto "
        "só separa milhares e a vírgula separa os centavos (até duas casas)");
  std::string plano = negativo ? "-" : "";
  for (char c : inteiros)
    if (c != '.') plano += c;
  if (!decimais.empty()) plano += "." + std::string(decimais);
  if (auto c = Currency::parse(plano)) return *c;
  throw UsoIncorreto("valor fora do limite em " + onde + ": " + citado(limpo));
}

DateTime lerData(const std::string& texto, const std::string& onde) {
  const std::string t = text::trim(texto);
  const std::string dia = t.substr(0, t.find(' '));
  if (dia.size() < t.size() && formaDeDia(dia))
    throw UsoIncorreto("data com hora em " + onde + ": " + citado(texto) +
                       ". O lançamento guarda só o dia: informe " + dia);
  if (formaDeDia(t)) {
    if (auto d = DateTime::parse(t)) {
      if (d->civil().year < kPrimeiroAno)
        throw UsoIncorreto("data anterior a " + std::to_string(kPrimeiroAno) + " em " + onde +
                           ": " + citado(texto) + ". Confira o ano (05/03/2027)");
      return *d;
    }
  }
  throw UsoIncorreto("data inválida em " + onde + ": " + citado(texto) +
                     ". Formas aceitas: dd/mm/aaaa (05/03/2027) e aaaa-mm-dd (2027-03-05)");
}

int32_t lerNumero(const std::string& texto, const std::string& onde, int64_t minimo,
                  int64_t maximo) {
  const std::string t = text::trim(texto);
  const bool sinal = !t.empty() && (t[0] == '-' || t[0] == '+');
  if (!algarismos(std::string_view(t).substr(sinal ? 1 : 0), 1, 18))
    throw UsoIncorreto("número inválido em " + onde + ": " + citado(texto) +
                       ". Use só algarismos (por exemplo 7)");
  const long long n = std::stoll(t);
  if (n < minimo || n > maximo)
    throw UsoIncorreto("número fora do limite em " + onde + ": " + citado(texto) + " (de " +
                       std::to_string(minimo) + " a " + std::to_string(maximo) + ")");
  return static_cast<int32_t>(n);
}

std::string lerTexto(const std::string& texto, const std::string& onde) {
  const size_t p = text::firstUncleanByte(texto);
  if (p == std::string::npos) return texto;
  char byte[8];
  std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(texto[p]));
  throw UsoIncorreto("texto que não é UTF-8 em " + onde + " (byte " + byte +
                     "): o terminal deve estar em UTF-8");
}

std::string lerEscolha(const std::string& texto, const std::string& onde,
                       std::initializer_list<const char*> escolhas) {
  std::string lista;
  size_t n = 0;
  for (const char* e : escolhas) {
    if (texto == e) return texto;
    lista += (n == 0 ? "" : ++n == escolhas.size() ? " ou " : ", ") + std::string(e);
    if (n == 0) n = 1;
  }
  throw UsoIncorreto("valor inválido em " + onde + ": " + citado(texto) + " (use " + lista + ")");
}

}  // namespace fluxora::comum
