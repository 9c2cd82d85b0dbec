#include "frame/password.h"

#include <sodium.h>

#include <mutex>

#include "fluxora/errors.h"
#include "frame/testhook.h"

namespace fluxora::password {

namespace {
void initSodium() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (sodium_init() < 0) throw FluxoraError(51, "Falha ao iniciar a biblioteca criptográfica.");
  });
}

bool isArgon2id(const std::string& s) {
  return s.rfind("$argon2id$", 0) == 0;
}

// Compares in time that depends only on the lengths' maximum, not on where they differ.
bool constantTimeEquals(const std::string& a, const std::string& b) {
  const size_t n = a.size() > b.size() ? a.size() : b.size();
  unsigned char diff = static_cast<unsigned char>(a.size() != b.size());
  for (size_t i = 0; i < n; ++i) {
    const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    diff |= x ^ y;
  }
  return diff == 0;
}

// The one Argon2id computation every login spends, whatever the login and the password.
bool argon2Verify(const std::string& encoded, const std::string& given) {
  testhook::reach("senha.argon2");
  return crypto_pwhash_str_verify(encoded.c_str(), given.data(), given.size()) == 0;
}

// What an unknown login is verified against: the Argon2id hash of a throwaway text, made once
// with crypto_pwhash_str at the parameters hash() uses (interactive limits), so that the check
// costs what a user's costs. A constant, so that no login pays for making it: made on first use,
// it doubled the time of the first unknown login of a process.
const char* const kDummyHash =
    "$argon2id$v=19$m=65536,t=2,p=1$Eg+AaG7gKRxGOH0jvanIwQ$"
    "5+LjLbJlrvt1yC+453QORRqpXeQV6WZm5lMxYyTFDpo";
}  // namespace

std::string hash(const std::string& clear) {
  initSodium();
  testhook::reach("senha.argon2");
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, clear.data(), clear.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    throw FluxoraError(7, "Memória insuficiente.");
  return out;
}

bool verify(const std::string& stored, const std::string& given) {
  initSodium();
  if (isArgon2id(stored)) return argon2Verify(stored, given);
  // A legacy clear password: still spend a hash verification so timing says nothing.
  verifyNothing(given);
  return constantTimeEquals(stored, given);
}

void verifyNothing(const std::string& given) {
  initSodium();
  // The dummy hash verifies nothing a caller could rely on.
  argon2Verify(kDummyHash, given);
}

}  // namespace fluxora::password
