/*
 * Reads amounts, dates, whole numbers and choices strictly: a pattern or a list decides what is
 * accepted before anything is converted. Each refusal is a UsoIncorreto that names the place
 * (`onde`), quotes the text as given and says what would be accepted or which limit was passed.
 */
#include "entrada.h"

#include <algorithm>
#include <regex>

#include "falhas.h"
#include "frame/text.h"

namespace fluxora::cli {

namespace {

std::string citado(const std::string& texto) {
  return "'" + texto + "'";
}

}  // namespace

Currency lerValor(const std::string& texto, const std::string& onde) {
  // The groups are sign, whole part and cents. A dot must be followed by exactly three digits, so
  // "1.500" is 1500 while "1.5" is refused rather than guessed at.
  static const std::regex kForma(R"(([+-]?)(\d{1,3}(?:\.\d{3})+|\d+)(?:,(\d{1,2}))?)");
  const std::string t = text::trim(texto);
  std::smatch m;
  if (!std::regex_match(t, m, kForma))
    throw UsoIncorreto(
        "valor inválido em " + onde + ": " + citado(texto) +
        ". Formas aceitas: 1500, 1500,50, 1.500 (mil e quinhentos), 1.234,56 e -100,00: o ponto "
        "só separa milhares e a vírgula separa os centavos (até duas casas)");
  std::string inteiros = m[2].str();
  inteiros.erase(std::remove(inteiros.begin(), inteiros.end(), '.'), inteiros.end());
  // Rebuilt in plain form for Currency::parse: "-1.234,56" becomes "-1234.56", and a plus sign is
  // dropped.
  const std::string plano =
      (m[1].str() == "-" ? "-" : "") + inteiros + (m[3].matched ? "." + m[3].str() : std::string());
  if (auto c = Currency::parse(plano)) return *c;
  throw UsoIncorreto("valor fora do limite em " + onde + ": " + citado(texto));
}

DateTime lerData(const std::string& texto, const std::string& onde) {
  static const std::regex kDia(R"(\d{1,2}/\d{1,2}/\d{4}|\d{4}-\d{2}-\d{2})");
  static const std::regex kComHora(R"((\S+)\s+\d{1,2}:\d{2}(:\d{2})?)");
  const std::string t = text::trim(texto);
  std::smatch m;
  // Tested first so that "05/03/2027 10:30" gets an answer that offers "05/03/2027", not the
  // general refusal.
  if (std::regex_match(t, m, kComHora) && std::regex_match(m[1].str(), kDia))
    throw UsoIncorreto("data com hora em " + onde + ": " + citado(texto) +
                       ". O lançamento guarda só o dia: informe " + m[1].str());
  if (std::regex_match(t, kDia)) {
    // The pattern checks only the shape; a day that parse refuses falls through to the error
    // below.
    if (auto d = DateTime::parse(t)) return *d;
  }
  throw UsoIncorreto("data inválida em " + onde + ": " + citado(texto) +
                     ". Formas aceitas: dd/mm/aaaa (05/03/2027) e aaaa-mm-dd (2027-03-05)");
}

int32_t lerNumero(const std::string& texto, const std::string& onde, int64_t minimo,
                  int64_t maximo) {
  // Eighteen digits always fit a long long, so stoll cannot overflow.
  static const std::regex kInteiro(R"([+-]?\d{1,18})");
  const std::string t = text::trim(texto);
  if (!std::regex_match(t, kInteiro))
    throw UsoIncorreto("número inválido em " + onde + ": " + citado(texto) +
                       ". Use só algarismos (por exemplo 7)");
  const long long n = std::stoll(t);
  if (n < minimo || n > maximo)
    throw UsoIncorreto("número fora do limite em " + onde + ": " + citado(texto) + " (de " +
                       std::to_string(minimo) + " a " + std::to_string(maximo) + ")");
  // The caller's limits must lie within int32_t, or this cast would change the value.
  return static_cast<int32_t>(n);
}

std::string lerEscolha(const std::string& texto, const std::string& onde,
                       std::initializer_list<const char*> escolhas) {
  std::string lista;
  size_t n = 0;
  for (const char* e : escolhas) {
    if (texto == e) return texto;
    // The separator depends on the position: a, b and c give "a, b ou c".
    lista += (n == 0 ? "" : ++n == escolhas.size() ? " ou " : ", ") + std::string(e);
    if (n == 0) n = 1;
  }
  throw UsoIncorreto("valor inválido em " + onde + ": " + citado(texto) + " (use " + lista + ")");
}

}  // namespace fluxora::cli
