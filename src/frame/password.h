// Users' passwords: stored as Argon2id hashes; legacy clear values still verify.
#pragma once

#include <string>

namespace fluxora::password {

// The standard encoded Argon2id hash of `clear` (libsodium crypto_pwhash_str).
std::string hash(const std::string& clear);
// True when `given` matches `stored`: a stored Argon2id hash is verified as such, any other
// stored value is a legacy clear password compared exactly, in constant time.
bool verify(const std::string& stored, const std::string& given);
// Spends the time of one verification without a stored value, so that an unknown login is
// refused as slowly as a wrong password.
void verifyNothing(const std::string& given);

}  // namespace fluxora::password
