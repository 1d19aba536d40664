#pragma once
// Passwords travel RSA-encrypted (PKCS#1 v1.5, base64) from the browser and
// are stored as bcrypt hashes. Every function here is safe to call from any
// number of threads at once; none of them writes a plain password anywhere.
#include <optional>
#include <string>

#include "util/result.h"

namespace mes::auth {

// keyBase64: base64 of a PKCS#8 DER RSA private key, of any size. The parsed
// key is kept per key text, so repeated calls parse it once.
Result<std::string> DecryptByPrivateKey(const std::string& keyBase64, const std::string& cipherBase64);

// bcrypt, cost 10, fresh salt. Passwords over 72 bytes are refused, not cut.
Result<std::string> EncodePassword(const std::string& plain);

// True when plain hashes to storedHash ($2a$, $2b$ or $2y$, any cost).
bool bcryptMatches(const std::string& plain, const std::string& storedHash);

// Decrypts the client's ciphertext and compares it with the stored hash;
// every failure is false. A decryption failure writes one line to stdout.
bool CheckPassword(const std::optional<std::string>& storedHash, const std::string& cipherBase64,
                   const std::string& keyBase64);

}  // namespace mes::auth
