#include "auth/session.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using namespace mes::auth;

namespace {

const std::string kKey = "test-signing-key";
constexpr int64_t kNow = 1692848273;  // Thu, 24 Aug 2023 03:37:53 GMT

SessionValues loginValues() {
    return {{"user_id", int64_t{42}},
            {"username", std::string("张三")},
            {"is_authenticated", true},
            {"login_time", int64_t{kNow}}};
}

}  // namespace

TEST(SessionCodec, RoundTripKeepsEveryValueWithItsType) {
    SessionValues values = loginValues();
    values["flag_off"] = false;
    values["one"] = int64_t{1};
    values["min"] = std::numeric_limits<int64_t>::min();
    values["max"] = std::numeric_limits<int64_t>::max();
    values["empty"] = std::string();
    values["tricky:key|.="] = std::string("3:abc|s0:\0x", 11);
    values[""] = std::string("empty key");

    auto decoded = decodeSession(kKey, kSessionName, encodeSession(kKey, kSessionName, values, kNow), kNow);
    ASSERT_TRUE(decoded.ok()) << decoded.error().text;
    EXPECT_EQ(*decoded, values);
    EXPECT_TRUE(std::holds_alternative<bool>(decoded->at("is_authenticated")));
    EXPECT_TRUE(std::holds_alternative<int64_t>(decoded->at("one")));
}

TEST(SessionCodec, EmptySessionRoundTrips) {
    auto decoded = decodeSession(kKey, kSessionName, encodeSession(kKey, kSessionName, {}, kNow), kNow);
    ASSERT_TRUE(decoded.ok());
    EXPECT_TRUE(decoded->empty());
}

TEST(SessionCodec, ValueUsesCookieSafeCharactersOnly) {
    std::string value = encodeSession(kKey, kSessionName, loginValues(), kNow);
    for (char c : value) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.') << c;
}

TEST(SessionCodec, AnyAlteredCharacterIsRefused) {
    std::string value = encodeSession(kKey, kSessionName, loginValues(), kNow);
    for (size_t i = 0; i < value.size(); ++i) {
        for (char replacement : {'A', '0', '_'}) {
            if (value[i] == replacement) continue;
            std::string altered = value;
            altered[i] = replacement;
            EXPECT_FALSE(decodeSession(kKey, kSessionName, altered, kNow).ok()) << "position " << i;
        }
    }
    EXPECT_FALSE(decodeSession(kKey, kSessionName, value + "A", kNow).ok());
    EXPECT_FALSE(decodeSession(kKey, kSessionName, value.substr(0, value.size() - 1), kNow).ok());
}

TEST(SessionCodec, SignatureBindsKeyAndName) {
    std::string value = encodeSession(kKey, kSessionName, loginValues(), kNow);
    EXPECT_FALSE(decodeSession("other-key", kSessionName, value, kNow).ok());
    EXPECT_FALSE(decodeSession(kKey, "other_session", value, kNow).ok());
}

TEST(SessionCodec, TimeStampLimits) {
    std::string value = encodeSession(kKey, kSessionName, loginValues(), kNow);
    struct Case {
        int64_t readAt;
        bool accepted;
    } cases[] = {
        {kNow + kSessionMaxAge + 1, true},  // the store outlives the guard's own expiry
        {kNow + kSignedValueMaxAge, true},
        {kNow + kSignedValueMaxAge + 1, false},
        {kNow - kClockSkew, true},
        {kNow - kClockSkew - 1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeSession(kKey, kSessionName, value, c.readAt).ok(), c.accepted) << c.readAt - kNow;
}

TEST(SessionCodec, MalformedValuesAreErrors) {
    for (std::string_view bad : {"", ".", "..", "abc", "1.2", "x.e30.AAAA", "1692848273..", "1692848273.%%.AA"})
        EXPECT_FALSE(decodeSession(kKey, kSessionName, bad, kNow).ok()) << bad;
}

TEST(SessionCookie, HeaderCarriesTheFixedAttributes) {
    EXPECT_EQ(sessionCookieHeader(kSessionName, "VALUE", kSessionMaxAge, kNow),
              "auth_session=VALUE; Path=/; Expires=Thu, 31 Aug 2023 03:37:53 GMT; Max-Age=604800; HttpOnly");
    EXPECT_EQ(sessionDeletionHeader(kSessionName),
              "auth_session=; Path=/; Expires=Thu, 01 Jan 1970 00:00:01 GMT; Max-Age=0; HttpOnly");
}

TEST(SessionCookie, HttpDates) {
    EXPECT_EQ(httpDate(0), "Thu, 01 Jan 1970 00:00:00 GMT");
    EXPECT_EQ(httpDate(951782400), "Tue, 29 Feb 2000 00:00:00 GMT");
    EXPECT_EQ(httpDate(1704067199), "Sun, 31 Dec 2023 23:59:59 GMT");
}

TEST(SessionCookie, FindsCookieInRequestHeader) {
    struct Case {
        std::string_view header;
        std::optional<std::string> expected;
    } cases[] = {
        {"auth_session=abc", "abc"},
        {"a=1; auth_session=abc.def; b=2", "abc.def"},
        {"a=1;auth_session=x", "x"},
        {"auth_session=\"quoted\"", "quoted"},
        {"auth_session=", ""},
        {"auth_session=first; auth_session=second", "first"},
        {"xauth_session=abc; auth_sessionx=def", std::nullopt},
        {"", std::nullopt},
        {"garbage;;=;", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(cookieFromHeader(c.header, kSessionName), c.expected) << c.header;
}
