/*
 * Tests password handling: RSA decryption of a base64 ciphertext with a base64 PKCS#8 private key,
 * bcrypt hashing and matching, and CheckPassword, which decrypts the client's ciphertext and
 * matches it against a stored hash. A fixture makes two RSA keys once for the whole suite. Helpers
 * export a key as the base64 PKCS#8 text that DecryptByPrivateKey reads, encrypt with PKCS#1 v1.5
 * padding as a client would, and build crypt hashes of any scheme. The tests check exact byte
 * round trips, one error prefix per failing step, and that failures print one line that leaves out
 * the password.
 */
#include "auth/password.h"

#include <crypt.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <memory>

#include "util/base64.h"

using namespace mes::auth;
using mes::base64Encode;

namespace {

using PkeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// Converts the key to a PKCS#8 structure and DER-encodes it. Because der starts null, OpenSSL
// allocates the buffer; the bytes are copied into a string and the buffer is freed before base64
// encoding.
std::string pkcs8Base64(EVP_PKEY* key) {
    std::unique_ptr<PKCS8_PRIV_KEY_INFO, decltype(&PKCS8_PRIV_KEY_INFO_free)> info(EVP_PKEY2PKCS8(key),
                                                                                 PKCS8_PRIV_KEY_INFO_free);
    unsigned char* der = nullptr;
    int length = i2d_PKCS8_PRIV_KEY_INFO(info.get(), &der);
    std::string out(reinterpret_cast<char*>(der), length);
    OPENSSL_free(der);
    return base64Encode(out);
}

std::string encryptBase64(EVP_PKEY* key, const std::string& plain) {
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new(key, nullptr),
                                                                    EVP_PKEY_CTX_free);
    EVP_PKEY_encrypt_init(ctx.get());
    EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING);
    size_t length = 0;
    const auto* in = reinterpret_cast<const unsigned char*>(plain.data());
    // A first call with no output buffer only reports the size needed, which is 128 bytes for a
    // 1024-bit key. The second call writes the ciphertext and may lower length.
    EVP_PKEY_encrypt(ctx.get(), nullptr, &length, in, plain.size());
    std::string out(length, '\0');
    EVP_PKEY_encrypt(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &length, in, plain.size());
    out.resize(length);
    return base64Encode(out);
}

// Builds a crypt setting string for the scheme prefix and cost, with salt the library draws itself
// because no random bytes are passed, then hashes with it. For example, "$2b$" with cost 4 gives a
// hash starting "$2b$04$".
std::string hashWith(const char* prefix, unsigned long cost, const std::string& plain) {
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    crypt_data data{};
    EXPECT_TRUE(crypt_gensalt_rn(prefix, cost, nullptr, 0, setting, sizeof setting));
    return crypt_rn(plain.c_str(), setting, &data, sizeof data);
}

class PasswordTest : public ::testing::Test {
protected:
    // Runs once before the suite's first test, so every TEST_F case shares these keys. otherKey
    // only serves to make ciphertext that key cannot decrypt.
    static void SetUpTestSuite() {
        key = EVP_RSA_gen(1024);
        otherKey = EVP_RSA_gen(1024);
        keyText = new std::string(pkcs8Base64(key));
    }
    static void TearDownTestSuite() {
        EVP_PKEY_free(key);
        EVP_PKEY_free(otherKey);
        delete keyText;
    }
    static EVP_PKEY* key;
    static EVP_PKEY* otherKey;
    static std::string* keyText;
};

EVP_PKEY* PasswordTest::key = nullptr;
EVP_PKEY* PasswordTest::otherKey = nullptr;
std::string* PasswordTest::keyText = nullptr;

}  // namespace

// Covers spaces with a newline, an embedded NUL next to a 0xff byte (the length 3 keeps the NUL),
// multibyte UTF-8 and the empty string. Each must come back byte for byte.
TEST_F(PasswordTest, DecryptsToTheExactBytes) {
    for (std::string plain : {std::string("admin123"), std::string(" spaced \n"), std::string("\xff\x00z", 3),
                              std::string("密码"), std::string()}) {
        auto decrypted = DecryptByPrivateKey(*keyText, encryptBase64(key, plain));
        ASSERT_TRUE(decrypted.ok()) << decrypted.error().text;
        EXPECT_EQ(*decrypted, plain);
    }
}

TEST_F(PasswordTest, EachDecryptionStepHasItsError) {
    // An EC key still encodes as valid PKCS#8, so decryption gets past parsing and fails at the
    // RSA type check.
    PkeyPtr ecKey(EVP_EC_gen("P-256"), EVP_PKEY_free);
    unsigned char* pkcs1 = nullptr;
    int pkcs1Length = i2d_PrivateKey(key, &pkcs1);  // traditional RSA form, not PKCS#8
    std::string pkcs1Text = base64Encode(std::string(reinterpret_cast<char*>(pkcs1), pkcs1Length));
    OPENSSL_free(pkcs1);
    std::string goodCipher = encryptBase64(key, "secret");

    // Each case breaks one decryption step. Its error must start with that step's prefix and then
    // add the underlying reason, except for the EC key, whose error is the prefix alone.
    struct Case {
        std::string name, keyText, cipher, expectedPrefix;
        bool exact = false;
    } cases[] = {
        {"key not base64", "not base64!", goodCipher, "私钥Base64解码失败: "},
        {"key not DER", base64Encode("garbage bytes"), goodCipher, "解析PKCS#8私钥失败: "},
        {"key in PKCS#1 form", pkcs1Text, goodCipher, "解析PKCS#8私钥失败: "},
        {"EC key", pkcs8Base64(ecKey.get()), goodCipher, "私钥类型不是RSA", true},
        {"plain password sent", *keyText, "admin123!", "密文Base64解码失败: "},
        {"unpadded base64", *keyText, goodCipher.substr(0, goodCipher.size() - 1), "密文Base64解码失败: "},
        {"other public key", *keyText, encryptBase64(otherKey, "secret"), "RSA解密失败: "},
        {"short ciphertext", *keyText, base64Encode("short"), "RSA解密失败: "},
        {"empty ciphertext", *keyText, "", "RSA解密失败: "},
    };
    for (const auto& c : cases) {
        auto result = DecryptByPrivateKey(c.keyText, c.cipher);
        ASSERT_FALSE(result.ok()) << c.name;
        if (c.exact)
            EXPECT_EQ(result.error().text, c.expectedPrefix) << c.name;
        else
            EXPECT_TRUE(result.error().text.starts_with(c.expectedPrefix) &&
                        result.error().text.size() > c.expectedPrefix.size())
                << c.name << ": " << result.error().text;
    }
}

// Two hashes of one password differ because each gets a new salt, yet both verify. A cost-10
// bcrypt string is 60 characters long.
TEST(PasswordHash, EncodeMakesFreshCostTenHashes) {
    auto first = EncodePassword("admin123");
    auto second = EncodePassword("admin123");
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_TRUE(first->starts_with("$2b$10$"));
    EXPECT_EQ(first->size(), 60u);
    EXPECT_NE(*first, *second);
    EXPECT_TRUE(bcryptMatches("admin123", *first));
    EXPECT_TRUE(bcryptMatches("admin123", *second));
    EXPECT_FALSE(bcryptMatches("admin124", *first));
    EXPECT_FALSE(bcryptMatches("", *first));
}

// bcrypt reads at most 72 bytes, so a 73-byte password must fail with an error rather than hash a
// shortened password.
TEST(PasswordHash, LengthLimitIsRefusedNotCut) {
    EXPECT_TRUE(EncodePassword(std::string(72, 'x')).ok());
    auto tooLong = EncodePassword(std::string(73, 'x'));
    ASSERT_FALSE(tooLong.ok());
    EXPECT_TRUE(tooLong.error().text.starts_with("encode password failed: ")) << tooLong.error().text;
}

// Hashes of the $2a$, $2b$ and $2y$ variants at cost 4, written as "04", must verify too, and a
// one-letter change must not.
TEST(PasswordHash, OtherVariantsAndCostsVerify) {
    for (const char* prefix : {"$2a$", "$2b$", "$2y$"}) {
        std::string hash = hashWith(prefix, 4, "s3cret");
        ASSERT_TRUE(hash.starts_with(std::string(prefix) + "04$")) << hash;
        EXPECT_TRUE(bcryptMatches("s3cret", hash)) << hash;
        EXPECT_FALSE(bcryptMatches("s3creT", hash)) << hash;
    }
}

// Plain text, the empty string, an MD5-crypt string, a real SHA-256-crypt hash of the same
// password and a cut-off bcrypt string must all fail to match.
TEST(PasswordHash, NonBcryptStoredValuesNeverMatch) {
    for (std::string stored : {std::string("s3cret"), std::string(""), std::string("$1$abc$def"),
                               hashWith("$5$", 0, "s3cret"), std::string("$2b$10$tooshort")})
        EXPECT_FALSE(bcryptMatches("s3cret", stored)) << stored;
}

TEST_F(PasswordTest, CheckPasswordMatchesOnlyTheRightPassword) {
    auto hash = EncodePassword("admin123");
    ASSERT_TRUE(hash.ok());
    // Captured output must stay empty for a match, for a wrong password and for an absent stored
    // hash.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(CheckPassword(*hash, encryptBase64(key, "admin123"), *keyText));
    EXPECT_FALSE(CheckPassword(*hash, encryptBase64(key, "admin1234"), *keyText));
    EXPECT_FALSE(CheckPassword(std::nullopt, encryptBase64(key, "admin123"), *keyText));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(PasswordTest, PlainTextPasswordWritesOneLineWithoutThePassword) {
    auto hash = EncodePassword("admin123");
    ASSERT_TRUE(hash.ok());
    // A plain password may even be valid base64; then RSA refuses it.
    struct Case {
        const char* sent;
        const char* expectedLine;
    } cases[] = {{"admin123!", "解密失败: 密文Base64解码失败: "}, {"admin123", "解密失败: RSA解密失败: "}};
    // Each value sent must give exactly one output line that begins with its step's error and
    // never echoes the password.
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        EXPECT_FALSE(CheckPassword(*hash, c.sent, *keyText));
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(out.starts_with(c.expectedLine)) << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
        EXPECT_EQ(out.find("admin123"), std::string::npos);
    }
}
