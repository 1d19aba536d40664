/*
 * Checks that DigitCaptchaDriver draws a 240×80 PNG with a 20-character alphanumeric id and a
 * 4-digit answer under several option sets, including a font path that does not exist. Ids must
 * differ across 20 images, and one driver must work from four threads. InitCaptcha publishes a
 * driver through captchaDriver(). With no Redis client in this binary, GenerateCaptcha fails and
 * VerifyCaptcha rejects everything.
 */
#include "auth/captcha.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "auth/captcha_service.h"

using namespace mes::auth;

namespace {

// Each byte goes through uint8_t first, so a char with the high bit set is not sign-extended
// before shifting.
uint32_t bigEndian32(const std::string& bytes, size_t at) {
    return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
           uint32_t(uint8_t(bytes[at + 2])) << 8 | uint8_t(bytes[at + 3]);
}

void expectWellFormed(const Captcha& captcha) {
    // 24 bytes cover the 8-byte signature, the IHDR length and type (4 each), then width at offset
    // 16 and height at offset 20.
    ASSERT_GE(captcha.png.size(), 24u);
    EXPECT_EQ(captcha.png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(captcha.png.substr(12, 4), "IHDR");
    EXPECT_EQ(bigEndian32(captcha.png, 16), 240u);
    EXPECT_EQ(bigEndian32(captcha.png, 20), 80u);

    ASSERT_EQ(captcha.id.size(), 20u);
    for (char c : captcha.id) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << captcha.id;
    ASSERT_EQ(captcha.answer.size(), 4u);
    for (char c : captcha.answer) EXPECT_TRUE(c >= '0' && c <= '9') << captcha.answer;
}

}  // namespace

TEST(Captcha, EveryDriverDrawsA240By80PngWithFourDigits) {
    struct Case {
        const char* name;
        DigitCaptchaDriver driver;
    } cases[] = {
        {"digit", DigitCaptchaDriver({})},
        {"other kind", DigitCaptchaDriver({.dots = 0, .noiseDigits = 4, .maxSkew = 0.2})},
        {"font missing", DigitCaptchaDriver({}, "/nonexistent/font.ttf")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto captcha = c.driver.generate();
        ASSERT_TRUE(captcha.ok()) << captcha.error().text;
        expectWellFormed(*captcha);
    }
}

TEST(Captcha, IdsAndAnswersVary) {
    DigitCaptchaDriver driver({});
    std::set<std::string> ids, answers;
    for (int i = 0; i < 20; ++i) {
        auto captcha = driver.generate();
        ASSERT_TRUE(captcha.ok());
        ids.insert(captcha->id);
        answers.insert(captcha->answer);
    }
    // All 20 ids must be distinct. Answers only need more than one distinct value, since a 4-digit
    // answer may repeat by chance.
    EXPECT_EQ(ids.size(), 20u);
    EXPECT_GT(answers.size(), 1u);
}

TEST(Captcha, DriverIsSafeToShareBetweenThreads) {
    DigitCaptchaDriver driver({});
    std::vector<std::thread> threads;
    // Four threads each draw five images from the same driver. An ASSERT failing inside the lambda
    // only returns from that thread's lambda.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 5; ++i) {
                auto captcha = driver.generate();
                ASSERT_TRUE(captcha.ok());
                expectWellFormed(*captcha);
            }
        });
    for (auto& thread : threads) thread.join();
}

TEST(Captcha, InitCaptchaPublishesADriver) {
    InitCaptcha("digit");
    auto driver = captchaDriver().get();
    ASSERT_TRUE(driver);
    auto captcha = driver->generate();
    ASSERT_TRUE(captcha.ok());
    expectWellFormed(*captcha);
}

// No Redis client is ever published in this binary.
TEST(CaptchaService, WithoutRedisGenerateFailsAndVerifyIsFalse) {
    InitCaptcha("digit");
    auto response = GenerateCaptcha();
    ASSERT_FALSE(response.ok());
    EXPECT_FALSE(response.error().text.empty());
    // Every call is false, including one with an empty key and one with an empty answer.
    EXPECT_FALSE(VerifyCaptcha("code-key-abc", "1234"));
    EXPECT_FALSE(VerifyCaptcha("", "1234"));
    EXPECT_FALSE(VerifyCaptcha("code-key-abc", ""));
}
