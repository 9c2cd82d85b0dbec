/*
 * Turns what a person types, as arguments or at the terminal, into checked values, and reports bad
 * input as a FluxoraError with number 5. Credentials come from the environment first and from the
 * terminal only when the variable is unset or empty. Terminal settings are the one outside state
 * touched, and they are put back before the line is returned.
 */
#include "console.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "frame/session.h"

namespace fluxora::cli {

std::string Options::get(const std::string& name, const std::string& def) const {
  auto it = values.find(name);
  return it == values.end() ? def : it->second;
}

// With "json" in `flags`, the arguments "razao.db --json --de 01/02/2027" give one positional,
// json = "1" and de = "01/02/2027". A repeated option keeps its last value.
Options parseOptions(const std::vector<std::string>& args, const std::vector<std::string>& flags) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.rfind("--", 0) == 0) {
      const std::string name = a.substr(2);
      bool isFlag = false;
      for (const auto& f : flags) isFlag |= f == name;
      if (isFlag) {
        o.values[name] = "1";
      } else if (i + 1 < args.size()) {
        // The next argument is taken whatever it looks like, so a negative amount such as -5 can
        // be a value; ++i keeps it out of the positionals.
        o.values[name] = args[++i];
      } else {
        throw FluxoraError(5, "A opção --" + name + " precisa de um valor.");
      }
    } else {
      o.positional.push_back(a);
    }
  }
  return o;
}

namespace {
std::string readLineFromTerminal(const char* prompt, bool echo) {
  // Opening the terminal itself lets the prompt work while standard input or output is redirected.
  FILE* tty = std::fopen("/dev/tty", "r+");
  if (!tty) throw FluxoraError(5, std::string("Sem terminal para pedir: ") + prompt);
  std::fprintf(tty, "%s", prompt);
  // The prompt has no line end, so it must be flushed to show before the wait for input.
  std::fflush(tty);
  termios old{};
  const int fd = fileno(tty);
  const bool haveTermios = tcgetattr(fd, &old) == 0;
  if (!echo && haveTermios) {
    termios quiet = old;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(fd, TCSAFLUSH, &quiet);
  }
  char buf[1024];
  std::string line = std::fgets(buf, sizeof buf, tty) ? buf : "";
  if (!echo && haveTermios) {
    tcsetattr(fd, TCSAFLUSH, &old);
    // The user's Enter was not echoed either, so the line is ended here.
    std::fprintf(tty, "\n");
  }
  std::fclose(tty);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}
}  // namespace

std::string secret(const char* envName, const char* prompt) {
  if (const char* v = std::getenv(envName); v && *v) return v;
  return readLineFromTerminal(prompt, false);
}

std::string login() {
  if (const char* v = std::getenv("FLUXORA_USUARIO"); v && *v) return v;
  return readLineFromTerminal("Usuário: ", true);
}

void logInFromConsole(Fluxora& fx, const std::string& db) {
  // Asked for in a statement of its own: as arguments of one call, the two prompts could come in
  // either order.
  const std::string user = login();
  fx.InicializarFX(db, user, secret("FLUXORA_SENHA", "Senha: "));
}

std::unique_ptr<engine::Connection> openForMaintenance(const std::string& path, bool create) {
  engine::OpenOptions o = databaseOptions(path);
  o.create = create;
  return engine::open(o);
}

std::string moneyBr(Currency c) {
  const int64_t cents = c.cents();
  // Negating in unsigned arithmetic also holds for the smallest int64_t, whose magnitude does not
  // fit the signed type.
  const uint64_t mag = cents < 0 ? uint64_t(0) - uint64_t(cents) : uint64_t(cents);
  std::string units = std::to_string(mag / 100);
  // Dots go in from the right, so earlier positions stay valid: "1234567" becomes "1234.567" at 4,
  // then "1.234.567" at 1.
  for (int i = static_cast<int>(units.size()) - 3; i > 0; i -= 3)
    units.insert(static_cast<size_t>(i), ".");
  char frac[4];
  std::snprintf(frac, sizeof frac, "%02u", static_cast<unsigned>(mag % 100));
  return (cents < 0 ? "-" : "") + units + "," + frac;
}

DateTime requireDate(const std::string& text, const char* what) {
  if (auto d = DateTime::parse(text)) return *d;
  throw FluxoraError(5, std::string("Data inválida em ") + what + ": '" + text + "'.");
}

Currency requireAmount(const std::string& text, const char* what) {
  std::string t = text;
  // People write "1.234,56"; a comma marks the decimals, dots group thousands.
  if (t.find(',') != std::string::npos) {
    std::string n;
    for (char c : t)
      if (c != '.') n += c == ',' ? '.' : c;
    t = n;
  }
  if (auto c = Currency::parse(t)) return *c;
  throw FluxoraError(5, std::string("Valor inválido em ") + what + ": '" + text + "'.");
}

}  // namespace fluxora::cli
