/*
 * Keeps the logged-in sessions and the failed-login records in two maps, each guarded by its own
 * mutex. A session enters its map with its tokens already set, has its last use renewed by each
 * successful lookup, and leaves when closed, expired or cleared. Removal takes the pointer out
 * under the lock and lets it go after unlocking, so closing a workstation does not hold up other
 * lookups. A caller still holding the shared pointer keeps a removed session alive.
 */
#include "web/sessoes.h"

#include <sodium.h>

#include <stdexcept>
#include <vector>

namespace fluxora::web {

std::string tokenAleatorio() {
  // sodium_init returns 1 when already initialised, so it can run for every token; only a negative
  // result is a failure.
  if (sodium_init() < 0) throw std::runtime_error("gerador aleatório indisponível");
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  char hex[2 * sizeof bytes + 1];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  return hex;
}

bool tokensIguais(const std::string& a, const std::string& b) {
  // An empty token matches nothing, not even another empty one. The sizes are compared first
  // because sodium_memcmp reads the same number of bytes from both.
  return !a.empty() && a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

Sessoes::Sessoes(std::chrono::seconds inatividade, size_t maximo)
    : inatividade_(inatividade), maximo_(maximo) {}

bool Sessoes::ociosa(const Sessao& s, Relogio::time_point agora) const {
  return agora - Relogio::time_point(Relogio::duration(s.ultimoUso.load())) > inatividade_;
}

std::shared_ptr<Sessao> Sessoes::abrir(std::unique_ptr<Estacao> estacao, const std::string& login,
                                       const std::string& nome, int32_t idUsuario) {
  auto s = std::make_shared<Sessao>();
  s->id = tokenAleatorio();
  s->csrf = tokenAleatorio();
  s->login = login;
  s->nome = nome;
  s->idUsuario = idUsuario;
  s->estacao = std::move(estacao);
  s->ultimoUso = Relogio::now().time_since_epoch().count();
  std::lock_guard<std::mutex> l(mutex_);
  // At the limit the new session is destroyed on return, after the lock, which was declared later,
  // has been released.
  if (porId_.size() >= maximo_) return nullptr;
  porId_[s->id] = s;
  return s;
}

std::shared_ptr<Sessao> Sessoes::achar(const std::string& id) {
  std::shared_ptr<Sessao> s;
  {
    std::lock_guard<std::mutex> l(mutex_);
    auto it = porId_.find(id);
    if (it == porId_.end()) return nullptr;
    const auto agora = Relogio::now();
    if (!ociosa(*it->second, agora)) {
      it->second->ultimoUso = agora.time_since_epoch().count();
      return it->second;
    }
    s = std::move(it->second);
    porId_.erase(it);
  }
  return nullptr;  // `s`, the expired session, closes its workstation here, outside the lock
}

void Sessoes::fechar(const std::string& id) {
  std::shared_ptr<Sessao> s;
  // Declared after `s`, so it unlocks before `s` is destroyed.
  std::lock_guard<std::mutex> l(mutex_);
  auto it = porId_.find(id);
  if (it == porId_.end()) return;
  s = std::move(it->second);
  porId_.erase(it);
}

size_t Sessoes::expirarOciosas() {
  std::vector<std::shared_ptr<Sessao>> vencidas;
  {
    std::lock_guard<std::mutex> l(mutex_);
    const auto agora = Relogio::now();
    for (auto it = porId_.begin(); it != porId_.end();) {
      if (ociosa(*it->second, agora)) {
        vencidas.push_back(std::move(it->second));
        it = porId_.erase(it);
      } else {
        ++it;
      }
    }
  }
  return vencidas.size();
}

void Sessoes::fecharTodas() {
  std::map<std::string, std::shared_ptr<Sessao>> todas;
  std::lock_guard<std::mutex> l(mutex_);
  todas.swap(porId_);
}

size_t Sessoes::abertas() {
  std::lock_guard<std::mutex> l(mutex_);
  return porId_.size();
}

std::optional<std::chrono::seconds> Tentativas::espera(const std::string& cliente) {
  std::lock_guard<std::mutex> l(mutex_);
  auto it = porCliente_.find(cliente);
  const auto agora = Relogio::now();
  if (it == porCliente_.end() || agora >= it->second.liberada) return std::nullopt;
  // Rounded up: 200 ms left is reported as 1 s, not as zero.
  return std::chrono::ceil<std::chrono::seconds>(it->second.liberada - agora);
}

void Tentativas::falhou(const std::string& cliente) {
  std::lock_guard<std::mutex> l(mutex_);
  const auto agora = Relogio::now();
  podar(agora);
  Registro& r = porCliente_[cliente];
  ++r.falhas;
  if (r.falhas < kLivres) return;
  // The third failure in a row waits 1 s, the fourth 2 s, the eleventh 256 s; the twelfth would
  // give 512 s and is cut to 300. Capping the exponent at 16 keeps the shift in range.
  const int dobras = std::min(r.falhas - kLivres, 16);
  r.liberada =
      agora + std::min<std::chrono::seconds>(std::chrono::seconds(int64_t(1) << dobras), kTeto);
}

void Tentativas::acertou(const std::string& cliente) {
  std::lock_guard<std::mutex> l(mutex_);
  porCliente_.erase(cliente);
}

void Tentativas::podar(Relogio::time_point agora) {
  // The record of a client is kept while its delay runs and for a ceiling after it.
  constexpr size_t kMaximo = 10000;
  // Below the threshold a failure costs no scan of the map.
  if (porCliente_.size() < kMaximo) return;
  for (auto it = porCliente_.begin(); it != porCliente_.end();) {
    if (agora - it->second.liberada > kTeto)
      it = porCliente_.erase(it);
    else
      ++it;
  }
}

}  // namespace fluxora::web
