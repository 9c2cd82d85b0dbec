#include "frame/session.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "frame/raise.h"

namespace fluxora {

Session& threadSession() {
  thread_local Session session;
  return session;
}

engine::Connection& requireDatabase(int32_t numero) {
  Session& s = threadSession();
  if (!s.db) RaiseError(numero, msg::kNaoInicializado);
  return *s.db;
}

void CloseDatabase() noexcept {
  Session& s = threadSession();
  try {
    s.db.reset();
  } catch (...) {
  }
}

bool isSet(const std::string& variable) {
  for (const std::string& name : {variable, variable + "_FILE"})
    if (const char* v = std::getenv(name.c_str()); v && *v) return true;
  return false;
}

std::string databasePasswordSetting(const std::string& variable) {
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
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

engine::OpenOptions databaseOptions(const std::string& target,
                                    const std::string& passwordVariable) {
  engine::OpenOptions o;
  o.path = target;
  o.password = databasePasswordSetting(passwordVariable);
  if (const char* v = std::getenv("FLUXORA_DB_READ_ROLE"); v && *v) o.readRole = v;
  if (const char* v = std::getenv("FLUXORA_DB_QUERY_TIMEOUT_MS"); v && *v) {
    const long ms = std::strtol(v, nullptr, 10);
    if (ms > 0 && ms <= 86400000) o.hostQueryTimeoutMs = static_cast<int>(ms);
  }
  if (const char* v = std::getenv("FLUXORA_DB_QUERY_MAX_MB"); v && *v) {
    const long mb = std::strtol(v, nullptr, 10);
    if (mb > 0 && mb <= 65536) o.hostAnswerMaxBytes = static_cast<size_t>(mb) << 20;
  }
  return o;
}

}  // namespace fluxora
