/*
 * Turns rows of typed cells into an aligned table, CSV or JSON, and formats amounts, dates and
 * counts for people. Rows are held in memory until escrever is called, because a table column's
 * width is known only once its longest cell has been seen. escrever picks the form, colunasDe
 * picks the columns for it, and cells become text through paraPessoas for the table or
 * paraProgramas for programs. Padding is measured in terminal columns, not bytes, and colour codes
 * go in after it.
 */
#include "comum/saida.h"

#include <locale.h>
#include <wchar.h>

#include <algorithm>
#include <stdexcept>

#include "comum/json.h"
#include "interno/texto.h"

namespace fluxora::comum {

namespace {

bool aDireita(const Celula& c) {
  return std::holds_alternative<int64_t>(c) || std::holds_alternative<Currency>(c);
}

// A text on one line of a table: every control character (a line break, a tab) is a blank.
std::string numaLinha(const std::string& s) {
  // A tab or line break left in would also upset the alignment: wcwidth gives -1 for it, so
  // larguraNaTela would count no columns.
  std::string out = s;
  for (size_t i = 0; i < out.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(out[i]);
    if (c < 0x20 || c == 0x7F) out[i] = ' ';
    // The C1 controls, U+0080 to U+009F, are two bytes in UTF-8: a blank each.
    if (c == 0xC2 && i + 1 < out.size() && static_cast<unsigned char>(out[i + 1]) < 0xA0 &&
        static_cast<unsigned char>(out[i + 1]) >= 0x80)
      out.replace(i, 2, " ");
  }
  return out;
}

// The columns a text takes on a terminal: two for a wide character (CJK, most emoji), none for a
// combining mark, as the C library's tables of UTF-8 say; one for a byte that is no character.
size_t larguraNaTela(const std::string& s) {
  // Created once and kept for the life of the process; if the system cannot supply it,
  // text::length gives the width instead.
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  if (!utf8) return text::length(s);
  // mbrtowc and wcwidth follow the calling thread's locale, so it is switched here and must be put
  // back on the way out; a return from inside the loop would leave the thread changed.
  const locale_t antes = uselocale(utf8);
  size_t largura = 0;
  std::mbstate_t estado{};
  for (size_t i = 0; i < s.size();) {
    wchar_t c;
    const size_t n = std::mbrtowc(&c, s.data() + i, s.size() - i, &estado);
    // A bad byte, a character cut short at the end, or a NUL. None gives a usable length, so the
    // loop steps one byte itself, and the state is reset because a decoding error leaves it
    // undefined.
    if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2) || n == 0) {
      ++largura;
      ++i;
      estado = std::mbstate_t{};
      continue;
    }
    // wcwidth returns -1 for an unprintable character, which would wrap round as a size_t.
    largura += static_cast<size_t>(std::max(0, wcwidth(c)));
    i += n;
  }
  uselocale(antes);
  return largura;
}

std::string paraPessoas(const Celula& c) {
  if (const auto* s = std::get_if<std::string>(&c)) return numaLinha(*s);
  if (const auto* n = std::get_if<int64_t>(&c)) return std::to_string(*n);
  if (const auto* v = std::get_if<Currency>(&c)) return valorBr(*v);
  if (const auto* d = std::get_if<DateTime>(&c)) return dataBr(*d);
  return "";
}

// The program form: "." decimals with the two decimals amounts keep, ISO days.
std::string paraProgramas(const Celula& c) {
  // Amounts, days and texts are handled here; what falls through to paraPessoas is whole numbers,
  // as plain digits, and empty cells, as "".
  if (const auto* v = std::get_if<Currency>(&c)) return v->roundedToCents().toString();
  if (const auto* d = std::get_if<DateTime>(&c)) return d->isoDate();
  if (const auto* t = std::get_if<std::string>(&c)) return *t;  // as it is, line breaks and all
  return paraPessoas(c);
}

std::string campoCsv(const std::string& s) {
  // Quotes are added only where a comma, quote or line break needs them: a"b becomes "a""b", while
  // ab stays bare.
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string q = "\"";
  for (char ch : s) q += ch == '"' ? std::string("\"\"") : std::string(1, ch);
  return q + "\"";
}

json::Value valorJson(const Celula& c) {
  if (std::holds_alternative<std::monostate>(c)) return json::Value::null();
  if (const auto* n = std::get_if<int64_t>(&c)) return json::Value::number(*n);
  return json::Value::string(paraProgramas(c));
}

std::string ajustado(const std::string& s, size_t largura, bool direita) {
  const size_t n = larguraNaTela(s);
  // The test guards an unsigned subtraction: a text wider than the column gets no padding instead
  // of an enormous count.
  const std::string brancos(largura > n ? largura - n : 0, ' ');
  return direita ? brancos + s : s + brancos;
}

// Trailing blanks are trimmed before `fim` is added, so a colour reset must come in through `fim`;
// at the end of `linha` it would shield the padding from the trim.
void escreverLinha(std::FILE* out, std::string linha, const char* fim = "") {
  while (!linha.empty() && linha.back() == ' ') linha.pop_back();
  std::fprintf(out, "%s%s\n", linha.c_str(), fim);
}

// The terminal's colour codes (ECMA-48 SGR).
constexpr const char* kVermelho = "\x1b[31m";
constexpr const char* kAmarelo = "\x1b[33m";
constexpr const char* kNormal = "\x1b[0m";

bool negativo(const Celula& c) {
  const auto* v = std::get_if<Currency>(&c);
  // Rounded first so the colour agrees with the printed text: -0.004 shows as zero and is not red.
  return v && v->roundedToCents().sign() < 0;
}

std::string emVermelho(const std::string& texto) {
  return kVermelho + texto + kNormal;
}

}  // namespace

Tabela::Tabela(std::vector<Coluna> colunas) : colunas_(std::move(colunas)) {}

void Tabela::linha(std::vector<Celula> celulas, Destaque destaque) {
  // Checked before either list grows, since linhas_ and destaques_ are read by the same index and
  // the writers index cells by column without checking.
  if (celulas.size() != colunas_.size())
    throw std::logic_error("linha de tabela com número de células diferente do de colunas");
  linhas_.push_back(std::move(celulas));
  destaques_.push_back(destaque);
}

void Tabela::escrever(std::FILE* out, Formato formato, bool cores) const {
  switch (formato) {
    case Formato::Tabela:
      return escreverParaPessoas(out, cores);
    case Formato::Csv:
      return escreverCsv(out);
    case Formato::Json:
      return escreverJson(out);
  }
}

std::vector<size_t> Tabela::colunasDe(Formato formato) const {
  const Para fora = formato == Formato::Tabela ? Para::Programas : Para::Pessoas;
  std::vector<size_t> v;
  for (size_t c = 0; c < colunas_.size(); ++c)
    if (colunas_[c].para != fora && colunas_[c].para != Para::Nenhum) v.push_back(c);
  return v;
}

void Tabela::escreverParaPessoas(std::FILE* out, bool cores) const {
  const std::vector<size_t> cols = colunasDe(Formato::Tabela);
  if (cols.empty()) return;
  // Both lists are indexed by the column's place in colunas_, not in `cols`; columns left out keep
  // width 0.
  std::vector<size_t> largura(colunas_.size());
  std::vector<bool> direita(colunas_.size(), false);
  for (size_t c : cols) {
    largura[c] = larguraNaTela(colunas_[c].titulo);
    for (const auto& l : linhas_) {
      largura[c] = std::max(largura[c], larguraNaTela(paraPessoas(l[c])));
      // A single number or amount sets the whole column to the right, heading included; dates do
      // not.
      if (aDireita(l[c])) direita[c] = true;
    }
  }
  std::string titulos, tracos;
  for (size_t c : cols) {
    const std::string sep = c == cols.front() ? "" : "  ";
    titulos += sep + ajustado(colunas_[c].titulo, largura[c], direita[c]);
    tracos += sep + std::string(largura[c], '-');
  }
  escreverLinha(out, titulos);
  escreverLinha(out, tracos);
  for (size_t i = 0; i < linhas_.size(); ++i) {
    const std::vector<Celula>& l = linhas_[i];
    const bool amarela = cores && destaques_[i] == Destaque::vencido;
    std::string s = amarela ? kAmarelo : "";
    for (size_t c : cols) {
      const std::string texto = paraPessoas(l[c]);
      std::string celula = ajustado(texto, largura[c], direita[c]);
      if (cores && negativo(l[c])) {
        // The colour codes take no room: they go round the text, the padding stays outside.
        const size_t p = direita[c] ? celula.size() - texto.size() : 0;
        // The reset that ends the red also ends the row's yellow, so yellow is opened again for
        // the cells that follow. Padding is one byte per blank, so "-5,00" in a right-aligned
        // column of width 8 starts at byte 3.
        celula.replace(p, texto.size(), emVermelho(texto) + (amarela ? kAmarelo : ""));
      }
      s += (c == cols.front() ? "" : "  ") + celula;
    }
    escreverLinha(out, s, amarela ? kNormal : "");
  }
}

void Tabela::escreverCsv(std::FILE* out) const {
  const std::vector<size_t> cols = colunasDe(Formato::Csv);
  if (cols.empty()) return;
  std::string s;
  for (size_t c : cols) s += (c == cols.front() ? "" : ",") + campoCsv(colunas_[c].chave);
  // The header is written even when there are no rows.
  std::fprintf(out, "%s\n", s.c_str());
  for (const auto& l : linhas_) {
    s.clear();
    for (size_t c : cols) s += (c == cols.front() ? "" : ",") + campoCsv(paraProgramas(l[c]));
    std::fprintf(out, "%s\n", s.c_str());
  }
}

void Tabela::escreverJson(std::FILE* out) const {
  const std::vector<size_t> cols = colunasDe(Formato::Json);
  json::Value lista = json::Value::array();
  for (const auto& l : linhas_) {
    // There is no early return for an empty column list here, unlike the other two forms: each row
    // still adds an object.
    json::Value& o = lista.push(json::Value::object());
    for (size_t c : cols) o.set(colunas_[c].chave, valorJson(l[c]));
  }
  std::fprintf(out, "%s\n", json::dump(lista).c_str());
}

std::string valorBr(Currency c) {
  return text::amountBr(c);
}

std::string valorEmCores(Currency c, bool cores) {
  return cores && negativo(Celula(c)) ? emVermelho(valorBr(c)) : valorBr(c);
}

std::string dataBr(DateTime d) {
  return d.dateOnly().shortBr();
}

std::string milharesBr(int64_t n) {
  // Negating as unsigned keeps the lowest int64_t from overflowing.
  const uint64_t mag = n < 0 ? uint64_t(0) - uint64_t(n) : uint64_t(n);
  std::string s = std::to_string(mag);
  // Works from the right so earlier positions stay valid: 1234567 gets a dot at 4, then at 1.
  // Stopping above 0 keeps 123 from becoming .123.
  for (int i = static_cast<int>(s.size()) - 3; i > 0; i -= 3) s.insert(static_cast<size_t>(i), ".");
  return n < 0 ? "-" + s : s;
}

std::string contagem(int64_t n, const char* um, const char* varios) {
  // Only exactly 1 takes the singular; 0 and -1 take the plural.
  return milharesBr(n) + " " + (n == 1 ? um : varios);
}

void aviso(const std::string& comando, const std::string& texto) {
  std::fprintf(stderr, "fluxora %s: aviso: %s\n", comando.c_str(), texto.c_str());
}

void informar(const std::string& comando, const std::string& texto) {
  std::fprintf(stderr, "fluxora %s: %s\n", comando.c_str(), texto.c_str());
}

}  // namespace fluxora::comum
