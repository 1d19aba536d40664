/*
 * Decrypts passwords sent by clients with an RSA private key, then hashes or checks them with
 * bcrypt through libcrypt's crypt_rn. The base64 PKCS#8 key is parsed once and cached in a single
 * mutex-guarded slot keyed by its text. Decryption uses PKCS#1 v1.5 padding with implicit
 * rejection switched off, so bad ciphertext reports a failure. CheckPassword chains decryption and
 * a constant-time bcrypt comparison, then wipes the plain text.
 */
#include "auth/password.h"

#include <crypt.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <mutex>

#include "util/base64.h"
#include "util/log.h"

namespace mes::auth {
namespace {

constexpr int kBcryptCost = 10;
constexpr size_t kBcryptMaxBytes = 72;

using PkeyPtr = std::shared_ptr<EVP_PKEY>;

// The most recent OpenSSL error as text, clearing the thread's error queue;
// fallback when OpenSSL left no entry.
std::string takeOpenSslError(const char* fallback) {
    unsigned long code = 0;
    unsigned long last = 0;
    while ((code = ERR_get_error()) != 0) last = code;
    if (last == 0) return fallback;
    const char* reason = ERR_reason_error_string(last);
    return reason ? reason : fallback;
}

Result<PkeyPtr> parseRsaKey(const std::string& keyBase64) {
    auto der = base64Decode(keyBase64);
    if (!der) return der.error().wrap("私钥Base64解码失败: ");
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der->data());
    std::unique_ptr<PKCS8_PRIV_KEY_INFO, decltype(&PKCS8_PRIV_KEY_INFO_free)> info(
        d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(der->size())), PKCS8_PRIV_KEY_INFO_free);
    // The DER must be consumed exactly: d2i advances p past what it parsed, and any trailing bytes
    // make the key count as unparsed.
    EVP_PKEY* raw = info && p == reinterpret_cast<const unsigned char*>(der->data() + der->size())
                        ? EVP_PKCS82PKEY(info.get())
                        : nullptr;
    // A parse failure and trailing data both report OpenSSL's reason when there is one, or the
    // fallback text otherwise.
    if (!raw) return Error(takeOpenSslError("not a PKCS#8 private key")).wrap("解析PKCS#8私钥失败: ");
    PkeyPtr key(raw, EVP_PKEY_free);
    // key already owns raw at this point, so returning the type error still frees the parsed key.
    if (EVP_PKEY_get_base_id(raw) != EVP_PKEY_RSA) return Error("私钥类型不是RSA");
    return key;
}

// The key setting does not change while the process runs; one slot is
// enough and keeps the cache from growing with arbitrary inputs.
Result<PkeyPtr> cachedRsaKey(const std::string& keyBase64) {
    static std::mutex mutex;
    static std::string cachedText;
    static PkeyPtr cachedKey;
    {
        std::lock_guard lock(mutex);
        // The lock is released while parsing, so two threads may parse the same text at once. The
        // last one to finish stores its key, and both results can be used.
        if (cachedKey && cachedText == keyBase64) return cachedKey;
    }
    auto parsed = parseRsaKey(keyBase64);
    if (!parsed) return parsed;
    std::lock_guard lock(mutex);
    cachedText = keyBase64;
    cachedKey = *parsed;
    return parsed;
}

// Newer OpenSSL answers a bad PKCS#1 v1.5 padding with random bytes instead
// of an error; a wrong key must be reported as a failure, so turn that off
// where the build knows the parameter (older builds ignore it).
void disableImplicitRejection(EVP_PKEY_CTX* ctx) {
    unsigned int off = 0;
    OSSL_PARAM params[] = {OSSL_PARAM_construct_uint("implicit-rejection", &off), OSSL_PARAM_construct_end()};
    EVP_PKEY_CTX_set_params(ctx, params);
    // Setting the parameter fails on builds that do not know it; clearing the queue keeps that
    // failure out of later error texts.
    ERR_clear_error();
}

Result<std::string> rsaDecrypt(EVP_PKEY* key, const std::string& cipher) {
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new(key, nullptr),
                                                                    EVP_PKEY_CTX_free);
    if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0)
        return Error(takeOpenSslError("decryption error"));
    disableImplicitRejection(ctx.get());
    const auto* in = reinterpret_cast<const unsigned char*>(cipher.data());
    size_t outLength = 0;
    // The first call, with a null output buffer, only asks for the buffer size. The second writes
    // the plain text and sets outLength to its real length, which the resize then trims to.
    if (EVP_PKEY_decrypt(ctx.get(), nullptr, &outLength, in, cipher.size()) <= 0)
        return Error(takeOpenSslError("decryption error"));
    std::string plain(outLength, '\0');
    if (EVP_PKEY_decrypt(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &outLength, in, cipher.size()) <=
        0)
        return Error(takeOpenSslError("decryption error"));
    plain.resize(outLength);
    return plain;
}

bool isBcryptHash(const std::string& hash) {
    // Accepts the prefixes $2a$, $2b$ and $2y$; hash[3] must be the '$' that follows the variant
    // letter, as in "$2b$10$...".
    return hash.size() > 4 && hash[0] == '$' && hash[1] == '2' && hash[3] == '$' &&
           (hash[2] == 'a' || hash[2] == 'b' || hash[2] == 'y');
}

// crypt_rn reports failure with NULL or a text beginning with '*'.
std::optional<std::string> cryptWith(const std::string& plain, const char* setting) {
    // crypt_data is large, so it is placed on the heap, and it is wiped afterwards because it
    // holds state derived from the password.
    auto data = std::make_unique<crypt_data>();
    const char* out = crypt_rn(plain.c_str(), setting, data.get(), sizeof(crypt_data));
    std::optional<std::string> hash;
    if (out && out[0] != '*') hash = out;
    OPENSSL_cleanse(data.get(), sizeof(crypt_data));
    return hash;
}

}  // namespace

Result<std::string> DecryptByPrivateKey(const std::string& keyBase64, const std::string& cipherBase64) {
    auto key = cachedRsaKey(keyBase64);
    if (!key) return key.error();
    auto cipher = base64Decode(cipherBase64);
    if (!cipher) return cipher.error().wrap("密文Base64解码失败: ");
    auto plain = rsaDecrypt(key->get(), *cipher);
    if (!plain) return plain.error().wrap("RSA解密失败: ");
    return plain;
}

Result<std::string> EncodePassword(const std::string& plain) {
    const std::string prefix = "encode password failed: ";
    // bcrypt reads at most 72 bytes, so longer passwords are rejected rather than silently
    // shortened. A NUL byte would end the C string early and shorten what is hashed in the same
    // way.
    if (plain.size() > kBcryptMaxBytes) return Error(prefix + "password is longer than 72 bytes");
    if (plain.find('\0') != std::string::npos) return Error(prefix + "password contains a NUL byte");
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    // With a null random-bytes pointer, libcrypt draws the salt itself; cost 10 means 2^10 rounds
    // of key expansion.
    if (!crypt_gensalt_rn("$2b$", kBcryptCost, nullptr, 0, setting, sizeof setting))
        return Error(prefix + "cannot make a salt");
    auto hash = cryptWith(plain, setting);
    if (!hash) return Error(prefix + "hashing failed");
    return *hash;
}

bool bcryptMatches(const std::string& plain, const std::string& storedHash) {
    if (!isBcryptHash(storedHash) || plain.find('\0') != std::string::npos) return false;
    // The stored hash serves as the setting, so crypt_rn reuses its variant, cost and salt. The
    // lengths are compared first because CRYPTO_memcmp compares a fixed number of bytes.
    auto hash = cryptWith(plain, storedHash.c_str());
    return hash && hash->size() == storedHash.size() &&
           CRYPTO_memcmp(hash->data(), storedHash.data(), storedHash.size()) == 0;
}

bool CheckPassword(const std::optional<std::string>& storedHash, const std::string& cipherBase64,
                   const std::string& keyBase64) {
    auto plain = DecryptByPrivateKey(keyBase64, cipherBase64);
    if (!plain) {
        printLine("解密失败: " + plain.error().text + "\n");
        return false;
    }
    // A missing stored hash gives false only after decryption has run, so the RSA step happens in
    // both cases.
    bool matches = storedHash && bcryptMatches(*plain, *storedHash);
    OPENSSL_cleanse(plain->data(), plain->size());
    return matches;
}

}  // namespace mes::auth
