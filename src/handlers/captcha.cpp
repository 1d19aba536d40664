/*
 * Answers a fresh captcha as a JSON object holding its uuid and img strings, or 500 with the
 * generator's error text.
 */
#include "auth/captcha_service.h"
#include "handlers/handlers.h"
#include "http/message.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace mes::handlers {

Response generateCaptcha(Request&) {
    auto captcha = auth::GenerateCaptcha();
    if (!captcha) return http::fail(500, "生成验证码失败", captcha.error().text);
    rapidjson::StringBuffer buf;
    rapidjson::Writer<rapidjson::StringBuffer> w(buf);
    w.StartObject();
    w.Key("uuid");
    // Passing the size explicitly writes each string whole, whatever bytes it holds.
    w.String(captcha->uuid.data(), static_cast<rapidjson::SizeType>(captcha->uuid.size()));
    w.Key("img");
    w.String(captcha->img.data(), static_cast<rapidjson::SizeType>(captcha->img.size()));
    w.EndObject();
    return http::jsonResponse(200, std::string(buf.GetString(), buf.GetSize()));
}

}  // namespace mes::handlers
