#pragma once
// Issuing and checking captchas: the answer is kept in Redis for five
// minutes under "code-key-" + the captcha's id, and that full key is what
// the client receives and sends back. Safe for concurrent use.
#include <string>

#include "util/result.h"

namespace mes::auth {

struct CaptchaResponse {
    std::string uuid;  // the full Redis key
    std::string img;   // "data:image/png;base64,..."
};

inline constexpr const char* kCaptchaKeyPrefix = "code-key-";
inline constexpr int kCaptchaExpirySeconds = 300;

// Fails when no generator or Redis client is published yet, when drawing
// fails or when Redis refuses the SET (the error text says why).
Result<CaptchaResponse> GenerateCaptcha();

// True when Redis still holds key with answer (compared in lower case).
// Empty arguments are false without asking Redis; Redis errors are false.
bool VerifyCaptcha(const std::string& key, const std::string& answer);

}  // namespace mes::auth
