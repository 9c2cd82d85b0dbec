#include "register.h"

#include "console.h"
#include "frame/text.h"

namespace fluxora::cli {

namespace {
// Pads or cuts a UTF-8 text to `width` characters.
std::string column(const std::string& s, size_t width) {
  std::string out;
  size_t chars = 0;
  for (size_t i = 0; i < s.size() && chars < width; ++chars) {
    size_t len = 1;
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0xF0)
      len = 4;
    else if (c >= 0xE0)
      len = 3;
    else if (c >= 0xC0)
      len = 2;
    out.append(s, i, len);
    i += len;
  }
  out.append(width - chars, ' ');
  return out;
}

std::string right(const std::string& s, size_t width) {
  const size_t n = text::length(s);
  return n >= width ? s : std::string(width - n, ' ') + s;
}
}  // namespace

int printRegister(engine::Connection& db, const RegisterFilter& f, std::FILE* out) {
  auto cur = db.open(engine::Sql(
      "SELECT Id, Data, CodConta, CodRecDesp, Historico, Valor, Realizado FROM Lancamentos "
      "ORDER BY DataId"));
  std::fprintf(out, "%s %s %s %s %s %s %s\n", column("Data", 10).c_str(), right("Id", 6).c_str(),
               column("Conta", 8).c_str(), column("Tipo", 6).c_str(),
               column("Histórico", 30).c_str(), right("Valor", 14).c_str(),
               right(f.conta.empty() ? "Saldo global" : "Saldo " + f.conta, 16).c_str());
  int64_t saldo = 0;
  int printed = 0;
  while (cur->next()) {
    const std::string conta = cur->text(2);
    if (!f.conta.empty() && !text::startsWithNoCase(conta, f.conta)) continue;
    const int64_t valor = cur->integer(5);
    const std::string realizado = cur->text(6);
    if (realizado != "N") saldo += valor;
    const auto data = cur->isNull(1) ? std::optional<DateTime>() : DateTime::parseIso(cur->text(1));
    const DateTime d = data.value_or(DateTime());
    if ((f.de && d < *f.de) || (f.ate && *f.ate < d)) continue;
    const std::string marca = realizado == "N"   ? " (não realizado)"
                              : realizado == "E" ? " (estornado)"
                              : realizado == "S" ? " (realizado)"
                                                 : "";
    std::fprintf(out, "%s %s %s %s %s %s %s%s\n", column(d.shortBr(), 10).c_str(),
                 right(std::to_string(cur->integer(0)), 6).c_str(), column(conta, 8).c_str(),
                 column(cur->text(3), 6).c_str(), column(cur->text(4), 30).c_str(),
                 right(moneyBr(Currency::fromCents(valor)), 14).c_str(),
                 right(moneyBr(Currency::fromCents(saldo)), 16).c_str(), marca.c_str());
    ++printed;
  }
  return printed;
}

}  // namespace fluxora::cli
