/*
 * Keeps one database connection per thread, with the host cursors open on it, and frames the
 * operations run against it. A frame sets emOperacao, which refuses nested operations and makes
 * liberarFachada put off the closing until the frame ends. Cursor readers are released before the
 * connection, both on closing and at thread exit. The remaining functions turn environment
 * variables into the options for opening a database.
 */
#include "frame/session.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "frame/host_internal.h"
#include "frame/raise.h"

namespace fluxora {

Session::~Session() {
  // Hosts may still hold a share of a CursorAberto, so destroying the list alone could leave a
  // reader alive after db is gone.
  for (const auto& c : cursores) c->leitor.reset();
}

Session& threadSession() {
  thread_local Session session;
  return session;
}

engine::Connection& requireDatabase(int32_t numero) {
  Session& s = threadSession();
  if (!s.db) RaiseError(numero, msg::kNaoInicializado, ClasseDeErro::Conexao);
  return *s.db;
}

void CloseDatabase() noexcept {
  Session& s = threadSession();
  try {
    for (const auto& c : s.cursores) c->leitor.reset();
    s.cursores.clear();
    s.db.reset();
  } catch (...) {
  }
}

std::shared_ptr<CursorAberto> registrarCursor(std::unique_ptr<engine::Cursor> leitor) {
  auto c = std::make_shared<CursorAberto>();
  c->leitor = std::move(leitor);
  threadSession().cursores.push_back(c);
  return c;
}

void liberarCursor(const std::shared_ptr<CursorAberto>& c) noexcept {
  std::vector<std::shared_ptr<CursorAberto>>& cs = threadSession().cursores;
  c->leitor.reset();
  cs.erase(std::remove(cs.begin(), cs.end(), c), cs.end());
}

void recolherCursores() noexcept {
  std::vector<std::shared_ptr<CursorAberto>>& cs = threadSession().cursores;
  for (const auto& c : cs)
    if (c->abandonado) c->leitor.reset();
  // Drops every entry without a reader, including those emptied before this call.
  cs.erase(std::remove_if(cs.begin(), cs.end(), [](const auto& c) { return !c->leitor; }),
           cs.end());
}

void exigirForaDeOperacao(int32_t numero, const char* carimbo) {
  if (threadSession().emOperacao)
    throw FluxoraError(numero, msg::kOperacaoEmAndamento, carimbo, ClasseDeErro::Validacao);
}

OperacaoDaFachada::OperacaoDaFachada(int32_t numero, const char* carimbo) {
  // Comes before the flag is set: when it throws, the destructor does not run, so the outer
  // operation keeps its mark.
  exigirForaDeOperacao(numero, carimbo);
  threadSession().emOperacao = true;
  esquecerUltimaMensagem();
  recolherCursores();
}

OperacaoDaFachada::~OperacaoDaFachada() {
  Session& s = threadSession();
  s.emOperacao = false;
  if (s.fecharAoTerminar) {
    s.fecharAoTerminar = false;
    CloseDatabase();
  }
}

void liberarFachada() noexcept {
  Session& s = threadSession();
  if (s.emOperacao) {
    s.fecharAoTerminar = true;
  } else {
    CloseDatabase();
  }
}

bool isSet(const std::string& variable) {
  for (const std::string& name : {variable, variable + "_FILE"})
    if (const char* v = std::getenv(name.c_str()); v && *v) return true;
  return false;
}

std::string databasePasswordSetting(const std::string& variable) {
  // A variable set to an empty string counts as unset, so the _FILE form is tried next.
  if (const char* v = std::getenv(variable.c_str()); v && *v) return v;
  const char* file = std::getenv((variable + "_FILE").c_str());
  if (!file || !*file) return {};
  struct stat st;
  if (::stat(file, &st) != 0)
    RaiseError(engine::kCodeCantOpen, "Arquivo de senha do banco de dados não encontrado.");
  if (st.st_mode & (S_IRWXG | S_IRWXO))
    RaiseError(engine::kCodeCantOpen,
               "O arquivo de senha do banco de dados não pode ser legível por outros usuários.");
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  // getline removes only the line feed; a file with CRLF line ends would otherwise leave a
  // carriage return in the password.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

engine::OpenOptions databaseOptions(const std::string& target,
                                    const std::string& passwordVariable) {
  return databaseOptionsWithPassword(target, databasePasswordSetting(passwordVariable));
}

engine::OpenOptions databaseOptionsWithPassword(const std::string& target, std::string password) {
  engine::OpenOptions o;
  o.path = target;
  o.password = std::move(password);
  if (const char* v = std::getenv("FLUXORA_DB_READ_ROLE"); v && *v) o.readRole = v;
  if (const char* v = std::getenv("FLUXORA_DB_QUERY_TIMEOUT_MS"); v && *v) {
    const long ms = std::strtol(v, nullptr, 10);
    // Text that does not start with a number parses as 0 and, like anything above 86400000 (24
    // hours), leaves the default in place; "5000ms" gives 5000.
    if (ms > 0 && ms <= 86400000) o.hostQueryTimeoutMs = static_cast<int>(ms);
  }
  if (const char* v = std::getenv("FLUXORA_DB_QUERY_MAX_MB"); v && *v) {
    const long mb = std::strtol(v, nullptr, 10);
    // The shift by 20 turns MiB into bytes: 64 becomes 67108864. Values outside 1 to 65536 are
    // ignored.
    if (mb > 0 && mb <= 65536) o.hostAnswerMaxBytes = static_cast<size_t>(mb) << 20;
  }
  return o;
}

}  // namespace fluxora
