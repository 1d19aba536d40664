/*
 * Issues a captcha by drawing it with the published driver and storing its answer in Redis under
 * the prefixed id, and checks a typed answer by reading that key back. Both functions fetch the
 * current driver and Redis client from their published slots on every call.
 */
#include "auth/captcha_service.h"

#include <algorithm>

#include "auth/captcha.h"
#include "auth/redis_store.h"
#include "util/base64.h"

namespace mes::auth {
namespace {

std::string lowerCase(std::string text) {
    // Only ASCII A to Z is lowered, so letters compare without regard to case and every other byte
    // compares exactly, whatever the locale.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); });
    return text;
}

}  // namespace

Result<CaptchaResponse> GenerateCaptcha() {
    auto driver = captchaDriver().get();
    if (!driver) return Error("captcha generator is not ready yet");
    auto redis = redisClient().get();
    if (!redis) return Error("redis client is not ready yet");

    auto captcha = driver->generate();
    if (!captcha) return captcha.error();
    std::string key = kCaptchaKeyPrefix + captcha->id;
    Status stored = redis->set(key, captcha->answer, kCaptchaExpirySeconds);
    if (!stored) return stored.error();
    return CaptchaResponse{key, "data:image/png;base64," + base64Encode(captcha->png)};
}

bool VerifyCaptcha(const std::string& key, const std::string& answer) {
    if (key.empty() || answer.empty()) return false;
    auto redis = redisClient().get();
    if (!redis) return false;
    auto stored = redis->get(key);
    // A Redis error and a missing or expired key both fail the check. The key is not deleted here,
    // so the same stored answer can be checked again until it expires.
    if (!stored || !stored->has_value()) return false;
    return lowerCase(**stored) == lowerCase(answer);
}

}  // namespace mes::auth
