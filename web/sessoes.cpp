/*
 * Keeps two in-memory tables, each behind its own mutex: open sessions by cookie value, and login
 * failures by login and by address. A session enters through abrir, is renewed by each achar and
 * leaves by logout, expiry, replacement or shutdown; leaving the map drops only the map's
 * shared_ptr, so a caller still holding one keeps the session alive. A login attempt goes through
 * reservar before its password is tried, and one that is let through must come back through
 * concluir with its outcome.
 */
#include "web/sessoes.h"

#include <sodium.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "interno/texto.h"

namespace fluxora::web {

std::string tokenAleatorio() {
  // sodium_init returns 1 when already initialised, so only a negative value is a failure.
  if (sodium_init() < 0) throw std::runtime_error("gerador aleatório indisponível");
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  // Two digits per byte plus the terminating NUL: 65 chars for a 64-digit token.
  char hex[2 * sizeof bytes + 1];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  return hex;
}

// Two empty tokens do not match, so a token that was never set cannot be matched by sending none.
bool tokensIguais(const std::string& a, const std::string& b) {
  return !a.empty() && a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

// At least one session per user: with 0, the eviction loop in abrir would run one step past the
// end of doUsuario.
Sessoes::Sessoes(std::chrono::seconds inatividade, size_t maximo, size_t porUsuario)
    : inatividade_(inatividade), maximo_(maximo), porUsuario_(std::max<size_t>(1, porUsuario)) {}

bool Sessoes::ociosa(const Sessao& s, Relogio::time_point agora) const {
  return agora - Relogio::time_point(Relogio::duration(s.ultimoUso.load())) > inatividade_;
}

std::shared_ptr<Sessao> Sessoes::abrir(std::unique_ptr<Sessao> nova) {
  std::shared_ptr<Sessao> s(std::move(nova));
  s->id = tokenAleatorio();
  if (s->csrf.empty()) s->csrf = tokenAleatorio();
  s->aberta = Relogio::now();
  s->ultimoUso = s->aberta.time_since_epoch().count();
  // Declared before the lock, so destroyed after it is released: closing a workstation does not
  // hold up the other sessions.
  std::vector<std::shared_ptr<Sessao>> fechadas;  // closed outside the lock, as they go
  std::lock_guard<std::mutex> l(mutex_);
  std::vector<std::map<std::string, std::shared_ptr<Sessao>>::iterator> doUsuario;
  for (auto it = porId_.begin(); it != porId_.end(); ++it)
    if (it->second->idUsuario == s->idUsuario) doUsuario.push_back(it);
  std::sort(doUsuario.begin(), doUsuario.end(),
            [](const auto& a, const auto& b) { return a->second->aberta < b->second->aberta; });
  // Leaves room for the new session: with a limit of 4 and 4 open, only i = 0 satisfies i + 4 <=
  // 4, so the oldest goes and 3 remain. Erasing from a map leaves the other saved iterators valid.
  for (size_t i = 0; i + porUsuario_ <= doUsuario.size(); ++i) {
    fechadas.push_back(std::move(doUsuario[i]->second));
    porId_.erase(doUsuario[i]);
  }
  // Checked after the eviction, so a user who replaces a session of their own still gets in when
  // the server is full.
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
  // Outlives the lock below, as in abrir.
  std::shared_ptr<Sessao> s;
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
  // The count is taken first; the expired sessions are then released on return, with the mutex
  // already free.
  return vencidas.size();
}

void Sessoes::fecharTodas() {
  // Swapped out under the lock, destroyed after it.
  std::map<std::string, std::shared_ptr<Sessao>> todas;
  std::lock_guard<std::mutex> l(mutex_);
  todas.swap(porId_);
}

size_t Sessoes::abertas() {
  std::lock_guard<std::mutex> l(mutex_);
  return porId_.size();
}

namespace {

// Rounded up and never below 1 s, so that whoever waits the time given does not return too early:
// 12.3 s becomes 13.
std::chrono::seconds segundosAte(Relogio::time_point t, Relogio::time_point agora) {
  return std::max(std::chrono::seconds(1), std::chrono::ceil<std::chrono::seconds>(t - agora));
}

// A login as logins compare: without regard to the case of its ASCII letters.
std::string chaveDoLogin(const std::string& login) {
  return text::lowerAscii(login);
}

}  // namespace

// Failures are appended in time order under the mutex, so the oldest is at the front and the loop
// may stop at the first one still inside the window.
void Tentativas::esquecer(Registro& r, Relogio::time_point agora) const {
  while (!r.falhas.empty() && agora - r.falhas.front().first >= limites_.janela)
    r.falhas.pop_front();
}

// The records with nothing left to remember go once there are many; the blocked ones stay.
void Tentativas::podar(std::map<std::string, Registro>& m, Relogio::time_point agora) const {
  constexpr size_t kMaximo = 10000;
  if (m.size() < kMaximo) return;
  for (auto it = m.begin(); it != m.end();) {
    esquecer(it->second, agora);
    // A record with an attempt in flight must stay, or concluir would decrement a fresh one below
    // zero.
    const bool vazio =
        it->second.falhas.empty() && it->second.emCurso == 0 && agora >= it->second.bloqueadaAte;
    it = vazio ? m.erase(it) : std::next(it);
  }
}

std::optional<std::chrono::seconds> Tentativas::esperaDoLogin(Registro& r,
                                                              Relogio::time_point agora) const {
  if (agora < r.bloqueadaAte) return segundosAte(r.bloqueadaAte, agora);
  esquecer(r, agora);
  // Attempts being tried count as failures until they are judged.
  if (static_cast<int>(r.falhas.size()) + r.emCurso < limites_.falhasPorLogin) return std::nullopt;
  // With a limit of 5, 3 failures and 2 attempts in flight already refuse a sixth, until the
  // oldest failure leaves the window. With no failures, only attempts in flight fill the limit,
  // and they may be judged at any moment: hence 1 s.
  return r.falhas.empty() ? std::chrono::seconds(1)
                          : segundosAte(r.falhas.front().first + limites_.janela, agora);
}

std::optional<std::chrono::seconds> Tentativas::esperaDoEndereco(Registro& r,
                                                                 Relogio::time_point agora) const {
  esquecer(r, agora);
  // Only failures count here: logins of many people behind one address may come at once.
  const int n = static_cast<int>(r.falhas.size());
  if (n < limites_.falhasLivresPorEndereco) return std::nullopt;
  // With 3 free failures, the third gives 1 s, the fifth 4 s, and the twelfth 512 s, cut to the
  // ceiling of 300. The cap of 16 keeps the shift in range however many failures pile up.
  const int dobras = std::min(n - limites_.falhasLivresPorEndereco, 16);
  const auto liberada =
      r.ultima + std::min<std::chrono::seconds>(std::chrono::seconds(int64_t(1) << dobras),
                                                limites_.tetoPorEndereco);
  if (agora >= liberada) return std::nullopt;
  return segundosAte(liberada, agora);
}

std::optional<Tentativas::Recusa> Tentativas::reservar(const std::string& login,
                                                       const std::string& endereco) {
  std::lock_guard<std::mutex> l(mutex_);
  const auto agora = Relogio::now();
  // Pruned before the references below are taken, since erasing a record would leave them
  // dangling; later insertions into a map do not move them.
  podar(porLogin_, agora);
  podar(porEndereco_, agora);
  Registro& doLogin = porLogin_[chaveDoLogin(login)];
  Registro& doEndereco = porEndereco_[endereco];
  if (auto e = esperaDoLogin(doLogin, agora)) return Recusa{true, *e};
  if (auto e = esperaDoEndereco(doEndereco, agora)) return Recusa{false, *e};
  // Reached only when both checks pass, so a refused attempt neither counts nor pushes the
  // address's wait further.
  for (Registro* r : {&doLogin, &doEndereco}) {
    ++r->emCurso;
    r->ultima = agora;
  }
  return std::nullopt;
}

// Call exactly once for each attempt that reservar let through, with the same login and address.
void Tentativas::concluir(const std::string& login, const std::string& endereco, Resultado r) {
  std::lock_guard<std::mutex> l(mutex_);
  const auto agora = Relogio::now();
  const std::string chave = chaveDoLogin(login);
  Registro& doLogin = porLogin_[chave];
  Registro& doEndereco = porEndereco_[endereco];
  --doLogin.emCurso;
  --doEndereco.emCurso;
  switch (r) {
    case Resultado::falhou:
      // Stored with its login, so that a later success can remove just that login's failures from
      // the address.
      doEndereco.falhas.emplace_back(agora, chave);
      doEndereco.ultima = agora;
      doLogin.falhas.emplace_back(agora, chave);
      esquecer(doLogin, agora);
      if (static_cast<int>(doLogin.falhas.size()) >= limites_.falhasPorLogin) {
        // From here the block alone refuses the login; the list is emptied so that counting
        // restarts at zero once it ends.
        doLogin.bloqueadaAte = agora + limites_.janela;
        doLogin.falhas.clear();
      }
      break;
    case Resultado::acertou:
      doLogin.falhas.clear();
      doEndereco.falhas.erase(std::remove_if(doEndereco.falhas.begin(), doEndereco.falhas.end(),
                                             [&](const auto& f) { return f.second == chave; }),
                              doEndereco.falhas.end());
      break;
    // Only the reservation is given back; earlier failures stand.
    case Resultado::indefinido:
      break;
  }
}

}  // namespace fluxora::web
